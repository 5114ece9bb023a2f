#pragma once

#include "Model/Card.h"

#include <QDateTime>
#include <QString>

namespace qh {

class HeightMeasurer;
struct Project;

// The deck's starting card, made one way whether the person starts thinking or building.
class StartingCard final {
public:
    static constexpr double width = 380;

    // The starting card of the thought, measured (`rootRow`: with its action row) and
    // centred on the table's origin; it has no serial yet.
    static Card make(const QString& thought, const QDateTime& now, HeightMeasurer& measurer, bool rootRow);
    // Puts the card on the deck with the next serial; an untitled deck takes a name from
    // the thought.
    static void insert(Project& deck, Card card, const QString& thought);
};

} // namespace qh
