#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>

class QEvent;
class QObject;

namespace qh::bench {

// Watches the GUI thread while it lives: every stretch it spends busy without a break,
// made of the events the application delivered back to back (less than a millisecond
// apart) and of calls the benchmark makes through `span`, each named. The longest
// stretch is the longest time the program could not answer the person.
class StallWatch {
public:
    struct Piece {
        QString name;
        double ms = 0;
    };
    struct Stretch {
        double ms = 0;
        QList<Piece> pieces;
    };

    StallWatch();
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // Runs `call` on this thread as a named piece of busy time.
    void span(const QString& name, const std::function<void()>& call);
    // Names the time since the start of the event or span being delivered (or the last
    // mark in it): a finer breakdown of what fills it.
    void mark(const QString& name);
    // Runs the event loop until `done` holds (checked every 5 ms) or the time is up.
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 60000);

    double longestMs() const;
    // How long the thread was busy: the time in every event and span together, its
    // idle waits for events left out, however short (a stretch takes in the gaps of
    // under a millisecond between its events).
    double busyMs() const;
    // The stretches of more than `overMs`, longest first, each with its pieces in order.
    QString report(double overMs = 1000.0 / 60.0) const;

    // Called by the bench application around each event it delivers.
    static void eventStarted(QObject* receiver, QEvent* event);
    static void eventEnded();

private:
    void add(const QString& name, qint64 startNs, qint64 endNs);

    QElapsedTimer m_clock;
    QList<Stretch> m_stretches;
    QList<Piece> m_marks;
    qint64 m_stretchStartNs = 0;
    qint64 m_lastEndNs = -1'000'000'000;
    qint64 m_lastMarkNs = 0;
    qint64 m_spanStartNs = 0;
    qint64 m_busyNs = 0;
};

} // namespace qh::bench
