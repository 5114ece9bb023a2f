/*
 * Builds the popover around a content slot whose layout margins hold room for the shadow and the
 * arrow. placeArrow sets those margins, popup measures and places the window through them, and
 * paintEvent draws the paper and arrow within them. Without compositing the margins collapse and
 * the window is painted as a plain square sheet. Hiding the window, by any means, emits closed().
 */
#include "Controls/PaperPopover.h"

#include "Controls/PaperLayers.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/GrainTexture.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"
#include "Desktop/Compositing.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace qh {

namespace {

// The room around the paper for the window's own shadow.
constexpr QMargins paperShadowRoom { 16, 10, 16, 22 };

QColor alpha(QColor color, qreal opacity)
{
    return PaperLayers::faded(color, opacity);
}

} // namespace

PaperPopover::PaperPopover(const DeckTheme& theme, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_theme(theme)
    , m_slot(this)
    , m_opaque(!Compositing::active())
{
    // The window is translucent only where a compositor blends its see-through edges.
    setAttribute(Qt::WA_TranslucentBackground, !m_opaque);
    // SetFixedSize makes the window take the content's size hint, so popup can read the window's
    // size from sizeHint().
    m_slot.layout()->setSizeConstraint(QLayout::SetFixedSize);
    placeArrow(Qt::TopEdge);
    applyScheme();
}

void PaperPopover::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    applyScheme();
    update();
}

void PaperPopover::applyScheme()
{
    setPalette(palette(isDarkPaper() ? ColorScheme::Dark : ColorScheme::Light));
}

QPalette PaperPopover::palette(ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::Dark;
    const QColor ground = dark ? Brand::night : Brand::paper;
    const QColor text = dark ? Brand::oat : Brand::ink;
    QPalette palette(text, ground);
    palette.setColor(QPalette::Base, dark ? Brand::ink : Brand::cream);
    palette.setColor(QPalette::AlternateBase, ground);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, alpha(text, 0.5));
    palette.setColor(QPalette::Highlight, Brand::copper);
    palette.setColor(QPalette::HighlightedText, Brand::cream);
    palette.setColor(QPalette::Link, dark ? Brand::copperHi : Brand::copperDeep);
    palette.setColor(QPalette::ToolTipBase, ground);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

void PaperPopover::setOpaque(bool opaque)
{
    m_opaque = opaque;
    setAttribute(Qt::WA_TranslucentBackground, !opaque);
    // The margins depend on opacity, so they are set again for the current arrow edge.
    placeArrow(m_arrowEdge);
    update();
}

QMargins PaperPopover::shadowRoom() const
{
    return m_opaque ? QMargins() : paperShadowRoom;
}

int PaperPopover::arrowRoom() const
{
    return m_opaque ? 0 : arrowLength;
}

void PaperPopover::placeArrow(Qt::Edge edge)
{
    m_arrowEdge = edge;
    QMargins margins = shadowRoom();
    if (edge == Qt::TopEdge)
        margins.setTop(margins.top() + arrowRoom());
    else
        margins.setBottom(margins.bottom() + arrowRoom());
    m_slot.layout()->setContentsMargins(margins);
}

QRect PaperPopover::paperRect() const
{
    return rect().marginsRemoved(m_slot.layout()->contentsMargins());
}

