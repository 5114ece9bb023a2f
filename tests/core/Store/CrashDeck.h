#pragma once

#include "core/TestDecks.h"

namespace qh::storetest {

inline QUuid crashDeckId()
{
    return test::testId(9000);
}

// Version n of the deck that the crash test's child process saves over and over. Every
// version differs in every card and in its number of cards and links, so a save that was
// cut short and then mixed with an earlier one could never pass for a whole version.
// Card i has testId(i + 1) and link i testId(2000 + i) in every version.
inline Project crashDeckVersion(qint64 n)
{
    Project deck = Project::create(crashDeckId(), QStringLiteral("Crash v%1").arg(n), test::testTime());
    deck.updatedAt = test::testTime(n);
    deck.constraints = QStringLiteral("version %1").arg(n);
    const qint64 count = 30 + n % 11;
    const QUuid rootID = test::testId(1);
    for (qint64 i = 0; i < count; ++i) {
        Card card = test::makeCard(QStringLiteral("v%1 card %2").arg(n).arg(i), i,
            QStringLiteral("Version %1 of card %2. ").arg(n).arg(i).repeated(40));
        card.id = test::testId(i + 1);
        if (i == 0) {
            card.origin = CardOrigin::Root;
            card.branch = -1;
        } else {
            card.parentID = rootID;
            card.depth = 1;
        }
        deck.cards.insert(card.id, card);
        if (i > 0 && (i + n) % 3 == 0)
            deck.links.append(Link { test::testId(2000 + i), rootID, card.id, LinkKind::User });
    }
    deck.nextSerial = count;
    return deck;
}

} // namespace qh::storetest
