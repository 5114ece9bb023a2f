// The building pill from another deck: a build works in one deck while the person is in
// a second one; the chrome's "Building" pill lists the run with its clock, and its "Show"
// goes back to the first deck with the build card in view. Skipped without Node.js or
// the pinned program, except on CI.

#include "MockEndpoint.h"
#include "ProgramRun.h"

#include "Session/CameraMath.h"
#include "Store/ProjectStore.h"

#include "app/Session/SessionTestSupport.h"
#include "app/Shell/PaperProbe.h"
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace qh;
using namespace qh::e2e;

namespace {

// Copper, as the working dot, kicker and streak have it.
bool panelCopper(const QColor& c)
{
    return c.red() > 150 && c.red() - c.blue() > 70 && c.green() > 80 && c.green() < c.red() - 20;
}

// The copper pixels of an area, and their middle.
std::pair<int, QPoint> panelCopperIn(const QImage& screen, const QRect& area)
{
    int count = 0;
    QPoint sum;
    for (int y = std::max(0, area.top()); y <= std::min(screen.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(screen.width() - 1, area.right()); ++x)
            if (panelCopper(screen.pixelColor(x, y))) {
                ++count;
                sum += QPoint(x, y);
            }
    return { count, count > 0 ? sum / count : QPoint() };
}

std::optional<QUuid> panelLastDeck(const ProgramHome& home)
{
    QFile file(home.settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QUuid(QJsonDocument::fromJson(file.readAll()).object().value("lastProject").toString());
}

bool panelClick(QPoint at)
{
    return xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("1") })
        .has_value();
}

} // namespace

