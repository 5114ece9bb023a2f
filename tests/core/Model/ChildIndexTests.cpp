#include "core/TestDecks.h"

#include "Model/ChildIndex.h"
#include "Model/Project.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qh {
namespace {

using test::cardAt;
using test::deckOf;
using test::testId;

QList<QUuid> sorted(QList<QUuid> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The children of every id the deck mentions, found by one pass, against the index.
void expectChildrenAsScanned(const ChildIndex& index, const Project& deck)
{
    for (qint64 n = 0; n < 10; ++n) {
        QList<QUuid> scanned;
        for (const Card& card : deck.cards) {
            if (card.parentID == testId(n))
                scanned.append(card.id);
        }
        EXPECT_EQ(sorted(index.children(testId(n))), sorted(scanned)) << "children of card " << n;
    }
}

// Each step edits a copy of the deck before it, as the session does; the index follows
// each edited deck by its changed cards, and an unrelated deck by a new pass.
TEST(ChildIndex, FollowsEveryEditOfTheDeck)
{
    Project deck = deckOf({ cardAt(0), cardAt(1, 0), cardAt(2, 0), cardAt(3, 1) });
    ChildIndex index;
    index.follow(deck.cards);
    expectChildrenAsScanned(index, deck);

    const struct {
        const char* name;
        std::function<void(Project&)> edit;
    } steps[] = {
        { "a card added", [](Project& d) { d.cards.insert(testId(4), cardAt(4, 3)); } },
        { "a card moved to another parent",
            [](Project& d) { d.cards.update(testId(3), [](Card& c) { c.parentID = testId(2); }); } },
        { "a card loses its parent",
            [](Project& d) { d.cards.update(testId(4), [](Card& c) { c.parentID.reset(); }); } },
        { "a card removed", [](Project& d) { d.cards.remove(testId(1)); } },
        { "a card changed in place",
            [](Project& d) { d.cards.update(testId(2), [](Card& c) { c.title = "New"; }); } },
        { "a removed card comes back", [](Project& d) { d.cards.insert(testId(1), cardAt(1, 2)); } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Project next = deck;
        step.edit(next);
        index.follow(next.cards);
        expectChildrenAsScanned(index, next);
        deck = next;
    }

    // Neither copied from the other: the index starts over.
    const Project other = deckOf({ cardAt(5), cardAt(6, 5), cardAt(7, 5) });
    index.follow(other.cards);
    expectChildrenAsScanned(index, other);
    EXPECT_TRUE(index.children(testId(2)).isEmpty());
}

} // namespace
} // namespace qh
