/*
 * Tests Project::repair and Project::restoreLandedCards. repair cuts parents that are missing or
 * form cycles, dropping viaDoorID with them, and replaces unusable sizes and positions. It clears
 * door targets and drops self-links and links touching missing cards, and moves nextSerial past
 * every serial; a second run changes nothing. restoreLandedCards turns Landing-origin cards into
 * project.landings entries and removes them with their links.
 */
#include "core/TestDecks.h"

#include "Model/Project.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qh {
namespace {

using test::cardAt;
using test::deckOf;
using test::testId;

std::optional<QUuid> parentOf(const Project& project, int serial)
{
    return project.cards.value(testId(serial)).parentID;
}

Card withParent(int serial, int parentSerial)
{
    Card card = cardAt(serial, parentSerial);
    // Each card gets a door id, so tests can see viaDoorID cleared together with a cut parent.
    card.viaDoorID = testId(7000 + serial);
    return card;
}

TEST(ProjectRepair, DanglingParentsBecomeTopLevel)
{
    // Card 1 names the missing 42 and loses both parent and door; card 2 keeps card 1, which still
    // exists.
    Project project = deckOf({ withParent(1, 42), withParent(2, 1) });
    project.repair();
    EXPECT_FALSE(parentOf(project, 1));
    EXPECT_FALSE(project.cards.value(testId(1)).viaDoorID);
    EXPECT_EQ(parentOf(project, 2), testId(1));
}

TEST(ProjectRepair, CyclesAreCutAtTheLowestSerialInSerialOrder)
{
    struct Case {
        const char* what;
        std::initializer_list<std::pair<int, int>> parents; // serial -> parent serial
        std::initializer_list<int> topLevel; // serials cut loose, every other parent stays
    };
    // The cut goes to the lowest serial among the cards walked. Starting from 1, the walk 1, 2, 3
    // cuts 1, and the 2-3 loop is still cut at 2. Starting from 4, outside the loop, only 2 is
    // cut, since 2 is below 4.
    const Case cases[] = {
        { "two cards naming each other", { { 5, 7 }, { 7, 5 } }, { 5 } },
        { "a card naming itself", { { 3, 3 } }, { 3 } },
        { "a lower card running into a cycle", { { 1, 2 }, { 2, 3 }, { 3, 2 } }, { 1, 2 } },
        { "a higher card running into a cycle", { { 4, 2 }, { 2, 3 }, { 3, 2 } }, { 2 } },
        { "a long loop", { { 0, 3 }, { 1, 0 }, { 2, 1 }, { 3, 2 } }, { 0 } },
    };
    for (const Case& c : cases) {
        Project project = deckOf({});
        for (const auto& [serial, parent] : c.parents) {
            const Card card = withParent(serial, parent);
            project.cards.insert(card.id, card);
        }
        project.repair();
        for (const auto& [serial, parent] : c.parents) {
            const bool cut = std::find(c.topLevel.begin(), c.topLevel.end(), serial) != c.topLevel.end();
            const Card card = project.cards.value(testId(serial));
            // A cut card loses parent and door id together; every other card keeps both.
            EXPECT_EQ(card.parentID, cut ? std::nullopt : std::optional(testId(parent)))
                << c.what << ": " << serial;
            EXPECT_EQ(card.viaDoorID.has_value(), !cut) << c.what << ": " << serial;
        }
    }
}

TEST(ProjectRepair, UnusableSizesAndPositionsAreReplaced)
{
    struct Case {
        double width, height, x, y;
        QRectF expected;
    };
    const double nan = std::nan("");
    // Widths of 120 and heights of 60 stay, while 100, 59.5 and non-finite sizes give 300 by 220.
    // A non-finite x becomes 0, but finite positions, even -5000 or 1e12, stay.
    const Case cases[] = {
        { 100, 220, 0, 0, QRectF(0, 0, 300, 220) },
        { 120, 60, 0, 0, QRectF(0, 0, 120, 60) },
        { nan, 59.5, 0, 0, QRectF(0, 0, 300, 220) },
        { -HUGE_VAL, HUGE_VAL, HUGE_VAL, -5000, QRectF(0, -5000, 300, 220) },
        { 400, 300, nan, 1e12, QRectF(0, 1e12, 400, 300) },
    };
    for (const Case& c : cases) {
        Card card = cardAt(1);
        card.width = c.width;
        card.height = c.height;
        card.x = c.x;
        card.y = c.y;
        Project project = deckOf({ card });
        project.repair();
        EXPECT_EQ(project.cards.value(testId(1)).frame(), c.expected);
    }
}

TEST(ProjectRepair, DoorTargetsAndLinksToMissingCardsGo)
{
    Card root = cardAt(0);
    root.doors = { test::doorTo(1, 42), test::doorTo(2, 2) }; // card 2 is not its child: kept
    Project project = deckOf({ root, cardAt(1, 0), cardAt(2) });
    // The self-link 1-1 and links to or from the missing 42 go, while the two identical 0-1 links
    // both stay.
    project.links = { test::linkBetween(1, 1, 1), test::linkBetween(2, 1, 42), test::linkBetween(3, 0, 1),
        test::linkBetween(3, 0, 1), test::linkBetween(4, 42, 2) };
    const QList<Link> kept = { project.links[2], project.links[3] };
    project.repair();
    // The door to the missing 42 stays in the list without a target, so doors[1] is still the door
    // to card 2.
    EXPECT_FALSE(project.cards.value(testId(0)).doors[0].targetID);
    EXPECT_EQ(project.cards.value(testId(0)).doors[1].targetID, testId(2));
    EXPECT_EQ(project.links, kept);
}

TEST(ProjectRepair, NextSerialMovesPastEverySerial)
{
    struct Case {
        std::initializer_list<int> serials;
        qint64 nextSerial;
        qint64 expected;
    };
    // nextSerial becomes the larger of itself and the highest serial plus one: 5 with serials 3
    // and 9 gives 10, 12 stays, and an empty deck raises 0 to 1 but leaves 3.
    const Case cases[] = {
        { { 3, 9 }, 5, 10 },
        { { 3, 9 }, 12, 12 },
        { { 9 }, 9, 10 },
        { {}, 0, 1 },
        { {}, 3, 3 },
    };
    for (const Case& c : cases) {
        Project project = deckOf({});
        for (int serial : c.serials)
            project.cards.insert(testId(serial), cardAt(serial));
        project.nextSerial = c.nextSerial;
        project.repair();
        EXPECT_EQ(project.nextSerial, c.expected);
    }

    Project negative = deckOf({ cardAt(1) });
    negative.cards.update(testId(1), [](Card& card) { card.serial = -5; });
    negative.nextSerial = -10;
    negative.repair();
    // One past the only serial -5 is -4, which beats -10; the floor of 1 seen for an empty deck
    // does not apply here.
    EXPECT_EQ(negative.nextSerial, -4);
}

TEST(ProjectRepair, SecondRunChangesNothingAndSoundDecksKeepSharing)
{
    Card cyclic = withParent(3, 4);
    cyclic.width = 10;
    // Holds a sound card 0, a child of it, a dangling parent 99, a 3-4 cycle, an unusable width
    // and a link to the missing 99, so the first repair has work of each kind.
    Project project = deckOf({ cardAt(0), withParent(1, 0), withParent(2, 99), cyclic, withParent(4, 3) });
    project.links = { test::linkBetween(1, 0, 99) };
    project.repair();
    const Project once = project;
    project.repair();
    EXPECT_EQ(project, once);
    // find gives the same entry for the untouched card 0 in both copies, so the second repair left
    // sound cards shared rather than rewritten.
    EXPECT_EQ(project.cards.find(testId(0)), once.cards.find(testId(0)));
}

TEST(ProjectRepair, HandlesDeepChainsAndAllCycles)
{
    // 10,000 cards in one chain whose top names the bottom: one cut, at serial 0.
    Project project = deckOf({});
    constexpr int depth = 10'000;
    for (int serial = 0; serial < depth; ++serial)
        project.cards.insert(testId(serial), withParent(serial, serial == 0 ? depth - 1 : serial - 1));
    project.repair();
    EXPECT_FALSE(parentOf(project, 0));
    EXPECT_EQ(parentOf(project, depth - 1), testId(depth - 2));
    // After the single cut, card 0 tops the chain and all 9,999 other cards hang below it.
    EXPECT_EQ(project.descendants(testId(0)).size(), depth - 1);
}

TEST(LandingRestore, DeckWithoutLandingCardsIsUntouched)
{
    Project project = deckOf({ cardAt(0), cardAt(1, 0) });
    const Project before = project;
    // With no landing cards it returns false, and landings stays unset rather than becoming an
    // empty list.
    EXPECT_FALSE(project.restoreLandedCards());
    EXPECT_EQ(project, before);
    EXPECT_FALSE(project.landings);
}

Card landingCard(int serial, qint64 createdAt, std::optional<QString> kicker)
{
    Card card = cardAt(serial);
    // restoreLandedCards looks for this origin; the kicker becomes the landing's kind and the body
    // its markdown.
    card.origin = CardOrigin::Landing;
    card.kicker = std::move(kicker);
    card.body = QStringLiteral("# Doc %1").arg(serial);
    card.createdAt = test::testTime(createdAt);
    return card;
}

TEST(LandingRestore, LandingCardsBecomeDocumentsOldestFirst)
{
    // Newer landing 10 is made from 1, 2, the missing 42 and the older landing 11.
    Project project = deckOf({ cardAt(1), cardAt(2), landingCard(10, 500, std::nullopt),
        landingCard(11, 100, QStringLiteral("Memo")), withParent(12, 10), withParent(13, 12), cardAt(3) });
    // Only Synthesis links into a landing card name its sources. Links 4 (User), 5 (Bridge) and 6
    // (outgoing) add nothing. Link 2's source 42 is missing, and link 7's source is landing 11,
    // which stops being a card.
    project.links = { test::linkBetween(1, 2, 10, LinkKind::Synthesis),
        test::linkBetween(2, 42, 10, LinkKind::Synthesis), test::linkBetween(3, 1, 10, LinkKind::Synthesis),
        test::linkBetween(4, 3, 10, LinkKind::User), test::linkBetween(5, 3, 10, LinkKind::Bridge),
        test::linkBetween(6, 10, 3, LinkKind::Synthesis), test::linkBetween(7, 11, 10, LinkKind::Synthesis),
        test::linkBetween(8, 1, 11, LinkKind::Synthesis), test::linkBetween(9, 1, 2, LinkKind::User) };
    Landing earlier;
    earlier.id = testId(900);
    // The existing landing stays first; restored ones follow it oldest first, 11 (created at 100)
    // before 10 (at 500).
    project.landings = QList { earlier };

    EXPECT_TRUE(project.restoreLandedCards());
    ASSERT_EQ(project.landings->size(), 3);
    const Landing& memo = project.landings->at(1);
    EXPECT_EQ(memo.id, testId(11));
    EXPECT_EQ(memo.kind, QStringLiteral("Memo"));
    EXPECT_EQ(memo.cardIDs, QList { testId(1) });
    const Landing& doc = project.landings->at(2);
    EXPECT_EQ(doc.id, testId(10));
    EXPECT_EQ(doc.title, QStringLiteral("Card 10"));
    // With no kicker the kind is "Document", and the card's title becomes the landing's title.
    EXPECT_EQ(doc.kind, QStringLiteral("Document"));
    EXPECT_EQ(doc.markdown, QStringLiteral("# Doc 10"));
    // Sources keep link-list order: link 1 from card 2 comes before link 3 from card 1.
    EXPECT_EQ(doc.cardIDs, (QList { testId(2), testId(1) }));
    EXPECT_EQ(doc.createdAt, test::testTime(500));
    EXPECT_FALSE(doc.contextReceipt);

    EXPECT_FALSE(project.cards.contains(testId(10)) || project.cards.contains(testId(11)));
    const Card child = project.cards.value(testId(12));
    // A child of a removed landing card becomes top-level without a door, while the grandchild
    // keeps its parent.
    EXPECT_FALSE(child.parentID || child.viaDoorID);
    EXPECT_EQ(parentOf(project, 13), testId(12));
    // Every link touching 10 or 11 is gone; only the user link 1-2 remains.
    EXPECT_EQ(project.links, QList { test::linkBetween(9, 1, 2, LinkKind::User) });

    const Project after = project;
    // Nothing is left to restore, so a second call returns false and changes nothing.
    EXPECT_FALSE(project.restoreLandedCards());
    EXPECT_EQ(project, after);
}

} // namespace
} // namespace qh
