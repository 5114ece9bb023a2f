/*
 * Checks how StaleRefresh::refresh rewrites each card's staleDependencies when a deck moves from
 * one state to the next, and when StaleRefresh::needsRecompute calls for that. Each test builds a
 * "before" deck whose answer cards carry context receipts, copies it, changes the copy, then calls
 * refresh(next, before, force) and reads the marks back off the copy. The larger tests compare the
 * result with marksWorkedOutAfresh, which runs StalenessCheck over every receipt card. Following
 * only the changed cards must therefore give the same marks as working every one out. refresh's
 * return value is checked as the number of receipt cards it worked out again.
 */
#include "Session/StaleRefresh.h"

#include "Context/CardRevision.h"
#include "Context/ContextCompiler.h"
#include "Context/StalenessCheck.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::cardTitled;
using test::GrowingDeck;
using test::makeDeck;

// A deck in which "Answer" was written from "Source" as it stands.
struct Fixture {
    Project deck = makeDeck("Garden", { "Root thought", "Source", "Answer", "Bystander" });
    // Members are initialised in declaration order, so deck is built before these ids are read
    // from it.
    QUuid source = cardTitled(deck, "Source").id;
    QUuid answer = cardTitled(deck, "Answer").id;

    Fixture()
    {
        ContextReceipt receipt;
        // The receipt records Source at its current revision, so while Source is unchanged the
        // dependency matches and Answer stays unmarked.
        receipt.dependencies = { ContextDependency { source, CardRevision::of(*deck.cards.find(source)) } };
        deck.cards.update(answer, [&](Card& c) { c.contextReceipt = receipt; });
    }

    // Applies change to a copy and refreshes the copy against the untouched deck, so every call in
    // a test starts from the same base. It returns nullopt both when Answer has no marks and when
    // the change removed Answer.
    std::optional<QList<QUuid>> marksAfter(const std::function<void(Project&)>& change, bool force = false)
    {
        Project next = deck;
        change(next);
        StaleRefresh::refresh(next, deck, force);
        const Card* card = next.cards.find(answer);
        return card ? card->staleDependencies : std::nullopt;
    }
};

TEST(StaleRefreshTest, ChangesOfMeaningMarkTheAnswersBuiltOnThem)
{
    Fixture f;
    const auto source = f.source;
    // The inner lambda copies both change and source, so the deck change it returns can be called
    // after edit has returned.
    const auto edit = [&](auto change) { return [=](Project& d) { d.cards.update(source, change); }; };
    // The expected mark: Answer stale on Source alone.
    const std::optional<QList<QUuid>> stale = QList<QUuid> { source };

    EXPECT_EQ(f.marksAfter(edit([](Card& c) { c.title = "Edited"; })), stale);
    EXPECT_EQ(f.marksAfter([&](Project& d) { d.removeCard(source); }), stale);
    // Moving and resizing Source, or flagging it as placed by hand, leaves Answer unmarked: layout
    // fields are not a change of meaning.
    EXPECT_EQ(f.marksAfter(edit([](Card& c) {
        c.x += 400;
        c.y -= 10;
        c.userPositioned = true;
        c.height = 300;
    })),
        std::nullopt);
}

TEST(StaleRefreshTest, AnEditTakenBackClearsTheMarkToNoneNotAnEmptyList)
{
    Fixture f;
    // Answer starts marked, as if Source had been edited earlier.
    f.deck.cards.update(f.answer, [&](Card& c) { c.staleDependencies = QList<QUuid> { f.source }; });
    const QString title = f.deck.cards.find(f.source)->title;
    const auto marks = f.marksAfter([&](Project& d) {
        // Writes back the title Source already has, so Source matches the receipt's revision
        // again.
        d.cards.update(f.source, [&](Card& c) { c.title = title; });
        d.constraints = "Be brief"; // something the test notices, so the marks are recomputed
    });
    // A recompute that finds nothing stale must leave nullopt; an engaged empty list would not
    // compare equal here.
    EXPECT_EQ(marks, std::nullopt);
}

