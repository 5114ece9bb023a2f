#pragma once

#include "core/Store/DeckBuilder.h"

namespace qh::storetest {

// Version n of the deck that the crash test's child process saves over and over. Every
// version differs in every card and in its number of cards and links, so a save that was
// cut short and then mixed with an earlier one could never pass for a whole version.
inline Project crashDeckVersion(qint64 n)
{
    Project deck = Project::create(stableID("crash deck"), QStringLiteral("Crash v%1").arg(n), someTime);
    deck.updatedAt = someTime.addSecs(n);
    deck.constraints = QStringLiteral("version %1").arg(n);
    const qint64 count = 30 + n % 11;
    for (qint64 i = 0; i < count; ++i) {
        Card card = makeCard(QStringLiteral("v%1 card %2").arg(n).arg(i), i,
            QStringLiteral("Version %1 of card %2. ").arg(n).arg(i).repeated(40));
        card.id = stableID(QStringLiteral("card %1").arg(i));
        if (i == 0) {
            card.origin = CardOrigin::Root;
            card.branch = -1;
        } else {
            card.parentID = stableID(QStringLiteral("card 0"));
            card.depth = 1;
        }
        deck.cards.insert(card.id, card);
        if (i > 0 && (i + n) % 3 == 0)
            deck.links.append(Link {
                stableID(QStringLiteral("link %1").arg(i)), stableID("card 0"), card.id, LinkKind::User });
    }
    deck.nextSerial = count;
    return deck;
}

} // namespace qh::storetest
