/*
 * A text action that is either a plain link it draws itself or, when emphasized, a child
 * TactileButton that fills it and takes the drawing, clicks and focus. The static size and paint
 * let faces drawn straight onto the table lay out and paint the same action without a widget.
 */
#include "Composer/TextAction.h"

#include "Composer/TactileButton.h"
#include "Design/Brand/Brand.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

TextAction::TextAction(const QString& title, const DeckTheme& theme, bool emphasized, QWidget* parent)
    : HoverButton(parent)
    , m_title(title)
    , m_theme(theme)
    , m_emphasized(emphasized)
{
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_emphasized) {
        // The tactile button takes the clicks and tracks its own hover and press.
        m_button = new TactileButton(title, emphasizedStyle(), this);
        // The child's click is re-emitted as this widget's own clicked, so callers connect to
        // TextAction in either form.
        connect(m_button, &QAbstractButton::clicked, this, [this] { Q_EMIT clicked(); });
        // Focus given to this widget passes on to the child button.
        setFocusProxy(m_button);
    } else {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
}

QFont TextAction::plainFont()
{
    return Brand::text(12.5, FontWeight::Medium, false);
}

QColor TextAction::plainColor(const DeckTheme& theme, bool hover)
{
    return hover ? theme.ink : theme.muted;
}

QSizeF TextAction::size(const QString& title, bool emphasized)
{
    if (emphasized)
        return emphasizedStyle().sizeFor(title);
    const QFontMetricsF metrics(plainFont());
    return { std::ceil(metrics.horizontalAdvance(title)), std::ceil(metrics.height()) };
}

void TextAction::paint(QPainter& painter, const QRectF& box, const QString& title, const DeckTheme& theme,
    bool emphasized, qreal hover, qreal pressed)
{
    if (emphasized) {
        emphasizedStyle().paint(painter, box, title, { pressed, hover, true });
        return;
    }
    painter.save();
    QFont font = plainFont();
    // Hover arrives as a fraction, but a plain link has only two looks, switching at 0.5.
    font.setUnderline(hover >= 0.5);
    painter.setFont(font);
    painter.setPen(plainColor(theme, hover >= 0.5));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter.restore();
}

QSize TextAction::sizeHint() const
{
    if (m_button)
        return m_button->sizeHint();
    const QSizeF box = size(m_title, false);
    // Truncation loses nothing here because size already rounded both sides up.
    return { int(box.width()), int(box.height()) };
}

void TextAction::paintEvent(QPaintEvent*)
{
    // The child button covers the whole widget and paints itself, so this one draws nothing.
    if (m_button)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Keyboard focus lights the link just as the pointer does.
    paint(painter, rect(), m_title, m_theme, false, hovered() || hasFocus() ? 1 : 0, 0);
}

void TextAction::resizeEvent(QResizeEvent* event)
{
    // Keeps the child filling the widget as it resizes.
    if (m_button)
        m_button->setGeometry(rect());
    QAbstractButton::resizeEvent(event);
}

void TextAction::setTheme(const DeckTheme& theme)
{
    // The theme only colours the plain link; an emphasized action keeps its button's style.
    m_theme = theme;
    update();
}

} // namespace qh
