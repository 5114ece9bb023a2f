#pragma once

#include "Session/CardHeights.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>

namespace qh {

struct Card;
struct Project;

// Measures the height of a card's face offscreen. The card faces provide the real one;
// the session only asks for heights and stores them on the card.
class HeightMeasurer {
public:
    virtual ~HeightMeasurer() = default;

    // rootRow: the card is the starting card with children, so its action row is part
    // of its face.
    virtual CardHeights measure(const Card& card, bool rootRow) = 0;

    // Where each door's row sits below the top of the card's face in the theme named by
    // its word, from the same layout as its height, a door at a time; none when unknown.
    virtual QList<double> doorAnchors(const Card& card, const QString& theme)
    {
        Q_UNUSED(card);
        Q_UNUSED(theme);
        return {};
    }

    // How long the GUI thread measures batch after batch before the measured heights
    // go on the table at once and a frame goes by.
    virtual std::chrono::nanoseconds sliceLength() const { return std::chrono::milliseconds(8); }

    // True when the card was never measured or was measured under other rules.
    static bool needsMeasuring(const Card& card);
    // The cards of the deck that need measuring, ascending serial.
    static QList<QUuid> cardsToMeasure(const Project& project);
    // Whether the card is measured with the starting card's action row.
    static bool measuresWithRootRow(const Card& card, const Project& project);

    // Measures the card and stores the heights on it. A card measured for the first time
    // never becomes shorter than the height it had.
    void remeasure(Card& card, bool rootRow);
    // Measures the cards of ids still in the deck, in the order given.
    void remeasure(Project& project, const QList<QUuid>& ids);
};

} // namespace qh
