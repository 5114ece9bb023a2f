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

CardMeasurer::Result CardMeasurer::measureFace(const Card& card, bool rootRow)
{
    FaceData data(card);
    data.kept = false;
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
    if (result.perTheme.isEmpty())
        result.height = fallbackHeight;
    return result;
}

CardHeights CardMeasurer::measure(const Card& card, bool rootRow)
{
    Result result = measureFace(card, rootRow);
    return { std::move(result.perTheme), result.height, Card::currentMetrics };
}

} // namespace qh
