/*
 * Draws the person's draft card as a world overlay: a title field, a body field and a hint stacked
 * in a vertical layout. Each edit is written into the session's draft, commit() hands it to the
 * session's edits, and Escape discards it through the overlays. Entrance and leaving are animated
 * by re-arming a SessionClock wait every frame, computing a Look with lookAt and applying it to a
 * FadeScaleEffect. The effect is removed once the entrance ends, and the card hides and deletes
 * itself once leaving ends. Camera scale changes re-run applyScale for fonts, margins and spacing.
 */
#include "Composer/DraftCardView.h"

#include "Composer/CardSheet.h"
#include "Composer/FadeScaleEffect.h"
#include "Composer/ThoughtFont.h"
#include "Controls/SoftText.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Chrome.h"
#include "Design/Theme/ScaledFont.h"
#include "Session/OpenDeck.h"
#include "Session/PanelState.h"
#include "Session/SessionEdits.h"
#include "Session/SessionOverlays.h"
#include "Support/SessionClock.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qh {

namespace {

// Padding, spacing and the hint's top gap are in world units and go through scaled() in
// applyScale.
constexpr qreal draftPad = 20;
constexpr qreal draftGap = 8;
constexpr qreal hintGap = 6;
// The frame interval is 16 ms, about sixty animation steps a second.
constexpr std::chrono::milliseconds frameInterval { 16 };

} // namespace

DraftCardView::DraftCardView(OpenDeck& session, const DeckTheme& theme, const Draft& draft, QWidget* parent)
    : WorldOverlay(parent)
    , m_clock(session.clock())
    , m_reduceMotion(session.reduceMotion())
    , m_session(session)
    , m_theme(theme)
    , m_draft(draft)
{
    auto* stack = new QVBoxLayout(this);
    m_title = new ThoughtField(this);
    ThoughtFont::dress(*m_title, QStringLiteral("Your thought"), theme.ink, 6);
    m_body = new ThoughtField(this);
    ThoughtFont::dress(*m_body, QStringLiteral("Say a little more, if you like"), theme.body, 12);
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
    // Return in the title only moves focus to the body; placing the card is left to Return in the
    // body.
    connect(m_title, &ThoughtField::submitted, m_body, [this] { m_body->setFocus(Qt::OtherFocusReason); });
    connect(m_body, &ThoughtField::submitted, this, &DraftCardView::commit);
    for (ThoughtField* field : { m_title, m_body })
        connect(field, &ThoughtField::cancelled, this, [this] {
            // A cancel that arrives after leave() has begun is ignored.
            if (!isLeaving())
                m_session.overlays().discardDraft();
        });
    // Sizes are applied before the first passage so the entrance already draws at the camera's
    // scale.
    applyScale();
    startPassage(Passage::Entering);
}

DraftCardView::Look DraftCardView::lookAt(Passage passage, double seconds, bool reduceMotion)
{
    static const QEasingCurve in(QEasingCurve::OutCubic);
    static const QEasingCurve out(QEasingCurve::InCubic);
    // How much of the card is there: 0 is gone, 1 is all of it.
    qreal there = 0;
    if (passage == Passage::Entering)
        there = reduceMotion ? 1 : in.valueForProgress(std::clamp(seconds / enterSeconds, 0.0, 1.0));
    else
        there = reduceMotion ? 0 : 1 - out.valueForProgress(std::clamp(seconds / leaveSeconds, 0.0, 1.0));
    return { there, hiddenScale + (1 - hiddenScale) * there };
}

std::optional<DraftCardView::Look> DraftCardView::passageLook() const
{
    // Setting the graphics effect to null deletes it, so the QPointer is null both under reduce
    // motion and after the entrance has ended.
    if (!m_effect)
        return std::nullopt;
    return Look { m_effect->opacity(), m_effect->scale() };
}

void DraftCardView::leave()
{
    // A second call while leaving is a no-op, so the passage never restarts.
    if (isLeaving())
        return;
    // Keys and clicks go to the table from now on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (ThoughtField* field : { m_title, m_body })
        field->setFocusPolicy(Qt::NoFocus);
    // If focus is inside the card, it moves to the parent (the table), or to the window when there
    // is no parent, so keys no longer reach the fields.
    const QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused)) {
        if (parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
        else
            focused->window()->setFocus(Qt::OtherFocusReason);
    }
    startPassage(Passage::Leaving);
}

