/*
 * Checks that a DeckIndex built on a deck derived from one indexed just before gives the same
 * policy cards, kept cards and root as an index built on an unrelated copy holding the same cards.
 * The steps run in order, and each one edits the deck left by the step before, so the edits pile
 * up. Card 0 starts as the root. Card 5 later becomes a lower-serial root and then stops being
 * one. The last step removes card 0, so the final deck has no root at all.
 */
#include "core/TestDecks.h"

#include "Context/DeckIndex.h"

#include <gtest/gtest.h>

#include <functional>

namespace qh {
namespace {

using test::cardAt;
using test::deckOf;
using test::serialsOf;
using test::testId;

// The same cards in a map made afresh, which shares no history with any deck before.
Project unrelatedCopy(const Project& deck)
{
    // Every other field is copied as it is. The cards are then put one by one into an emptied map,
    // so the copy holds the same entries without carrying over the original map's state.
    Project copy = deck;
    copy.cards = {};
    for (const Card& card : deck.cards)
        copy.cards.insert(card.id, card);
    return copy;
}

// An index of a deck made from one indexed just before with a few cards changed follows
// those cards; its views must be those of an index of the same cards made afresh.
TEST(DeckIndex, ViewsOfAnEditedDeckMatchThoseMadeAfresh)
{
    Card first = cardAt(0);
    first.origin = CardOrigin::Root;
    Card kept = cardAt(2, 0);
    kept.kept = true;
    Card rule = cardAt(3, 0);
    rule.groundRule = true;
    Project deck = deckOf({ first, cardAt(1, 0), kept, rule, cardAt(4, 1) });
    // This index is built before any edit, so the first step's index has an earlier index on a
    // related deck to follow. Card 0 is marked Root, so it is expected to be the root.
    const DeckIndex warm(deck);
    EXPECT_EQ(warm.root()->serial, 0);

    const struct {
        const char* name;
        std::function<void(Project&)> edit;
    } steps[] = {
        { "a card kept", [](Project& d) { d.cards.update(testId(4), [](Card& c) { c.kept = true; }); } },
        { "a kept card let go",
            [](Project& d) { d.cards.update(testId(2), [](Card& c) { c.kept = false; }); } },
        { "a decision and a set-aside card",
            [](Project& d) {
                d.cards.update(testId(1), [](Card& c) { c.decided = true; });
                d.cards.update(testId(4), [](Card& c) { c.setAside = true; });
            } },
        { "a policy card removed", [](Project& d) { d.cards.remove(testId(3)); } },
        { "a new root with a lower serial",
            [](Project& d) {
                Card earlier = cardAt(5);
                // A serial of -1 sits below card 0's serial, so the deck now holds two roots. Both
                // indexes must agree on which of the two they report.
                earlier.serial = -1;
                earlier.origin = CardOrigin::Root;
                d.cards.insert(earlier.id, earlier);
            } },
        { "the root stops being one",
            [](Project& d) { d.cards.update(testId(5), [](Card& c) { c.origin = CardOrigin::Ai; }); } },
        { "the last root removed", [](Project& d) { d.cards.remove(testId(0)); } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step works on a copy, so the index built on the previous deck stays valid until
        // `deck` is replaced at the end of the step.
        Project next = deck;
        step.edit(next);
        const DeckIndex followed(next);
        // The copy and its index share nothing with the followed deck, so they give the reference
        // answer for the same cards.
        const Project fresh = unrelatedCopy(next);
        const DeckIndex made(fresh);
        EXPECT_EQ(serialsOf(followed.policyCards()), serialsOf(made.policyCards()));
        QList<qint64> keptFollowed;
        for (const DeckIndex::KeptCard& card : followed.keptCards().cards)
            keptFollowed.append(card.card->serial);
        QList<qint64> keptMade;
        for (const DeckIndex::KeptCard& card : made.keptCards().cards)
            keptMade.append(card.card->serial);
        EXPECT_EQ(keptFollowed, keptMade);
        // The serials are wrapped in optionals so that a missing root on both sides compares
        // equal, and no null root is ever dereferenced.
        EXPECT_EQ(followed.root() ? std::optional(followed.root()->serial) : std::nullopt,
            made.root() ? std::optional(made.root()->serial) : std::nullopt);
        // The edited deck becomes the base for the next step, which is what makes the steps
        // cumulative.
        deck = next;
    }
    // After every step, card 0 is removed and card 5 is no longer Root, so no card is left to be
    // the root.
    EXPECT_EQ(DeckIndex(deck).root(), nullptr);
}

} // namespace
} // namespace qh
