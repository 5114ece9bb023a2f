/*
 * Turns the root card into an in-place editor that floats over the canvas at the card's position
 * and width and scales with the camera. Typing updates m_text and re-applies the scale, since the
 * font depends on the text. The first of Return, Escape or losing focus sets m_acted, so only one
 * of them ends the edit. The hint below the field follows the number of cards.
 */
#include "Composer/RootEditor.h"

#include "Composer/CardSheet.h"
#include "Composer/ThoughtFont.h"
#include "Controls/SoftText.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Chrome.h"
#include "Design/Theme/ScaledFont.h"
#include "Model/Project.h"
#include "Session/DeckDealing.h"
#include "Session/OpenDeck.h"
#include "Session/PanelState.h"
#include "Session/SessionOverlays.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

// World-space padding and spacing; applyScale multiplies them by the camera scale, so 20 at scale
// 0.5 becomes 10 pixels.
constexpr qreal editorPad = 20;
constexpr qreal editorGap = 10;

} // namespace

RootEditor::RootEditor(OpenDeck& session, const DeckTheme& theme, const QString& original, QWidget* parent)
    : WorldOverlay(parent)
    , m_session(session)
    , m_theme(theme)
    , m_text(original)
{
    auto* stack = new QVBoxLayout(this);
    m_field = new ThoughtField(this);
    ThoughtFont::dress(*m_field, QStringLiteral("What's on your mind?"), theme.ink, 14);
    m_field->setText(original);
    // The cursor starts at the end so typing continues the existing thought.
    m_field->moveCursor(QTextCursor::End);
    m_hint = new SoftText(hint(session.project().cards.size()), Chrome::small(), theme.muted);
    stack->addWidget(m_field);
    stack->addWidget(m_hint);

    connect(m_field, &ThoughtField::textEdited, this, [this](const QString& text) {
        m_text = text;
        applyScale();
    });
    connect(m_field, &ThoughtField::submitted, this, &RootEditor::submit);
    connect(m_field, &ThoughtField::cancelled, this, &RootEditor::cancel);
    connect(m_field, &ThoughtField::editingFinished, this, &RootEditor::blur);
    // The hint follows the card count, which changes while the editor is open.
    session.onProjectChanged(
        this, [this](Motion) { m_hint->setText(hint(m_session.project().cards.size())); });
    applyScale();
}

QString RootEditor::hint(qsizetype cardCount)
{
    // Zero or one card counts as the root alone; two or more cards get the "fresh cards" wording.
    return cardCount < 2 ? QStringLiteral("Return to deal · Esc to cancel")
                         : QStringLiteral("Return to deal fresh cards · Esc to cancel");
}

QRectF RootEditor::worldRect() const
{
    const auto root = m_session.project().root();
    if (!root)
        return {};
    // The height is zero because sizeHint takes the height from the layout; with no root card the
    // rect is empty.
    return QRectF(root->x, root->y, root->width, 0);
}

void RootEditor::submit(const QString& text)
{
    // Each of submit, cancel and blur checks and sets m_acted, so ending the edit also makes the
    // focus loss do nothing.
    if (m_acted)
        return;
    m_acted = true;
    // The deck starts over from the text, even unchanged, or stays when nothing is left
    // of it; editing ends either way.
    m_session.deals().rethink(text, true);
}

void RootEditor::cancel()
{
    if (m_acted)
        return;
    m_acted = true;
    m_session.overlays().endEditingRoot();
}

void RootEditor::blur()
{
    // Also does nothing when the panels report that root editing has already ended some other way.
    if (m_acted || !m_session.panels().editingRoot())
        return;
    m_acted = true;
    m_session.overlays().endEditingRoot();
}

void RootEditor::cameraScaleChanged()
{
    applyScale();
}

void RootEditor::applyScale()
{
    auto* stack = static_cast<QVBoxLayout*>(layout());
    const int inset = qRound(scaled(editorPad));
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(qRound(scaled(editorGap)));
    m_field->setFont(scaledFont(ThoughtFont::editor(m_theme, m_text).editorFont(), cameraScale()));
    m_hint->setFont(scaledFont(Chrome::small(), cameraScale()));
    updateGeometry();
}

QSize RootEditor::sizeHint() const
{
    const int width = qRound(scaled(worldRect().width()));
    // The width follows the root card at the current scale, and the height is whatever the layout
    // needs at that width.
    return { width, layout()->totalHeightForWidth(width) };
}

void RootEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CardSheet { m_theme, CardOrigin::Root, 0.6, true }.paint(painter, rect());
}

} // namespace qh
