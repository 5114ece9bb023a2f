#pragma once

#include "Design/Theme/DealStyle.h"
#include "Faces/EntrancePose.h"
#include "Faces/Reveal.h"
#include "Faces/Tween.h"
#include "Session/CardEntrance.h"
#include "Support/SessionClock.h"

#include <QPointF>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qh {

// The motion of one canvas card on the program's clock: its entrance in the deal style
// (or a bridge card's turn), the staged reveal of title, body and doors, the sheen that
// passes once, the lift when it is kept, its hover and tilt. Timers run on the clock and
// die with the motion, so a timer firing after its card left does nothing.
class CardMotion {
public:
    struct Card {
        QUuid id;
        bool streaming = false;
        bool root = false;
        std::optional<CardEntrance> fresh;
        QPointF center; // in the space of fresh->from
        DealStyle dealStyle = DealStyle::Gentle;
        bool reduceMotion = false;
    };

    CardMotion(SessionClock& clock, std::function<void()> changed);

    // Seconds on the clock.
    double now() const;

    // The style drawn: every style but instant is gentle under Reduce Motion.
    static DealStyle style(DealStyle dealStyle, bool reduceMotion);
    // A card's own entrance rotation, in [-1, 0.998], the same for an id within a run.
    static double entranceRotation(const QUuid& id);
    static Tween::Motion entranceMotion(DealStyle style);
    // The start pose of a card's entrance, from its arrival data.
    static EntrancePose startPose(const Card& card);
    // When title, body and doors come up, counted from the reveal's start.
    struct Stagger {
        double title, body, doors;
    };
    static Stagger stagger(double base, bool typeStyle);

    // Called when the card is first shown.
    void enter(const Card& card);
    void staggerReveal(double base, bool typeStyle);
    // Called when the card is kept.
    void settleLift(bool reduceMotion);

    bool entered() const { return m_entered; }
    Reveal reveal() const { return m_reveal; }
    EntrancePose pose(double now) const;
    double title(double now) const { return m_title.value(now); }
    double body(double now) const { return m_body.value(now); }
    double doors(double now) const { return m_doors.value(now); }
    // The door row at a position (the own-door row after the doors) comes in 0.045 s
    // after the one before it.
    double doorRow(int position, double now) const;
    double lift(double now) const { return m_lift.value(now); }
    double glint(double now) const { return m_glint.value(now); }
    double bridgeRing(double now) const { return m_bridgeRing.value(now); }
    double hover(double now) const { return m_hover.value(now); }
    QPointF tilt(double now) const { return { m_tiltX.value(now), m_tiltY.value(now) }; }

    void setHover(bool hover, double now);
    void setTilt(QPointF tilt, double now, Tween::Motion motion);

    // Whether anything still moves (or a timer waits to move it).
    bool moving(double now) const;

private:
    void later(double seconds, std::function<void()> action);
    void notify();

    SessionClock& m_clock;
    std::function<void()> m_changed;
    std::vector<std::unique_ptr<SessionClock::Wait>> m_waits;
    double m_doorsStart = -1; // when the door rows began to come in
    bool m_entered = true;
    Reveal m_reveal;
    EntrancePose m_start;
    Tween m_enter { 1 };
    Tween m_title { 1 };
    Tween m_body { 1 };
    Tween m_doors { 1 };
    Tween m_lift { 0 };
    Tween m_glint { 2 };
    Tween m_bridgeRing { 0 };
    Tween m_hover { 0 };
    Tween m_tiltX { 0 };
    Tween m_tiltY { 0 };
};

} // namespace qh
