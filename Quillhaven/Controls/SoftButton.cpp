/*
 * Paints and sizes the paper button in its four kinds. The size comes from the label and an
 * optional symbol (labelSize), the kind's padding and the primary's lip (bodySize), and the tile's
 * shadow room (bodyMargins). bodyRect() centres that body in the widget, and both painting and
 * hitButton() use it. The press is a spring value driven by the pressed and released signals. The
 * hover look, lit(), joins hover and keyboard focus, and followEnabled() keeps the cursor and
 * hover in step with the enabled state.
 */
#include "Controls/SoftButton.h"

#include "Controls/RaisedCapsule.h"
#include "Controls/RaisedTile.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/PaintLayer.h"
#include "Design/Paint/ToolSymbol.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {

// Inner space around the label: left and right, top and bottom.
QSizeF padding(SoftButton::Kind kind)
{
    // Quiet has no padding, so its body is the label alone.
    switch (kind) {
    case SoftButton::Kind::Primary:
        return { 14, 7 };
    case SoftButton::Kind::Secondary:
    case SoftButton::Kind::Danger:
        return { 12, 6 };
    case SoftButton::Kind::Quiet:
        break;
    }
    return { 0, 0 };
}

// The size of every kind's label, and of a symbol drawn with it.
constexpr qreal softButtonPoints = 12.5;

bool tiled(SoftButton::Kind kind)
{
    return kind == SoftButton::Kind::Secondary || kind == SoftButton::Kind::Danger;
}

} // namespace

SoftButton::SoftButton(Kind kind, const QString& label, const DeckTheme& theme, QWidget* parent)
    : HoverButton(parent)
    , m_kind(kind)
    , m_label(label)
    , m_theme(theme)
    , m_press(this, pressSpring())
{
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The spring runs from 0 at rest to 1 pressed and back, and the painting reads its current
    // value.
    connect(this, &QAbstractButton::pressed, this, [this] { m_press.animateTo(1); });
    connect(this, &QAbstractButton::released, this, [this] { m_press.animateTo(0); });
    // Sets the cursor and the hover state from the start, not only after the first enable change.
    followEnabled();
}

void SoftButton::setLabel(const QString& label)
{
    // The same label does nothing, which avoids a relayout and a repaint.
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void SoftButton::setSymbol(const QString& name)
{
    if (name == m_symbol)
        return;
    m_symbol = name;
    updateGeometry();
    update();
}

void SoftButton::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    updateGeometry();
    update();
}

void SoftButton::setTheme(const DeckTheme& theme)
{
    // The theme affects only colours, so the geometry is left alone.
    if (theme == m_theme)
        return;
    m_theme = theme;
    update();
}

bool SoftButton::lit() const
{
    return isEnabled() && (hovered() || m_keyboardFocus.on());
}

QFont SoftButton::font(Kind kind)
{
    // Primary and quiet labels are bold; secondary and danger are semibold.
    const bool bold = kind == Kind::Primary || kind == Kind::Quiet;
    return Brand::text(softButtonPoints, bold ? FontWeight::Bold : FontWeight::Semibold, false);
}

QColor SoftButton::textColor(Kind kind, const DeckTheme& theme)
{
    switch (kind) {
    case Kind::Primary:
        return Brand::cream;
    case Kind::Secondary:
        return theme.ink;
    case Kind::Quiet:
        return theme.isDark ? Brand::copperHi : Brand::copperDeep;
    case Kind::Danger:
        return theme.isDark ? QColor(240, 138, 122) : QColor(162, 58, 34);
    }
    return theme.ink;
}

QSizeF SoftButton::labelSize() const
{
    const QFont face = font(m_kind);
    const QFontMetricsF metrics(face);
    // The symbol's side and the gap count only when there is a symbol.
    const qreal symbol = m_symbol.isEmpty() ? 0 : ToolSymbol::side(softButtonPoints) + symbolGap;
    return { symbol + metrics.horizontalAdvance(m_label), metrics.height() };
}

QSizeF SoftButton::bodySize() const
{
    const QSizeF pad = padding(m_kind);
    QSizeF size = labelSize() + QSizeF(2 * pad.width(), 2 * pad.height());
    // For example, a primary label 60 by 16 gives a body of 88 by 32.5 once the lip is added.
    if (m_kind == Kind::Primary)
        size.rheight() += lipDepth;
    return size;
}

QMarginsF SoftButton::bodyMargins() const
{
    // Only secondary and danger keep room for a shadow; primary and quiet bodies reach the
    // widget's edges.
    return tiled(m_kind) ? RaisedTile::shadowMargins() : QMarginsF();
}

