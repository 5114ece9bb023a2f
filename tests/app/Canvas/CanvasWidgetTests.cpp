/*
 * Drives a CanvasWidget over a test session by sending it Qt mouse, wheel, key and drag-and-drop
 * events, then checks the session's view and panel state (camera, selection, focus, drag offsets,
 * marquee) and samples of grabbed frames against the deck theme. The fixture's helpers build each
 * event at a widget point and map it to global coordinates; drag and click are press, moves,
 * release, and doubleClick adds Qt's double-click pair. Fades and dims are sampled by advancing
 * the fixture's clock between frames. Every helper uses canvas, so show() or an equivalent setup
 * must run first.
 */
#include "Canvas/CanvasWidget.h"
#include "app/Session/SessionStage.h"

#include "CanvasTestSupport.h"

#include "Session/SessionNavigator.h"
#include "Support/ThreadPoolRunner.h"
#include "app/Design/PixelProbe.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qh::canvastest {

namespace {

class CanvasWidgetTest : public CanvasTest {
protected:
    // A move reports no changed button but the left one held; a release reports the left button
    // changed and nothing still held; a press reports the left button both ways, as Qt delivers
    // them.
    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers mods = {})
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(canvas.get(), &event);
    }
    // With an empty path the release lands on the press point, which is how click is made from
    // drag.
    void drag(QPointF from, QList<QPointF> through, Qt::KeyboardModifiers mods = {})
    {
        mouse(QEvent::MouseButtonPress, from, mods);
        for (QPointF at : through)
            mouse(QEvent::MouseMove, at, mods);
        mouse(QEvent::MouseButtonRelease, through.isEmpty() ? from : through.last(), mods);
    }
    void click(QPointF at, Qt::KeyboardModifiers mods = {}) { drag(at, {}, mods); }
    // Press and release come from click, then the double-click and its release follow, the order
    // Qt sends for a real double click.
    void doubleClick(QPointF at)
    {
        click(at);
        mouse(QEvent::MouseButtonDblClick, at);
        mouse(QEvent::MouseButtonRelease, at);
    }
    // QWheelEvent takes the pixel delta before the angle delta; 120 angle units is one notch.
    // Returns what sendEvent reports for the widget.
    bool wheel(QPointF at, QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers mods = {})
    {
        QWheelEvent event(
            at, canvas->mapToGlobal(at), pixels, angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        return QApplication::sendEvent(canvas.get(), &event);
    }
    static QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }
};

// The empty table between the starting card and the cards under it, at the
// camera the tests start with.
const QPointF emptyTable(550, 300);
// At the starting camera (400, 400, 1) over a 1000 × 800 view, world = screen + (-100, 0), so this
// is world (150, 500), inside card 1 (x 0–300, y 400–600).
const QPointF onCardOne(250, 500);
// World (650, 500), inside card 2 (x 500–800).
const QPointF onCardTwo(750, 500);

// The camera is far from every card so only the backdrop shows; the resize after show checks that
// the widget passes its new size on as the viewport.
TEST_F(CanvasWidgetTest, ReportsItsSizeAndDrawsTheBackdrop)
{
    show(smallDeck(), Camera { 50000, 50000, 1 });
    canvas->resize(1600, 1200);
    const QImage image = frame();
    EXPECT_EQ(session->view().viewport(), QSizeF(1600, 1200));
    // The middle is the table's colour under the grain; the corners have darkened.
    auto average = [&](int x0, int y0) {
        // A 20 × 20 block averages 400 lightness samples; (790, 590) is the block round the middle
        // of 1600 × 1200.
        int sum = 0;
        for (int y = y0; y < y0 + 20; ++y)
            for (int x = x0; x < x0 + 20; ++x)
                sum += test::lightness(at(image, x, y));
        return sum / 400;
    };
    const DeckTheme& theme = canvas->theme();
    EXPECT_LT(std::abs(average(790, 590) - test::lightness(theme.canvas.rgb())), 40);
    EXPECT_LT(average(0, 0) + 20, average(790, 590));
    specimen(QStringLiteral("backdrop"));
}

