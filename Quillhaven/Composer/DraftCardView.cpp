#include "Composer/DraftCardView.h"

#include "Composer/CardSheet.h"
#include "Composer/ScaledFont.h"
#include "Design/Chrome.h"
#include "Design/PaperLayers.h"
#include "Design/SoftText.h"
#include "Design/ThoughtField.h"
#include "Session/ProjectSession.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace qh {

namespace {

constexpr qreal pad = 20;
constexpr qreal gap = 8;
constexpr qreal hintGap = 6;

} // namespace

DraftCardView::DraftCardView(
    ProjectSession& session, const DeckTheme& theme, const Draft& draft, QWidget* parent)
    : WorldOverlay(parent)
    , m_session(session)
    , m_theme(theme)
    , m_draft(draft)
{
    auto* stack = new QVBoxLayout(this);
    m_title = new ThoughtField(this);
    m_title->setPlaceholder(QStringLiteral("Your thought"));
    m_title->setColor(theme.ink);
    m_title->setCaretColor(theme.ink);
    m_title->setPlaceholderColor(PaperLayers::faded(theme.ink, 0.5));
    m_title->setMaxLines(6);
    m_body = new ThoughtField(this);
    m_body->setPlaceholder(QStringLiteral("Say a little more, if you like"));
    m_body->setColor(theme.body);
    m_body->setCaretColor(theme.ink);
    m_body->setPlaceholderColor(PaperLayers::faded(theme.body, 0.5));
    m_body->setMaxLines(12);
    // The title takes the focus when the card appears; the body only when asked.
    m_body->setFocusOnShow(false);
    m_hint = new SoftText(hint(draft), Chrome::small(), theme.muted);
    stack->addWidget(m_title);
    stack->addWidget(m_body);
    stack->addWidget(m_hint);

    connect(m_title, &ThoughtField::textEdited, this,
        [this](const QString& text) { mirror(Field::Title, text); });
    connect(
        m_body, &ThoughtField::textEdited, this, [this](const QString& text) { mirror(Field::Body, text); });
    connect(m_title, &ThoughtField::submitted, m_body, [this] { m_body->setFocus(Qt::OtherFocusReason); });
    connect(m_body, &ThoughtField::submitted, this, &DraftCardView::commit);
    for (ThoughtField* field : { m_title, m_body })
        connect(field, &ThoughtField::cancelled, this, [this] { m_session.setDraft(std::nullopt); });
    applyScale();
}

QString DraftCardView::hint(const Draft& draft)
{
    return draft.parentID ? QStringLiteral("Return to reply · Esc to discard")
                          : QStringLiteral("Return to place it · Esc to discard");
}

QRectF DraftCardView::worldRect() const
{
    return QRectF(m_draft.rect.topLeft(), QSizeF(m_draft.rect.width(), 0));
}

void DraftCardView::mirror(Field field, const QString& text)
{
    std::optional<Draft> draft = m_session.draft();
    if (!draft)
        return;
    (field == Field::Title ? draft->title : draft->body) = text;
    m_session.setDraft(std::move(draft));
}

void DraftCardView::commit()
{
    mirror(Field::Title, m_title->text());
    mirror(Field::Body, m_body->text());
    m_session.commitDraft();
}

void DraftCardView::cameraScaleChanged()
{
    applyScale();
}

void DraftCardView::applyScale()
{
    auto* stack = static_cast<QVBoxLayout*>(layout());
    const int inset = qRound(scaled(pad));
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(qRound(scaled(gap)));
    FontSpec title = m_theme.title;
    title.italic = true;
    m_title->setFont(scaledFont(title.editorFont(), cameraScale()));
    m_body->setFont(scaledFont(m_theme.bodyFont.editorFont(), cameraScale()));
    m_hint->setFont(scaledFont(Chrome::small(), cameraScale()));
    m_hint->setContentsMargins(0, qRound(scaled(hintGap)), 0, 0);
    updateGeometry();
}

QSize DraftCardView::sizeHint() const
{
    const int width = qRound(scaled(m_draft.rect.width()));
    return { width,
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                      : layout()->sizeHint().height() };
}

void DraftCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CardSheet { m_theme, CardOrigin::User, 0.6, true }.paint(painter, rect());
}

} // namespace qh
