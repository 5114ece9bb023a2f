/*
 * Tests how canvas items are built from a deck's cards and its pending AI slots, and how each
 * card's render state is derived from the session. `merge` joins cards and slots into one list,
 * and `face()` tells which items have something to draw. `renderState` reads focus, selection,
 * search, gathering, dealing and panel state from `SessionStage`, so each test first sets that
 * state and then reads the resulting flags. The last test checks that the canvas's accessible
 * children follow its painted cards and carry their selection.
 */
#include "Canvas/CanvasAccessible.h"
#include "Canvas/CanvasItem.h"
#include "Faces/CanvasCard.h"
#include "app/Session/SessionStage.h"

#include "CanvasTestSupport.h"

namespace qh::canvastest {

namespace {

// Builds a pending slot for card id n. A title gives it a partial-card preview holding only that
// title, and `failed` gives it an empty `AIError`.
PendingSlot slotWith(int n, std::optional<QString> title, bool failed = false)
{
    PendingSlot slot;
    slot.id = cardId(n);
    // Every slot hangs from card 0, which is why the plain slot 22 in
    // `WorkDoorsAndTheStartingCard` shows up as `anotherPending` on card 0.
    slot.parentID = cardId(0);
    slot.rect = QRectF(0, 1500, 300, 236);
    if (title)
        slot.preview = PartialCard { std::nullopt, *title, std::nullopt, std::nullopt, {} };
    if (failed)
        slot.error = AIError {};
    return slot;
}

} // namespace

TEST(CanvasItemTests, MergeAndFaces)
{
    const Project deck = smallDeck();
    const QList<Card> cards { deck.cards.value(cardId(1)), deck.cards.value(cardId(2)) };
    // Cards come first in their given order, then slots, so the kept slot 9 lands at index 2.
    const QList<CanvasItem> items
        = CanvasItem::merge(cards, { slotWith(2, QStringLiteral("Same id")), slotWith(9, std::nullopt) });
    ASSERT_EQ(items.size(), 3); // the slot sharing card 2's id is left out
    EXPECT_EQ(items[0].id, cardId(1));
    EXPECT_TRUE(items[1].card);
    EXPECT_EQ(items[2].id, cardId(9));
    EXPECT_TRUE(items[2].slot);
    // With no cards, both slots survive. The empty braces are empty optionals, so neither slot has
    // a preview.
    EXPECT_EQ(CanvasItem::merge({}, { slotWith(8, {}), slotWith(9, {}) }).size(), 2);

    // A card always has a face, but a slot needs a preview title before it gets one.
    EXPECT_TRUE(items[0].face());
    EXPECT_FALSE(items[2].face()); // no title yet
    // An error hides the face even when the preview already has a title.
    EXPECT_FALSE((CanvasItem { cardId(9), std::nullopt, slotWith(9, QStringLiteral("T"), true) }.face()));
    const auto streaming
        = CanvasItem { cardId(9), std::nullopt, slotWith(9, QStringLiteral("Streaming")) }.face();
    ASSERT_TRUE(streaming);
    EXPECT_TRUE(streaming->streaming);
}

TEST(CanvasItemTests, GatherPullIsCapped)
{
    const QRectF frame(0, 0, 100, 100); // centre (50, 50)
    // An offset of 0.5 from the centre pulls by 0.07, and an offset of 1000 pulls by only 46, so
    // the pull stops growing well before the distance does.
    const QSizeF near = CanvasItem::gatherPull(frame, QPointF(50.5, 50));
    EXPECT_NEAR(near.width(), 0.07, 1e-9);
    const QSizeF far = CanvasItem::gatherPull(frame, QPointF(1050, 50));
    EXPECT_NEAR(far.width(), 46, 1e-9);
    EXPECT_NEAR(far.height(), 0, 1e-9);
}

class RenderStateTest : public CanvasTest {
protected:
    void SetUp() override { open(smallDeck()); }
    // Computes the render state of card n straight from the session, so the flags reflect whatever
    // stage state the test has just set.
    CardRenderState of(int n, LOD lod = LOD::Full, bool deep = false)
    {
        return CanvasItem::renderState(*session->project().cards.find(cardId(n)), *session, lod, deep);
    }
};

TEST_F(RenderStateTest, FocusSelectionAndDimming)
{
    EXPECT_EQ(of(1, LOD::Title).lod, LOD::Title);
    // The door cursor is read only on the focused card, so focus is set first.
    SessionStage::view(*session).setFocusID(cardId(1));
    SessionStage::view(*session).setDoorCursor(0);
    EXPECT_TRUE(of(1).focused);
    EXPECT_EQ(of(1).doorCursor, 0);
    EXPECT_FALSE(of(2).doorCursor); // only on the focused card
    // The family of card 1 leaves card 2 out: dimmed, unless it is selected.
    EXPECT_TRUE(of(2).dimmed);
    SessionStage::view(*session).setSelection({ cardId(2) });
    EXPECT_FALSE(of(2).dimmed);
    EXPECT_TRUE(of(2).selected);
    SessionStage::view(*session).setFocusID(std::nullopt);
    // Clearing focus leaves the search to drive dimming, and card 1 does not match "Card 2".
    SessionStage::search(*session).setQuery(QStringLiteral("Card 2"));
    EXPECT_TRUE(of(1).dimmed);
    // A gathered card is never dimmed.
    SessionStage::dealing(*session).setGathering({ cardId(1), cardId(3) });
    EXPECT_FALSE(of(1).dimmed);
    EXPECT_TRUE(of(1).gathered);
}

TEST_F(RenderStateTest, WorkDoorsAndTheStartingCard)
{
    // Card 0 is the starting card: it offers another direction until a key is needed.
    EXPECT_TRUE(of(0).showAnotherDirection);
    EXPECT_FALSE(of(0).rootEmpty); // it has children
    EXPECT_FALSE(of(1).showAnotherDirection);
    SessionStage::dealing(*session).setNeedsKey(true);
    EXPECT_FALSE(of(0).showAnotherDirection);
    // `thinkHarder` follows either the `deep` argument or a held Option key.
    EXPECT_TRUE(of(1, LOD::Full, true).thinkHarder);
    SessionStage::view(*session).setOptionHeld(true);
    EXPECT_TRUE(of(1).thinkHarder);

    PendingSlot pending = slotWith(20, std::nullopt);
    pending.kind = PendingSlot::Door { cardId(1), doorId(1, 0) };
    PendingSlot failed = slotWith(21, std::nullopt, true);
    failed.kind = PendingSlot::Door { cardId(1), doorId(1, 1) };
    PendingSlot another = slotWith(22, std::nullopt);
    // Door slots are split by their error into pending and failed doors on card 1. Slot 22 keeps
    // the default kind and counts as another direction on its parent, card 0.
    SessionStage::dealing(*session).setPending({ pending, failed, another });
    EXPECT_EQ(of(1).pendingDoors, QSet<QUuid> { doorId(1, 0) });
    EXPECT_EQ(of(1).failedDoors, QSet<QUuid> { doorId(1, 1) });
    EXPECT_TRUE(of(0).anotherPending);
    SessionStage::dealing(*session).setBusyCards({ cardId(2) });
    SessionStage::panels(*session).setAddingDoorTo(cardId(2));
    EXPECT_TRUE(of(2).busy);
    EXPECT_TRUE(of(2).addingDoor);
}

TEST_F(CanvasTest, CardsOnTheTableAreAnnouncedByTheirFaces)
{
    show(smallDeck());
    SessionStage::view(*session).setSelection({ cardId(2) });
    // Grabbing renders the canvas, and the accessible children are then checked against the
    // painted-card list, in the same order.
    canvas->grab();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(canvas.get());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->childCount(), canvas->paintedCards().size());
    const int index = int(canvas->paintedCards().indexOf(cardId(2)));
    QAccessibleInterface* card = table->child(index);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->text(QAccessible::Name),
        CanvasCard::accessibilityText(FaceData(*session->project().cards.find(cardId(2)))));
    EXPECT_TRUE(card->state().selected);
    EXPECT_EQ(table->indexOfChild(card), index);
    EXPECT_EQ(card->parent(), table);
}

} // namespace qh::canvastest
