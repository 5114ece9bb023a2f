/*
 * Animates one card as a set of tweens sampled against the clock in seconds. enter and settleLift
 * set starting values and schedule later steps through later. Each step's callback moves tweens or
 * reveal flags and then calls the change callback. Readers such as pose, title and doorRow sample
 * the tweens at a given time. moving stays true while any tween runs or any scheduled step is
 * still held.
 */
#include "Faces/CardMotion.h"

#include <QHash>

#include <cmath>

namespace qh {

CardMotion::CardMotion(SessionClock& clock, std::function<void()> changed)
    : m_clock(clock)
    , m_changed(std::move(changed))
{
}

double CardMotion::now() const
{
    // Milliseconds since the epoch, as fractional seconds.
    return double(m_clock.now().toMSecsSinceEpoch()) / 1000.0;
}

DealStyle CardMotion::style(DealStyle dealStyle, bool reduceMotion)
{
    return shownDealStyle(dealStyle, reduceMotion);
}

double CardMotion::entranceRotation(const QUuid& id)
{
    const auto h = qint64(qHash(id));
    // The hash's remainder by 1000, made non-negative, maps to [-1, 0.998]. A remainder of 250
    // gives (0.25 − 0.5) × 2 = −0.5.
    return (double(std::abs(h % 1000)) / 1000 - 0.5) * 2;
}

Tween::Motion CardMotion::entranceMotion(DealStyle style)
{
    // Instant is a zero-length linear motion; the return after the switch covers values outside
    // the listed styles.
    switch (style) {
    case DealStyle::Gentle:
        return Tween::Motion::easeOut(0.38);
    case DealStyle::Dealer:
        return Tween::Motion::spring(0.5, 0.8);
    case DealStyle::Pop:
        return Tween::Motion::spring(0.3, 0.58);
    case DealStyle::Toss:
        return Tween::Motion::spring(0.55, 0.6);
    case DealStyle::Type:
        return Tween::Motion::easeOut(0.26);
    case DealStyle::Instant:
        return Tween::Motion::linear(0);
    }
    return Tween::Motion::instant();
}

EntrancePose CardMotion::startPose(const Card& card)
{
    // A card dealt from a hand is tossed, unless Reduce Motion is on.
    const bool hand = card.fresh && card.fresh->hand && !card.reduceMotion;
    const DealStyle drawn = hand ? DealStyle::Toss : style(card.dealStyle, card.reduceMotion);
    // The start offset is relative to the card's centre; with no arrival data it is zero.
    const QPointF from = card.fresh ? card.fresh->from - card.center : QPointF();
    double rotation = entranceRotation(card.id);
    // Hand cards fan around the hand's middle, 9 a step, in place of the id's small rotation. In a
    // hand of 3, card 0 gets −9, card 1 gets 0 and card 2 gets 9.
    if (card.fresh && card.fresh->hand && card.fresh->handCount >= 1)
        rotation = (*card.fresh->hand - (card.fresh->handCount - 1) * 0.5) * 9;
    return EntrancePose::start(drawn, from, rotation, card.fresh && card.fresh->bridge, hand);
}

CardMotion::Stagger CardMotion::stagger(double base, bool typeStyle)
{
    // Type style spreads the parts wider. From base 0.1, the plain offsets give 0.1, 0.19 and 0.3;
    // the type ones give 0.1, 0.42 and 0.85.
    return { base, base + (typeStyle ? 0.32 : 0.09), base + (typeStyle ? 0.75 : 0.2) };
}

void CardMotion::enter(const Card& card)
{
    // A card with no arrival data keeps the resting defaults: entered, with every part fully
    // shown.
    if (!card.fresh)
        return;
    const CardEntrance& fresh = *card.fresh;
    const DealStyle drawn = style(card.dealStyle, card.reduceMotion);
    if (drawn == DealStyle::Instant)
        return;
    // A streamed card animates only while it is still streaming.
    if (!card.streaming && fresh.streamed)
        return;
    m_start = startPose(card);
    // Until the delayed step runs, pose returns the start pose, since the entrance tween sits at
    // 0.
    m_entered = false;
    m_enter.jumpTo(0);
    // A bridge card hides all its parts. After its delay it springs in with the ring and reveals
    // its parts from 0.25 s.
    if (fresh.bridge) {
        m_reveal = Reveal::none();
        m_title.jumpTo(0);
        m_body.jumpTo(0);
        m_doors.jumpTo(0);
        later(fresh.delay, [this, drawn] {
            m_entered = true;
            m_enter.animateTo(1, now(), Tween::Motion::spring(0.7, 0.72));
            m_bridgeRing.animateTo(1, now(), Tween::Motion::easeOut(1.1));
            staggerReveal(0.25, drawn == DealStyle::Type);
        });
        notify();
        return;
    }
    // A streamed card keeps its parts' current state; other cards hide them for the staggered
    // reveal.
    if (!fresh.streamed) {
        m_reveal = Reveal::none();
        m_title.jumpTo(0);
        m_body.jumpTo(0);
        m_doors.jumpTo(0);
    }
    // The sheen is placed before its sweep and crosses the card 0.35 s after the entrance starts.
    // The root and cards under Reduce Motion get none.
    if (!card.reduceMotion && !card.root) {
        m_glint.jumpTo(-0.3);
        later(fresh.delay + 0.35, [this] { m_glint.animateTo(1.3, now(), Tween::Motion::easeInOut(0.95)); });
    }
    const bool streamed = fresh.streamed;
    later(fresh.delay, [this, drawn, streamed] {
        m_entered = true;
        m_enter.animateTo(1, now(), entranceMotion(drawn));
        // A streamed card's parts are not revealed again.
        if (!streamed)
            staggerReveal(drawn == DealStyle::Type ? 0.18 : 0.1, drawn == DealStyle::Type);
    });
    notify();
}

void CardMotion::staggerReveal(double base, bool typeStyle)
{
    const Stagger at = stagger(base, typeStyle);
    later(at.title, [this] {
        m_reveal.title = true;
        m_title.animateTo(1, now(), Tween::Motion::easeOut(0.24));
    });
    later(at.body, [this] {
        m_reveal.body = true;
        m_body.animateTo(1, now(), Tween::Motion::easeOut(0.26));
    });
    later(at.doors, [this] {
        m_reveal.doors = true;
        // The start time lets doorRow delay each row after the first.
        m_doorsStart = now();
        m_doors.animateTo(1, now(), Tween::Motion::easeOut(0.28));
    });
}

void CardMotion::settleLift(bool reduceMotion)
{
    if (reduceMotion)
        return;
    // The lift rises quickly, then springs back to 0 after 0.26 s.
    m_lift.animateTo(1, now(), Tween::Motion::spring(0.22, 0.7));
    later(0.26, [this] { m_lift.animateTo(0, now(), Tween::Motion::spring(0.42, 0.75)); });
    notify();
}

double CardMotion::doorRow(int position, double now) const
{
    // Until the door rows have begun, every row follows the shared doors tween.
    if (m_doorsStart < 0 || !m_reveal.doors)
        return m_doors.value(now);
    // Each position starts 0.045 s after the one before: position 2 begins 0.09 s after the rows
    // began.
    return Tween::progress(Tween::Motion::easeOut(0.28), now - m_doorsStart - 0.045 * position);
}

EntrancePose CardMotion::pose(double now) const
{
    const double p = m_enter.value(now);
    // Rest comes only once the entrance has run to its end; before that, the start pose is moved
    // toward rest by p.
    if (p == 1 && m_entered)
        return EntrancePose::rest();
    return m_start.toward(p);
}

void CardMotion::setHover(bool hover, double now)
{
    m_hover.animateTo(hover ? 1 : 0, now, Tween::Motion::spring(0.3, 0.75));
    notify();
}

void CardMotion::setTilt(QPointF tilt, double now, Tween::Motion motion)
{
    m_tiltX.animateTo(tilt.x(), now, motion);
    m_tiltY.animateTo(tilt.y(), now, motion);
    notify();
}

bool CardMotion::moving(double now) const
{
    if (!m_waits.empty())
        return true;
    // The shared 0.28 s plus seven steps of 0.045 s keeps the card moving while staggered rows up
    // to position 7 still come in.
    if (m_doorsStart >= 0 && now - m_doorsStart < 0.28 + 0.045 * 7)
        return true;
    for (const Tween* tween : { &m_enter, &m_title, &m_body, &m_doors, &m_lift, &m_glint, &m_bridgeRing,
             &m_hover, &m_tiltX, &m_tiltY })
        if (tween->moving(now))
            return true;
    return false;
}

void CardMotion::later(double seconds, std::function<void()> action)
{
    // The handle's address is known only after after() returns, so the callback reads it through
    // this shared slot to find and drop its own entry.
    auto wait = std::make_shared<SessionClock::Wait*>(nullptr);
    std::unique_ptr<SessionClock::Wait> handle
        = m_clock.after(std::chrono::milliseconds(qRound64(std::max(seconds, 0.0) * 1000)),
            [this, wait, action = std::move(action)] {
                action();
                // Drop the wait that just ran, which may end this very function: nothing
                // captured is read after it.
                CardMotion* self = this;
                SessionClock::Wait* ran = *wait;
                std::erase_if(self->m_waits,
                    [ran](const std::unique_ptr<SessionClock::Wait>& w) { return w.get() == ran; });
                // Notified after the erase, so a listener that asks moving sees this step gone.
                self->notify();
            });
    *wait = handle.get();
    m_waits.push_back(std::move(handle));
}

void CardMotion::notify()
{
    // Without a change callback, changes go unreported.
    if (m_changed)
        m_changed();
}

} // namespace qh
