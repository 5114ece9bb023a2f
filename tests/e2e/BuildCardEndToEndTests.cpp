// A build on the table: "b" on a card hands it to the pinned Claude Code, whose model
// (the double) holds a step for a few seconds while the build card shows its live run,
// then reports; the card then shows its result strip. Skipped without Node.js or the
// program, except on CI.

#include "MockEndpoint.h"
#include "ProgramRun.h"

#include "Session/CameraMath.h"
#include "Store/ProjectStore.h"

#include "app/Session/SessionTestSupport.h"
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::e2e;

namespace {

// The copper of the streak, the kicker and the chips: a warm, clearly red-over-blue pixel.
int copperPixels(const QImage& screen, const QRect& area)
{
    return countPixels(screen, area, isCopper);
}

// The page's teal, #2a9d8f, give or take a little.
int tealPixels(const QImage& screen, const QRect& area)
{
    return pixelsNear(screen, area, QColor(42, 157, 143));
}

// Whether a request to the model carries a tool result with a JPEG in it.
bool carriesPagePicture(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.value("type") == "image"
            && object.value("source").toObject().value("media_type") == "image/jpeg"
            && object.value("source").toObject().value("data").toString().size() > 1000)
            return true;
        for (const QJsonValue& inner : object)
            if (carriesPagePicture(inner))
                return true;
    } else if (value.isArray()) {
        for (const QJsonValue& inner : value.toArray())
            if (carriesPagePicture(inner))
                return true;
    }
    return false;
}

std::optional<Card> buildCardOf(const QString& library, const QUuid& deckID)
{
    auto store = ProjectStore::open(library);
    if (!store)
        return std::nullopt;
    const std::optional<Project> deck = (*store)->load(deckID);
    if (!deck)
        return std::nullopt;
    for (const Card& card : deck->cards)
        if (card.build)
            return card;
    return std::nullopt;
}

} // namespace

