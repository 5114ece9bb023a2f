/*
 * Drives each column part's top and showing with a spring on a 16 ms timer that runs only while
 * some track is still moving. moveTo sets a part's targets; each tick steps every track, emits
 * stepped, and then reports the parts that have come to rest while away through gone, after
 * removing their tracks.
 */
#include "Chrome/ColumnMotion.h"

#include <QTimerEvent>

#include <algorithm>

#include <cmath>

namespace qh {

ColumnMotion::ColumnMotion(Spring spring, QObject* parent)
    : QObject(parent)
    , m_spring(spring)
{
}

double ColumnMotion::awayTop(const QWidget* part)
{
    // Just out of sight above the top edge.
    return -double(part->sizeHint().height()) - 16;
}

void ColumnMotion::moveTo(QWidget* part, double top, bool shown, bool animated)
{
    auto found = m_tracks.find(part);
    if (found == m_tracks.end()) {
        // A part never shown that is sent away has no track and is ignored.
        if (!shown)
            return;
        Track track;
        track.part = part;
        track.top.value = awayTop(part);
        found = m_tracks.insert(part, track);
    }
    Track& track = *found;
    track.topTarget = shown ? top : awayTop(part);
    track.shownTarget = shown ? 1 : 0;
    // Without animation the part lands at once, and a part sent away is dropped and reported gone
    // right away.
    if (!animated) {
        settle(track);
        Q_EMIT stepped();
        if (!shown) {
            m_tracks.erase(found);
            Q_EMIT gone(part);
        }
        return;
    }
    // The clock restarts only when the timer was idle, so the first tick's dt is measured from
    // now.
    if (!m_timer.isActive()) {
        m_clock.start();
        m_lastStep = 0;
        m_timer.start(16, Qt::PreciseTimer, this);
    }
}

void ColumnMotion::settle(Track& track)
{
    track.top = { track.topTarget, 0 };
    track.shown = { track.shownTarget, 0 };
}

ColumnMotion::Place ColumnMotion::place(QWidget* part) const
{
    const auto found = m_tracks.constFind(part);
    if (found == m_tracks.constEnd())
        return {};
    return { found->top.value, std::clamp(found->shown.value, 0.0, 1.0) };
}

bool ColumnMotion::isLeaving(QWidget* part) const
{
    const auto found = m_tracks.constFind(part);
    return found != m_tracks.constEnd() && found->shownTarget == 0;
}

void ColumnMotion::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId())
        return QObject::timerEvent(event);
    const qint64 now = m_clock.elapsed();
    // A late frame moves as far as the time that passed, at most a tenth of a second.
    const double dt = std::min(0.1, std::max(0.001, double(now - m_lastStep) / 1000.0));
    m_lastStep = now;
    QList<QWidget*> away;
    bool moving = false;
    for (auto it = m_tracks.begin(); it != m_tracks.end(); ++it) {
        Track& track = *it;
        track.top = m_spring.step(track.top, track.topTarget, dt);
        track.shown = m_spring.step(track.shown, track.shownTarget, dt);
        // A track rests once it is within half a pixel and 0.005 of showing, with small speeds; it
        // is then snapped exactly onto its targets.
        const bool still = std::abs(track.top.value - track.topTarget) < 0.5
            && std::abs(track.top.velocity) < 1 && std::abs(track.shown.value - track.shownTarget) < 0.005
            && std::abs(track.shown.velocity) < 0.01;
        if (still) {
            settle(track);
            if (track.shownTarget == 0)
                away.append(it.key());
        } else {
            moving = true;
        }
    }
    if (!moving)
        m_timer.stop();
    Q_EMIT stepped();
    // Removal waits until after the loop and the stepped signal, so the hash isn't changed
    // mid-iteration and the owner lays out the last step before deleting.
    for (QWidget* part : away) {
        m_tracks.remove(part);
        Q_EMIT gone(part);
    }
}

} // namespace qh
