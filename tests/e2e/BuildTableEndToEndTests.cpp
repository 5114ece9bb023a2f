// Build mode on the table as a person sees it: the composer's agent picker, read on its
// own paper; and a deck with two runs of one folder, where the earlier card shows its
// page as that run left it while the later one shows the folder as it is now.

#include "ProgramRun.h"

#include "BuildMode/Snapshots.h"
#include "Design/Brand/Brand.h"
#include "Store/ProjectStore.h"

#include "app/Session/SessionTestSupport.h"
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace qh::e2e {
namespace {

int tableColourDistance(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// The box around the pixels close to `colour` in `area`, left to right, in runs no more
// than `gap` apart; runs narrower than 12 pixels (an edge of something else) left out.
QList<QRect> tableColourRuns(const QImage& screen, const QRect& area, const QColor& colour, int gap = 24)
{
    QList<QPoint> found;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (tableColourDistance(screen.pixel(x, y), colour) < 40)
                found.append({ x, y });
    std::sort(found.begin(), found.end(), [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
    QList<QRect> runs;
    for (const QPoint& point : found) {
        if (!runs.isEmpty() && point.x() - runs.last().right() <= gap)
            runs.last() = runs.last().united(QRect(point, QSize(1, 1)));
        else
            runs.append(QRect(point, QSize(1, 1)));
    }
    runs.removeIf([](const QRect& run) { return run.width() < 12; });
    return runs;
}

bool tableClick(const QPoint& place)
{
    return xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(place.x()),
                       QString::number(place.y()), QStringLiteral("click"), QStringLiteral("1") })
        .has_value();
}

// The box of the pixels that differ between two pictures of the screen in `area`.
QRect changedBox(const QImage& before, const QImage& after, const QRect& area)
{
    QRect box;
    const QRect inside = area.intersected(after.rect()).intersected(before.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (tableColourDistance(before.pixel(x, y), after.pixelColor(x, y)) > 30)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// The commonest grey of `area`: the paper under whatever is written on it.
int paperGrey(const QImage& screen, const QRect& area)
{
    QList<int> counts(256, 0);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[qGray(screen.pixel(x, y))];
    return int(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

} // namespace

TEST(BuildTableEndToEnd, TheComposersAgentPickerNamesItsAgentsInInkOnItsPaper)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    test::AgentModelDouble model;
    ProgramHome home;
    home.useAgentModel(model);
    home.writeSettings(QJsonObject { { "composerBuilds", true } });
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForWindow()) << run.output().toStdString();
    const auto window = run.windowGeometry();
    ASSERT_TRUE(window);

    // "Choose a folder…" is the copper link lowest on the composer (the Build segment's
    // outline above it is copper too); the agent, once found, stands to its right in
    // muted ink. Taken once two pictures in a row agree.
    QList<QRect> links;
    QImage before;
    ASSERT_TRUE(waitUntil(
        [&] {
            before = screenshot(QStringLiteral("95-composer-agent"));
            const QList<QRect> found = tableColourRuns(before, *window, Brand::copperHi);
            return std::exchange(links, found) == found && !found.isEmpty();
        },
        20000))
        << "the composer's row shows the folder link";
    const QRect folder = *std::max_element(
        links.begin(), links.end(), [](const QRect& a, const QRect& b) { return a.bottom() < b.bottom(); });
    // The agent item: 14 points right of the folder link.
    const QPoint agent(folder.right() + 14 + 50, folder.center().y());
    const QRect below(agent.x() - 300, folder.bottom() + 2, 600, 260);

    // Until the agent is found the item is "Looking…" and takes no click.
    QImage open;
    QRect popover;
    const bool opened = waitUntil(
        [&] {
            if (!tableClick(agent))
                return false;
            return waitUntil(
                [&] {
                    open = screenshot(QStringLiteral("96-composer-agent-picker"));
                    popover = changedBox(before, open, below);
                    return popover.width() > 200 && popover.height() > 90;
                },
                3000);
        },
        20000);
    ASSERT_TRUE(opened) << "the agent item opens its picker below the row";

    // The names are ink on the popover's paper: many pixels far from the paper's grey.
    const QRect inside = popover.adjusted(12, 12, -12, -12);
    const int paper = paperGrey(open, inside);
    const int ink = countPixels(
        open, inside, [paper](const QColor& c) { return std::abs(qGray(c.rgb()) - paper) > 110; });
    EXPECT_GT(ink, 150) << "the agents' names against the popover's paper (grey " << paper << ")";
    run.terminate();
}

TEST(BuildTableEndToEnd, AnEarlierRunShowsItsPageAsThatRunLeftIt)
{
    ProgramHome home;
    const QString workspace = home.workspace(QStringLiteral("Tide site"));
    // The folder's history: empty, then the first run's teal page, then the second
    // run's orange one, which the folder holds now. The snapshots live where the program
    // keeps them, beside its library.
    const Snapshots snapshots(QFileInfo(home.libraryPath()).dir().filePath(QStringLiteral("Snapshots")));
    if (!snapshots.git())
        GTEST_SKIP() << "No git on this computer";
    auto page = [&](const char* colour) {
        QFile file(QDir(workspace).filePath(QStringLiteral("index.html")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("<!doctype html><body style=\"margin:0;background:") + colour
            + "\"><h1>The tide</h1></body>\n");
    };
    const auto empty = snapshots.snapshot(workspace);
    ASSERT_TRUE(empty);
    page("#2a9d8f");
    const auto teal = snapshots.snapshot(workspace);
    ASSERT_TRUE(teal);
    page("#e76f51");
    const auto orange = snapshots.snapshot(workspace);
    ASSERT_TRUE(orange);

    Project deck
        = sessiontest::settledDeck(QStringLiteral("Tide"), { "A page about the sea", "First", "Second" });
    deck.workspace = workspace;
    const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-600);
    auto built = [&](const QString& parentTitle, const QString& before, const QString& after, int minutes,
                     double x) {
        const Card parent = sessiontest::cardTitled(deck, parentTitle);
        Card card = parent;
        card.id = QUuid::createUuid();
        card.serial = deck.allocateSerial();
        card.origin = CardOrigin::Build;
        card.title = QStringLiteral("Build: ") + parentTitle;
        card.body.clear();
        card.doors.clear();
        card.parentID = parent.id;
        card.depth = parent.depth + 1;
        card.x = x;
        card.y = 0;
        card.userPositioned = true;
        BuildRun run = BuildRun::make(AgentKind::ClaudeCode, workspace, QStringLiteral("Make the tide page"),
            BuildRun::Status::Done, started.addSecs(60 * minutes), std::nullopt, std::nullopt,
            BuildAccess::Edit);
        run.endedAt = run.startedAt.addSecs(30);
        run.before = before;
        run.after = after;
        run.preview = QStringLiteral("index.html");
        run.changes = { FileChange { QStringLiteral("index.html"), FileChange::Kind::Modified, 1, 1 } };
        card.build = run;
        // Measured afresh by the program, page and all.
        card.metrics.reset();
        deck.cards.insert(card.id, card);
    };
    built(QStringLiteral("First"), *empty, *teal, 0, 0);
    built(QStringLiteral("Second"), *teal, *orange, 2, 380);
    // The other cards out of the way; the two build cards side by side in view.
    for (const QUuid& id : deck.cards.keys())
        deck.cards.update(id, [](Card& card) {
            if (card.origin != CardOrigin::Build) {
                card.y = -900;
                card.userPositioned = true;
            }
        });
    deck.camera = Camera { 340, 300, 0.8 };
    {
        auto store = ProjectStore::open(home.libraryPath());
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->save(deck));
    }
    home.writeSettings(QJsonObject {
        { "lastProject", deck.id.toString(QUuid::WithoutBraces).toUpper() },
        { "buildConsented", true },
    });

    ProgramRun run(home);
    ASSERT_TRUE(run.waitForWindow()) << run.output().toStdString();
    const auto window = run.windowGeometry();
    ASSERT_TRUE(window);
    // The earlier card's page is the teal one its run left; the later card's, the orange
    // one in the folder now.
    int tealShown = 0;
    int orangeShown = 0;
    QImage screen;
    EXPECT_TRUE(waitUntil(
        [&] {
            screen = screenshot(QStringLiteral("97-earlier-run-then"));
            tealShown = pixelsNear(screen, *window, QColor(0x2a, 0x9d, 0x8f));
            orangeShown = pixelsNear(screen, *window, QColor(0xe7, 0x6f, 0x51));
            return tealShown > 3000 && orangeShown > 3000;
        },
        30000))
        << "teal " << tealShown << ", orange " << orangeShown;
    // Teal on the left, where the earlier card lies.
    const QRect left(window->left(), window->top(), window->width() / 2, window->height());
    EXPECT_GT(pixelsNear(screen, left, QColor(0x2a, 0x9d, 0x8f)), 3000) << "the earlier run's own page";
    EXPECT_LT(pixelsNear(screen, left, QColor(0xe7, 0x6f, 0x51)), 300) << "not the folder as it is now";
    // The earlier pane's version toggle is lit: a copper button in its header.
    EXPECT_FALSE(tableColourRuns(screen, left, Brand::copper, 2).isEmpty()) << "the lit version toggle";
    run.terminate();
}

} // namespace qh::e2e
