/*
 * Checks LayoutShape::of, which reduces a deck and its pending slots to a value that compares
 * unequal only when something the tidy looks at has changed. A three-card tree with a free card
 * and one slot under card 2 is the baseline, and each case changes a copy and compares it against
 * that baseline. A second test shows that sizes and places are cut toward zero before they are
 * compared.
 */
#include "Session/LayoutShape.h"

#include "Session/PendingSlot.h"

#include "SessionTestDeck.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qh;
using namespace qh::session_test;

namespace {

TestDeck treeDeck()
{
    TestDeck deck;
    deck.root(1, QRectF(0, 0, 380, 220))
        .add(2, QRectF(500, 0, 300, 220), 1)
        .add(3, QRectF(900, 0, 300, 220), 2);
    // Cards without a parent are the ones whose place counts, as the cases below show.
    deck.add(4, QRectF(-800, 600, 300, 220)); // without a parent
    return deck;
}

QList<PendingSlot> slots()
{
    PendingSlot slot;
    // A fixed id, so each call of slots() returns an equal slot.
    slot.id = QUuid(0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    slot.parentID = cardId(2);
    slot.rect = QRectF(900, 300, 300, 236);
    return { slot };
}

} // namespace

TEST(LayoutShapeTest, ChangesOnlyWithWhatTheTidyLooksAt)
{
    using Change = std::function<void(Project&, QList<PendingSlot>&)>;
    // Wraps an edit of one card as a change to the project, leaving the slots alone.
    const auto card = [](int n, std::function<void(Card&)> f) {
        return Change([=](Project& project, QList<PendingSlot>&) { project.cards.update(cardId(n), f); });
    };
    struct Case {
        const char* name;
        Change change;
        bool changesShape;
    };
    // Places count only for cards without a parent, the root and card 4. Fractions below one point
    // vanish because the shape truncates: height 220.4 stays 220 and x 0.3 stays 0. A slot counts
    // by its parent and size, not by its place, and collapsed being set to false differs from its
    // being unset.
    const Case cases[] = {
        { "moving a card in the tree", card(3, [](Card& c) { c.x += 250, c.y -= 40; }), false },
        { "text, marks and notes",
            card(2,
                [](Card& c) {
                    c.title = QStringLiteral("Other");
                    c.kept = true;
                    c.notes = QStringLiteral("n");
                }),
            false },
        { "a fraction of a point of size", card(2, [](Card& c) { c.height += 0.4; }), false },
        { "moving the root by a fraction", card(1, [](Card& c) { c.x += 0.3; }), false },
        { "moving a slot", [](Project&, QList<PendingSlot>& p) { p[0].rect.translate(300, 300); }, false },
        { "moving the root", card(1, [](Card& c) { c.x += 1; }), true },
        { "moving a card without a parent", card(4, [](Card& c) { c.y -= 1; }), true },
        { "resizing", card(3, [](Card& c) { c.height += 1; }), true },
        { "widening", card(3, [](Card& c) { c.width = 420; }), true },
        { "re-parenting", card(3, [](Card& c) { c.parentID = cardId(1); }), true },
        { "another door", card(3, [](Card& c) { c.viaDoorID = doorId(2, 0); }), true },
        { "another branch", card(3, [](Card& c) { c.branch = 2; }), true },
        { "folding", card(2, [](Card& c) { c.collapsed = true; }), true },
        { "unfolded is not the same as never folded", card(2, [](Card& c) { c.collapsed = false; }), true },
        { "placed by hand", card(3, [](Card& c) { c.userPositioned = true; }), true },
        { "a card added",
            [](Project& project, QList<PendingSlot>&) {
                // A default card with only an id and a serial is still a new entry in the shape.
                Card card;
                card.id = cardId(9);
                card.serial = 9;
                project.cards.insert(card.id, card);
            },
            true },
        { "a card removed", [](Project& project, QList<PendingSlot>&) { project.cards.remove(cardId(3)); },
            true },
        { "two cards trading their serials",
            [](Project& project, QList<PendingSlot>&) {
                // The cards and places stay the same and only the serials are swapped; the shape
                // still changes, so it holds each card's serial.
                project.cards.update(cardId(2), [](Card& c) { c.serial = 3; });
                project.cards.update(cardId(3), [](Card& c) { c.serial = 2; });
            },
            true },
        { "a slot gone", [](Project&, QList<PendingSlot>& p) { p.clear(); }, true },
        { "a slot grown", [](Project&, QList<PendingSlot>& p) { p[0].rect.setHeight(300); }, true },
        { "a slot on another parent", [](Project&, QList<PendingSlot>& p) { p[0].parentID = cardId(3); },
            true },
    };
    const TestDeck deck = treeDeck();
    const LayoutShape before = LayoutShape::of(deck.project, slots());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits fresh copies of the baseline deck and slots.
        Project project = deck.project;
        QList<PendingSlot> pending = slots();
        c.change(project, pending);
        EXPECT_EQ(LayoutShape::of(project, pending) != before, c.changesShape);
    }
}

TEST(LayoutShapeTest, SizesAndPlacesAreTruncatedTowardZero)
{
    TestDeck a;
    // Cut toward zero, both decks become x 0, y 10, width 300 and height 220, since −0.9 and 0.9
    // both go to 0.
    a.add(1, QRectF(-0.9, 10.9, 300.7, 220));
    TestDeck b;
    b.add(1, QRectF(0.9, 10.1, 300.2, 220.99));
    EXPECT_EQ(LayoutShape::of(a.project, {}), LayoutShape::of(b.project, {}));
    // −1 stays −1 and no longer matches a's 0.
    b.change(1, [](Card& c) { c.x = -1; });
    EXPECT_NE(LayoutShape::of(a.project, {}), LayoutShape::of(b.project, {}));
    // A NaN place must not match a's place, yet must not break the equality of a shape with
    // itself.
    b.change(1, [](Card& c) { c.x = qQNaN(); });
    EXPECT_NE(LayoutShape::of(a.project, {}), LayoutShape::of(b.project, {}));
    EXPECT_EQ(LayoutShape::of(b.project, {}), LayoutShape::of(b.project, {}));
}
