/*
 * Tests PagePaneOverlays, which decides which cards get a live page pane and keeps each pane over
 * its face's page area. The first test calls the static choose with candidates that carry a shown
 * area plus focus and covered flags. The fixture builds one finished build card whose folder holds
 * a one-line index.html and shows it at scale 1. A frame hook makes every painted frame call
 * paintFrame on the panes. Pane geometry is then compared with facePage, which maps the face's
 * page rect from world to screen through the camera the canvas shows.
 */
#include "BuildSide/PagePreviews.h"
#include "Canvas/PagePaneOverlays.h"
#include "Faces/CanvasCard.h"
#include "Pages/PaneHeader.h"
#include "Session/CameraMath.h"
#include "Support/ThreadPoolRunner.h"
#include "TestEnvironment.h"
#include "app/Canvas/CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace qh {
namespace {

using Candidate = PagePaneOverlays::Candidate;

// The id ends in n padded to twelve digits, so candidate 7 ends in 000000000007. The same n always
// yields the same id, which lets ids build the expected lists.
Candidate candidate(int n, double shown, bool focused = false, bool covered = false)
{
    Candidate c;
    c.id = QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
    c.shown = shown;
    c.focused = focused;
    c.covered = covered;
    return c;
}

// Only the id of each made candidate is kept; its area is irrelevant here.
QList<QUuid> ids(std::initializer_list<int> numbers)
{
    QList<QUuid> result;
    for (int n : numbers)
        result.append(candidate(n, 0).id);
    return result;
}

TEST(PagePaneOverlaysTest, TheFocusedCardAndThenTheLargestPagesInViewGetTheFourLivePanes)
{
    struct Case {
        const char* name;
        QList<Candidate> candidates;
        QList<QUuid> chosen;
    };
    // Focus puts a candidate first whatever its area. Next come the largest areas shown, up to
    // four in all. Covered candidates and those with zero area shown are dropped, even a focused
    // one like candidate 4 in the fifth case. Equal areas keep their input order.
    const Case cases[] = {
        { "none", {}, {} },
        { "by area", { candidate(1, 100), candidate(2, 300), candidate(3, 200) }, ids({ 2, 3, 1 }) },
        { "at most four",
            { candidate(1, 10), candidate(2, 60), candidate(3, 50), candidate(4, 40), candidate(5, 30),
                candidate(6, 20) },
            ids({ 2, 3, 4, 5 }) },
        { "focus first", { candidate(1, 500), candidate(2, 5, true), candidate(3, 400) }, ids({ 2, 1, 3 }) },
        { "covered and out of view left out",
            { candidate(1, 500, false, true), candidate(2, 0), candidate(3, 40),
                candidate(4, 90, true, true) },
            ids({ 3 }) },
        { "equal areas keep drawing order", { candidate(1, 50), candidate(2, 50), candidate(3, 50) },
            ids({ 1, 2, 3 }) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PagePaneOverlays::choose(c.candidates), c.chosen) << c.name;
    // The second argument lowers the cap to one, so only the larger candidate, id 2, is chosen.
    EXPECT_EQ(PagePaneOverlays::choose({ candidate(1, 10), candidate(2, 20) }, 1), ids({ 2 }));
}

// A table with one finished build card showing its folder's page, and the live panes
// over it.
class PagePanesTableTest : public canvastest::CanvasTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile page(dir.filePath("index.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        // A page with only a background colour gives the pane something to load from a single
        // file.
        page.write("<!doctype html><body style=\"margin:0;background:#2a9d8f\"></body>");
        page.close();
        canvastest::TestDeck deck;
        deck.root(0, { 0, 0, 380, 200 }).add(1, { 0, 300, 340, 560 }, 0, CardOrigin::Build);
        deck.change(1, [this](Card& card) {
            card.userPositioned = true;
            // A Done status with an end 30 s after the start makes the run finished, and preview
            // names the page relative to the run's folder.
            BuildRun run = BuildRun::make(AgentKind::ClaudeCode, dir.path(), QStringLiteral("Make a page"),
                BuildRun::Status::Done, QDateTime::currentDateTimeUtc(), std::nullopt, std::nullopt,
                BuildAccess::Edit);
            run.endedAt = run.startedAt.addSecs(30);
            run.preview = QStringLiteral("index.html");
            card.build = run;
        });
        deck.change(0, [](Card& card) { card.userPositioned = true; });
        // Scale 1 gives full detail, where the face shows a page area for a pane to cover.
        show(session_test::measured(deck.project), Camera { 170, 580, 1 });
        PagePaneOverlays::Services services;
        services.pane.runner = &runner;
        services.pane.previews = &previews;
        panes = new PagePaneOverlays(*canvas, services);
        canvas->setFrameHook([this](QPainter& painter) { panes->paintFrame(painter); });
        canvas->show();
    }

    // A frame, then the panes placed.
    void frame()
    {
        // grab forces a paint, which runs the frame hook. processEvents then delivers whatever
        // that paint posted.
        canvas->grab();
        QCoreApplication::processEvents();
    }

    // Where the card's face puts its page, on screen.
    QRect facePage() const
    {
        const CanvasCard* view = canvas->world().viewOf(canvastest::cardId(1));
        const Card* card = session->project().cards.find(canvastest::cardId(1));
        // An empty rect comes back when the view, the card or the page part is missing, so the
        // comparison fails instead of dereferencing null.
        if (!view || !card || !view->layout().parts().page)
            return {};
        // The page rect is relative to the card, so it is shifted by the card's top-left into
        // world coordinates.
        const QRectF world = view->layout().parts().page->rect.translated(card->frame().topLeft());
        const Camera& camera = canvas->shownCamera();
        const QPointF topLeft = CameraMath::screenPoint(camera, session->view().viewport(), world.topLeft());
        // The size is multiplied by the camera's scale, and toAlignedRect rounds outward to whole
        // pixels as widget geometry does. For example, a 300 by 200 page at 0.9 becomes 270 by 180
        // on screen.
        return QRectF(topLeft, world.size() * camera.scale).toAlignedRect();
    }

    QTemporaryDir dir;
    // Two pool threads for the preview work.
    ThreadPoolRunner runner { 2 };
    PagePreviews previews;
    PagePaneOverlays* panes = nullptr;
};

TEST_F(PagePanesTableTest, APaneLiesOnTheFacesPageMovesWithAPanAndWaitsOutAZoom)
{
    frame();
    frame();
    const QUuid card = canvastest::cardId(1);
    ASSERT_EQ(panes->liveCards(), QList<QUuid> { card });
    PagePreviewPane* pane = panes->paneOf(card);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->geometry(), facePage());
    EXPECT_FALSE(pane->setup().engaged); // the card isn't focused
    // The heading is the preview file's name in capitals.
    EXPECT_EQ(pane->header()->heading(), "INDEX.HTML");

    // A pan moves it with the card.
    SessionStage::view(*session).setCamera(Camera { 130, 560, 1 });
    frame();
    EXPECT_EQ(pane->geometry(), facePage());
    EXPECT_TRUE(pane->isVisible());

    // A zoom hides it until the camera rests; then it is back, at the new scale.
    SessionStage::view(*session).setCamera(Camera { 130, 560, 0.9 });
    frame();
    EXPECT_TRUE(panes->zooming());
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(panes->paneOf(card), pane); // kept, not made again
    // Frames must keep being painted while waiting, because the pane's return is driven by
    // paintFrame.
    ASSERT_TRUE(test::waitFor([&] {
        frame();
        return !panes->zooming() && pane->isVisible();
    }));
    EXPECT_EQ(pane->geometry(), facePage());
    EXPECT_DOUBLE_EQ(pane->scale(), 0.9);

    // Below full detail the face shows no page, and no pane lies over it.
    SessionStage::view(*session).setCamera(Camera { 130, 560, 0.5 });
    ASSERT_TRUE(test::waitFor([&] {
        frame();
        return !panes->zooming();
    }));
    frame();
    EXPECT_TRUE(panes->liveCards().isEmpty());
}

// A run whose folder later runs have moved on shows its page as it left it: the face
// and the live pane both say so.
TEST_F(PagePanesTableTest, AnEarlierRunsPageIsShownAsThatRunLeftIt)
{
    const QUuid card = canvastest::cardId(1);
    QList<QUuid> asked;
    // The callback records every card it is asked about and answers "a1" for each of them. The
    // face then stores that as its build version and labels the page with a leading "THEN · ", and
    // the pane gets the same version and heading.
    canvas->setPageVersions([&asked](const QUuid& id) -> std::optional<QString> {
        asked.append(id);
        return QStringLiteral("a1");
    });
    frame();
    frame();
    EXPECT_TRUE(asked.contains(card));
    const CanvasCard* view = canvas->world().viewOf(card);
    ASSERT_TRUE(view && view->inputs().data.build);
    EXPECT_EQ(view->inputs().data.build->version, QStringLiteral("a1"));
    ASSERT_TRUE(view->layout().parts().page);
    EXPECT_EQ(view->layout().parts().page->label.text(), QStringLiteral("THEN \u00B7 INDEX.HTML"));
    PagePreviewPane* pane = panes->paneOf(card);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->setup().version, QStringLiteral("a1"));
    EXPECT_EQ(pane->header()->heading(), QStringLiteral("THEN \u00B7 INDEX.HTML"));
}

} // namespace
} // namespace qh
