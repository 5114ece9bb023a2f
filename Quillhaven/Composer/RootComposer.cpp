#include "Composer/RootComposer.h"

#include "App/AppModel.h"
#include "Composer/CardSheet.h"
#include "Composer/ComposerDealer.h"
#include "Composer/ComposerModel.h"
#include "Composer/ThoughtFont.h"
#include "Controls/FadeSlide.h"
#include "Controls/SoftText.h"
#include "Controls/ThoughtField.h"
#include "Design/Chrome.h"
#include "Session/ProjectSession.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

#include <utility>

namespace qh {

RootComposer::RootComposer(AppModel& app, ProjectSession& session, const DeckTheme& theme,
    std::function<void()> openModelSettings, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_theme(theme)
{
    const QMarginsF shadow = CardSheet::shadowMargins();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(
        int(shadow.left()) + 26, int(shadow.top()) + 16, int(shadow.right()) + 26, int(shadow.bottom()) + 16);
    stack->setSpacing(10);
    // The composer is as tall as its content: it grows with the thought.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    m_field = new ThoughtField(this);
    ThoughtFont::dress(*m_field, placeholder(), theme.ink, maxLines);
    m_field->setFixedWidth(width - 2 * 26);
    stack->addWidget(m_field);

    m_hint = new SoftText(hintParagraph(), theme.bodyFont.font(), theme.muted);
    m_hint->setLineSpacing(3.5);
    m_hintFade = new FadeSlide(m_hint);
    m_hintFade->setDuration(hintFadeMs);
    m_hintFade->setEasing(QEasingCurve::OutCubic);
    m_hintFade->setWhenOut(FadeSlide::WhenOut::Hide);
    stack->addWidget(m_hint);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(14);
    m_dealer = new ComposerDealer(app, session, theme, this);
    m_model = new ComposerModel(app.prefs(), theme, std::move(openModelSettings), this);
    bottom->addWidget(m_dealer);
    bottom->addWidget(m_model);
    bottom->addStretch();
    m_keyHint = new SoftText(QString(), Chrome::small(), theme.muted, SoftText::Lines::One);
    m_keyHint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bottom->addWidget(m_keyHint);
    stack->addLayout(bottom);

    connect(m_field, &ThoughtField::textEdited, this, &RootComposer::textChanged);
    connect(m_field, &ThoughtField::submitted, this, &RootComposer::submit);
    connect(m_field, &ThoughtField::focusChanged, this, &RootComposer::focusChanged);
    connect(&session, &ProjectSession::projectChanged, this, &RootComposer::followRoot);
    followRoot();
    follow();
}

RootComposer::KeyHint RootComposer::keyHint(const QString& text, bool focused)
{
    if (!text.isEmpty())
        return { QStringLiteral("Return to deal"), focused };
    return { focused ? QStringLiteral("Ready to type") : QStringLiteral("Click to type"), focused };
}

std::optional<QString> RootComposer::submission(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

void RootComposer::submit(const QString& text)
{
    const auto thought = submission(text);
    if (!thought)
        return;
    Q_EMIT submitted(*thought);
    m_session.submitRoot(*thought);
}

void RootComposer::textChanged(const QString& text)
{
    const bool wasEmpty = m_text.isEmpty();
    m_text = text;
    if (wasEmpty != m_text.isEmpty())
        fadeHint(m_text.isEmpty());
    follow();
}

void RootComposer::fadeHint(bool shown)
{
    m_hintFade->fadeTo(shown ? 1.0 : 0.0);
}

void RootComposer::focusChanged(bool focused)
{
    m_inputFocused = focused;
    follow();
    update();
}

void RootComposer::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    ThoughtFont::dress(*m_field, placeholder(), theme.ink, maxLines);
    m_hint->setFont(theme.bodyFont.font());
    m_hint->setColor(theme.muted);
    m_dealer->setTheme(theme);
    m_model->setTheme(theme);
    follow();
    update();
}

void RootComposer::follow()
{
    m_field->setFont(ThoughtFont::composer(m_theme, m_text).editorFont());
    const KeyHint hint = keyHint(m_text, m_inputFocused);
    m_keyHint->setText(hint.text);
    m_keyHint->setColor(hint.ink ? m_theme.ink : m_theme.muted);
}

void RootComposer::followRoot()
{
    if (const auto root = m_session.project().root()) {
        m_rootThought = root->title;
        return;
    }
    if (m_rootThought.isEmpty())
        return;
    // Set as the field's text, not typed, and the typing that once wrote it forgotten: the
    // field holds no edit to undo, so Ctrl+Z reaches the deck and brings the cards back.
    m_field->setText(std::exchange(m_rootThought, QString()));
    m_field->document()->clearUndoRedoStacks();
    textChanged(m_field->text());
}

void RootComposer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CardSheet { m_theme, CardOrigin::Root, 0.5, m_inputFocused }.paint(
        painter, QRectF(rect()).marginsRemoved(CardSheet::shadowMargins()));
}

} // namespace qh