TEST_F(CanvasWidgetTest, CullsAndChoosesTheBands)
{
    show(smallDeck());
    // Camera (400, 400) at scale 1 over 1000 × 800 sees world x from -100 to 900 and y from 0 to
    // 800; the cull rect is that rect as CanvasBands::cull gives it.
    EXPECT_EQ(canvas->cullRect(), CanvasBands::cull(QRectF(-100, 0, 1000, 800)));
    canvas->grab();
    EXPECT_EQ(canvas->paintedCards(), (QList<QUuid> { cardId(0), cardId(1), cardId(2), cardId(3) }));
    EXPECT_EQ(canvas->detail(), LOD::Full);

    // Scale 0.2 still draws cards with titles; anything below it switches to the overview map,
    // where no cards are painted.
    SessionStage::view(*session).setCamera(Camera { 400, 400, 0.2 });
    EXPECT_FALSE(canvas->showsOverview());
    EXPECT_EQ(canvas->detail(), LOD::Title);
    SessionStage::view(*session).setCamera(Camera { 400, 400, 0.19999 });
    EXPECT_TRUE(canvas->showsOverview());
    canvas->grab();
    EXPECT_TRUE(canvas->paintedCards().isEmpty());
}

TEST_F(CanvasWidgetTest, AGlideCullsOverBothCamerasAndChoosesByTheTarget)
{
    // The spring starts a glide: the shown camera stays at the start until the clock moves, while
    // the detail band already follows the target's scale 0.15.
    show(smallDeck());
    session->animate(Motion::spring(0.55, 0.9), [&] {
        SessionStage::view(*session).setCamera(Camera { 20000, 400, 0.15 });
    });
    EXPECT_TRUE(canvas->isGliding());
    EXPECT_EQ(canvas->shownCamera(), (Camera { 400, 400, 1 }));
    EXPECT_TRUE(canvas->showsOverview()); // the target's band at once
    // Retargeting while gliding still shows the old camera, so the cull rect must cover both where
    // the view is and where it is headed.
    session->animate(Motion::spring(0.55, 0.9), [&] {
        SessionStage::view(*session).setCamera(Camera { 5000, 400, 1 });
    });
    const QRectF cull = canvas->cullRect();
    EXPECT_TRUE(cull.contains(QPointF(0, 400)));
    EXPECT_TRUE(cull.contains(QPointF(5000, 400)));
    // A move without motion jumps.
    SessionStage::view(*session).setCamera(Camera { 400, 400, 1 });
    EXPECT_FALSE(canvas->isGliding());
    EXPECT_EQ(canvas->shownCamera(), session->view().camera());
}

TEST_F(CanvasWidgetTest, TheSelectedCardIsDrawnOnTop)
{
    // Cards 3 and 7 overlap over world x 250–400, y 150–300; the root is put far away so it does
    // not cover them.
    TestDeck deck;
    deck.root(0, { -2000, -2000, 380, 200 })
        .add(3, { 100, 100, 300, 200 }, 0, CardOrigin::User)
        .add(7, { 250, 150, 300, 200 }, 0);
    for (int n : { 0, 3, 7 })
        deck.change(n, [](Card& card) { card.userPositioned = true; });
    show(session_test::measured(deck.project), Camera { 325, 225, 1 });
    // With no connections drawn, nothing but the cards colours the sampled pixel.
    canvas->setConnectionStyle(ConnectionStyle::None);
    // World (325, 250) with the camera at (325, 225): x = 500 + 0, y = 400 + 25, so screen (500,
    // 425).
    const QPoint overlap(500 - 325 + 325, 400 - 225 + 250); // world (325, 250)
    const DeckTheme& theme = canvas->theme();
    QImage image = frame();
    // The last painted card is the one on top, and its colour is what the overlap pixel shows.
    EXPECT_EQ(canvas->paintedCards().last(), cardId(7));
    EXPECT_LT(test::distance(at(image, overlap.x(), overlap.y()), theme.card.rgb()), 12);

    SessionStage::view(*session).setSelection({ cardId(3) });
    image = frame();
    EXPECT_EQ(canvas->paintedCards().last(), cardId(3));
    EXPECT_LT(test::distance(at(image, overlap.x(), overlap.y()), theme.cardUser.rgb()), 12);
    specimen(QStringLiteral("selected-on-top"));

    // Focus outranks plain selection for the top place.
    SessionStage::view(*session).setFocusID(cardId(7));
    canvas->grab();
    EXPECT_EQ(canvas->paintedCards().last(), cardId(7));
    // Dragged and selected beats focused.
    SessionStage::view(*session).setDragOffsets({ { cardId(3), QSizeF(5, 5) }, { cardId(7), QSizeF(5, 5) } });
    canvas->grab();
    EXPECT_EQ(canvas->paintedCards().last(), cardId(3));
}