void PaperPopover::popup(QWidget* anchor, Qt::Edge edge)
{
    if (!anchor)
        return;
    m_anchor = anchor;
    const QRect bounds(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QRect screen = anchor->screen() ? anchor->screen()->availableGeometry() : QRect();

    const QMargins room = shadowRoom();
    const int arrow = arrowRoom();
    // The first measurement is made with the arrow on top. The arrow's room is the same on either
    // edge, so the paper height found here holds for both sides.
    placeArrow(Qt::TopEdge);
    m_slot.layout()->activate();
    QSize size = sizeHint();
    // For example, a height of 200, room of 10 + 22 and an arrow of 9 leave a paper of 159.
    const int paperHeight = size.height() - room.top() - room.bottom() - arrow;
    bool below = edge == Qt::BottomEdge;
    if (screen.isValid()) {
        const bool roomBelow = bounds.bottom() + arrow + paperHeight <= screen.bottom();
        const bool roomAbove = bounds.top() - arrow - paperHeight >= screen.top();
        // The requested side gives way only when it lacks room and the other side has it. With
        // room on neither side, the requested side stays.
        if (below && !roomBelow && roomAbove)
            below = false;
        else if (!below && !roomAbove && roomBelow)
            below = true;
    }
    // Below the anchor, the arrow sits on the popover's top edge, pointing up at it.
    placeArrow(below ? Qt::TopEdge : Qt::BottomEdge);
    m_slot.layout()->activate();
    size = sizeHint();

    // The paper is centred on the anchor, then kept on the screen.
    const int paperWidth = size.width() - room.left() - room.right();
    // Centres the paper on the anchor. An anchor at 100 that is 40 wide, with a paper 200 wide and
    // room.left 16, gives 100 + 20 − 100 − 16 = 4.
    int x = bounds.left() + bounds.width() / 2 - paperWidth / 2 - room.left();
    if (screen.isValid()) {
        // The paper, not its shadow room, is kept within the screen's edges. On a screen narrower
        // than the popover the left clamp wins.
        x = std::min(x, screen.right() + 1 + room.right() - size.width());
        x = std::max(x, screen.left() - room.left());
    }
    // The shadow room overhangs the anchor so that the arrow's tip lands at the anchor's bottom
    // edge below, or at its top edge above.
    const int y = below ? bounds.bottom() + 1 - room.top() : bounds.top() - size.height() + room.bottom();
    // The tip is kept at least the corner radius plus half the arrow's width, 10 + 10 = 20, from
    // the paper's sides, clear of the rounded corners. The max keeps the range valid on a popover
    // too narrow for that.
    const qreal reach = cornerRadius + arrowWidth / 2.0;
    m_arrowX = std::clamp<qreal>(bounds.center().x() + 0.5 - x, room.left() + reach,
        std::max(room.left() + reach, size.width() - room.right() - reach));
    setGeometry(QRect(QPoint(x, y), size));
    show();
    // A passive popover leaves the focus with the field that owns it.
    if (m_slot.content() && !m_passive)
        m_slot.content()->setFocus(Qt::PopupFocusReason);
}

void PaperPopover::setPassive()
{
    m_passive = true;
    // A tool tip window: above the main window, never activated, no grab.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground, !m_opaque);
    setFocusPolicy(Qt::NoFocus);
}

QPainterPath PaperPopover::outline() const
{
    const QRectF paper = paperRect();
    QPainterPath shape = SmoothRect::path(paper, cornerRadius);
    const bool top = m_arrowEdge == Qt::TopEdge;
    // The arrow's base overlaps the paper by one pixel, so the union leaves no seam between them.
    const qreal base = top ? paper.top() + 1 : paper.bottom() - 1;
    const qreal tip = top ? paper.top() - arrowLength : paper.bottom() + arrowLength;
    QPainterPath arrow;
    arrow.moveTo(m_arrowX - arrowWidth / 2.0, base);
    // The control points lie on the base line at a quarter of the width, which curves the arrow's
    // flanks as they widen into the paper.
    arrow.quadTo(m_arrowX - arrowWidth / 4.0, base, m_arrowX, tip);
    arrow.quadTo(m_arrowX + arrowWidth / 4.0, base, m_arrowX + arrowWidth / 2.0, base);
    arrow.closeSubpath();
    return shape.united(arrow);
}

void PaperPopover::paintEvent(QPaintEvent*)
{
    const bool dark = isDarkPaper();
    const QPainterPath shape = outline();
    const QRectF whole = shape.boundingRect();
    QPainter painter(this);
    if (m_opaque) {
        // Nothing blends the window's edges: the paper fills it, square, with no arrow
        // and no shadow that would show black.
        const QRectF paper = rect();
        painter.fillRect(paper, dark ? m_theme.canvas : QColor(Brand::paper));
        GrainTexture::overlay(painter, paper, m_theme.grain * 0.7, dark);
        const QColor wash = QColor::fromRgbF(1, 1, 1, dark ? 0.03f : 0.35f);
        painter.fillRect(paper, PaperLayers::topDown(paper, wash, alpha(wash, 0), 0.5));
        painter.setPen(dark ? QColor::fromRgbF(1, 1, 1, 0.14f) : QColor::fromRgbF(0, 0, 0, 0.14f));
        painter.setBrush(Qt::NoBrush);
        // The border is inset by a pixel so its right and bottom lines fall inside the window.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);

    // What the desktop's popover would draw: a shadow under the window's shape.
    SoftShadow::paint(painter, shape, QColor::fromRgbF(0, 0, 0, dark ? 0.45f : 0.2f), 18, { 0, 6 });

    // The paper: base, grain, and a wash of light from the top edge to the middle.
    painter.fillPath(shape, dark ? m_theme.canvas : QColor(Brand::paper));
    GrainTexture::overlay(painter, shape, m_theme.grain * 0.7, dark);
    const QColor wash = QColor::fromRgbF(1, 1, 1, dark ? 0.03f : 0.35f);
    painter.fillPath(shape, PaperLayers::topDown(whole, wash, alpha(wash, 0), 0.5));

    // The outline: a hairline inside the edge, lighter than the paper on dark, darker on light.
    QPen pen(dark ? QColor::fromRgbF(1, 1, 1, 0.14f) : QColor::fromRgbF(0, 0, 0, 0.14f), 1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void PaperPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PaperPopover::mousePressEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    // A Qt::Popup receives this outside press. WA_NoMouseReplay stops Qt from replaying it to the
    // widget beneath, and it is set only when that widget is the anchor.
    if (!rect().contains(event->position().toPoint()) && m_anchor
        && m_anchor->rect().contains(m_anchor->mapFromGlobal(global)))
        setAttribute(Qt::WA_NoMouseReplay);
    QWidget::mousePressEvent(event);
}

void PaperPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

} // namespace qh