TEST(BuildCardEndToEnd, ARunningBuildShowsItsLiveRunThenItsResult)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    test::AgentModelDouble model;
    model.script(QStringLiteral("tide page"),
        { test::ModelStep::call(
              QStringLiteral("Bash"), { { "command", "ls" }, { "description", "List the folder" } }),
            // Held, so the table shows the run at work.
            test::ModelStep::call(QStringLiteral("Write"),
                { { "file_path", "index.html" },
                    { "content", "<body style=\"background:#2a9d8f\"><h1>The tide is in</h1></body>\n" } },
                std::chrono::milliseconds(9000)),
            // The agent looks at its page and puts it on the card: both go through the
            // program's page camera, a web view made after the table's own.
            test::ModelStep::call(QStringLiteral("mcp__quillhaven__look_at_page"),
                { { "page", "index.html" }, { "wait_ms", 100 } }),
            test::ModelStep::call(QStringLiteral("mcp__quillhaven__show_page"), { { "page", "index.html" } }),
            test::ModelStep::report({ { "title", "A tide page" }, { "summary", "Wrote index.html." },
                { "preview", "index.html" }, { "notes", QJsonArray() }, { "next", QJsonArray() } }) });
    MockEndpoint endpoint;
    ProgramHome home;
    home.useAgentModel(model);
    const QString workspace = home.workspace(QStringLiteral("Tide site"));

    Project deck
        = sessiontest::settledDeck(QStringLiteral("Tide"), { "A page about the sea", "Make a tide page" });
    deck.workspace = workspace;
    QUuid target;
    for (const Card& card : deck.cards)
        if (card.serial == 1)
            target = card.id;
    const Card aimed = *deck.cards.find(target);
    // The card at the top left of the view, room below it for its build card.
    deck.camera = Camera { aimed.frame().center().x() + 350, aimed.frame().center().y() + 250, 0.8 };
    {
        auto store = ProjectStore::open(home.libraryPath());
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->save(deck));
    }
    home.writeSettings(QJsonObject {
        { "providerKind", "custom" },
        { "customBaseURL", endpoint.baseURL().toString() },
        { "customModel", "mock" },
        { "lastProject", deck.id.toString(QUuid::WithoutBraces).toUpper() },
        { "buildConsented", true },
        { "buildAgent", "claudeCode" },
    });

    ProgramRun run(home);
    const std::optional<QString> window = run.waitForWindow();
    ASSERT_TRUE(window);
    const std::optional<QRect> frame = run.windowGeometry();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(waitForStillScreen(*frame, { .name = QStringLiteral("80-before-build") }))
        << "the deck settles";
    // A click on the card focuses it: the camera puts its centre 350 by 250 points (at
    // 0.8) up and left of the table's centre.
    const QPoint card = frame->center() - QPoint(280, 200) + QPoint(0, 12);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(card.x()), QString::number(card.y()),
        QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(waitForStillScreen(*frame)) << "the card takes the focus";
    ASSERT_TRUE(run.press(QStringLiteral("b")));

    // The held step: the build card works.
    ASSERT_TRUE(waitUntil([&] { return model.conversation(QStringLiteral("tide page")).size() >= 2; }, 60000))
        << qPrintable(model.problems().join(u'\n')) << qPrintable(run.output());
    // The chrome's "Building" pill: its copper dot in the right half of the top bar. A
    // click on it lists the run with its clock.
    const QRect bar(frame->center().x(), frame->top(), frame->width() / 2, 48);
    // Taken once the pill has come in: the bar stands still but for the pill's dot and
    // clock.
    const QImage running = waitForStillScreen(bar,
        { .name = QStringLiteral("81-build-running"),
            .timeoutMs = 20000,
            .ready
            = [&](const QImage& now) { return copperPixels(now, *frame) > 20 && copperPixels(now, bar) > 4; },
            .moving = 400 })
                               .value_or(screenshot(QString()));
    EXPECT_GT(copperPixels(running, *frame), 20) << "the working kicker and streak in copper";
    QPoint dot;
    int dots = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        for (int x = bar.left(); x <= bar.right(); ++x)
            if (copperPixels(running, QRect(x, y, 1, 1)) > 0) {
                dot += QPoint(x, y);
                ++dots;
            }
    ASSERT_GT(dots, 4) << "the building pill's dot";
    dot /= dots;
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(dot.x() + 30),
        QString::number(dot.y()), QStringLiteral("click"), QStringLiteral("1") }));
    // The popover below the pill: the row's copper dot.
    const QRect popover(bar.left() - 200, bar.bottom(), bar.width() + 200, 160);
    QImage pill;
    (void)waitUntil(
        [&] {
            pill = screenshot(QStringLiteral("81-building-pill"));
            return copperPixels(pill, popover) > 4;
        },
        10000);
    EXPECT_GT(copperPixels(pill, popover), 4) << "the running build's row";
    ASSERT_TRUE(run.press(QStringLiteral("Escape")));
    const std::optional<Card> live = buildCardOf(home.libraryPath(), deck.id);
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->build->isActive());

    // The report: the card ends with its result strip.
    std::optional<Card> ended;
    ASSERT_TRUE(waitUntil(
        [&] {
            ended = buildCardOf(home.libraryPath(), deck.id);
            return ended && ended->build && !ended->build->isActive();
        },
        90000))
        << qPrintable(model.problems().join(u'\n'));
    // The page itself, live in the card's pane: its teal fills the pane's page area. The
    // library can read the run done a frame before the table shows its result, so the
    // card is taken once the table stands still (a running card's clock moves each second).
    const QImage done = waitForStillScreen(*frame,
        { .name = QStringLiteral("82-build-done"), .timeoutMs = 30000, .ready = [&](const QImage& screen) {
             return tealPixels(screen, *frame) > 4000;
         } }).value_or(screenshot(QString()));
    const int tealShown = tealPixels(done, *frame);
    EXPECT_GT(tealShown, 4000) << "the page's colour in the card's live pane";
    EXPECT_EQ(ended->build->status, BuildRun::Status::Done)
        << qPrintable(ended->build->error.value_or(QString()));
    // The page tools answered with the page: look_at_page's result carries its picture.
    bool pictureHeard = false;
    for (const test::ModelExchange& exchange : model.conversation(QStringLiteral("tide page")))
        pictureHeard |= carriesPagePicture(exchange.body);
    EXPECT_TRUE(pictureHeard) << "look_at_page's picture of the page";

    // Opened, the build card shows its page larger, in the detail's own pane.
    // A click on the card's title above its pane (a click into the page gives the page the
    // keyboard), then Return.
    QPoint teal;
    int tealCount = 0;
    int tealTop = frame->bottom();
    for (int y = frame->top(); y <= frame->bottom(); y += 2)
        for (int x = frame->left(); x <= frame->right(); x += 2)
            if (tealPixels(done, QRect(x, y, 1, 1)) > 0) {
                teal += QPoint(x, y);
                ++tealCount;
                tealTop = std::min(tealTop, y);
            }
    ASSERT_GT(tealCount, 0);
    teal /= tealCount;
    teal.setY(tealTop - 60);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(teal.x()), QString::number(teal.y()),
        QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(waitForStillScreen(*frame)) << "the card takes the focus";
    ASSERT_TRUE(run.press(QStringLiteral("Return"))) << qPrintable(run.output());
    int tealOpened = 0;
    (void)waitUntil(
        [&] {
            tealOpened = tealPixels(screenshot(QStringLiteral("83-build-opened")), *frame);
            return tealOpened > 2 * tealShown;
        },
        30000);
    EXPECT_GT(tealOpened, 2 * tealShown) << "the page in the opened card's pane";
    run.terminate();
}
