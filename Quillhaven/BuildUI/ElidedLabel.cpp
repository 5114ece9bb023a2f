/*
 * Keeps the whole text in m_full and shows a middle-elided copy that fits the contents rectangle.
 * Each change of text, size or font runs elide again. Text and font changes also call
 * updateGeometry, so the layout reads the size hint again.
 */
#include "BuildUI/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace qh {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text)
{
    // The same text returns early, so nothing is laid out or painted again.
    if (text == m_full)
        return;
    m_full = text;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return { metrics.horizontalAdvance(m_full) + margins.left() + margins.right() + 1,
        metrics.height() + margins.top() + margins.bottom() };
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A zero minimum width lets the layout squeeze the label as narrow as it likes; elide shortens
    // the text to whatever width is left.
    return { 0, sizeHint().height() };
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, contentsRect().width());
    // The label's text is set only when the shortened text differs, which spares a repaint on
    // resizes that change nothing.
    if (shown != QLabel::text())
        QLabel::setText(shown);
}

} // namespace qh
