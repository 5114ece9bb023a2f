/*
 * Measures how long the GUI thread stays busy without a break. The static hooks time each
 * outermost delivered event, and `span` times a direct call. Each timed piece goes to `add`, which
 * joins pieces less than a millisecond apart into one stretch. Pieces of 0.5 ms or more are named
 * in the stretch, each followed by the marks taken inside it. The hooks report only to the watch
 * most recently constructed, until any watch is destroyed.
 */
#include "StallWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaEnum>
#include <QTimer>

#include <algorithm>

namespace qh::bench {

namespace {

// The watch the static hooks report to; while it is null, every hook returns at once.
StallWatch* watching = nullptr;
// Events delivered inside another event are counted within the outer one, so only the step from
// depth 0 to 1 starts a timing.
int eventDepth = 0;
qint64 eventStartNs = 0;
// Named as the event starts: its receiver may be gone by its end (a deferred delete).
QString eventStartName;
// Spans and events nested in a span count as the span.
bool inSpan = false;

QString eventName(QObject* receiver, QEvent* event)
{
    const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    return QStringLiteral("%1 to %2")
        .arg(QString::fromLatin1(type ? type : "event"),
            QString::fromLatin1(receiver->metaObject()->className()));
}

} // namespace

StallWatch::StallWatch()
{
    m_clock.start();
    watching = this;
}

StallWatch::~StallWatch()
{
    watching = nullptr;
}

void StallWatch::eventStarted(QObject* receiver, QEvent* event)
{
    // While a span runs, neither hook touches `eventDepth`, so each start and its end still pair
    // up.
    if (!watching || inSpan || eventDepth++ > 0)
        return;
    eventStartName = eventName(receiver, event);
    eventStartNs = watching->m_clock.nsecsElapsed();
}

void StallWatch::eventEnded()
{
    if (!watching || inSpan || --eventDepth > 0)
        return;
    watching->add(eventStartName, eventStartNs, watching->m_clock.nsecsElapsed());
}

void StallWatch::span(const QString& name, const std::function<void()>& call)
{
    const qint64 start = m_clock.nsecsElapsed();
    m_spanStartNs = start;
    inSpan = true;
    call();
    inSpan = false;
    add(name, start, m_clock.nsecsElapsed());
}

bool StallWatch::runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() > timeoutMs)
            loop.quit();
    });
    // Far enough apart that the polls never join into one stretch.
    poll.start(5);
    // If `done` already holds, this returns at once without running the loop.
    if (!done())
        loop.exec();
    return done();
}

void StallWatch::mark(const QString& name)
{
    const qint64 now = m_clock.nsecsElapsed();
    // A mark made outside any event or span is dropped.
    if (eventDepth == 0 && !inSpan)
        return;
    // For example, an event starts at 10 ms and is marked at 12 ms and again at 15 ms: the marks
    // get 2 ms and 3 ms.
    const qint64 from = std::max(m_lastMarkNs, inSpan ? m_spanStartNs : eventStartNs);
    m_marks.append(Piece { QStringLiteral("· ") + name, (now - from) / 1e6 });
    m_lastMarkNs = now;
}

void StallWatch::add(const QString& name, qint64 startNs, qint64 endNs)
{
    // A piece that starts within a millisecond of the last one's end continues its stretch.
    if (m_stretches.isEmpty() || startNs - m_lastEndNs > 1'000'000) {
        // If the last piece ended at 5.0 ms, a piece starting at 5.8 ms joins its stretch; one
        // starting at 6.2 ms opens a new stretch.
        m_stretches.append(Stretch {});
        m_stretchStartNs = startNs;
    }
    Stretch& stretch = m_stretches.last();
    // The stretch runs from its first start to this end, so short gaps count here but not in
    // `m_busyNs`.
    stretch.ms = (endNs - m_stretchStartNs) / 1e6;
    m_busyNs += endNs - startNs;
    const double ms = (endNs - startNs) / 1e6;
    // Shorter pieces still add their time, but they are not named, and their marks are dropped.
    if (ms >= 0.5) {
        stretch.pieces.append(Piece { name, ms });
        stretch.pieces.append(m_marks);
    }
    m_marks.clear();
    m_lastMarkNs = 0;
    m_lastEndNs = endNs;
}

double StallWatch::longestMs() const
{
    double longest = 0;
    for (const Stretch& stretch : m_stretches)
        longest = std::max(longest, stretch.ms);
    return longest;
}

double StallWatch::busyMs() const
{
    return m_busyNs / 1e6;
}

QString StallWatch::report(double overMs) const
{
    QList<Stretch> long_;
    for (const Stretch& stretch : m_stretches) {
        if (stretch.ms > overMs)
            long_.append(stretch);
    }
    std::sort(long_.begin(), long_.end(), [](const Stretch& a, const Stretch& b) { return a.ms > b.ms; });
    QString text;
    for (const Stretch& stretch : long_) {
        text += QStringLiteral("  stall %1 ms:\n").arg(stretch.ms, 0, 'f', 1);
        for (const Piece& piece : stretch.pieces)
            text += QStringLiteral("    %1 ms  %2\n").arg(piece.ms, 7, 'f', 1).arg(piece.name);
    }
    return text;
}

} // namespace qh::bench
