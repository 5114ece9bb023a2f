/*
 * Draws a dock control: a press-style wash behind a symbol, a text, or a symbol followed by a
 * text, shrinking on a spring while held down. Pressing and releasing both go to followPress,
 * which animates the scale and repaints. paintEvent draws directly while the scale is off 1; at
 * rest it replays a cached picture that is kept per enabled, hover and pressed state. Entering
 * writes the button's tip through the hovered binding, and leaving clears it only while the
 * binding still holds this button's tip. Theme and label changes drop the cached picture, so the
 * next paint draws afresh.
 */
#include "Dock/DockButton.h"

#include "Design/Paint/ToolSymbol.h"

#include <QEnterEvent>
#include <QPainter>

namespace qh {

DockButton::DockButton(const QString& icon, const DockTip& tip, const DeckTheme& theme, bool active,
    DockTip::Binding hovered, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_tip(tip)
    , m_theme(theme)
    , m_active(active)
    , m_hovered(std::move(hovered))
    , m_scale(this, DockPressStyle::pressSpring(), 1)
{
    // The button never takes keyboard focus, so clicking it leaves focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(tip.title);
    setAccessibleDescription(tip.detail);
    // One slot serves both signals because followPress reads isDown() to pick its target.
    connect(this, &QAbstractButton::pressed, this, &DockButton::followPress);
    connect(this, &QAbstractButton::released, this, &DockButton::followPress);
}

void DockButton::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    // The cached picture holds the old theme's colours, so it must be dropped.
    m_picture.clear();
    update();
}

void DockButton::setLabel(const QString& text, const QFont& font, int width)
{
    m_label = text;
    m_labelFont = font;
    // The width becomes sizeHint's width, and updateGeometry lets the layout ask for it again.
    m_width = width;
    m_picture.clear();
    updateGeometry();
    update();
}

void DockButton::setTip(const std::optional<DockTip>& tip)
{
    m_tip = tip;
    // With no tip, the accessible name and description are emptied as well.
    setAccessibleName(tip ? tip->title : QString());
    setAccessibleDescription(tip ? tip->detail : QString());
}

QSize DockButton::sizeHint() const
{
    // The height always comes from the Style frame (32); the width is 34 unless setLabel changed
    // it.
    return QSize(m_width, m_look.frame.height());
}

std::optional<DockTip> DockButton::afterLeaving(const std::optional<DockTip>& current, const DockTip& own)
{
    // Example: the pointer enters B before A reports leaving, so the tip already holds B's tip.
    // A's leave compares B's tip with its own, finds them different and returns it unchanged.
    if (current && *current == own)
        return std::nullopt;
    return current;
}

void DockButton::followPress()
{
    // The target is 0.94 only while the button is held and enabled; otherwise it is 1.
    const double target = DockPressStyle::scale(isDown() && isEnabled());
    // Reduce Motion is the dock layer's to pass on; the press is short enough either way.
    m_scale.animateTo(target);
    update();
}

void DockButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    // Without a tip of its own or a setter, entering writes nothing.
    if (m_tip && m_hovered.set)
        m_hovered.set(*m_tip);
    if (m_pointing)
        setCursor(Qt::PointingHandCursor);
    update();
    QAbstractButton::enterEvent(event);
}

void DockButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    if (m_tip && m_hovered.get && m_hovered.set) {
        const auto current = m_hovered.get();
        const auto after = afterLeaving(current, *m_tip);
        // A write happens only when the tip is cleared, which is when the tip still held this
        // button's own tip.
        if (after != current)
            m_hovered.set(after);
    }
    if (m_pointing)
        unsetCursor();
    update();
    QAbstractButton::leaveEvent(event);
}

void DockButton::changeEvent(QEvent* event)
{
    // The foreground dims and the wash vanishes when disabled, and the cache key includes the
    // enabled bit.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void DockButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const DockPressStyle style { m_theme, m_active };
    const DockPressStyle::Situation situation { isEnabled(), m_hover, isDown() };
    const QRectF frame = rect();
    const double scale = m_scale.value();
    const auto paint = [&](QPainter& p) {
        style.paintBackground(p, frame, situation);
        paintContent(p, frame, style.foreground(situation));
    };
    // While the spring runs, the painter is scaled about the frame's centre and the cache is
    // bypassed.
    if (scale != 1) {
        // Shrinking under a press: drawn afresh at each step of the spring.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(frame.center());
        painter.scale(scale, scale);
        painter.translate(-frame.center());
        paint(painter);
        return;
    }
    // Each flag takes one bit, e.g. enabled and hovered gives 1|2 = 3. The initial -1 never
    // matches, so the first paint at rest builds the picture.
    const int state = (situation.enabled ? 1 : 0) | (situation.hover ? 2 : 0) | (situation.pressed ? 4 : 0);
    if (state != m_pictureState) {
        m_pictureState = state;
        m_picture.clear();
    }
    m_picture.draw(painter, size(), devicePixelRatioF(), paint);
}

void DockButton::paintContent(QPainter& painter, const QRectF& frame, const QColor& color)
{
    // Symbol and text: the symbol sits in a 16-point box 9 points from the left, and the text
    // starts at 9+16+5 = 30.
    if (!m_label.isEmpty() && !m_icon.isEmpty()) {
        // A symbol before a text, as the menu button of the dock has it.
        ToolSymbol::paint(painter, m_icon, QRectF(frame.left() + 9, frame.center().y() - 8, 16, 16),
            m_look.symbol, color, 1.25);
        painter.setFont(m_labelFont);
        painter.setPen(color);
        painter.drawText(frame.adjusted(9 + 16 + 5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_label);
        return;
    }
    if (!m_label.isEmpty()) {
        painter.setFont(m_labelFont);
        painter.setPen(color);
        painter.drawText(frame, Qt::AlignCenter, m_label);
        return;
    }
    // With no label, the symbol fills an 18 × 18 box centred in the frame.
    ToolSymbol::paint(
        painter, m_icon, QRectF(frame.center() - QPointF(9, 9), QSizeF(18, 18)), m_look.symbol, color, 1.25);
}

} // namespace qh
