/*
 * Builds large synthetic decks for the benchmarks, and a fixed timestamp they all share. Each deck
 * is a four-wide tree with cards laid out in rows of one hundred.
 */
#pragma once

#include "Model/Project.h"

#include <QDateTime>

namespace qh::bench {

// A fixed instant, so every generated card and run carries the same time across runs.
inline const QDateTime someTime = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// A deck of `count` cards in a tree four wide, each with a title, a body and a door.
inline Project bigDeck(int count)
{
    Project deck = Project::create(QUuid::createUuid(), QStringLiteral("Big"), someTime);
    QList<QUuid> ids;
    ids.reserve(count);
    deck.cards.reserve(count);
    for (int i = 0; i < count; ++i) {
        Card card;
        card.id = QUuid::createUuid();
        card.serial = i;
        card.origin = i == 0 ? CardOrigin::Root : CardOrigin::Ai;
        // Card i hangs from card (i - 1) / 4: cards 1 to 4 under card 0, card 5 under card 1.
        if (i > 0)
            card.parentID = ids[(i - 1) / 4];
        card.title = QStringLiteral("Card %1 asks what the neighbours share").arg(i);
        card.body = QStringLiteral("A body of a few sentences about card %1, long enough to be a real card's "
                                   "text and to take room in memory as one would.")
                        .arg(i);
        Door door;
        door.id = QUuid::createUuid();
        door.label = QStringLiteral("What follows from card %1?").arg(i);
        card.doors = { door };
        // One hundred cards to a row; card 250 sits at x 16000, y 520.
        card.x = (i % 100) * 320;
        card.y = (i / 100) * 260;
        card.createdAt = someTime;
        ids.append(card.id);
        deck.cards.insert(card.id, card);
    }
    // New cards get serials after the generated ones.
    deck.nextSerial = count;
    return deck;
}

} // namespace qh::bench