// A deck large enough has its first scene built on a worker: the table paints at once,
// without cards, and the scene that comes holds what changed while it was built. A
// table gone by then takes nothing.
TEST_F(CanvasWidgetTest, ALargeDecksSceneIsBuiltAwayWithTheChangesMadeMeanwhile)
{
    TestDeck deck;
    deck.root(0, { 0, 0, 380, 200 });
    // Rows of forty, each card under the one before it and a row's first under the
    // first of the row above; cards 1 and 2 lie in view beside each other.
    const int count = int(CanvasWidget::sceneAwayFrom);
    // Card n sits in column n % 40 of row n / 40; card 1 is at world (400, 400) and card 2 at
    // (800, 400), both within the view.
    for (int n = 1; n < count; ++n)
        deck.add(n, { (n % 40) * 400.0, 400.0 + (n / 40) * 600.0, 300, 200 }, n % 40 ? n - 1 : n - 40);
    for (int n = 0; n < count; ++n)
        deck.change(n, [](Card& card) { card.userPositioned = true; });
    const Project large = session_test::measured(deck.project);
    const auto makeTable = [&] {
        open(large);
        SessionStage::view(*session).setCamera(Camera { 400, 400, 1 });
        // AwayWhenLarge sends the scene build to the host's task runner when the deck is at least
        // sceneAwayFrom cards.
        canvas = std::make_unique<CanvasWidget>(*session, nullptr, CanvasWidget::SceneBuild::AwayWhenLarge);
        canvas->resize(1000, 800);
        SessionStage::view(*session).setViewport({ 1000, 800 });
        // Only the build's start was queued on the table.
        QCoreApplication::sendPostedEvents(canvas.get(), QEvent::MetaCall);
    };

    makeTable();
    ASSERT_TRUE(canvas->sceneAway());
    // A change made while the build runs must show up in the scene it delivers.
    SessionStage::changeWithoutUndo(*session, [](Project& p) { p.cards.remove(cardId(2)); });
    // The first frame paints with no cards while the build is away.
    frame();
    EXPECT_TRUE(canvas->paintedCards().isEmpty());
    // QTRY_VERIFY keeps processing events until the built scene has been taken in.
    QTRY_VERIFY(!canvas->sceneAway());
    frame();
    EXPECT_TRUE(canvas->paintedCards().contains(cardId(0)));
    EXPECT_TRUE(canvas->paintedCards().contains(cardId(1)));
    EXPECT_FALSE(canvas->paintedCards().contains(cardId(2)));

    // A second table starts a build and is destroyed before it returns; waiting for the pool and
    // then processing events lets the finished build arrive after its table is gone.
    makeTable();
    canvas.reset();
    // Only a thread-pool runner has workers to wait for.
    if (auto* pool = dynamic_cast<ThreadPoolRunner*>(&host.taskRunner()))
        pool->waitForDone();
    QCoreApplication::processEvents();

    // A small deck's scene is built at once.
    open(smallDeck());
    canvas = std::make_unique<CanvasWidget>(*session, nullptr, CanvasWidget::SceneBuild::AwayWhenLarge);
    EXPECT_FALSE(canvas->sceneAway());
}

TEST_F(CanvasWidgetTest, ADashedLinkIsDrawnInDashes)
{
    TestDeck deck;
    deck.root(0, { -2000, -2000, 380, 200 }).add(1, { 0, 0, 200, 200 }, 0).add(2, { 700, 0, 200, 200 }, 0);
    // The link's own id is cardId(40); it runs from card 1 to card 2.
    deck.project.links = { Link { cardId(40), cardId(1), cardId(2), LinkKind::User } };
    for (int n : { 0, 1, 2 })
        deck.change(n, [](Card& card) { card.userPositioned = true; });
    // Camera (450, 100): screen = world + (50, 300), so the link's middle at world y 100 lies on
    // screen row 400 and the cards cover screen x 50–250 and 750–950.
    show(session_test::measured(deck.project), Camera { 450, 100, 1 });
    const QImage image = frame();
    ASSERT_FALSE(canvas->paintedEdges().isEmpty());
    // Along the middle of the link, between the cards: ink and table take turns.
    int turns = 0;
    bool inked = false;
    // Screen (500, 300) is world (450, 0), bare table between the cards and above the link.
    const QRgb table = at(image, 500, 300);
    // Each column counts as inked if any of rows 395–405 is at least 60 darker than the table; a
    // turn is each change between inked and bare.
    for (int x = 320; x < 680; ++x) {
        int darkest = 9999;
        for (int y = 395; y <= 405; ++y)
            darkest = std::min(darkest, test::lightness(at(image, x, y)));
        const bool now = darkest < test::lightness(table) - 60;
        turns += now != inked;
        inked = now;
    }
    // At least 40 turns means at least 20 separate dashes along the 360 columns.
    EXPECT_GE(turns, 40); // 5 on, 4 off over about 360 points
    specimen(QStringLiteral("dashed-link"));
}

