/*
 * Paints the store's message centred and word-wrapped on the canvas colour; setMessage and
 * setTheme each trigger a repaint.
 */
#include "Shell/LibraryProblemStandIn.h"

#include <QPainter>

namespace qh {

LibraryProblemStandIn::LibraryProblemStandIn(QString message, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_theme(theme)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LibraryProblemStandIn::setMessage(const QString& message)
{
    m_message = message;
    update();
}

void LibraryProblemStandIn::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

void LibraryProblemStandIn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.canvas);
    painter.setPen(m_theme.ink);
    painter.setFont(m_theme.bodyFont.font());
    // Insets the text by a fifth of the width on each side. On a 1000-pixel-wide widget the text
    // wraps within x 200 to 800.
    const QRect text = rect().adjusted(width() / 5, 0, -width() / 5, 0);
    painter.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, m_message);
}

} // namespace qh