TEST(BuildPanelEndToEnd, ThePillsShowGoesBackToTheDeckThatBuilds)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    test::AgentModelDouble model;
    model.script(QStringLiteral("harbour page"),
        { test::ModelStep::call(QStringLiteral("Write"),
              { { "file_path", "index.html" }, { "content", "<h1>The harbour</h1>\n" } }),
            // Held, with the page on the card, while the person goes to the other deck and
            // back.
            test::ModelStep::report({ { "title", "A harbour page" }, { "summary", "Wrote index.html." },
                                        { "notes", QJsonArray() }, { "next", QJsonArray() } },
                std::chrono::milliseconds(60000)) });
    MockEndpoint endpoint;
    ProgramHome home;
    home.useAgentModel(model);

    Project building = sessiontest::settledDeck(
        QStringLiteral("Harbour"), { "A page about boats", "Make a harbour page" });
    building.workspace = home.workspace(QStringLiteral("Harbour site"));
    QUuid aimed;
    for (const Card& card : building.cards)
        if (card.serial == 1)
            aimed = card.id;
    const Card target = *building.cards.find(aimed);
    building.camera = Camera { target.frame().center().x() + 350, target.frame().center().y() + 250, 0.8 };
    Project other = sessiontest::settledDeck(QStringLiteral("Orchard"), { "Apples", "Quince jelly notes" });
    other.updatedAt = building.updatedAt.addSecs(-60);
    {
        auto store = ProjectStore::open(home.libraryPath());
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->save(building));
        ASSERT_TRUE((*store)->save(other));
    }
    home.writeSettings(QJsonObject {
        { "providerKind", "custom" },
        { "customBaseURL", endpoint.baseURL().toString() },
        { "customModel", "mock" },
        { "lastProject", building.id.toString(QUuid::WithoutBraces).toUpper() },
        { "buildConsented", true },
        { "buildAgent", "claudeCode" },
    });

    ProgramRun run(home);
    ASSERT_TRUE(run.waitForWindow());
    const std::optional<QRect> frame = run.windowGeometry();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(waitForStillScreen(*frame)) << "the deck settles";
    ASSERT_TRUE(panelClick(frame->center() - QPoint(280, 200) + QPoint(0, 12)));
    ASSERT_TRUE(waitForStillScreen(*frame)) << "the card takes the focus";
    ASSERT_TRUE(run.press(QStringLiteral("b")));
    ASSERT_TRUE(
        waitUntil([&] { return model.conversation(QStringLiteral("harbour page")).size() >= 2; }, 60000))
        << qPrintable(model.problems().join(u'\n')) << qPrintable(run.output());

    // To the other deck, by the search, with the keys on the table (not on the card's
    // live page): a click on an empty place of it first. The working card and the pill
    // never stand still, so a little motion counts as still here.
    const int working = 3000;
    ASSERT_TRUE(panelClick(QPoint(frame->left() + 1000, frame->top() + 650)));
    ASSERT_TRUE(waitForStillScreen(*frame, { .moving = working })) << "the table takes the keys";
    // The search field takes the keyboard from its first frame.
    ASSERT_TRUE(run.press(QStringLiteral("ctrl+f")));
    const std::optional<QImage> searching = waitForStillScreen(*frame, { .moving = working });
    ASSERT_TRUE(searching) << "the search field opens";
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
        QStringLiteral("Quince") }));
    // The other deck's match, once the library answers: a list under the field, at the
    // window's right, clear of the working card.
    const QRect underField(frame->right() - 400, frame->top() + 60, 400, 140);
    ASSERT_TRUE(waitForStillScreen(*frame,
        { .name = QStringLiteral("89-search-other-deck"),
            .ready = [&](const QImage& now) { return changedPixels(*searching, now, underField) > 300; },
            .moving = working }))
        << "the search lists the other deck's card";
    ASSERT_TRUE(run.press(QStringLiteral("Down")));
    ASSERT_TRUE(run.press(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return panelLastDeck(home) == other.id; }, 20000)) << "the other deck opened";

    // The pill: its copper dot in the right half of the top bar, once the other deck
    // stands still but for the pill's dot and clock.
    const QRect bar(frame->center().x(), frame->top(), frame->width() / 2, 48);
    const QRect table(frame->left(), frame->top() + 60, frame->width(), frame->height() - 120);
    const QImage away = waitForStillScreen(*frame,
        { .name = QStringLiteral("90-other-deck-building-pill"),
            .ready = [&](const QImage& now) { return panelCopperIn(now, bar).first > 4; },
            .moving = 400 })
                            .value_or(screenshot(QString()));
    const auto [dots, dot] = panelCopperIn(away, bar);
    ASSERT_GT(dots, 4) << "the building pill shows in the other deck";
    ASSERT_TRUE(panelClick(dot + QPoint(30, 0)));
    // The row's copper dot, below the pill: the leftmost copper of the popover ("Show"
    // and the stop button are copper too). "Show" stands towards the row's end, before
    // the stop button (the row is 302 points wide from its dot's frame). Taken once the
    // popover stands (but for its dot and clock).
    const QRect below(bar.left() - 250, bar.bottom(), bar.width() + 250, 120);
    const QImage listed = waitForStillScreen(below,
        { .name = QStringLiteral("91-pill-popover"),
            .ready = [&](const QImage& now) { return panelCopperIn(now, below).first > 4; },
            .moving = 400 })
                              .value_or(screenshot(QString()));
    ASSERT_GT(panelCopperIn(listed, below).first, 4) << "the other deck's run is listed";
    QPoint rowDot(std::numeric_limits<int>::max(), 0);
    for (int y = std::max(0, below.top()); y <= std::min(listed.height() - 1, below.bottom()); ++y)
        for (int x = std::max(0, below.left()); x <= std::min(listed.width() - 1, below.right()); ++x)
            if (panelCopper(listed.pixelColor(x, y)) && x < rowDot.x())
                rowDot = QPoint(x, y);
    const int rowLeft = rowDot.x() - 3;
    ASSERT_TRUE(panelClick(QPoint(rowLeft + 302 - 28 - 8 - 22, rowDot.y())));
    screenshot(QStringLiteral("91-pill-show-pressed"));

    ASSERT_TRUE(waitUntil([&] { return panelLastDeck(home) == building.id; }, 20000))
        << "Show went back to the deck that builds";
    // The working card in view, once the camera has brought it there: its copper kicker
    // and streak on the table.
    const QImage back = waitForStillScreen(table,
        { .name = QStringLiteral("92-shown-build-card"),
            .ready = [&](const QImage& now) { return panelCopperIn(now, table).first > 20; },
            .moving = working })
                            .value_or(screenshot(QString()));
    EXPECT_GT(panelCopperIn(back, table).first, 20) << "the build card is in view";
    run.terminate();
}