TEST_F(CanvasWidgetTest, TheOverviewDrawsTheMap)
{
    show(smallDeck(), Camera { 400, 400, 0.1 });
    SessionStage::view(*session).setSelection({ cardId(2) });
    const QImage image = frame();
    EXPECT_TRUE(canvas->paintedCards().isEmpty());
    // Card 1 lies at world (150, 500): a filled card there on the map.
    const QPointF p = session->navigator().screenPoint(QPointF(150, 520));
    EXPECT_LT(test::distance(at(image, int(p.x()), int(p.y())), canvas->theme().card.rgb()), 30);
    specimen(QStringLiteral("overview"));
}

TEST_F(CanvasWidgetTest, DimmingFadesOverAQuarterSecond)
{
    show(smallDeck());
    // The tree edge from the starting card down to card 1, and card 1 itself.
    const QRect edge(230, 260, 80, 80);
    // World (0–300, 400–600), card 1 itself.
    const QRect cardOne(100, 400, 300, 200);
    // Lowest lightness in the box; dimming lifts the darkest ink, so a larger value means more
    // dimmed.
    auto darkest = [](const QImage& image, const QRect& box) {
        int least = 9999;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                least = std::min(least, test::lightness(image.pixel(x, y)));
        return least;
    };
    // Pixels whose colours differ by more than 2 count as changed.
    auto differing = [](const QImage& a, const QImage& b, const QRect& box) {
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                count += test::distance(a.pixel(x, y), b.pixel(x, y)) > 2;
        return count;
    };
    const QImage plain = frame();

    // Focusing card 2's family pushes card 1 and its edge back, starting from where
    // they stood.
    SessionStage::view(*session).setFamily({ cardId(0), cardId(2) });
    // The fade starts from the undimmed look, so the first frame after the change matches plain.
    EXPECT_EQ(differing(frame(), plain, edge), 0);
    clock.advance(std::chrono::milliseconds(60));
    const QImage early = frame();
    // 60 + 300 ms is past the quarter second, so the dim is complete.
    clock.advance(std::chrono::milliseconds(300));
    const QImage done = frame();

    // A new widget built while the family is already set draws it dimmed with no fade, which gives
    // the reference look; it uses the session's existing 1000 × 800 viewport.
    CanvasWidget atOnce(*session); // a table that shows the family from the start
    atOnce.resize(canvas->size());
    const QImage dimmed = atOnce.grab().toImage();
    EXPECT_EQ(differing(done, dimmed, edge), 0);
    EXPECT_EQ(differing(done, dimmed, cardOne), 0);
    // Darkest ink: plain is darkest, partway sits between, fully dimmed is lightest.
    EXPECT_LT(darkest(plain, edge), darkest(early, edge));
    EXPECT_LT(darkest(early, edge), darkest(dimmed, edge));
    EXPECT_GT(differing(early, plain, cardOne), 0);
    EXPECT_GT(differing(early, dimmed, cardOne), 0);

    // And back.
    SessionStage::view(*session).setFamily({});
    clock.advance(std::chrono::milliseconds(60));
    EXPECT_GT(differing(frame(), plain, edge), 0);
    clock.advance(std::chrono::milliseconds(300));
    const QImage lifted = frame();
    EXPECT_EQ(differing(lifted, plain, edge), 0);
    EXPECT_EQ(differing(lifted, plain, cardOne), 0);
}

TEST(SlotLeaving, FadesOutOverAFifthOfASecond)
{
    // Elapsed seconds since the slot left: at or below zero it is fully shown, at 0.2 or more it
    // is gone.
    EXPECT_DOUBLE_EQ(CanvasWidget::slotLeavingOpacity(-1), 1);
    EXPECT_DOUBLE_EQ(CanvasWidget::slotLeavingOpacity(0), 1);
    const double early = CanvasWidget::slotLeavingOpacity(0.05);
    const double late = CanvasWidget::slotLeavingOpacity(0.15);
    EXPECT_LT(early, 0.8) << "an ease-out goes most of its way early";
    EXPECT_GT(early, late);
    EXPECT_GT(late, 0);
    EXPECT_DOUBLE_EQ(CanvasWidget::slotLeavingOpacity(0.2), 0);
    EXPECT_DOUBLE_EQ(CanvasWidget::slotLeavingOpacity(5), 0);
}

