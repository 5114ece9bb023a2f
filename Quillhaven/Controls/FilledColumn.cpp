/*
 * A widget whose layout holds its children inset from every edge, and which paints a rounded fill
 * beneath them.
 */
#include "Controls/FilledColumn.h"

#include "Design/Paint/SmoothRect.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qh {

FilledColumn::FilledColumn(const QColor& fill, qreal radius, int inset, int spacing, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(inset, inset, inset, inset);
    m_column->setSpacing(spacing);
}

void FilledColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills the whole widget rect; the inset moves only the children, not the fill.
    painter.fillPath(SmoothRect::path(QRectF(rect()), m_radius), m_fill);
}

} // namespace qh
