/*
 * Draws a vertical knob as a child of the scroll area, over a strip at the viewport's right edge.
 * Filters on the area and the viewport report hovering and resizes, and the scroll bar's signals
 * report scrolling and range changes. After each scroll a single-shot timer keeps the knob visible
 * for `lingering` ms. When the timer ends, the repaint finds shown() false and draws nothing.
 */
#include "Controls/OverlayScroller.h"

#include "Design/Paint/SmoothRect.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace qh {

namespace {

constexpr int scrollerInset = 2; // from the area's edges
constexpr qreal shortest = 16; // the knob's least length

} // namespace

OverlayScroller::OverlayScroller(QAbstractScrollArea* area, const QColor& color)
    : QWidget(area)
    , m_area(area)
    , m_viewport(area->viewport())
    , m_bar(area->verticalScrollBar())
    , m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_linger.setSingleShot(true);
    m_linger.setInterval(lingering);
    connect(&m_linger, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(m_bar, &QScrollBar::valueChanged, this, &OverlayScroller::scrolled);
    connect(m_bar, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    area->installEventFilter(this);
    m_viewport->installEventFilter(this);
    place();
}

void OverlayScroller::setColor(const QColor& color)
{
    m_color = color;
    update();
}

bool OverlayScroller::shown() const
{
    // A live scroll bar with a range is needed; at maximum 0 all the text fits and the knob stays
    // hidden.
    return m_bar && m_bar->maximum() > 0 && (m_hovered || m_linger.isActive());
}

void OverlayScroller::place()
{
    if (!m_viewport)
        return;
    const QRect viewport = m_viewport->geometry();
    // The strip's right edge meets the viewport's right edge: with the viewport's right at 399, x
    // is 400 − 3 − 4 = 393 and the width is 7.
    setGeometry(viewport.right() + 1 - int(thickness) - 2 * scrollerInset, viewport.top(),
        int(thickness) + 2 * scrollerInset, viewport.height());
    // The strip is a sibling of the viewport under the same area, so it is raised to stay on top.
    raise();
}

void OverlayScroller::scrolled()
{
    m_linger.start();
    update();
}

bool OverlayScroller::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        place();
    if (watched == m_area) {
        switch (event->type()) {
        case QEvent::Resize:
            place();
            break;
        case QEvent::Enter:
            m_hovered = true;
            update();
            break;
        case QEvent::Leave:
            m_hovered = false;
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayScroller::paintEvent(QPaintEvent*)
{
    if (!shown())
        return;
    const QScrollBar* bar = m_bar;
    const qreal track = height() - 2 * scrollerInset;
    // The knob's length is the visible share of the track, and `along` places it in proportion to
    // the value. With a 200 track, a range of 0–300 and a page of 100, `whole` is 400 and the
    // length is 50. Value 150 then sits at (200 − 50) × 150 / 300 = 75.
    const qreal whole = bar->maximum() - bar->minimum() + bar->pageStep();
    const qreal length = std::clamp(track * bar->pageStep() / whole, shortest, track);
    const qreal along
        = (track - length) * (bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum());
    const QRectF knob(scrollerInset, scrollerInset + along, thickness, length);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(SmoothRect::path(knob, thickness / 2), m_color);
}

} // namespace qh
