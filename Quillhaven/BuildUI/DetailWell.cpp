#include "BuildUI/DetailWell.h"

#include "Design/Paint/SmoothRect.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qh {

DetailWell::DetailWell(const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(10, 10, 10, 10);
    m_column->setSpacing(6);
}

QColor DetailWell::fill(const DeckTheme& theme)
{
    QColor color = theme.ink;
    color.setAlphaF(theme.isDark ? 0.07f : 0.04f);
    return color;
}

void DetailWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(SmoothRect::path(rect(), 8), fill(m_theme));
}

} // namespace qh