TEST_F(CanvasWidgetTest, ASlotThatLeavesFadesOutWhereItStood)
{
    show(smallDeck());
    auto slotAt = [](int n) {
        PendingSlot s;
        // Slots made here differ only in the last byte of their id, so each call gives a distinct
        // slot.
        s.id = QUuid(0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, uchar(n));
        s.kind = PendingSlot::Deal { 0 };
        s.parentID = cardId(0);
        s.rect = QRectF(500, 0, 300, 236); // clear of every card, (600, 0) on the view
        return s;
    };
    // World (500, 0, 300, 236) is screen (600, 0) to (900, 236); the box is inset 10 points from
    // its edges.
    const QRect slotBox(610, 10, 280, 216);
    auto differing = [&](const QImage& a, const QImage& b) {
        int count = 0;
        // Sampled every 4 points, about 71 × 55 samples; a sample counts when its colour is more
        // than 8 away from the empty table.
        for (int y = slotBox.top(); y <= slotBox.bottom(); y += 4)
            for (int x = slotBox.left(); x <= slotBox.right(); x += 4)
                count += test::distance(a.pixel(x, y), b.pixel(x, y)) > 8;
        return count;
    };
    const QImage empty = frame();
    SessionStage::dealing(*session).setPending({ slotAt(0) });
    const QImage shown = frame();
    ASSERT_GT(differing(shown, empty), 100);

    SessionStage::dealing(*session).setPending({});
    EXPECT_GT(differing(frame(), empty), 100) << "still there as it starts to fade";
    // 100 ms is halfway through the 0.2 s fade.
    clock.advance(std::chrono::milliseconds(100));
    const int partway = differing(frame(), empty);
    EXPECT_GT(partway, 0);
    EXPECT_LT(partway, differing(shown, empty) + 1);
    // 250 ms in all is past 0.2 s.
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(differing(frame(), empty), 0);

    // Under Reduce Motion it goes at once.
    host.reduceMotionOn = true;
    SessionStage::dealing(*session).setPending({ slotAt(1) });
    ASSERT_GT(differing(frame(), empty), 100);
    SessionStage::dealing(*session).setPending({});
    EXPECT_EQ(differing(frame(), empty), 0);
}

// Each slot of an opening hand shows its back while nothing of its card has come yet, so
// a slow model's three cards are seen coming, not only the one being written.
TEST_F(CanvasWidgetTest, EverySlotOfAnOpeningHandShowsBeforeItsTextComes)
{
    show(smallDeck());
    const QImage empty = frame();
    const QRect slotBox(610, 10, 280, 216);
    for (const int index : { 0, 1, 2 }) {
        SCOPED_TRACE(index);
        PendingSlot s;
        s.id = QUuid(0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, uchar(index));
        s.kind = PendingSlot::Deal { index };
        s.parentID = cardId(0);
        s.showsError = index == 0;
        s.rect = QRectF(500, 0, 300, 236); // clear of every card, (600, 0) on the view
        // Reduce Motion makes each cleared slot vanish at once, so every pass starts from the
        // empty table.
        host.reduceMotionOn = true;
        SessionStage::dealing(*session).setPending({ s });
        const QImage shown = frame();
        int differing = 0;
        for (int y = slotBox.top(); y <= slotBox.bottom(); y += 4)
            for (int x = slotBox.left(); x <= slotBox.right(); x += 4)
                differing += test::distance(shown.pixel(x, y), empty.pixel(x, y)) > 8;
        EXPECT_GT(differing, 100);
        SessionStage::dealing(*session).setPending({});
    }
}

// A slot whose left and right halves are regions 0 and 1; clicks are written down.
class ClickedSlot final : public WorldItem {
public:
    // The click list is held by reference, so the test sees every region clicked.
    ClickedSlot(PendingSlot slot, QList<int>& clicks)
        : m_slot(std::move(slot))
        , m_clicks(clicks)
    {
    }
    QUuid id() const override { return m_slot.id; }
    QRectF worldRect() const override { return m_slot.rect; }
    // Draws nothing: only hit testing and clicks matter here.
    void paint(QPainter&, const Paint&) const override { }
    // Outside the rect there is no region; a point left of the rect's centre is region 0,
    // otherwise region 1.
    std::optional<int> regionAt(QPointF world) const override
    {
        if (!m_slot.rect.contains(world))
            return std::nullopt;
        return world.x() < m_slot.rect.center().x() ? 0 : 1;
    }
    void click(int region) override { m_clicks.append(region); }
    QString accessibleName() const override { return QStringLiteral("Thinking"); }

private:
    PendingSlot m_slot;
    QList<int>& m_clicks;
};

