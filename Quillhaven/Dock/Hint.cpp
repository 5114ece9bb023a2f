/*
 * Measures and draws one capsule of the context strip from its own fields: size adds the title,
 * the optional key badge and the padding, and paint lays them out from the left in that same
 * order, so the two must change together. Colours come from titleColor and fill, both reading the
 * theme.
 */
#include "Dock/Hint.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"

#include <QFontMetricsF>
#include <QPainter>

namespace qh {

namespace {

QSizeF badgeSize(const Hint::Style& look, const QString& key)
{
    // The badge is the key's text plus badgePad on each side: badgePad 5 by 1.5 around a key 12
    // wide and 14 high gives 22 by 17.
    const QFontMetricsF metrics(look.key);
    return QSizeF(metrics.horizontalAdvance(key) + 2 * look.badgePad.width(),
        metrics.height() + 2 * look.badgePad.height());
}

} // namespace

QColor Hint::accent(const DeckTheme& theme)
{
    return theme.isDark ? Brand::copperHi : Brand::copperDeep;
}

QSizeF Hint::size() const
{
    const QFontMetricsF metrics(look.title);
    qreal width = metrics.horizontalAdvance(title);
    qreal height = metrics.height();
    if (key) {
        const QSizeF badge = badgeSize(look, *key);
        width += look.spacing + badge.width();
        height = std::max(height, badge.height());
    }
    // Ceiled to whole points: a 40.3-wide title alone, with pad 9 by 5 and text 15 high, gives 59
    // by 25.
    return QSizeF(std::ceil(width + 2 * look.pad.width()), std::ceil(height + 2 * look.pad.height()));
}

QColor Hint::titleColor(const DeckTheme& theme) const
{
    // On and primary both take the accent; other titles are ink at 85%, or 35% when disabled.
    if (on || primary)
        return accent(theme);
    QColor ink = theme.ink;
    ink.setAlphaF(enabled ? 0.85 : 0.35);
    return ink;
}

QColor Hint::fill(const DeckTheme& theme) const
{
    QColor color = Qt::transparent;
    // On wins over hover; the hover wash shows only on an enabled capsule that acts.
    if (on) {
        color = Brand::copper;
        color.setAlphaF(0.12);
    } else if (hover && acts && enabled) {
        color = theme.ink;
        color.setAlphaF(0.06);
    }
    return color;
}

void Hint::paint(QPainter& painter, const QRectF& rect, const DeckTheme& theme) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = fill(theme);
    if (background.alpha() > 0)
        painter.fillPath(SmoothRect::path(rect, rect.height() / 2), background);
    const QFontMetricsF metrics(look.title);
    const qreal titleWidth = metrics.horizontalAdvance(title);
    painter.setFont(look.title);
    painter.setPen(titleColor(theme));
    const QRectF titleRect(rect.left() + look.pad.width(), rect.top(), titleWidth + 1, rect.height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (key) {
        const QSizeF badge = badgeSize(look, *key);
        const QRectF badgeRect(
            QPointF(titleRect.left() + titleWidth + look.spacing, rect.center().y() - badge.height() / 2),
            badge);
        QColor wash = theme.ink;
        wash.setAlphaF(0.06);
        const QPainterPath shape = SmoothRect::path(badgeRect, 4);
        painter.fillPath(shape, wash);
        QColor border = theme.ink;
        border.setAlphaF(0.1);
        painter.setPen(QPen(border, 0.8));
        // The 0.8 stroke is inset by half its width and its radius by the same 0.4, so the border
        // lies inside the badge and follows the fill's corner.
        painter.drawPath(SmoothRect::path(badgeRect.adjusted(0.4, 0.4, -0.4, -0.4), 3.6));
        painter.setFont(look.key);
        painter.setPen(theme.muted);
        painter.drawText(badgeRect, Qt::AlignCenter, *key);
    }
    painter.restore();
}

} // namespace qh
