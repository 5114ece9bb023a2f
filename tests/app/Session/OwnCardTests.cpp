/*
 * Tests how a typed draft becomes a card and how committing it changes the session.
 * OwnCard::fromDraft tidies the title and body, takes the parent, branch and depth from the card
 * replied to, and stamps the given time. RootBranch::next gives the branch after those already
 * used under the starting card. commitDraft numbers, measures, places and focuses the card as one
 * undo step, while resolveGrowth and forgetSeen change the deck or view without adding one.
 */
#include "CardOpsTest.h"
#include "app/Session/SessionStage.h"

#include "Session/OwnCard.h"
#include "Session/RootBranch.h"
#include "Session/SessionEdits.h"

#include <QTimeZone>

namespace qh::session_test {
namespace {

// A fixed time, so createdAt can be compared exactly.
const QDateTime noon(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());

Draft draftOf(std::optional<int> parent, QString title, QString body = {})
{
    // Every draft sits at (1000, 2000), 300 wide, with a fresh id; parent is a serial or none.
    return Draft { QUuid::createUuid(), parent ? std::optional(cardId(*parent)) : std::nullopt,
        QRectF(1000, 2000, 300, 150), std::move(title), std::move(body) };
}

TEST(OwnCardTest, ADraftBecomesACardByTheseRules)
{
    const Project deck = handDeck();
    struct Case {
        const char* name;
        Draft draft;
        QString title;
        QString body;
        std::optional<QUuid> parent;
        qint64 branch;
        qint64 depth;
        QString undo;
    };
    Draft gone = draftOf(2, "Orphan");
    // Points the draft at an id that no card has, so its parent is gone.
    gone.parentID = QUuid::createUuid();
    // A blank title takes the body's first eight words as the title and leaves the rest, as typed,
    // as the body; a two-word body becomes the whole title. A title has its runs of spaces and
    // line breaks collapsed, while a body is trimmed only at its ends. Free cards get branch −1
    // and depth 1. A reply takes its parent's branch and one more than its parent's depth, so card
    // 2, at depth 2 and branch 7, gives depth 3 and branch 7.
    const Case cases[] = {
        { "free", draftOf({}, " An \n own   card ", "\n  first line\n\nsecond  \n"), "An own card",
            "first line\n\nsecond", std::nullopt, -1, 1, "New Card" },
        { "body only", draftOf({}, " ", "one two three four five six seven eight nine ten eleven twelve"),
            "one two three four five six seven eight", "nine ten eleven twelve", std::nullopt, -1, 1,
            "New Card" },
        // The words after the title stay as typed, line breaks included.
        { "long body only", draftOf({}, "", "one two three four five six seven eight\n\nnine  ten"),
            "one two three four five six seven eight", "nine  ten", std::nullopt, -1, 1, "New Card" },
        { "short body only", draftOf({}, "", "just  this"), "just  this", "", std::nullopt, -1, 1,
            "New Card" },
        { "reply to the starting card", draftOf(0, "Reply"), "Reply", "", cardId(0), 1, 1, "Reply" },
        { "reply to a card", draftOf(2, "Reply"), "Reply", "", cardId(2), 7, 3, "Reply" },
        { "reply whose card went", gone, "Orphan", "", std::nullopt, -1, 1, "New Card" },
    };
    // Only card 2 gets a depth and branch, for the reply case.
    Project withDepths = deck;
    withDepths.cards.update(cardId(2), [](Card& c) {
        c.depth = 2;
        c.branch = 7;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Card> card = OwnCard::fromDraft(c.draft, withDepths, {}, noon);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->id, c.draft.id);
        EXPECT_EQ(card->title, c.title);
        EXPECT_EQ(card->body, c.body);
        EXPECT_EQ(card->parentID, c.parent);
        EXPECT_EQ(card->branch, c.branch);
        EXPECT_EQ(card->depth, c.depth);
        EXPECT_EQ(OwnCard::undoName(*card), c.undo);
        EXPECT_EQ(card->origin, CardOrigin::User);
        EXPECT_EQ(card->kind, CardKind::Idea);
        // The draft's place becomes the card's top-left corner.
        EXPECT_EQ(card->frame().topLeft(), QPointF(1000, 2000));
        EXPECT_EQ(card->width, 300);
        EXPECT_EQ(card->createdAt, noon);
        EXPECT_TRUE(card->doors.isEmpty());
        EXPECT_FALSE(card->kept || card->decided || card->userPositioned || card->editedAt);
    }
    // Whitespace alone in both title and body gives no card.
    EXPECT_FALSE(OwnCard::fromDraft(draftOf({}, " \n", "\t"), deck, {}, noon));
}

TEST(OwnCardTest, TheNextRootBranchCountsChildrenAndSlotsUnderTheStartingCard)
{
    TestDeck deck;
    // With the starting card alone, the first branch is 0.
    deck.root(0, { 0, 0, 380, 200 });
    EXPECT_EQ(RootBranch::next(deck.project, {}), 0);
    for (int n = 1; n <= 3; ++n)
        deck.add(n, { 0, 400.0 * n, 300, 200 }, 0).change(n, [&](Card& c) { c.branch = n - 1; });
    // Card 4 hangs under card 3, so its branch 9 is not counted.
    deck.add(4, { 0, 2000, 300, 200 }, 3).change(4, [](Card& c) { c.branch = 9; });
    PendingSlot slot;
    slot.parentID = cardId(0);
    slot.branch = 3;
    PendingSlot elsewhere;
    elsewhere.parentID = cardId(2);
    elsewhere.branch = 12;
    // The highest branch under the root is the slot's 3, so the next is 4; the slot under card 2,
    // with branch 12, is ignored.
    EXPECT_EQ(RootBranch::next(deck.project, { slot, elsewhere }), 4);

    TestDeck rootless;
    rootless.add(1, { 0, 0, 300, 200 }).change(1, [](Card& c) { c.branch = 5; });
    // With no root, parentless card 1's branch 5 gives 6.
    EXPECT_EQ(RootBranch::next(rootless.project, { slot }), 6) << "cards without a parent count";
}

using CommitDraftTest = CardOpsTest;

TEST_F(CommitDraftTest, ACommittedDraftIsNumberedMeasuredSettledFocusedAndOneStep)
{
    // With no draft open, nothing happens and no step is added.
    session->edits().commitDraft();
    EXPECT_EQ(steps(), 0);

    // The serial the new card must take.
    const qint64 serial = session->project().nextSerial;
    Draft over = draftOf({}, "Over card one");
    over.rect = QRectF(10, 410, 300, 150); // lands on card 1
    SessionStage::panels(*session).setDraft(over);
    session->edits().commitDraft();
    EXPECT_FALSE(session->panels().draft());
    EXPECT_EQ(lastStep(), "New Card");
    const Card made = *session->project().cards.find(over.id);
    EXPECT_EQ(made.serial, serial);
    EXPECT_EQ(session->project().nextSerial, serial + 1);
    EXPECT_EQ(made.height, 240) << "measured";
    EXPECT_EQ(made.metrics, Card::currentMetrics);
    EXPECT_FALSE(made.frame().intersects(card(1).frame())) << "moved off the card it landed on";
    // The new card takes focus and becomes the only selection.
    EXPECT_EQ(session->view().focusID(), over.id);
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { over.id });

