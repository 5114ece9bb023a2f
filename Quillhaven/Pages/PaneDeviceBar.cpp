/*
 * Lays out and paints the width buttons and, while a server command is set, that command and a
 * Stop label at the right end. Setters that can move parts call layOut, which rebuilds every
 * rectangle from the scale, inset, top and widget width and then repaints; setTheme and setDevice
 * only repaint. Painting, clicks and tooltips all read the same m_layout, so hit areas follow what
 * is drawn. A click on no part is ignored and goes to the widget behind.
 */
#include "Pages/PaneDeviceBar.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Theme/InstalledFaces.h"
#include "Pages/PaneSymbol.h"
#include "Pages/PaneTip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qh {

namespace {

QFont deviceFont(qreal scale)
{
    return Brand::text(11 * scale, FontWeight::Semibold, false);
}

QFont commandFont(qreal scale)
{
    // The command is set in the system's monospaced face, a little smaller than the width names.
    return InstalledFaces::shared().systemFont(
        10.5 * scale, FontWeight::Regular, FontDesign::Monospaced, false);
}

// A width's button: the symbol, then the name, each with its padding.
constexpr qreal devicePadding = 8;
constexpr qreal deviceSymbol = 10;
constexpr qreal deviceGap = 4;

} // namespace

PaneDeviceBar::PaneDeviceBar(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    layOut();
}

void PaneDeviceBar::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

void PaneDeviceBar::setScale(qreal scale)
{
    m_scale = scale;
    layOut();
}

void PaneDeviceBar::setInset(bool inset)
{
    m_inset = inset;
    layOut();
}

void PaneDeviceBar::setTop(qreal top)
{
    m_top = top;
    layOut();
}

void PaneDeviceBar::setDevice(PageDevice::Kind device)
{
    m_device = device;
    update();
}

void PaneDeviceBar::setServer(const std::optional<QString>& command)
{
    if (m_server == command)
        return;
    m_server = command;
    layOut();
}

QRectF PaneDeviceBar::area(PageDevice::Kind device) const
{
    // Rectangles are stored in all()'s order, so the kind's index picks its button; an unknown
    // kind gives an empty rectangle.
    const qsizetype index = PageDevice::all().indexOf(device);
    return index < 0 || index >= m_layout.devices.size() ? QRectF() : m_layout.devices.at(index);
}

void PaneDeviceBar::layOut()
{
    const qreal s = m_scale;
    const qreal inset = m_inset ? 12 * s : 0;
    const QFontMetricsF metrics(deviceFont(s));
    Layout layout;
    qreal x = inset;
    for (PageDevice::Kind kind : PageDevice::all()) {
        // At scale 1 the fixed part is 8 + 10.5 + 4 + 8 = 30.5, plus the name's advance, so a 40
        // px name makes a 70.5 px button; the next button starts 4 px after it.
        const qreal w = (devicePadding + deviceSymbol * 1.05 + deviceGap + devicePadding) * s
            + metrics.horizontalAdvance(PageDevice::name(kind));
        layout.devices.append(QRectF(x, m_top, w, row * s));
        x += w + 4 * s;
    }
    if (m_server) {
        // Stop is its text plus 12 px at scale 1, pinned to the right edge inside the inset.
        const qreal w = metrics.horizontalAdvance(QStringLiteral("Stop")) + 12 * s;
        layout.stop = QRectF(width() - inset - w, m_top, w, row * s);
        const qreal left = layout.devices.last().right() + 6 * s;
        // The command fills the gap between the last width and Stop: with width 400, no inset,
        // Stop 40 wide and the last width ending at 250, it spans 256 to 356, 100 wide; a narrow
        // bar clamps it to 0.
        layout.command
            = QRectF(left, m_top, std::max(0.0, layout.stop.left() - 4 * s - left), layout.stop.height());
    }
    // The whole layout is replaced, so without a server the command and stop stay default empty
    // rectangles that contain no point and miss every click.
    m_layout = layout;
    update();
}

void PaneDeviceBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Stop is anchored to the width, so every resize lays out again.
    layOut();
}

void PaneDeviceBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = m_scale;
    const QFont font = deviceFont(s);
    const QList<PageDevice::Kind>& kinds = PageDevice::all();
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        const QRectF& area = m_layout.devices.at(k);
        const bool chosen = kinds.at(k) == m_device;
        if (chosen) {
            QPainterPath capsule;
            // A radius of half the height rounds the chosen width into a capsule.
            capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
            painter.fillPath(capsule, MarkPath::faded(m_theme.ink, 0.09));
        }
        const QColor ink = chosen ? m_theme.ink : m_theme.muted;
        // This is the same 1.05 slot that layOut reserved, so the name lands where the button's
        // width was measured.
        const qreal symbol = deviceSymbol * s * 1.05;
        PaneSymbol::paint(painter, PageDevice::symbol(kinds.at(k)),
            QRectF(area.left() + devicePadding * s, area.top(), symbol, area.height()), deviceSymbol * s, ink,
            1.4);
        painter.setPen(ink);
        painter.setFont(font);
        painter.drawText(QRectF(area.left() + devicePadding * s + symbol + deviceGap * s, area.top(),
                             area.width(), area.height()),
            Qt::AlignLeft | Qt::AlignVCenter, PageDevice::name(kinds.at(k)));
    }
    // The running dev server: its command, and "Stop".
    if (!m_server)
        return;
    painter.setFont(font);
    painter.setPen(m_theme.isDark ? Brand::copperHi : Brand::copperDeep);
    painter.drawText(m_layout.stop, Qt::AlignCenter, QStringLiteral("Stop"));
    const QFont command = commandFont(s);
    painter.setFont(command);
    painter.setPen(m_theme.muted);
    // Middle elision keeps both the start and the end of a long command visible.
    painter.drawText(m_layout.command, Qt::AlignRight | Qt::AlignVCenter,
        QFontMetricsF(command).elidedText(*m_server, Qt::ElideMiddle, m_layout.command.width()));
}

void PaneDeviceBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Stop is tested before the widths; only a left click on a part is accepted.
        if (m_layout.stop.contains(event->position())) {
            Q_EMIT stopPressed();
            return;
        }
        const QList<PageDevice::Kind>& kinds = PageDevice::all();
        for (qsizetype k = 0; k < kinds.size(); ++k)
            if (m_layout.devices.at(k).contains(event->position())) {
                Q_EMIT chosen(kinds.at(k));
                return;
            }
    }
    // Anything else is the card's: the table behind the pane takes it.
    event->ignore();
}

bool PaneDeviceBar::event(QEvent* event)
{
    // The tip is the help of the width under the pointer, or empty elsewhere; when PaneTip::answer
    // returns false the event goes on to QWidget.
    return PaneTip::answer(*this, event, [this](QPointF at) {
        const QList<PageDevice::Kind>& kinds = PageDevice::all();
        for (qsizetype k = 0; k < kinds.size(); ++k)
            if (m_layout.devices.at(k).contains(at))
                return PageDevice::help(kinds.at(k));
        return QString();
    }) || QWidget::event(event);
}

} // namespace qh