TEST_F(CanvasWidgetTest, APressActsOnlyOnWhatIsStillUnderItsRelease)
{
    show(smallDeck());
    QList<int> clicks;
    // Every pending slot the table shows is made as a ClickedSlot.
    canvas->setSlotItemMaker([&clicks](const PendingSlot& slot) -> std::unique_ptr<WorldItem> {
        return std::make_unique<ClickedSlot>(slot, clicks);
    });
    auto slotWith = [](uchar n) {
        PendingSlot s;
        s.id = QUuid(0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, n);
        s.kind = PendingSlot::Deal { 0 };
        s.parentID = cardId(1);
        s.rect = QRectF(500, 0, 300, 236); // (600, 0) to (900, 236) on the view
        return s;
    };
    SessionStage::dealing(*session).setPending({ slotWith(1) });
    frame();

    // A click on the slot reaches it, and leaves no card chosen for Delete to take.
    click(onCardOne);
    ASSERT_EQ(session->view().selection(), QSet<QUuid> { cardId(1) });
    // Screen (650, 100) is world (550, 100), left of the slot's centre at world x 650, so region
    // 0.
    click(QPointF(650, 100));
    EXPECT_EQ(clicks, QList<int> { 0 });
    EXPECT_TRUE(session->view().selection().isEmpty());
    EXPECT_FALSE(session->view().focusID());

    // Pressed on one region, released on the other: nothing.
    mouse(QEvent::MouseButtonPress, QPointF(748, 100));
    mouse(QEvent::MouseButtonRelease, QPointF(752, 100));
    EXPECT_EQ(clicks, QList<int> { 0 });

    // The slot replaced under the press (its card arrived, another slot came) takes no
    // click, and nothing else is chosen in its place.
    click(onCardOne);
    mouse(QEvent::MouseButtonPress, QPointF(650, 100));
    // A slot with a new id replaces the pressed one while the button is still down.
    SessionStage::dealing(*session).setPending({ slotWith(2) });
    frame();
    mouse(QEvent::MouseButtonRelease, QPointF(650, 100));
    EXPECT_EQ(clicks, QList<int> { 0 });
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(1) });

    // A press on the table released on a card chooses nothing either.
    click(onCardTwo);
    // World y 399 is table just above card 1's top at 400; y 401 is on card 1.
    mouse(QEvent::MouseButtonPress, QPointF(250, 399));
    mouse(QEvent::MouseButtonRelease, QPointF(250, 401));
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(2) });
}

TEST_F(CanvasWidgetTest, DragsPanAndMoveAfterTheirThresholds)
{
    show(smallDeck());
    // A 1.5-point move stays under the pan threshold, so the camera does not move.
    drag(emptyTable, { emptyTable + QPointF(1.5, 0) });
    EXPECT_EQ(session->view().camera(), (Camera { 400, 400, 1 }));
    // Once past the threshold the pan counts the whole move from the press: (40, -10) on screen
    // moves the camera by (-40, +10).
    drag(emptyTable, { emptyTable + QPointF(3, 0), emptyTable + QPointF(40, -10) });
    EXPECT_EQ(session->view().camera(), (Camera { 360, 410, 1 }));

    SessionStage::view(*session).setCamera(Camera { 400, 400, 0.5 });
    // At scale 0.5 each screen point is two world points, so a 100-point move becomes an offset of
    // 200.
    const QPointF card = session->navigator().screenPoint(QPointF(150, 500));
    mouse(QEvent::MouseButtonPress, card);
    mouse(QEvent::MouseMove, card + QPointF(3, 0));
    EXPECT_TRUE(session->view().dragOffsets().isEmpty());
    mouse(QEvent::MouseMove, card + QPointF(100, 0));
    EXPECT_EQ(session->view().dragOffsets().value(cardId(1)), QSizeF(200, 0));
    // Alt pressed during the drag moves the branch from the next change on.
    SessionStage::view(*session).setOptionHeld(true);
    mouse(QEvent::MouseMove, card + QPointF(100, 10));
    EXPECT_TRUE(session->view().dragOffsets().contains(cardId(3)));
    // Release commits the move to the project and clears the offsets.
    mouse(QEvent::MouseButtonRelease, card + QPointF(100, 10));
    SessionStage::view(*session).setOptionHeld(false);
    EXPECT_TRUE(session->view().dragOffsets().isEmpty());
    EXPECT_NE(session->project().cards.find(cardId(1))->x, 0);
}

