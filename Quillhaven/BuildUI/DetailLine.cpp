#include "BuildUI/DetailLine.h"

#include "Faces/BuildSymbol.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {
constexpr qreal lineMarkGap = 8;
}

DetailLine::DetailLine(const QString& mark, const QColor& markColor, const QString& text, const QFont& font,
    const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_mark(mark)
    , m_markColor(markColor)
    , m_text(text)
    , m_font(font)
    , m_color(color)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

qreal DetailLine::markSide() const
{
    return m_mark == QLatin1String("dot") ? 4 : BuildSymbol::side(m_font.pointSizeF() + 1);
}

QRectF DetailLine::textRect(int width) const
{
    const qreal left = markSide() + lineMarkGap;
    const QFontMetricsF metrics(m_font);
    const QRectF bounds = metrics.boundingRect(
        QRectF(left, 0, std::max<qreal>(1, width - left), 100000), Qt::TextWordWrap | Qt::AlignLeft, m_text);
    return QRectF(left, 0, std::max<qreal>(1, width - left), std::max(bounds.height(), metrics.height()));
}

int DetailLine::heightForWidth(int width) const
{
    return int(std::ceil(textRect(width).height()));
}

QSize DetailLine::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    const int natural = int(std::ceil(markSide() + lineMarkGap + metrics.horizontalAdvance(m_text))) + 1;
    return { std::min(natural, 480), heightForWidth(std::min(natural, 480)) };
}

void DetailLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(m_font);
    const qreal side = markSide();
    const qreal middle = metrics.ascent() - metrics.xHeight() / 2;
    if (m_mark == QLatin1String("dot")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_markColor);
        painter.drawEllipse(QRectF(0, metrics.ascent() - 2 - side, side, side));
    } else if (!m_mark.isEmpty()) {
        BuildSymbol::paint(painter, m_mark, QRectF(0, middle - side / 2, side, side), m_markColor);
    }
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(textRect(width()), Qt::TextWordWrap | Qt::AlignLeft, m_text);
}

} // namespace qh
