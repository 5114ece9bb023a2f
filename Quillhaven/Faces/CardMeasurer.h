#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Session/HeightMeasurer.h"

#include <QList>
#include <QMap>
#include <QString>

namespace qh {

struct FaceData;

// The heights of a card's full face, from the same layout that paints it: one per theme
// whose fonts can change the height (the light variant of each, midnight's one), each
// rounded up to a whole point, and the largest of them for layout. The face is measured
// as a still picture, not kept, with the starting card's "Deal another direction" row
// when asked. Serves the session as its height measurer.
class CardMeasurer final : public HeightMeasurer {
public:
    struct Result {
        double height = 0;
        QMap<QString, double> perTheme;
    };

    static constexpr double fallbackHeight = 236; // when nothing could be measured

    static Result measureFace(const Card& card, bool rootRow);

    // The themes measured, in order: paper, midnight, index, print and play.
    static const QList<DeckTheme>& themes();

    CardHeights measure(const Card& card, bool rootRow) override;
    // The door rows of the face laid out as for measuring, in the named theme (its light
    // variant, whose fonts the dark one shares); none for a theme it doesn't measure.
    QList<double> doorAnchors(const Card& card, const QString& theme) override;

private:
    static FaceData measuredData(const Card& card);
};

} // namespace qh