    // A draft of only whitespace is dropped, leaving no card and no step.
    SessionStage::panels(*session).setDraft(draftOf(1, "  ", " "));
    session->edits().commitDraft();
    EXPECT_FALSE(session->panels().draft());
    EXPECT_EQ(steps(), 1) << "an empty draft leaves nothing";

    // Undoing the one step removes the committed card.
    session->undoStack().undo();
    EXPECT_FALSE(session->project().cards.contains(over.id));
}

TEST_F(CommitDraftTest, GrowthSlidesOnlyACardThatOverlapsWithoutAnUndoStep)
{
    // A clear card and an unknown id must both leave revision() where it was.
    const qint64 counted = revision();
    session->edits().resolveGrowth(cardId(4));
    session->edits().resolveGrowth(QUuid::createUuid());
    EXPECT_EQ(revision(), counted) << "a clear card stays";

    // Moving card 4 to x 100 puts it over card 2.
    SessionStage::rewriteDeck(*session,
        [](Project& deck) { deck.cards.update(cardId(4), [](Card& c) { c.x = 100; }); }); // onto card 2
    session->edits().resolveGrowth(cardId(4));
    // Only card 4 slides off; card 2 keeps its frame and no undo step is made.
    EXPECT_FALSE(card(4).frame().intersects(card(2).frame()));
    EXPECT_EQ(card(2).frame(), QRectF(0, 800, 300, 200)) << "its neighbours stay";
    EXPECT_EQ(steps(), 0);
}

TEST_F(CommitDraftTest, SeenCardsLeaveTheUnseenListByTheTopOfTheirFace)
{
    // The view shows x 0…1280 and y 0…820 at scale 1; inset by 20, y ends at 800.
    SessionStage::view(*session).setCamera(Camera { 640, 410, 1 });
    struct Case {
        double y;
        bool seen;
    };
    // The top 120 points count: 73 of them on screen is 61 %, 70.5 is 59 %.
    const Case cases[] = { { 727, true }, { 729.5, false }, { 5000, false } };
    // The cases bracket the limit: y 727 counts as seen, 729.5 does not, and 5000 lies far below
    // the view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        SessionStage::rewriteDeck(
            *session, [&](Project& deck) { deck.cards.update(cardId(5), [&](Card& x) { x.y = c.y; }); });
        // Cards 5 and 3 are marked unseen afresh each time, and only card 5 is checked.
        SessionStage::view(*session).setUnseenResponses({ cardId(5), cardId(3) });
        // forgetSeen drops from the unseen list each card whose top shows enough on screen.
        session->edits().forgetSeen();
        EXPECT_EQ(session->view().unseenResponses().contains(cardId(5)), !c.seen);
    }
}

} // namespace
} // namespace qh::session_test
