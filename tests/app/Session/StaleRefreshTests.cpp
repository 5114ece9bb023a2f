#include "Session/StaleRefresh.h"

#include "Context/CardRevision.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::cardTitled;
using test::makeDeck;

// A deck in which "Answer" was written from "Source" as it stands.
struct Fixture {
    Project deck = makeDeck("Garden", { "Root thought", "Source", "Answer", "Bystander" });
    QUuid source = cardTitled(deck, "Source").id;
    QUuid answer = cardTitled(deck, "Answer").id;

    Fixture()
    {
        ContextReceipt receipt;
        receipt.dependencies = { ContextDependency { source, CardRevision::of(*deck.cards.find(source)) } };
        deck.cards.update(answer, [&](Card& c) { c.contextReceipt = receipt; });
    }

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
    const auto edit = [&](auto change) { return [=](Project& d) { d.cards.update(source, change); }; };
    const std::optional<QList<QUuid>> stale = QList<QUuid> { source };

    EXPECT_EQ(f.marksAfter(edit([](Card& c) { c.title = "Edited"; })), stale);
    EXPECT_EQ(f.marksAfter([&](Project& d) { d.removeCard(source); }), stale);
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
    f.deck.cards.update(f.answer, [&](Card& c) { c.staleDependencies = QList<QUuid> { f.source }; });
    const QString title = f.deck.cards.find(f.source)->title;
    const auto marks = f.marksAfter([&](Project& d) {
        d.cards.update(f.source, [&](Card& c) { c.title = title; });
        d.constraints = "Be brief"; // something the test notices, so the marks are recomputed
    });
    EXPECT_EQ(marks, std::nullopt);
}

TEST(StaleRefreshTest, LayoutOnlyChangesLeaveEvenWrongMarksAlone)
{
    Fixture f;
    const QList<QUuid> wrong { f.deck.root()->id };
    f.deck.cards.update(f.answer, [&](Card& c) { c.staleDependencies = wrong; });
    const auto move = [&](Project& d) { d.cards.update(f.source, [](Card& c) { c.x = 999; }); };
    EXPECT_EQ(f.marksAfter(move), wrong);
    EXPECT_EQ(f.marksAfter(move, true), std::nullopt);
    EXPECT_EQ(f.marksAfter([](Project&) {}, true), std::nullopt);
}

TEST(StaleRefreshTest, DeckWideChangesTriggerARecomputation)
{
    Fixture f;
    const QList<QUuid> wrong { f.deck.root()->id };
    f.deck.cards.update(f.answer, [&](Card& c) { c.staleDependencies = wrong; });
    const QUuid bystander = cardTitled(f.deck, "Bystander").id;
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
    EXPECT_TRUE(StaleRefresh::needsRecompute(f.deck, makeDeck("Other")));
    EXPECT_FALSE(StaleRefresh::needsRecompute(f.deck, f.deck));
}

TEST(StaleRefreshTest, AReviewedReceiptIsTheOneThatCounts)
{
    Fixture f;
    Project next = f.deck;
    next.cards.update(f.source, [](Card& c) { c.title = "Edited"; });
    ContextReceipt reviewed;
    reviewed.dependencies = { ContextDependency { f.source, CardRevision::of(*next.cards.find(f.source)) } };
    next.cards.update(f.answer, [&](Card& c) { c.reviewedReceipt = reviewed; });
    StaleRefresh::refresh(next, f.deck, false);
    EXPECT_EQ(next.cards.find(f.answer)->staleDependencies, std::nullopt);
}

} // namespace
} // namespace qh
