#pragma once

#include "Model/Card.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace qh {

class HeightMeasurer;

// Where each door's row sits inside its card, as measuring the card's face finds it; the
// canvas starts the connector of a walked door there, and a walked door's card is placed
// level with it. A card is measured when first asked about and again once it changed
// (its place aside) or is asked about in another theme; nothing is written from outside.
class AnchorStore {
public:
    explicit AnchorStore(std::shared_ptr<HeightMeasurer> measurer);

    // The height of the door's row below the card's top in the theme named by its word,
    // rounded to the nearest half point; none when the measurer can't tell.
    std::optional<double> door(const Card& card, const QUuid& doorID, const QString& theme) const;

private:
    struct Measured {
        Card card;
        QString theme;
        QList<double> rows;
    };

    std::shared_ptr<HeightMeasurer> m_measurer;
    mutable QHash<QUuid, Measured> m_cards;
};

} // namespace qh
