#pragma once

#include "Model/Card.h"
#include "Session/HeightMeasurer.h"

#include <QHash>

namespace qh::session_test {

// Measures every card at a height set per card (240 unless told otherwise), 20 more
// with the root row, and records what it was asked.
class FakeMeasurer final : public HeightMeasurer {
public:
    CardHeights measure(const Card& card, bool rootRow) override
    {
        asked.append({ card.id, rootRow });
        const double height = heights.value(card.id, 240) + (rootRow ? 20 : 0);
        return { QMap<QString, double> {
                     { QStringLiteral("paper"), height }, { QStringLiteral("print"), height - 4 } },
            height, Card::currentMetrics };
    }

    QHash<QUuid, double> heights;
    QList<std::pair<QUuid, bool>> asked;
};

} // namespace qh::session_test