TEST_F(CanvasWidgetTest, ShiftDragSelectsWithAMarquee)
{
    show(smallDeck());
    SessionStage::view(*session).setSelection({ cardId(0) });
    // Press at world (-50, 380), release at world (550, 450): the marquee touches cards 1 and 2
    // but contains neither; card 0 stays from the earlier selection.
    mouse(QEvent::MouseButtonPress, QPointF(50, 380), Qt::ShiftModifier);
    mouse(QEvent::MouseMove, QPointF(60, 390), Qt::ShiftModifier);
    ASSERT_TRUE(session->view().marquee());
    // Releasing Shift does not turn it into a pan.
    mouse(QEvent::MouseMove, QPointF(650, 450), Qt::NoModifier);
    EXPECT_EQ(session->view().camera(), (Camera { 400, 400, 1 }));
    specimen(QStringLiteral("marquee"));
    mouse(QEvent::MouseButtonRelease, QPointF(650, 450));
    EXPECT_FALSE(session->view().marquee());
    EXPECT_EQ(session->view().selection(), (QSet<QUuid> { cardId(0), cardId(1), cardId(2) }));
    EXPECT_FALSE(session->view().focusID());
}

TEST_F(CanvasWidgetTest, ClicksSelectAndClear)
{
    show(smallDeck());
    click(onCardOne);
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(1) });
    EXPECT_EQ(session->view().focusID(), cardId(1));
    // Shift adds a card to the selection; Control toggles it off again.
    click(onCardTwo, Qt::ShiftModifier);
    EXPECT_EQ(session->view().selection(), (QSet<QUuid> { cardId(1), cardId(2) }));
    click(onCardTwo, Qt::ControlModifier);
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(1) });
    // Clicking the bare table also ends adding a door.
    SessionStage::panels(*session).setAddingDoorTo(cardId(1));
    click(emptyTable);
    EXPECT_TRUE(session->view().selection().isEmpty());
    EXPECT_FALSE(session->view().focusID());
    EXPECT_FALSE(session->panels().addingDoorTo());
}

TEST_F(CanvasWidgetTest, DoubleClicksOpenCardsAndTheStartingThought)
{
    show(smallDeck());
    doubleClick(onCardTwo);
    EXPECT_EQ(session->panels().openCardID(), cardId(2));
    EXPECT_EQ(session->panels().openSide(), ProjectSession::OpenSide::Front);
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(2) });
    SessionStage::panels(*session).setOpenCardID(std::nullopt);
    // Screen (200, 100) is world (100, 100), inside the root card (0–380, 0–200).
    doubleClick(QPointF(200, 100)); // the starting card
    EXPECT_TRUE(session->panels().editingRoot());
    EXPECT_FALSE(session->panels().openCardID());
}

TEST_F(CanvasWidgetTest, HitsAreCappedBelowFullDetail)
{
    Project deck = smallDeck();
    // themeHeights is set to the same 700 so the new height holds under the theme name shown.
    deck.cards.update(cardId(2), [](Card& card) {
        card.height = 700;
        card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), 700 } };
    });
    show(deck, Camera { 650, 750, 1 });
    // World (650, 1000): 600 below the top of card 2.
    const QPointF low = session->navigator().screenPoint(QPointF(650, 1000));
    // At scale 1 a point 600 below the card's top still hits it.
    EXPECT_EQ(canvas->cardAt(low), cardId(2));
    SessionStage::view(*session).setCamera(Camera { 650, 750, 0.5 });
    // At scale 0.5 the hit area no longer reaches 600 below the top, but 300 below (world y 700)
    // still hits.
    EXPECT_FALSE(canvas->cardAt(session->navigator().screenPoint(QPointF(650, 1000))));
    EXPECT_EQ(canvas->cardAt(session->navigator().screenPoint(QPointF(650, 700))), cardId(2));
}

TEST_F(CanvasWidgetTest, OverviewClicksFlyToCardsAndRegions)
{
    show(smallDeck(), Camera { 400, 400, 0.1 });
    // World (650, 500) is on card 2 on the map.
    click(session->navigator().screenPoint(QPointF(650, 500)));
    EXPECT_EQ(session->view().focusID(), cardId(2));
    EXPECT_EQ(session->view().camera().scale, 1.0); // revealed at actual size

    SessionStage::view(*session).setCamera(Camera { 400, 400, 0.1 });
    SessionStage::view(*session).setSelection({});
    // World (150, 1030) lies below card 3 (y 800–1000), inside no card; the camera zooms in
    // towards it.
    click(session->navigator().screenPoint(QPointF(150, 1030))); // in card 1's region, below its cards
    EXPECT_GT(session->view().camera().scale, 0.1);

    SessionStage::view(*session).setCamera(Camera { 400, 400, 0.1 });
    // Double-clicking bare map centres the camera there at actual size.
    doubleClick(session->navigator().screenPoint(QPointF(5000, 5000)));
    EXPECT_EQ(session->view().camera(), (Camera { 5000, 5000, 1 }));
}

