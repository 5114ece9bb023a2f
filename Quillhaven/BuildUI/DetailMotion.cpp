/*
 * Keeps one timer for all widgets that show motion. setMoving adds or removes a widget from
 * m_movers. The timer starts with the first member and stops when the set empties. Each tick
 * repaints every member, and those widgets read seconds() to place their marks. Reduce Motion only
 * lengthens the interval.
 */
#include "BuildUI/DetailMotion.h"

#include <QTimer>
#include <QWidget>

namespace qh {

DetailMotion::DetailMotion(bool reduceMotion, QObject* parent)
    : QObject(parent)
    , m_reduceMotion(reduceMotion)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(reduceMotion ? stillMs : frameMs);
    connect(m_timer, &QTimer::timeout, this, &DetailMotion::frame);
}

DetailMotion* DetailMotion::of(const QWidget* widget)
{
    // Walks up from the widget and takes the first DetailMotion found as a direct child of it or
    // of an ancestor.
    for (const QWidget* at = widget; at; at = at->parentWidget())
        if (auto* motion = at->findChild<DetailMotion*>(QString(), Qt::FindDirectChildrenOnly))
            return motion;
    return nullptr;
}

double DetailMotion::seconds() const
{
    return m_elapsed.isValid() ? double(m_elapsed.elapsed()) / 1000 : 0;
}

void DetailMotion::setMoving(QWidget* widget, bool moving)
{
    // A repeated call with the same state is a no-op, so the destroyed connection is never made
    // twice.
    if (!widget || moving == m_movers.contains(widget))
        return;
    if (moving) {
        m_movers.insert(widget);
        connect(widget, &QObject::destroyed, this, [this, widget] { setMoving(widget, false); });
        if (!m_timer->isActive()) {
            // The elapsed clock restarts each time the timer starts from stopped, so seconds()
            // counts from then.
            m_elapsed.start();
            m_timer->start();
        }
        return;
    }
    m_movers.remove(widget);
    // Drops only this object's connections to the widget's destroyed signal.
    disconnect(widget, &QObject::destroyed, this, nullptr);
    if (m_movers.isEmpty())
        m_timer->stop();
}

bool DetailMotion::running() const
{
    return m_timer->isActive();
}

void DetailMotion::frame()
{
    for (QWidget* widget : std::as_const(m_movers))
        widget->update();
}

} // namespace qh
