#include "LayoutSessionTest.h"

#include "Layout/TidyLayout.h"
#include "Session/PreparedDeck.h"

using namespace qh;
using namespace qh::session_test;

namespace {

// A starting card with two children and a grandchild, all far from their tidy places.
TestDeck untidyStarts()
{
    TestDeck deck;
    deck.root(1, QRectF(0, 0, 380, 220))
        .add(2, QRectF(3000, 3000, 300, 220), 1)
        .add(3, QRectF(-3000, 3000, 300, 220), 1)
        .add(4, QRectF(5000, 5000, 300, 220), 2);
    deck.project = measured(deck.project);
    return deck;
}

struct OpenedAs {
    Project deck;
    qint64 revision = 0;
    QList<QPointF> places;
};

using PreparedDeckTest = LayoutSessionTest;

} // namespace

// A deck tidied as it loads opens as the same deck, with the same change counted, as one
// the session tidies itself: only where the work happens differs.
TEST_F(PreparedDeckTest, OpensAsTheSessionsOwnTidyWouldHaveLeftIt)
{
    struct Case {
        const char* name;
        Project deck;
        bool tidied; // whether preparing tidies it
        bool moves;
    };
    const Project untidy = untidyStarts().project;
    Project tidy = untidy;
    TidyLayout::apply(tidy, {}, true);
    TestDeck handPlaced = untidyStarts();
    handPlaced.change(3, [](Card& c) { c.userPositioned = true; });
    TestDeck landed = untidyStarts();
    landed.change(4, [](Card& c) { c.origin = CardOrigin::Landing; });
    TestDeck repaired = untidyStarts();
    repaired.change(2, [](Card& c) {
        c.setAside = true;
        c.kept = true;
        c.decided = true;
    });
    TestDeck noStart;
    noStart.add(1, QRectF(0, 0, 300, 200)).add(2, QRectF(4000, 0, 300, 200), 1);
    const QList<Case> cases {
        { "an untidy tree", untidy, true, true },
        { "a tree tidy already", tidy, true, false },
        { "a deck arranged by hand", handPlaced.project, false, false },
        { "a deck holding a landed card", landed.project, false, false },
        { "a set-aside card repaired as it opens", repaired.project, true, true },
        { "a deck without a starting card", measured(noStart.project), false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedDeck prepared = PreparedDeck::prepare(c.deck);
        EXPECT_EQ(prepared.tidyShape.has_value(), c.tidied);
        EXPECT_EQ(prepared.tidyMoved, c.moves);

        // Each opening at a time of its own, so a deck dated as it opens shows it.
        const auto openAs = [&](PreparedDeck deck) {
            clock.advance(std::chrono::seconds(1));
            session.reset();
            session = std::make_unique<ProjectSession>(std::move(deck), host, clock, &host);
            turns(3);
            OpenedAs opened { session->project(), session->projectRevision(), {} };
            for (const Card& card : opened.deck.cards)
                opened.places << card.frame().topLeft();
            const bool datedNow = opened.deck.updatedAt == clock.now();
            opened.deck.updatedAt = {};
            return std::pair(opened, datedNow);
        };
        const auto [itself, itselfDated] = openAs(PreparedDeck(c.deck));
        const auto [before, beforeDated] = openAs(prepared);
        EXPECT_TRUE(before.deck == itself.deck);
        EXPECT_EQ(before.places, itself.places);
        EXPECT_EQ(before.revision, itself.revision) << "the same changes counted";
        EXPECT_EQ(beforeDated, itselfDated) << "a tidy that moved cards dates the deck";
        if (c.tidied) {
            EXPECT_EQ(beforeDated, c.moves);
        }
    }
}
