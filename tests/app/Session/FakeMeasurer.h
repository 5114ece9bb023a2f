#pragma once

#include "Model/Card.h"
#include "Session/HeightMeasurer.h"

#include <QHash>
#include <QThread>

#include <chrono>

namespace qh::session_test {

// Measures every card at a height set per card (240 unless told otherwise), 20 more
// with the root row, taking `delay` for each, and records what it was asked. `slice` is the
// session's measuring slice.
class FakeMeasurer final : public HeightMeasurer {
public:
    CardHeights measure(const Card& card, bool rootRow) override
    {
        asked.append({ card.id, rootRow });
        if (delay.count() > 0)
            QThread::usleep(quint64(delay.count()));
        const double height = heights.value(card.id, 240) + (rootRow ? 20 : 0);
        return { QMap<QString, double> {
                     { QStringLiteral("paper"), height }, { QStringLiteral("print"), height - 4 } },
            height, Card::currentMetrics };
    }

    std::chrono::nanoseconds sliceLength() const override { return slice; }

    // The door rows set per card, in any theme.
    QList<double> doorAnchors(const Card& card, const QString& theme) override
    {
        anchorsAsked.append({ card.id, theme });
        return anchors.value(card.id);
    }

    QHash<QUuid, double> heights;
    QList<std::pair<QUuid, bool>> asked;
    QHash<QUuid, QList<double>> anchors;
    QList<std::pair<QUuid, QString>> anchorsAsked;
    std::chrono::microseconds delay {};
    std::chrono::nanoseconds slice = std::chrono::milliseconds(8);
};

} // namespace qh::session_test
