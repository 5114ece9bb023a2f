#pragma once

#include "Canvas/WorldOverlay.h"
#include "Design/Theme/DeckTheme.h"
#include "Session/Draft.h"
#include "Support/SessionClock.h"

#include <QDateTime>
#include <QPointer>

#include <memory>

namespace qh {

class FadeScaleEffect;
class OpenDeck;
class SoftText;
class ThoughtField;

// The person's own card while it is written on the table: a title field, a body field
// and a one-line hint on the person's card paper, at the draft's place and width and
// as tall as its text. Every keystroke goes into the session's draft, so whatever
// commits the draft commits what is on screen. Return in the title moves to the body;
// Return in the body places the card; Escape discards it without an undo step. It comes
// onto the table fading in from 96 % of its size about its centre, and leaves the same
// way back; with Reduce Motion on it simply appears and goes.
class DraftCardView : public WorldOverlay {
    Q_OBJECT

public:
    enum class Field { Title, Body };
    enum class Passage { Entering, Leaving };

    // How the card looks `seconds` into its entrance or its leaving.
    struct Look {
        qreal opacity = 1;
        qreal scale = 1;
        bool operator==(const Look&) const = default;
    };
    static Look lookAt(Passage passage, double seconds, bool reduceMotion);
    static constexpr double enterSeconds = 0.25;
    static constexpr double leaveSeconds = 0.2;
    static constexpr qreal hiddenScale = 0.96;

    DraftCardView(OpenDeck& session, const DeckTheme& theme, const Draft& draft, QWidget* parent = nullptr);

    // "Return to place it · Esc to discard", or "Return to reply · Esc to discard" for a
    // reply.
    static QString hint(const Draft& draft);

    QRectF worldRect() const override;
    ThoughtField* titleField() const { return m_title; }
    ThoughtField* bodyField() const { return m_body; }

    // Writes both texts into the draft and has the session place it.
    void commit();
    // The draft is over: the card takes no more input, fades and shrinks away and then
    // deletes itself (at once under Reduce Motion).
    void leave();
    bool isLeaving() const { return m_passage == Passage::Leaving; }
    // The look drawn now; none once the card stands still.
    std::optional<Look> passageLook() const;

    QSize sizeHint() const override;

protected:
    void cameraScaleChanged() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void mirror(Field field, const QString& text);
    void applyScale();
    void startPassage(Passage passage);
    void stepPassage();

    SessionClock& m_clock;
    bool m_reduceMotion = false;
    Passage m_passage = Passage::Entering;
    QDateTime m_passageStart;
    std::unique_ptr<SessionClock::Wait> m_frame;
    QPointer<FadeScaleEffect> m_effect;

    OpenDeck& m_session;
    DeckTheme m_theme;
    Draft m_draft;
    ThoughtField* m_title;
    ThoughtField* m_body;
    SoftText* m_hint;
};

} // namespace qh