TEST(StaleRefreshTest, LayoutOnlyChangesLeaveEvenWrongMarksAlone)
{
    Fixture f;
    // Root is not among Answer's dependencies, so no recompute would produce this mark; it shows
    // whether the marks were recomputed at all.
    const QList<QUuid> wrong { f.deck.root()->id };
    f.deck.cards.update(f.answer, [&](Card& c) { c.staleDependencies = wrong; });
    const auto move = [&](Project& d) { d.cards.update(f.source, [](Card& c) { c.x = 999; }); };
    // Without force, a move alone is no reason to recompute, so even the wrong mark survives.
    EXPECT_EQ(f.marksAfter(move), wrong);
    // With force the marks are worked out again after a layout change, and even after no change at
    // all.
    EXPECT_EQ(f.marksAfter(move, true), std::nullopt);
    EXPECT_EQ(f.marksAfter([](Project&) {}, true), std::nullopt);
}

TEST(StaleRefreshTest, DeckWideChangesTriggerARecomputation)
{
    Fixture f;
    const QList<QUuid> wrong { f.deck.root()->id };
    f.deck.cards.update(f.answer, [&](Card& c) { c.staleDependencies = wrong; });
    const QUuid bystander = cardTitled(f.deck, "Bystander").id;
    // Each change reaches beyond Answer's own dependency: ground-rules text, a new link, a goal,
    // and an edit to a card Answer doesn't depend on. The cleared wrong mark shows that each one
    // caused a recompute.
    const std::function<void(Project&)> changes[] = {
        [](Project& d) { d.constraints = "Only facts"; },
        [&](Project& d) {
            d.links.append(Link { QUuid::createUuid(), f.source, bystander });
        },
        [](Project& d) { d.goal = HarnessGoal {}; },
        [&](Project& d) { d.cards.update(bystander, [](Card& c) { c.body = "Changed"; }); },
    };
    for (const auto& change : changes)
        EXPECT_EQ(f.marksAfter(change), std::nullopt);
    // Two decks that differ throughout need a recompute; a deck compared with itself does not.
    EXPECT_TRUE(StaleRefresh::needsRecompute(f.deck, makeDeck("Other")));
    EXPECT_FALSE(StaleRefresh::needsRecompute(f.deck, f.deck));
}

TEST(StaleRefreshTest, AReviewedReceiptIsTheOneThatCounts)
{
    Fixture f;
    Project next = f.deck;
    next.cards.update(f.source, [](Card& c) { c.title = "Edited"; });
    ContextReceipt reviewed;
    // The reviewed receipt records Source as already edited, so the edited Source matches it.
    reviewed.dependencies = { ContextDependency { f.source, CardRevision::of(*next.cards.find(f.source)) } };
    next.cards.update(f.answer, [&](Card& c) { c.reviewedReceipt = reviewed; });
    // The title edit is a change of meaning, so Answer is checked again without force, this time
    // against the reviewed receipt, and is found current.
    StaleRefresh::refresh(next, f.deck, false);
    EXPECT_EQ(next.cards.find(f.answer)->staleDependencies, std::nullopt);
}

// Every card's marks as they stand.
using Marks = QHash<QUuid, std::optional<QList<QUuid>>>;
// Records the marks of every card, including cards without a receipt, so a comparison also covers
// cards that refresh must leave as they are.
Marks marksOf(const Project& deck)
{
    Marks marks;
    for (const Card& card : deck.cards)
        marks.insert(card.id, card.staleDependencies);
    return marks;
}

// Every card's marks as working out those of every receipt card afresh gives them.
Marks marksWorkedOutAfresh(const Project& deck)
{
    // Starts from the current marks, so cards without a receipt keep theirs in the expectation.
    Marks marks = marksOf(deck);
    StalenessCheck check(deck);
    for (const Card& card : deck.cards) {
        if (!StalenessCheck::receiptOf(card))
            continue;
        const QList<QUuid> stale = check.of(card);
        // An empty result is stored as nullopt, the form refresh is expected to leave, so the two
        // maps compare equal.
        marks[card.id] = stale.isEmpty() ? std::nullopt : std::optional(stale);
    }
    return marks;
}

