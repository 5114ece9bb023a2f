/*
 * Implements Card's helpers: its short reference, setting the frame and reading it per theme, the
 * ending test, merged citations and unexplored doors.
 */
#include "Model/Card.h"

#include <QSet>

namespace qh {

QString Card::ref() const
{
    return ref(serial);
}

QString Card::ref(qint64 serial)
{
    // Serial 12 gives "c12".
    return QLatin1Char('c') + QString::number(serial);
}

void Card::setFrame(const QRectF& rect)
{
    // Normalising flips a negative size: (10, 10, -4, 6) is stored as x 6, y 10, width 4, height
    // 6.
    const QRectF normalised = rect.normalized();
    x = normalised.x();
    y = normalised.y();
    width = normalised.width();
    height = normalised.height();
}

QRectF Card::visualFrame(const QString& theme) const
{
    // Without a height measured for this theme, the stored height is used.
    double h = height;
    if (themeHeights) {
        const auto it = themeHeights->constFind(theme);
        if (it != themeHeights->constEnd())
            h = it.value();
    }
    return QRectF(x, y, width, h);
}

bool Card::isEnding() const
{
    switch (origin) {
    case CardOrigin::Ai:
    case CardOrigin::Bridge:
    case CardOrigin::Echo:
        // Only dealt origins can end. Without the model's verdict, a card with no doors counts as
        // ending.
        return ended.value_or(doors.isEmpty());
    default:
        return false;
    }
}

QList<WebSource> Card::allWebSources() const
{
    QList<WebSource> result;
    QSet<QString> seen;
    // The card's own sources come first, so when an address repeats, the card's entry is the one
    // kept.
    for (const auto* list : { &webSources, &elaborationSources }) {
        if (!*list)
            continue;
        for (const WebSource& source : **list) {
            if (!seen.contains(source.url)) {
                seen.insert(source.url);
                result.append(source);
            }
        }
    }
    return result;
}

QList<Door> Card::unexploredDoors() const
{
    QList<Door> result;
    for (const Door& door : doors) {
        if (!door.isExplored())
            result.append(door);
    }
    return result;
}

} // namespace qh
