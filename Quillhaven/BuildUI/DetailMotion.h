#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>

class QTimer;
class QWidget;

namespace qh {

// The one clock of the opened build card's moving marks: the spinners of running steps
// and of a diff being read, the working dot and the running clock. A widget joins while
// it shows something that moves and leaves when it stops or hides; the clock runs only
// while one has joined. Under Reduce Motion the marks stand still and the clock only
// ticks once a second, for the running time. GUI thread only.
class DetailMotion final : public QObject {
    Q_OBJECT

public:
    explicit DetailMotion(bool reduceMotion, QObject* parent = nullptr);

    // The clock of the detail that holds `widget`, or none outside one.
    static DetailMotion* of(const QWidget* widget);

    bool reduceMotion() const { return m_reduceMotion; }
    // Seconds since the clock last started: what the spinners and the dot turn by.
    double seconds() const;
    // `widget` repaints on each frame while `moving`; it leaves by itself when destroyed.
    void setMoving(QWidget* widget, bool moving);
    bool running() const;
    qsizetype movers() const { return m_movers.size(); }

    static constexpr int frameMs = 16;
    static constexpr int stillMs = 1000;

private:
    void frame();

    bool m_reduceMotion;
    QTimer* m_timer;
    QElapsedTimer m_elapsed;
    QSet<QWidget*> m_movers;
};

} // namespace qh