// A garden deck with a ground rule and three answers, each written as the deck stood:
// one down the path of raised beds, one down the path of pots (bound by a rule of that
// path), and a note that recorded only the card it relied on. Its marks are worked out,
// so the next change of it is followed card by card.
struct AnsweredDeck {
    // The cards below are built in declaration order, and each uses ids made before it. The two
    // answers compile their receipts from grown.project at that point, so the note, which is added
    // last, is in neither receipt.
    GrowingDeck grown;
    Card root = grown.root(u"Plan a garden"_qs);
    Card rule = grown.rule(u"No pesticides"_qs, root.id, std::nullopt);
    Card beds = grown.walk(root.id, u"Where?"_qs, u"Raised beds"_qs);
    Card soil = grown.walk(beds.id, u"What soil?"_qs, u"Loam and compost"_qs);
    Card pots = grown.walk(root.id, u"Or pots?"_qs, u"Pots"_qs);
    // potRule's scope is the pots path, unlike the deck-wide ground rule above it.
    Card potRule = grown.rule(u"Terracotta only"_qs, pots.id, ContextScope::path(pots.id));
    Card glaze = grown.walk(pots.id, u"Glazed?"_qs, u"Glazed pots"_qs);
    Card bystander = grown.add(u"Compost bins"_qs, u"Two of them"_qs, root.id);
    QUuid soilAnswer = answer(soil.id);
    QUuid glazeAnswer = answer(glaze.id);
    // The note has an empty body, and its receipt is written by hand in the constructor rather
    // than compiled.
    QUuid note = grown.add(u"Note on beds"_qs, {}, beds.id).id;
    // Assigned only in the constructor body, after every member above has been built.
    Project deck;

    AnsweredDeck()
    {
        ContextReceipt relied;
        // Unlike the compiled receipts of the answers, the note's receipt names beds alone, at its
        // current revision.
        relied.dependencies = { ContextDependency { beds.id, CardRevision::of(grown.card(beds.id)) } };
        grown.change(note, [&](Card& c) { c.contextReceipt = relied; });
        deck = grown.project;
        // A forced refresh of the deck against itself works out every receipt card, so each case
        // starts with marks that are already current.
        StaleRefresh::refresh(deck, deck, true);
    }

    // A card dealt from `anchor` with the receipt of that step.
    QUuid answer(const QUuid& anchor)
    {
        // Compiled before the answer card exists, so the receipt never names the answer itself.
        const ContextReceipt receipt
            = ContextCompiler::compile(grown.project, ContextRequest { .cardID = anchor }).receipt;
        const QUuid id = grown.add(u"Answer"_qs, {}, anchor).id;
        grown.change(id, [&](Card& c) { c.contextReceipt = receipt; });
        return id;
    }
};

