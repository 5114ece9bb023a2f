/*
 * Paints a rounded tile with a fill and a 1-pixel border, coloured by whether the tile is
 * recommended, plus an arch bullet at the top left, the wrapped title and the wrapped detail under
 * it. textRects is the one place that lays out the text. Both heightForWidth and paintEvent use
 * it, so the height the layout measures matches what is drawn.
 */
#include "BuildUI/PathTile.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/ArchShape.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {
namespace {

QFont pathTileTitleFont()
{
    return Brand::text(14.5, FontWeight::Semibold, false);
}

QFont pathTileDetailFont()
{
    return Brand::text(12.5, FontWeight::Regular, false);
}

constexpr qreal tileBulletWidth = 8;
constexpr qreal tileBulletHeight = 11;
constexpr qreal tileBulletGap = 12;
constexpr qreal tileLineGap = 4;

} // namespace

PathTile::PathTile(
    const QString& title, const QString& detail, bool recommended, const DeckTheme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_detail(detail)
    , m_recommended(recommended)
    , m_theme(theme)
{
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(detail);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Height follows width through heightForWidth, so the policy says so, and the tile takes the
    // row's full width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QColor PathTile::fill() const
{
    QColor colour = m_recommended ? Brand::copper : m_theme.ink;
    colour.setAlphaF(m_recommended ? 0.12 : 0.04);
    return colour;
}

QColor PathTile::border() const
{
    QColor colour = m_recommended ? Brand::copper : m_theme.ink;
    colour.setAlphaF(m_recommended ? 0.5 : 0.1);
    return colour;
}

QColor PathTile::bullet() const
{
    return m_recommended ? Brand::copper : m_theme.muted;
}

std::pair<QRectF, QRectF> PathTile::textRects(int width) const
{
    // The text starts after the padding, the bullet and its gap: 12 + 8 + 12 = 32 from the left.
    const qreal left = padding + tileBulletWidth + tileBulletGap;
    // Clamped to 1 so that even a very narrow tile measures with a positive width.
    const qreal textWidth = std::max<qreal>(1, width - left - padding);
    // The 100000 height only gives the text unbounded room to wrap; the wrapped height comes back
    // in the result.
    const QRectF title = QFontMetricsF(pathTileTitleFont())
                             .boundingRect(QRectF(left, padding, textWidth, 100000),
                                 Qt::TextWordWrap | Qt::AlignLeft, text());
    const QRectF detail = QFontMetricsF(pathTileDetailFont())
                              .boundingRect(QRectF(left, title.bottom() + tileLineGap, textWidth, 100000),
                                  Qt::TextWordWrap | Qt::AlignLeft, m_detail);
    // The returned rectangles keep the full text width and take only their heights from the
    // measurement, so drawing wraps at the same width that was measured.
    return { QRectF(left, padding, textWidth, title.height()),
        QRectF(left, title.bottom() + tileLineGap, textWidth, detail.height()) };
}

int PathTile::heightForWidth(int width) const
{
    // The bottom of the detail plus the bottom padding, rounded up so the last wrapped line is not
    // clipped.
    return int(std::ceil(textRects(width).second.bottom() + padding));
}

QSize PathTile::sizeHint() const
{
    return { 400, heightForWidth(400) };
}

void PathTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel border's stroke stays wholly inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, fill());
    painter.setPen(QPen(border(), 1));
    painter.drawPath(shape);
    // Focus and press share one faint ink wash, laid over both the fill and the border.
    if (hasFocus() || isDown()) {
        QColor wash = m_theme.ink;
        wash.setAlphaF(0.05);
        painter.fillPath(shape, wash);
    }
    const auto [titleRect, detailRect] = textRects(width());
    painter.fillPath(
        ArchShape::path(QRectF(padding, padding + 4, tileBulletWidth, tileBulletHeight)), bullet());
    painter.setFont(pathTileTitleFont());
    painter.setPen(m_theme.ink);
    painter.drawText(titleRect, Qt::TextWordWrap | Qt::AlignLeft, text());
    painter.setFont(pathTileDetailFont());
    painter.setPen(m_theme.muted);
    painter.drawText(detailRect, Qt::TextWordWrap | Qt::AlignLeft, m_detail);
}

} // namespace qh