// A build asked for on one path while another path of the deck built in the same folder:
// the path-choice card asks over the deck, and the answer taken by keyboard ("Build on
// top of it", the second tile) starts the run in the deck's own folder.
TEST(BuildPanelEndToEnd, ThePathChoiceCardAsksAndTheRunStartsWhereChosen)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    test::AgentModelDouble model;
    model.script(QStringLiteral("quay page"),
        { test::ModelStep::report({ { "title", "A quay page" }, { "summary", "Nothing to change." },
            { "notes", QJsonArray() }, { "next", QJsonArray() } }) });
    MockEndpoint endpoint;
    ProgramHome home;
    home.useAgentModel(model);
    const QString workspace = home.workspace(QStringLiteral("Quay site"));

    Project deck = sessiontest::settledDeck(
        QStringLiteral("Quay"), { "A page about the quay", "Make a quay page", "Make a boat page" });
    deck.workspace = workspace;
    QUuid asked;
    QUuid builtFrom;
    for (const Card& card : deck.cards) {
        if (card.serial == 1)
            asked = card.id;
        if (card.serial == 2)
            builtFrom = card.id;
    }
    // The other path built here before.
    Card earlier = sessiontest::settledCard(QStringLiteral("A boat page"), 3);
    earlier.origin = CardOrigin::Build;
    earlier.parentID = builtFrom;
    earlier.build = BuildRun::make(AgentKind::ClaudeCode, workspace, QStringLiteral("Make a boat page"),
        BuildRun::Status::Done, QDateTime::currentDateTimeUtc().addSecs(-600), std::nullopt, std::nullopt,
        BuildAccess::Edit);
    deck.cards.insert(earlier.id, earlier);
    const Card target = *deck.cards.find(asked);
    deck.camera = Camera { target.frame().center().x() + 350, target.frame().center().y() + 250, 0.8 };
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
    ASSERT_TRUE(run.waitForWindow());
    const std::optional<QRect> frame = run.windowGeometry();
    ASSERT_TRUE(frame);
    const std::optional<QImage> before
        = waitForStillScreen(*frame, { .name = QStringLiteral("93-before-path-choice") });
    ASSERT_TRUE(before) << "the deck settles";
    ASSERT_TRUE(panelClick(frame->center() - QPoint(280, 200) + QPoint(0, 12)));
    ASSERT_TRUE(waitForStillScreen(*frame)) << "the card takes the focus";
    ASSERT_TRUE(run.press(QStringLiteral("b")));

    // The card over the dimmed deck: the middle of the window changes.
    const auto dimmed = [&](const QImage& now) {
        const QRect middle
            = QRect(frame->center() - QPoint(200, 60), QSize(400, 120)).intersected(now.rect());
        int changed = 0;
        for (int y = middle.top(); y <= middle.bottom(); y += 3)
            for (int x = middle.left(); x <= middle.right(); x += 3)
                changed += std::abs(qGray(now.pixel(x, y)) - qGray(before->pixel(x, y))) > 12 ? 1 : 0;
        return changed > 400;
    };
    QImage asking;
    ASSERT_TRUE(waitUntil(
        [&] {
            asking = screenshot(QStringLiteral("94-path-choice"));
            return dimmed(asking);
        },
        20000))
        << "the path-choice card shows";
    ASSERT_TRUE(waitForStillScreen(*frame)) << "the path-choice card settles";
    // By keyboard: the second tile, then Space.
    ASSERT_TRUE(run.press(QStringLiteral("Tab")));
    ASSERT_TRUE(run.press(QStringLiteral("Tab")));
    screenshot(QStringLiteral("95-path-choice-on-top"));
    ASSERT_TRUE(run.press(QStringLiteral("space")));
    screenshot(QStringLiteral("96-path-chosen"));

    // The run starts in the deck's own folder, on top of the other path's work.
    std::optional<Card> started;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto store = ProjectStore::open(home.libraryPath());
            if (!store)
                return false;
            const std::optional<Project> stored = (*store)->load(deck.id);
            if (!stored)
                return false;
            for (const Card& card : stored->cards)
                if (card.build && card.id != earlier.id)
                    started = card;
            return started.has_value();
        },
        30000))
        << qPrintable(run.output());
    EXPECT_EQ(started->build->folder, workspace);
    // The card went: the middle of the window no longer shows it (the camera may have moved
    // to bring the new build card into view, so the deck beneath needn't look as before).
    const QRect middle = QRect(frame->center() - QPoint(200, 60), QSize(400, 120)).intersected(asking.rect());
    const auto unlikeTheCard = [&](const QImage& after) {
        int unlike = 0;
        for (int y = middle.top(); y <= middle.bottom(); y += 3)
            for (int x = middle.left(); x <= middle.right(); x += 3)
                unlike += std::abs(qGray(after.pixel(x, y)) - qGray(asking.pixel(x, y))) > 12 ? 1 : 0;
        return unlike;
    };
    QImage after;
    (void)waitUntil(
        [&] {
            after = screenshot(QStringLiteral("97-building-on-top"));
            return unlikeTheCard(after) > 400;
        },
        10000);
    EXPECT_GT(unlikeTheCard(after), 400) << "the card went";
    run.terminate();
}

