/*
 * Measures a card face by laying it out, unkept, in each theme of themes(). Each theme's height is
 * rounded up and kept under the theme's word, and the tallest becomes the card's height. measure
 * packs these with the current metrics for the session. doorAnchors lays out the same data, with
 * no trailing row, for one named theme.
 */
#include "Faces/CardMeasurer.h"

#include "Faces/FaceLayout.h"
#include "Model/Card.h"

#include <cmath>

namespace qh {

const QList<DeckTheme>& CardMeasurer::themes()
{
    static const QList<DeckTheme> list { DeckTheme::paperLight(), DeckTheme::midnight(),
        DeckTheme::indexLight(), DeckTheme::printLight(), DeckTheme::playLight() };
    return list;
}

FaceData CardMeasurer::measuredData(const Card& card)
{
    FaceData data(card);
    // Cleared so that a kept card and an unkept one measure the same.
    data.kept = false;
    return data;
}

CardMeasurer::Result CardMeasurer::measureFace(const Card& card, bool rootRow)
{
    const FaceData data = measuredData(card);
    // The root row adds the quiet "Deal another direction" action below the face; other cards lay
    // out with no trailing row.
    const FaceTrailing trailing = rootRow
        ? FaceTrailing::quietAction(QStringLiteral("Deal another direction"))
        : FaceTrailing::none();
    Result result;
    for (const DeckTheme& theme : themes()) {
        const double height
            = std::ceil(FaceLayout(data, FaceLayout::cardTheme(data, theme), trailing).height());
        result.perTheme.insert(themeIDWord(theme.id), height);
        result.height = std::max(result.height, height);
    }
    // Only when no theme was measured; the fixed fallback height is used then.
    if (result.perTheme.isEmpty())
        result.height = fallbackHeight;
    return result;
}

CardHeights CardMeasurer::measure(const Card& card, bool rootRow)
{
    Result result = measureFace(card, rootRow);
    return { std::move(result.perTheme), result.height, Card::currentMetrics };
}

QList<double> CardMeasurer::doorAnchors(const Card& card, const QString& theme)
{
    // A card without doors needs no layout.
    if (card.doors.isEmpty())
        return {};
    for (const DeckTheme& measured : themes()) {
        // Themes are matched by their word; a name not among them falls through to the empty list.
        if (themeIDWord(measured.id) != theme)
            continue;
        // The rows after the doors never move them: laid out without one.
        const FaceData data = measuredData(card);
        return FaceLayout(data, FaceLayout::cardTheme(data, measured), FaceTrailing::none()).doorAnchors();
    }
    return {};
}

} // namespace qh
