/*
 * Checks when the session announces that a build run has finished. Each case opens a fresh deck:
 * the run card sits at a chosen frame, a second build card lies far away with the same status and
 * title, the view is fixed at 1280 × 820, and focus is on card 1. A case then sets what covers or
 * focuses the view and calls buildFinished. A run is announced only when the person can't see it
 * end, a stopped run never is, and several unseen runs collapse into one count.
 */
#include "SessionTestDeck.h"
#include "SessionTestSupport.h"
#include "app/Session/SessionStage.h"

namespace qh::sessiontest {
namespace {

using session_test::cardId;
using session_test::TestDeck;

// The view is 1280 by 820 world points around (0, 0): a card in view lies wholly inside
// (-620, -390) to (620, 390), 20 points in from every edge.
class BuildFinishedTest : public SessionTest {
protected:
    // Id number of the card whose run finishes in most cases; card 3 is the second build card.
    static constexpr int runCard = 2;

    ProjectSession& openWith(QRectF frame, BuildRun::Status status, const QString& title)
    {
        TestDeck deck;
        deck.root(1, QRectF(-190, -110, 380, 220)).add(runCard, frame, 1, CardOrigin::Build);
        // Far outside the view, so its finishing is unseen too.
        deck.add(3, QRectF(5000, 5000, 300, 220), 1, CardOrigin::Build);
        for (const int n : { runCard, 3 })
            deck.change(n, [&](Card& card) {
                card.userPositioned = true; // stays where it is put
                card.title = title;
                card.build = BuildRun::make(AgentKind::ClaudeCode, folder.path(), QStringLiteral("x"), status,
                    clock.now(), std::nullopt, std::nullopt, BuildAccess::Edit);
            });
        ProjectSession& opened = open(deck.project);
        SessionStage::view(opened).setViewport(QSizeF(1280, 820));
        SessionStage::view(opened).setCamera(Camera { 0, 0, 1 });
        // Focus starts on card 1, so the run card is focused only when a case asks for it.
        SessionStage::view(opened).setFocusID(cardId(1));
        return opened;
    }
};

TEST_F(BuildFinishedTest, OnlyARunThatEndsOutOfViewIsAnnounced)
{
    const QRectF inside(-300, -200, 300, 220);
    // Its left edge at -630 lies 10 points inside the view's edge at -640, short of the -620
    // margin.
    const QRectF nearTheEdge(-630, -200, 300, 220); // seen, but within 20 points of the left edge
    const QRectF far(3000, 0, 300, 220);
    const QString built = QStringLiteral("Built: “Tide table”");
    // What else the person is looking at when the run ends: the run card focused, card 1 open, or
    // My Deck open.
    enum class Aside { None, Focused, OpenCard, MyDeck };
    const struct {
        const char* name;
        QRectF frame;
        BuildRun::Status status;
        Aside aside;
        std::optional<QString> notice;
    } cases[] = {
        { "in view", inside, BuildRun::Status::Done, Aside::None, std::nullopt },
        { "in view under an open card", inside, BuildRun::Status::Done, Aside::OpenCard, built },
        { "in view under My Deck", inside, BuildRun::Status::Done, Aside::MyDeck, built },
        { "near the edge", nearTheEdge, BuildRun::Status::Done, Aside::None, built },
        { "out of view", far, BuildRun::Status::Done, Aside::None, built },
        { "focused out of view", far, BuildRun::Status::Done, Aside::Focused, std::nullopt },
        { "failed out of view", far, BuildRun::Status::Failed, Aside::None,
            QStringLiteral("A build couldn't finish") },
        { "stopped out of view", far, BuildRun::Status::Stopped, Aside::None, std::nullopt },
        { "stopped under My Deck", inside, BuildRun::Status::Stopped, Aside::MyDeck, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSession& s = openWith(c.frame, c.status, QStringLiteral("Tide table"));
        if (c.aside == Aside::Focused)
            SessionStage::view(s).setFocusID(cardId(runCard));
        if (c.aside == Aside::OpenCard)
            SessionStage::panels(s).setOpenCardID(cardId(1));
        if (c.aside == Aside::MyDeck)
            SessionStage::panels(s).setDeckOpen(true);
        s.buildFinished(cardId(runCard));
        // A Done run out of sight gives the built text and a Failed one the couldn't-finish text;
        // each announcement offers Show.
        EXPECT_EQ(s.notice() ? std::optional<QString>(s.notice()->text) : std::nullopt, c.notice);
        if (c.notice) {
            EXPECT_EQ(s.notice()->actionTitle, "Show");
        }
    }
}

TEST_F(BuildFinishedTest, TheTitleIsClippedAndSeveralUnseenRunsAreCounted)
{
    ProjectSession& s = openWith(QRectF(3000, 0, 300, 220), BuildRun::Status::Done,
        QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    s.buildFinished(cardId(99)); // not in the deck
    s.buildFinished(cardId(1)); // no run
    EXPECT_FALSE(s.notice());

    s.buildFinished(cardId(runCard));
    ASSERT_TRUE(s.notice());
    // The twelve-word title is cut to its first eight words inside the quotes.
    EXPECT_EQ(s.notice()->text, "Built: “one two three four five six seven eight”");
    s.buildFinished(cardId(3));
    // A second unseen run replaces the title with a count, and both runs are kept as unseen in the
    // order they finished.
    EXPECT_EQ(s.notice()->text, "2 new cards are ready");
    EXPECT_EQ(s.view().unseenResponses(), (QList<QUuid> { cardId(runCard), cardId(3) }));
}

} // namespace
} // namespace qh::sessiontest