void DraftCardView::startPassage(Passage passage)
{
    m_passage = passage;
    m_passageStart = m_clock.now();
    // With reduce motion there is no frame or effect: entering shows the card at once, and leaving
    // hides it and schedules its deletion at once.
    if (m_reduceMotion) {
        m_frame.reset();
        setGraphicsEffect(nullptr);
        if (passage == Passage::Leaving) {
            hide();
            deleteLater();
        }
        return;
    }
    // An effect left from an unfinished entrance is reused; the leaving look is computed from the
    // new start time.
    if (!m_effect) {
        m_effect = new FadeScaleEffect(this);
        setGraphicsEffect(m_effect);
    }
    stepPassage();
}

void DraftCardView::stepPassage()
{
    // Elapsed time is measured on the session clock from the start of this passage.
    const double seconds = m_passageStart.msecsTo(m_clock.now()) / 1000.0;
    const Look look = lookAt(m_passage, seconds, false);
    m_effect->setLook(look.opacity, look.scale);
    // Until the passage's length has passed, another frame is scheduled and held in m_frame.
    if (seconds < (m_passage == Passage::Entering ? enterSeconds : leaveSeconds)) {
        m_frame = m_clock.after(frameInterval, [this] { stepPassage(); });
        return;
    }
    // The final frame has already drawn the end look (full, or gone) before cleanup.
    m_frame.reset();
    if (m_passage == Passage::Leaving) {
        hide();
        deleteLater();
    } else {
        // Removing the effect deletes the FadeScaleEffect, after which passageLook() returns none.
        setGraphicsEffect(nullptr); // the card stands still and draws as it is
    }
}

QString DraftCardView::hint(const Draft& draft)
{
    return draft.parentID ? QStringLiteral("Return to reply · Esc to discard")
                          : QStringLiteral("Return to place it · Esc to discard");
}

QRectF DraftCardView::worldRect() const
{
    // Only the place and width come from the draft; the height is left at zero for sizeHint to
    // supply.
    return QRectF(m_draft.rect.topLeft(), QSizeF(m_draft.rect.width(), 0));
}

void DraftCardView::mirror(Field field, const QString& text)
{
    if (isLeaving())
        return;
    // The other field's text is taken from the session's current draft, so one edit never wipes
    // the other field; with no draft nothing is written.
    std::optional<Draft> draft = m_session.panels().draft();
    if (!draft)
        return;
    if (field == Field::Title)
        m_session.overlays().updateDraft(text, draft->body);
    else
        m_session.overlays().updateDraft(draft->title, text);
}

void DraftCardView::commit()
{
    if (isLeaving())
        return;
    // Both texts are written again just before commitDraft so the committed draft holds exactly
    // what is on screen.
    mirror(Field::Title, m_title->text());
    mirror(Field::Body, m_body->text());
    m_session.edits().commitDraft();
}

void DraftCardView::cameraScaleChanged()
{
    applyScale();
}

void DraftCardView::applyScale()
{
    // The constructor installed a QVBoxLayout on this widget, which the static_cast relies on.
    auto* stack = static_cast<QVBoxLayout*>(layout());
    const int inset = qRound(scaled(draftPad));
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(qRound(scaled(draftGap)));
    FontSpec title = m_theme.title;
    // The title uses the theme's title font in italics.
    title.italic = true;
    m_title->setFont(scaledFont(title.editorFont(), cameraScale()));
    m_body->setFont(scaledFont(m_theme.bodyFont.editorFont(), cameraScale()));
    m_hint->setFont(scaledFont(Chrome::small(), cameraScale()));
    m_hint->setContentsMargins(0, qRound(scaled(hintGap)), 0, 0);
    updateGeometry();
}

QSize DraftCardView::sizeHint() const
{
    // The width is the draft's width at camera scale; the height comes from the layout's height
    // for that width when it has one, else its own size hint.
    const int width = qRound(scaled(m_draft.rect.width()));
    return { width,
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                      : layout()->sizeHint().height() };
}

void DraftCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints the user's card paper over the whole widget, behind the fields.
    CardSheet { m_theme, CardOrigin::User, 0.6, true }.paint(painter, rect());
}

} // namespace qh