TEST(StaleRefreshTest, FollowingTheChangedCardsGivesTheMarksOfWorkingOutEveryOne)
{
    struct Case {
        const char* change;
        std::function<void(AnsweredDeck&, Project&)> apply;
        qsizetype worked; // receipt cards worked out again; -1 when not pinned
    };
    const auto edit = [](const QUuid& id, std::function<void(Card&)> change) {
        return [=](AnsweredDeck&, Project& d) { d.cards.update(id, change); };
    };
    AnsweredDeck f;
    // The deck has three receipt cards: soilAnswer, glazeAnswer and note. Deck-wide changes
    // (rules, decisions, the root, bridges, goals, ground-rules text) rework all 3. An edit to
    // beds reaches the soil answer and the note, giving 2. Edits outside every receipt rework 0.
    const Case cases[] = {
        { "a dependency of two answers edited", edit(f.beds.id, [](Card& c) { c.body = u"Cedar"_qs; }), 2 },
        { "a card on a route hung elsewhere", edit(f.soil.id, [&](Card& c) { c.parentID = f.pots.id; }), 1 },
        { "a card of two routes deleted", [](AnsweredDeck& a, Project& d) { d.cards.remove(a.beds.id); }, 2 },
        { "the door a card of a route came through forgotten",
            edit(f.beds.id, [](Card& c) { c.viaDoorID.reset(); }), 2 },
        { "a ground rule added",
            [](AnsweredDeck& a, Project& d) {
                // A copy of bystander under a fresh id, flagged as a ground rule, adds a rule
                // without touching any existing card.
                Card rule = a.bystander;
                rule.id = test::testId(800);
                rule.groundRule = true;
                d.cards.insert(rule.id, rule);
            },
            3 },
        { "a ground rule changed", edit(f.rule.id, [](Card& c) { c.title = u"Organic only"_qs; }), 3 },
        { "a ground rule removed", [](AnsweredDeck& a, Project& d) { d.cards.remove(a.rule.id); }, 3 },
        { "a path rule no longer a rule", edit(f.potRule.id, [](Card& c) { c.groundRule = false; }), 3 },
        { "a card decided", edit(f.bystander.id, [](Card& c) { c.decided = true; }), 3 },
        { "the starting card retitled", edit(f.root.id, [](Card& c) { c.title = u"Plan a park"_qs; }), 3 },
        { "a bridge into a route",
            [](AnsweredDeck& a, Project& d) {
                // A bridge from bystander to soil, a card on the soil answer's route.
                d.links.append(Link { test::testId(801), a.bystander.id, a.soil.id, LinkKind::Bridge });
            },
            3 },
        { "a goal on a route",
            [](AnsweredDeck& a, Project& d) {
                HarnessGoal goal;
                goal.title = u"A harvest"_qs;
                // The goal is anchored on beds, which lies on a route.
                goal.anchorCardID = a.beds.id;
                d.goal = goal;
            },
            3 },
        { "the ground-rules text", [](AnsweredDeck&, Project& d) { d.constraints = u"Be brief"_qs; }, 3 },
        { "an unrelated card edited", edit(f.bystander.id, [](Card& c) { c.body = u"Three"_qs; }), 0 },
        { "an unrelated card added",
            [](AnsweredDeck& a, Project& d) {
                Card card = a.bystander;
                card.id = test::testId(802);
                d.cards.insert(card.id, card);
            },
            0 },
        { "a door walked on a route, beside an unrelated edit",
            [](AnsweredDeck& a, Project& d) {
                // Retargeting a door on beds is expected to rework no receipt card, while
                // relabelling a door reworks 2. The bystander edit beside each keeps the
                // needsRecompute assertion true.
                d.cards.update(a.beds.id, [&](Card& c) { c.doors[0].targetID = a.bystander.id; });
                d.cards.update(a.bystander.id, [](Card& c) { c.body = u"Three"_qs; });
            },
            0 },
        { "a door on a route relabelled, beside an unrelated edit",
            [](AnsweredDeck& a, Project& d) {
                d.cards.update(a.beds.id, [](Card& c) { c.doors[0].label = u"Which soil?"_qs; });
                d.cards.update(a.bystander.id, [](Card& c) { c.body = u"Three"_qs; });
            },
            2 },
        { "an answer edited", edit(f.glazeAnswer, [](Card& c) { c.title = u"Answer again"_qs; }), 1 },
        { "an answer reviewed against an older dependency",
            [](AnsweredDeck& a, Project& d) {
                ContextReceipt reviewed;
                // The glaze answer gets a reviewed receipt that names bystander, and its title
                // changes too, so only that answer is worked out again.
                reviewed.dependencies = { ContextDependency { a.bystander.id, u"older"_qs } };
                d.cards.update(a.glazeAnswer, [&](Card& c) {
                    c.reviewedReceipt = reviewed;
                    c.title = u"Reviewed"_qs;
                });
            },
            1 },
        { "an answer deleted", [](AnsweredDeck& a, Project& d) { d.cards.remove(a.soilAnswer); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case gets its own AnsweredDeck, so no case sees another's change. The edit cases
        // carry ids taken from f and apply them to a's deck.
        AnsweredDeck a;
        Project next = a.deck;
        c.apply(a, next);
        ASSERT_TRUE(StaleRefresh::needsRecompute(next, a.deck));
        // Worked out from the changed deck before refresh alters its marks.
        const Marks expected = marksWorkedOutAfresh(next);
        const qsizetype worked = StaleRefresh::refresh(next, a.deck, false);
        EXPECT_EQ(marksOf(next), expected);
        if (c.worked >= 0) {
            EXPECT_EQ(worked, c.worked);
        }
    }
}

// Changes one after another, as a session makes them, the marks checked against working
// every one out after each: a receipt replaced by a change that needs no marks worked
// out is still followed at the next change that does, and an undo or redo (forced) is
// followed by changes followed card by card again.
TEST(StaleRefreshTest, FollowsChangesAcrossUndoAndChangesThatNeedNoMarks)
{
    AnsweredDeck f;
    Project deck = f.deck;
    // When needsRecompute says a recompute is needed, the expected marks are every receipt card
    // worked out again; otherwise they are the marks as they stand, which refresh must then leave
    // alone.
    const auto change = [&](const std::function<void(Project&)>& apply) {
        Project next = deck;
        apply(next);
        const Marks expected
            = StaleRefresh::needsRecompute(next, deck) ? marksWorkedOutAfresh(next) : marksOf(next);
        StaleRefresh::refresh(next, deck, false);
        EXPECT_EQ(marksOf(next), expected);
        // The refreshed deck becomes the base for the next change, as a session's deck would.
        deck = next;
    };
    // Stands in for undo or redo: the restored deck becomes the base, and a forced refresh of it
    // against itself must match a full recompute.
    const auto restore = [&](const Project& restored) {
        deck = restored;
        Project repaired = deck;
        StaleRefresh::refresh(repaired, deck, true);
        EXPECT_EQ(marksOf(repaired), marksWorkedOutAfresh(deck));
        deck = repaired;
    };

    {
        SCOPED_TRACE("a receipt replaced, which changes no meaning");
        change([&](Project& d) {
            ContextReceipt older = *d.cards.find(f.glazeAnswer)->contextReceipt;
            // The glaze answer's receipt is replaced by one naming glaze at a revision glaze
            // doesn't have. No card's meaning changed, so no recompute runs yet.
            older.dependencies = { ContextDependency { f.glaze.id, u"older"_qs } };
            d.cards.update(f.glazeAnswer, [&](Card& c) { c.contextReceipt = older; });
        });
        EXPECT_EQ(deck.cards.find(f.glazeAnswer)->staleDependencies, std::nullopt);
    }
    {
        SCOPED_TRACE("an unrelated edit after it");
        // The bystander edit needs a recompute, which now finds the replaced receipt and marks the
        // glaze answer stale on glaze.
        change([&](Project& d) { d.cards.update(f.bystander.id, [](Card& c) { c.body = u"Three"_qs; }); });
        EXPECT_EQ(deck.cards.find(f.glazeAnswer)->staleDependencies, QList<QUuid> { f.glaze.id });
    }
    {
        SCOPED_TRACE("a card moved");
        // A move needs no recompute, so the marks must stay as they are.
        change([&](Project& d) { d.cards.update(f.soil.id, [](Card& c) { c.x += 200; }); });
    }
    // The deck after the three changes above, kept so it can be restored as a redo.
    const Project redone = deck;
    {
        SCOPED_TRACE("undo to the start, then an edit");
        restore(f.deck);
        // The note relies on beds, so retitling beds after the undo must mark the note.
        change([&](Project& d) { d.cards.update(f.beds.id, [](Card& c) { c.title = u"Sunken beds"_qs; }); });
        EXPECT_TRUE(deck.cards.find(f.note)->staleDependencies.has_value());
    }
    {
        SCOPED_TRACE("redo, then a route changed");
        restore(redone);
        // Hanging glaze under beds changes glaze's route, so the glaze answer must gain marks
        // after the redo.
        change([&](Project& d) { d.cards.update(f.glaze.id, [&](Card& c) { c.parentID = f.beds.id; }); });
        EXPECT_TRUE(deck.cards.find(f.glazeAnswer)->staleDependencies.has_value());
    }
}

} // namespace
} // namespace qh