QSize SoftButton::sizeHint() const
{
    const QSizeF size = bodySize().grownBy(bodyMargins());
    // Rounds up, so 32.5 becomes 33 and the body never has to shrink at the size hint.
    return { int(std::ceil(size.width())), int(std::ceil(size.height())) };
}

QRectF SoftButton::bodyRect() const
{
    const QRectF inside = QRectF(rect()).marginsRemoved(bodyMargins());
    // The body keeps its own size, centred on whole points in whatever room the layout
    // gives, so that its straight edges fall on pixel edges.
    const QSizeF body = bodySize().boundedTo(inside.size());
    // With 100 points of room width and an 88-point body, room is 12 and the body starts 6 in;
    // with 11 it starts 5, floored.
    const QSizeF room = inside.size() - body;
    return QRectF(
        inside.topLeft() + QPointF(std::floor(room.width() / 2), std::floor(room.height() / 2)), body);
}

bool SoftButton::hitButton(const QPoint& pos) const
{
    // Presses in the shadow margins or beside a smaller body do not count as presses.
    return bodyRect().contains(pos);
}

void SoftButton::paintEvent(QPaintEvent*)
{
    // Disabled, the whole button fades as one picture, so the lip does not show through
    // the face.
    QPainter painter(this);
    PaintLayer::drawControl(painter, *this, [this](QPainter& p) { paintButton(p); });
}

void SoftButton::paintButton(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF body = bodyRect();
    if (m_kind == Kind::Primary)
        paintPrimary(painter, body);
    else if (tiled(m_kind))
        paintTile(painter, body);
    else
        paintLabel(painter, body);
}

void SoftButton::paintPrimary(QPainter& painter, const QRectF& body) const
{
    // The lip stands still at the bottom of the body; the face comes down onto it.
    const RaisedCapsule capsule { lit() ? Brand::copperHi : Brand::copper, Brand::copperDeep, lipDepth, 0.3 };
    // The label goes into the face rect for the same press value, so it sinks with the face.
    capsule.paint(painter, body, m_press.value());
    paintLabel(painter, capsule.faceRect(body, m_press.value()));
}

void SoftButton::paintTile(QPainter& painter, const QRectF& body) const
{
    // The tile slides down by up to tileSink as the spring runs, but the shadow changes with
    // isDown() at once.
    const QRectF tile = body.translated(0, tileSink * m_press.value());
    RaisedTile(m_theme, 8, lit() ? m_theme.cardUser : m_theme.card, isDown()).paint(painter, tile);
    paintLabel(painter, tile);
}

void SoftButton::paintLabel(QPainter& painter, const QRectF& box) const
{
    QFont face = font(m_kind);
    // Only a quiet button shows hover with an underline; the tiled kinds show it in the card
    // colour.
    face.setUnderline(m_kind == Kind::Quiet && lit());
    painter.setFont(face);
    const QColor color = textColor(m_kind, m_theme);
    painter.setPen(color);
    if (m_symbol.isEmpty()) {
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_label);
        return;
    }
    // The symbol and the label centred together as one run.
    const QSizeF run = labelSize();
    // The run starts where the symbol and the label together are centred in the box; the symbol is
    // on the left.
    const qreal left = box.left() + (box.width() - run.width()) / 2;
    const qreal side = ToolSymbol::side(softButtonPoints);
    ToolSymbol::paint(painter, m_symbol, QRectF(left, box.top(), side, box.height()), softButtonPoints, color,
        face.weight() >= QFont::Bold ? 1.6 : 1.4);
    // Sets the label colour again so the text does not depend on the pen that ToolSymbol::paint
    // leaves behind.
    painter.setPen(color);
    painter.drawText(QRectF(left + side + symbolGap, box.top(), run.width() - side - symbolGap, box.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
}

void SoftButton::focusInEvent(QFocusEvent* event)
{
    // KeyboardFocus reads the event's reason to decide whether the hover look shows; then the
    // button repaints.
    m_keyboardFocus.follow(*event);
    update();
    QAbstractButton::focusInEvent(event);
}

void SoftButton::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus.follow(*event);
    update();
    QAbstractButton::focusOutEvent(event);
}

void SoftButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        followEnabled();
    QAbstractButton::changeEvent(event);
}

void SoftButton::followEnabled()
{
    // A disabled button leaves the cursor to the widget beneath it.
    if (isEnabled())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Hover is re-read at once, so a button enabled under the pointer lights up and a disabled one
    // loses its hover look.
    setHovered(isEnabled() && underMouse());
}

} // namespace qh