TEST_F(CanvasWidgetTest, TheWheelSkipsTheTopBand)
{
    show(smallDeck());
    // Wheel events above y 52 are declined, leaving the camera alone.
    EXPECT_FALSE(canvas->handleWheel(
        CanvasPointer::Wheel { QPoint(0, 120), {}, false, Qt::NoScrollPhase, {} }, QPointF(500, 51.9)));
    EXPECT_EQ(session->view().camera().scale, 1);
    EXPECT_TRUE(canvas->handleWheel(
        CanvasPointer::Wheel { QPoint(0, 120), {}, false, Qt::NoScrollPhase, {} }, QPointF(500, 52)));
    // One notch of 120 scales the camera by e^0.064.
    EXPECT_NEAR(session->view().camera().scale, std::exp(0.064), 1e-9);
    // Through the application's filter, from a real event.
    wheel(QPointF(500, 400), QPoint(0, -120));
    EXPECT_NEAR(session->view().camera().scale, 1, 1e-9);
    // With the deck panel open, the wheel leaves the camera alone.
    SessionStage::panels(*session).setDeckOpen(true);
    wheel(QPointF(500, 400), QPoint(0, -120));
    EXPECT_NEAR(session->view().camera().scale, 1, 1e-9);
}

TEST_F(CanvasWidgetTest, AFocusedTextFieldGetsEveryKey)
{
    show(smallDeck());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    // Putting the canvas in a window with a text field lets the two compete for focus.
    canvas->setParent(&window);
    layout->addWidget(canvas.get());
    window.resize(1000, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    SessionStage::view(*session).setSelection({ cardId(1) });

    // Escape goes to the focused field, so the table's selection survives it.
    field->setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &escape);
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(1) });

    canvas->setFocus();
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &again);
    EXPECT_TRUE(session->view().selection().isEmpty());
    // Keys the map takes are claimed before menu shortcuts.
    QKeyEvent overrideK(QEvent::ShortcutOverride, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
    // The event starts ignored, so acceptance shows the canvas claimed the key before shortcuts.
    overrideK.ignore();
    SessionStage::view(*session).setFocusID(cardId(1));
    QApplication::sendEvent(canvas.get(), &overrideK);
    EXPECT_TRUE(overrideK.isAccepted());
    QKeyEvent overrideX(QEvent::ShortcutOverride, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    overrideX.ignore();
    QApplication::sendEvent(canvas.get(), &overrideX);
    EXPECT_FALSE(overrideX.isAccepted());
    // The window deletes its child widgets on destruction, while canvas is owned by the
    // unique_ptr; detaching it avoids deleting it twice.
    canvas->setParent(nullptr);
}

TEST_F(CanvasWidgetTest, DropsShowTheHighlightAndReportTheirPlace)
{
    show(smallDeck());
    QSignalSpy urls(canvas.get(), &CanvasWidget::urlsDropped);
    QMimeData data;
    // Only one of the two URLs is reported on the drop.
    data.setUrls(
        { QUrl::fromLocalFile(QStringLiteral("/tmp/notes.md")), QUrl(QStringLiteral("ftp://x.org/a")) });
    QDragEnterEvent enter(QPoint(500, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &enter);
    EXPECT_TRUE(canvas->dropTargeted());
    const QImage image = frame();
    specimen(QStringLiteral("drop-highlight"));
    // The copper outline, 12 points in from the left edge.
    int copper = 9999;
    // A sample matches when its colour is close to the outline colour blended over the table pixel
    // at x 30 of the same row.
    for (int x = 11; x <= 14; ++x)
        for (int y = 380; y < 420; ++y)
            copper = std::min(copper,
                test::distance(at(image, x, y), test::over(QColor(184, 115, 51, 153), at(image, 30, y))));
    EXPECT_LT(copper, 25);

    QDropEvent drop(QPointF(500, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &drop);
    EXPECT_FALSE(canvas->dropTargeted());
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls[0][0].value<QList<QUrl>>().size(), 1);
    // Screen (500, 400) is reported as world (400, 400).
    EXPECT_EQ(urls[0][1].toPointF(), QPointF(400, 400));

    QMimeData foreign;
    foreign.setUrls({ QUrl(QStringLiteral("mailto:a@b.org")) });
    // A drag carrying only a mailto URL is not taken as a drop target.
    QDragEnterEvent refused(QPoint(500, 400), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &refused);
    EXPECT_FALSE(canvas->dropTargeted());
}

} // namespace

} // namespace qh::canvastest