namespace {

// The deck as the library holds it now.
std::optional<Project> panelStored(const ProgramHome& home, const QUuid& deck)
{
    auto store = ProjectStore::open(home.libraryPath());
    if (!store)
        return std::nullopt;
    return (*store)->load(deck);
}

// Where a point of the table shows in the window, as the deck's stored camera has it.
QPoint panelOnScreen(const QRect& frame, const Camera& camera, QPointF world)
{
    const QPointF offset = (world - QPointF(camera.centerX, camera.centerY)) * camera.scale;
    return frame.center() + offset.toPoint() + QPoint(0, 12);
}

} // namespace

// "Build on top of it" with "Do this for every new path in this deck" ticked: the run
// starts in the deck's folder, the deck remembers the answer, and a later build on yet
// another path starts there too without asking.
TEST(BuildPanelEndToEnd, TheRememberedAnswerBuildsOnTopWithoutAskingAgain)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    test::AgentModelDouble model;
    model.script(QStringLiteral("quay page"),
        { test::ModelStep::report({ { "title", "A quay page" }, { "summary", "Nothing to change." },
            { "notes", QJsonArray() }, { "next", QJsonArray() } }) });
    model.script(QStringLiteral("Draw the lighthouse"),
        { test::ModelStep::report({ { "title", "A lighthouse" }, { "summary", "Nothing to change." },
            { "notes", QJsonArray() }, { "next", QJsonArray() } }) });
    MockEndpoint endpoint;
    ProgramHome home;
    home.useAgentModel(model);
    const QString workspace = home.workspace(QStringLiteral("Quay site"));

    Project deck = sessiontest::settledDeck(QStringLiteral("Quay"),
        { "A page about the quay", "Make a quay page", "Make a boat page", "Draw the lighthouse" });
    deck.workspace = workspace;
    QUuid asked;
    QUuid builtFrom;
    QUuid later;
    for (const Card& card : deck.cards) {
        if (card.serial == 1)
            asked = card.id;
        if (card.serial == 2)
            builtFrom = card.id;
        if (card.serial == 3)
            later = card.id;
    }
    // The boat page's path built here before.
    Card earlier = sessiontest::settledCard(QStringLiteral("A boat page"), 4);
    earlier.origin = CardOrigin::Build;
    earlier.parentID = builtFrom;
    earlier.build = BuildRun::make(AgentKind::ClaudeCode, workspace, QStringLiteral("Make a boat page"),
        BuildRun::Status::Done, QDateTime::currentDateTimeUtc().addSecs(-600), std::nullopt, std::nullopt,
        BuildAccess::Edit);
    deck.cards.insert(earlier.id, earlier);
    deck.nextSerial = 5;
    const Card target = *deck.cards.find(asked);
    deck.camera = Camera { target.frame().center().x() + 350, target.frame().center().y() + 250, 0.8 };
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
    ASSERT_TRUE(run.waitForWindow());
    const std::optional<QRect> frame = run.windowGeometry();
    ASSERT_TRUE(frame);
    const std::optional<QImage> before
        = waitForStillScreen(*frame, { .name = QStringLiteral("98-before-remembered-path") });
    ASSERT_TRUE(before) << "the deck settles";
    const auto dimmed = [&](const QImage& now) {
        const QRect middle
            = QRect(frame->center() - QPoint(200, 60), QSize(400, 120)).intersected(now.rect());
        int changed = 0;
        for (int y = middle.top(); y <= middle.bottom(); y += 3)
            for (int x = middle.left(); x <= middle.right(); x += 3)
                changed += std::abs(qGray(now.pixel(x, y)) - qGray(before->pixel(x, y))) > 12 ? 1 : 0;
        return changed > 400;
    };
    ASSERT_TRUE(panelClick(panelOnScreen(*frame, deck.camera, target.frame().center())));
    ASSERT_TRUE(waitForStillScreen(*frame)) << "the card takes the focus";
    ASSERT_TRUE(run.press(QStringLiteral("b")));
    ASSERT_TRUE(waitUntil([&] { return dimmed(screenshot(QStringLiteral("99-path-choice-again"))); }, 20000))
        << "the path-choice card shows";
    ASSERT_TRUE(waitForStillScreen(*frame)) << "the path-choice card settles";
    // By keyboard: the box (third), ticked; back to "Build on top of it" (second), pressed.
    for (const char* key : { "Tab", "Tab", "Tab", "space", "shift+Tab" })
        ASSERT_TRUE(run.press(QString::fromLatin1(key)));
    ASSERT_TRUE(waitForStillScreen(*frame, { .name = QStringLiteral("100-remember-ticked") }));
    ASSERT_TRUE(run.press(QStringLiteral("space")));

    // Started in the deck's folder, and the deck remembers to build on top.
    const auto builtOn = [&](const QUuid& parent) -> std::optional<Card> {
        const std::optional<Project> stored = panelStored(home, deck.id);
        if (!stored)
            return std::nullopt;
        for (const Card& card : stored->cards)
            if (card.build && card.parentID == parent)
                return card;
        return std::nullopt;
    };
    std::optional<Card> first;
    ASSERT_TRUE(waitUntil(
        [&] {
            first = builtOn(asked);
            return first && first->build->status == BuildRun::Status::Done;
        },
        60000))
        << qPrintable(run.output()) << qPrintable(model.problems().join(u'\n'));
    EXPECT_EQ(first->build->folder, workspace);
    std::optional<Project> stored;
    ASSERT_TRUE(waitUntil(
        [&] {
            stored = panelStored(home, deck.id);
            return stored && stored->buildPaths;
        },
        10000));
    EXPECT_EQ(stored->buildPaths, QStringLiteral("same"));

    // A later build on a third path doesn't ask: it starts in the folder at once. Its
    // card is clicked where the stored camera puts it, once the table stands still and
    // the library holds the camera it shows (the card's paper where the camera puts it).
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);
    const std::optional<QImage> settled = waitForStillScreen(
        *frame, { .name = QStringLiteral("101-first-built-on-top"), .ready = [&](const QImage& now) {
                     stored = panelStored(home, deck.id);
                     const Card* card = stored ? stored->cards.find(later) : nullptr;
                     return card
                         && test::looksLikePaper(
                             now.pixelColor(panelOnScreen(*frame, stored->camera, test::paperProbe(*card))),
                             *card, theme);
                 } });
    ASSERT_TRUE(settled) << "the table settles with the third path's card where the library puts it";
    ASSERT_TRUE(panelClick(panelOnScreen(*frame, stored->camera, deck.cards.find(later)->frame().center())));
    ASSERT_TRUE(waitForStillScreen(*frame)) << "the card takes the focus";
    ASSERT_TRUE(run.press(QStringLiteral("b")));
    std::optional<Card> second;
    ASSERT_TRUE(waitUntil(
        [&] {
            second = builtOn(later);
            return second.has_value();
        },
        30000))
        << qPrintable(run.output());
    EXPECT_EQ(second->build->folder, workspace);
    // The new card is brought into view, whole, wherever beside its parent it was placed.
    const auto inView = [&](const Project& deckNow) {
        const Card* card = deckNow.cards.find(second->id);
        if (!card)
            return false;
        const QRect window = frame->adjusted(0, 0, 0, -1);
        return window.contains(panelOnScreen(*frame, deckNow.camera, card->frame().topLeft()))
            && window.contains(panelOnScreen(*frame, deckNow.camera, card->frame().bottomRight()));
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            stored = panelStored(home, deck.id);
            return stored && inView(*stored);
        },
        10000))
        << "the later build's card is out of view";
    // The camera's glide over; the working card moves on.
    const QImage going
        = waitForStillScreen(*frame, { .name = QStringLiteral("102-later-path-not-asked"), .moving = 3000 })
              .value_or(screenshot(QString()));
    const QRect middle = QRect(frame->center() - QPoint(200, 60), QSize(400, 120)).intersected(going.rect());
    int darker = 0;
    for (int y = middle.top(); y <= middle.bottom(); y += 3)
        for (int x = middle.left(); x <= middle.right(); x += 3)
            darker += qGray(settled->pixel(x, y)) - qGray(going.pixel(x, y)) > 12 ? 1 : 0;
    EXPECT_LT(darker, 400) << "no path-choice card dims the deck";
    EXPECT_TRUE(waitUntil(
        [&] { return !model.conversation(QStringLiteral("Draw the lighthouse")).isEmpty(); }, 30000))
        << qPrintable(model.problems().join(u'\n'));
    run.terminate();
}
