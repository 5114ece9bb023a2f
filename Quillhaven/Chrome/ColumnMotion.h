#pragma once

#include "Design/Motion/Spring.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace qh {

// Where the parts of a column of cards stand while they come, move and go: each part's top
// and its showing (0 hidden, 1 shown) follow one spring toward their targets, carrying their
// speed when a target changes mid-way. A part that comes in starts above the top edge,
// unseen; one sent away slides back up as it fades and is reported gone when it is out of
// sight. Without motion every change lands at once.
class ColumnMotion : public QObject {
    Q_OBJECT

public:
    ColumnMotion(Spring spring, QObject* parent = nullptr);

    struct Place {
        double top = 0;
        double shown = 0;
    };

    // Sends `part` toward its place: shown at `top`, or away (above the top edge) when
    // `shown` is false. A part not seen before starts above the top edge, unseen.
    void moveTo(QWidget* part, double top, bool shown, bool animated);
    Place place(QWidget* part) const;
    bool isMoving() const { return m_timer.isActive(); }
    bool isLeaving(QWidget* part) const;

Q_SIGNALS:
    // The parts moved a step.
    void stepped();
    // A part sent away is out of sight; the owner may delete it.
    void gone(QWidget* part);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Track {
        QPointer<QWidget> part;
        Spring::State top;
        Spring::State shown;
        double topTarget = 0;
        double shownTarget = 0;
    };
    void settle(Track& track);
    static double awayTop(const QWidget* part);

    Spring m_spring;
    QHash<QWidget*, Track> m_tracks;
    QBasicTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastStep = 0;
};

} // namespace qh
