// A running build opened: "b" on a card hands it to the pinned Claude Code, whose model
// (the double) holds its second step while the person opens the working build card. The
// opened card shows the run's live block (the headline and the step it took) and its
// footer with the Stop chip, found on the screen by their pixels; a click on the chip
// where it shows stops the run. Kept open until the run has ended, the card shows the
// result's chips and "Turn over" on its paper, grown or shrunk to its new content. Skipped
// without Node.js or the program, except on CI.

#include "MockEndpoint.h"
#include "ProgramRun.h"

#include "Store/ProjectStore.h"

#include "app/Session/SessionTestSupport.h"
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"
#include "support/StoredCards.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::e2e;

namespace {

bool detailClick(const QPoint& place)
{
    if (!xdotool({ QStringLiteral("mousemove"), QString::number(place.x()), QString::number(place.y()) }))
        return false;
    // The motion reaches the program before the click.
    waitUntil([] { return false; }, 30);
    return xdotool({ QStringLiteral("click"), QStringLiteral("1") }).has_value();
}

// Waits until two screenshots a moment apart are the same (the clock's second aside,
// the spinners being small); the last one.
QImage detailSettled(const QRect& area)
{
    QImage previous;
    QImage now;
    waitUntil(
        [&] {
            now = screenshot({});
            return std::exchange(previous, now).copy(area) == now.copy(area);
        },
        3000);
    return now;
}

std::optional<Card> detailBuildCard(const QString& library)
{
    for (const Card& card : test::storedCards(library))
        if (card.build)
            return card;
    return std::nullopt;
}

// The smallest rectangle holding every copper pixel of `area`.
QRect detailCopperBox(const QImage& screen, const QRect& area)
{
    QRect box;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (isCopper(screen.pixelColor(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Whether the dock's plate shows at the foot of the window's middle.
bool detailDockShows(const QImage& screen, const QRect& frame)
{
    const QColor plate(247, 241, 231);
    const QColor c = screen.pixelColor(frame.center().x(), frame.bottom() - 24);
    return std::abs(c.red() - plate.red()) + std::abs(c.green() - plate.green())
        + std::abs(c.blue() - plate.blue())
        < 24;
}

// Whether a pixel is ink on the card's paper: clearly darker than `paper`.
bool detailInk(const QColor& pixel, const QColor& paper)
{
    return pixel.lightness() < paper.lightness() - 80;
}

// The bands of rows of `area` holding ink on the paper, top down; bands less than 3
// rows apart are one.
QList<QRect> detailInkBands(const QImage& screen, const QRect& area, const QColor& paper)
{
    QList<QRect> bands;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        QRect row;
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (detailInk(screen.pixelColor(x, y), paper))
                row = row.united(QRect(x, y, 1, 1));
        if (row.isEmpty())
            continue;
        if (!bands.isEmpty() && y - bands.last().bottom() < 3)
            bands.last() = bands.last().united(row);
        else
            bands.append(row);
    }
    return bands;
}

// What the opened card shows once its run has ended: the band of the result's chips, the
// "Turn over" row under it and the paper's foot.
struct EndedView {
    QRect chips; // the widest band holding copper words
    QRect turnOver; // the last band of ink, at the column's right end
    int foot = -1; // the first row below the paper
    bool found() const { return chips.width() > 120 && turnOver.isValid() && foot > turnOver.bottom(); }
};

EndedView detailEnded(const QImage& screen, int padding, const QColor& paper, int top, int bottom)
{
    EndedView view;
    // Lightness averaged over five pixels across a line, so the paper's grain doesn't count.
    const auto down = [&](int x, int y) {
        int sum = 0;
        for (int d = -2; d <= 2; ++d)
            sum += screen.pixelColor(x + d, y).lightness();
        return sum / 5;
    };
    const auto across = [&](int x, int y) {
        int sum = 0;
        for (int d = -2; d <= 2; ++d)
            sum += screen.pixelColor(x, y + d).lightness();
        return sum / 5;
    };
    // The paper's foot: going down its right-hand padding from under the kicker, the
    // first row where the paper gives way to its rim and shadow, much darker than the rows
    // just above it (the paper's own shading changes slowly).
    int foot = -1;
    for (int y = top + 2; y < bottom && foot < 0; ++y)
        if (down(padding, y) < down(padding, y - 2) - 25)
            foot = y;
    if (foot < 0)
        return view;
    view.foot = foot;
    // Its left edge, along the bottom padding, where no words are.
    int left = -1;
    for (int x = padding - 2; x > 2 && left < 0; --x)
        if (across(x, foot - 6) < across(x + 2, foot - 6) - 25)
            left = x + 20;
    if (left < 0)
        return view;
    const int right = padding - 8;
    const QList<QRect> bands = detailInkBands(screen, QRect(left, top, right - left, foot - top), paper);
    if (bands.isEmpty())
        return view;
    if (bands.last().left() > (left + right) / 2 && bands.last().right() > right - 60)
        view.turnOver = bands.last();
    for (const QRect& band : bands.mid(0, bands.size() - 1)) {
        QRect copper;
        for (int by = band.top(); by <= band.bottom(); ++by)
            for (int bx = band.left(); bx <= band.right(); ++bx) {
                const QColor c = screen.pixelColor(bx, by);
                if (c.red() - c.blue() > 60 && c.lightness() < paper.lightness() - 60)
                    copper = copper.united(QRect(bx, by, 1, 1));
            }
        if (copper.width() > view.chips.width())
            view.chips = copper;
    }
    return view;
}

} // namespace

TEST(BuildDetailEndToEnd, ARunningBuildOpenedShowsItsLiveStepsAndItsStopChipStopsIt)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    test::AgentModelDouble model;
    model.script(QStringLiteral("lantern page"),
        { test::ModelStep::call(
              QStringLiteral("Bash"), { { "command", "ls" }, { "description", "List the folder" } }),
            // Held until well after the test has stopped the run.
            test::ModelStep::call(QStringLiteral("Write"),
                { { "file_path", "index.html" }, { "content", "<h1>Lantern</h1>\n" } },
                std::chrono::milliseconds(180000)),
            test::ModelStep::report({ { "title", "A lantern page" }, { "summary", "Wrote index.html." },
                { "notes", QJsonArray() }, { "next", QJsonArray() } }) });
    MockEndpoint endpoint;
    ProgramHome home;
    home.useAgentModel(model);
    const QString workspace = home.workspace(QStringLiteral("Lantern site"));

    Project deck = sessiontest::settledDeck(
        QStringLiteral("Lantern"), { "A page about lanterns", "Make a lantern page" });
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
    ASSERT_TRUE(run.waitForWindow());
    const std::optional<QRect> frame = run.windowGeometry();
    ASSERT_TRUE(frame);
    const QRect table = frame->adjusted(0, 60, 0, -90); // below the chrome, above the dock
    detailSettled(*frame);
    // A click on the card focuses it: the camera puts its centre 350 by 250 points (at
    // 0.8) up and left of the table's centre. "b" builds it.
    ASSERT_TRUE(detailClick(frame->center() - QPoint(280, 200) + QPoint(0, 12)));
    detailSettled(*frame);
    ASSERT_TRUE(run.press(QStringLiteral("b")));

    // The first step done and the second held: the build card works on the table.
    ASSERT_TRUE(
        waitUntil([&] { return model.conversation(QStringLiteral("lantern page")).size() >= 2; }, 60000))
        << qPrintable(model.problems().join(u'\n')) << qPrintable(run.output());
    QRect working;
    ASSERT_TRUE(waitUntil(
        [&] {
            working = detailCopperBox(screenshot({}), table);
            return working.width() > 40;
        },
        10000))
        << "the working card's streak and kicker";
    screenshot(QStringLiteral("86-detail-table"));

    // Opened: a click on the working card's title, then Return.
    ASSERT_TRUE(detailClick(QPoint(working.left() + 40, working.top() + 34)));
    ASSERT_TRUE(run.press(QStringLiteral("Return")));
    // The dock steps aside while a card is open.
    ASSERT_TRUE(waitUntil([&] { return !detailDockShows(screenshot({}), *frame); }, 10000))
        << "the opened card";
    // The opened card grows into place and its live part arrives a moment later, and a
    // step row arriving moves its footer down: look until its column and the footer's Stop
    // chip show in the same place twice running, or the wait ends.
    struct OpenedView {
        QImage screen;
        QRect kicker;
        QColor paper;
        QRect column;
        int columnWidth = 0;
        QList<QRect> endBands;
    };
    const auto look = [&] {
        OpenedView view;
        view.screen = detailSettled(*frame);
        // The opened card's kicker: its copper working dot and words, in the window's middle.
        view.kicker = detailCopperBox(
            view.screen, QRect(frame->center().x() - 320, frame->top() + 40, 640, frame->height() / 2));
        if (!view.kicker.isValid())
            return view;
        // The card's paper beside the kicker, and its column: from the kicker's left to
        // where the paper ends on the right.
        const QPoint inPaper(view.kicker.left() - 6, view.kicker.bottom() + 6);
        view.paper = view.screen.pixelColor(inPaper);
        int right = view.kicker.right();
        while (right < frame->right()
            && std::abs(view.screen.pixelColor(right + 1, inPaper.y()).lightness() - view.paper.lightness())
                < 6)
            ++right;
        view.columnWidth = right - view.kicker.left();
        view.column
            = QRect(view.kicker.left(), view.kicker.bottom() + 4, right - 20 - view.kicker.left(), 420);
        // The Stop chip: the first ink at the column's right end below the title, its
        // title on a capsule a shade off the paper.
        const QRect end(view.column.right() - 110, view.column.top() + 50, 110, view.column.height() - 50);
        view.endBands = detailInkBands(view.screen, end, view.paper);
        return view;
    };
    const auto lookSteady = [&] {
        OpenedView view;
        QRect lastChip;
        waitUntil(
            [&] {
                view = look();
                if (view.columnWidth <= 300 || view.endBands.isEmpty())
                    return false;
                return std::exchange(lastChip, view.endBands.first()) == view.endBands.first();
            },
            20000);
        return view;
    };
    const OpenedView opened = lookSteady();
    ASSERT_TRUE(opened.kicker.isValid()) << "no working kicker on the opened card";
    screenshot(QStringLiteral("87-detail-running"));
    ASSERT_GT(opened.columnWidth, 300) << "the opened card's column";
    ASSERT_FALSE(opened.endBands.isEmpty()) << "nothing at the end of the footer's row: no Stop chip";
    const QRect stopTitle = opened.endBands.first();
    // Inside the capsule, just before its symbol, the paper is a shade darker than beside it.
    const int inside = opened.screen.pixelColor(stopTitle.left() - 4, stopTitle.center().y()).lightness();
    const int outside = opened.screen.pixelColor(stopTitle.left() - 30, stopTitle.center().y()).lightness();
    EXPECT_GE(outside - inside, 3) << "the chip's capsule around its symbol and title";

    // Between the title and the footer's row: the headline and the step row, each a line
    // of ink of its own.
    const QRect column = opened.column;
    const QList<QRect> bands = detailInkBands(opened.screen,
        QRect(column.left(), column.top(), column.width() - 120, column.height()), opened.paper);
    ASSERT_FALSE(bands.isEmpty());
    int live = 0;
    for (const QRect& band : bands)
        if (band.top() > bands.first().bottom() && band.bottom() < stopTitle.top() - 2)
            ++live;
    EXPECT_GE(live, 2) << "the headline and the step row above the footer";

    // The chip stops the run where it shows. The opened card takes clicks once it has
    // faded in, which a busy machine can show late, and its footer moves as steps arrive:
    // a click that missed is given again where the chip shows then.
    std::optional<Card> stopped;
    bool stoppedRun = false;
    QRect chip = stopTitle;
    QStringList missed;
    for (int click = 0; click < 3 && !stoppedRun; ++click) {
        if (click > 0) {
            const OpenedView again = lookSteady();
            screenshot(QStringLiteral("87-detail-missed-%1").arg(click));
            ASSERT_FALSE(again.endBands.isEmpty())
                << "the opened card and its Stop chip are gone after a click at "
                << qPrintable(QStringLiteral("%1,%2").arg(chip.center().x()).arg(chip.center().y()));
            chip = again.endBands.first();
        }
        ASSERT_TRUE(detailClick(chip.center()));
        stoppedRun = waitUntil(
            [&] {
                stopped = detailBuildCard(home.libraryPath());
                return stopped && stopped->build && !stopped->build->isActive();
            },
            10000);
        if (!stoppedRun)
            missed.append(QStringLiteral("%1,%2").arg(chip.center().x()).arg(chip.center().y()));
    }
    EXPECT_TRUE(stoppedRun) << "the run never stopped; clicks at " << qPrintable(missed.join(u' ')) << "\n"
                            << qPrintable(run.output());
    if (stopped && stopped->build) {
        EXPECT_EQ(stopped->build->status, BuildRun::Status::Stopped);
    }
    // The opened card's picture once it has taken the stop in.
    detailSettled(*frame);
    screenshot(QStringLiteral("88-detail-stopped"));

    // Kept open until the run has ended: the ended layout takes the live one's place and
    // the paper follows its height. Under the result's chips ("Carry on", "Show folder",
    // "Copy summary", in copper), "Turn over" ends the column at its right end, on the
    // paper, and the paper's foot lies just below it.
    EndedView ended;
    const bool endedShows = waitUntil(
        [&] {
            // The column's right end lies 21 points inside the paper's right edge.
            ended = detailEnded(detailSettled(*frame), opened.column.right() + 11, opened.paper,
                opened.kicker.bottom() + 10, frame->bottom() - 10);
            return ended.found();
        },
        30000);
    screenshot(QStringLiteral("89-detail-ended"));
    ASSERT_TRUE(endedShows) << "no ended layout with its chips and Turn over on the paper; chips "
                            << ended.chips.width() << " wide, turn over at " << ended.turnOver.x() << ","
                            << ended.turnOver.y() << ", paper's foot at " << ended.foot;
    EXPECT_GT(ended.turnOver.top(), ended.chips.bottom());
    EXPECT_GE(ended.foot - ended.turnOver.bottom(), 12) << "Turn over stands on the paper";
    EXPECT_LE(ended.foot - ended.turnOver.bottom(), 60) << "no band of bare paper under it";
    run.terminate();
}
