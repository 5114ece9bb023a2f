// Build mode as a person meets it, from the first request to a restart, in one run of
// the program with the pinned Claude Code against the model double: the composer's
// Build mode asks for a folder and consent and builds; the card shows its live run and
// then its page; a point on the page asks for a follow-up build, whose changes are undone
// and redone; a request tried three ways is kept one way; and a restart finds the same
// cards with nothing running. Each step's time is printed, and written as JSON to the
// file QH_ROAD_TIMES names (the road's benchmark reads it). Skipped without Node.js or
// the program, except on CI.

#include "MockEndpoint.h"
#include "ProgramRun.h"

#include "Store/ProjectStore.h"
#include "Support/CardTextSplit.h"
#include "Support/Json.h"

#include "core/Store/StoreTestSupport.h"

#include "support/AgentModelDouble.h"
#include "support/FolderHashes.h"
#include "support/PinnedAgents.h"
#include "support/StoredCards.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::e2e;

namespace {

// The page's colours, none of them the program's own: the first page, then the three ways.
const QColor roadTidePage(0x6a, 0x2c, 0x91);
const QColor roadWayColours[]
    = { QColor(0x1d, 0x6f, 0x42), QColor(0xb8, 0x32, 0x80), QColor(0x2b, 0x4c, 0x9b) };

int roadPixelsNear(const QImage& screen, const QRect& area, const QColor& colour)
{
    return pixelsNear(screen, area, colour);
}

// The box of the pixels near `colour` in `area`; empty when there are none.
QRect roadBoxOf(const QImage& screen, const QRect& area, const QColor& colour)
{
    QRect box;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            const QColor c = screen.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 6 && std::abs(c.green() - colour.green()) < 6
                && std::abs(c.blue() - colour.blue()) < 6)
                box = box.united(QRect(x, y, 2, 2));
        }
    return box;
}

// The copper of the working streak, the kicker and the pill's dot.
bool roadCopper(const QColor& c)
{
    return isCopper(c);
}

int roadCopperPixels(const QImage& screen, const QRect& area)
{
    return countPixels(screen, area, isCopper);
}

// Where the copper of `area` lies: the smallest rectangle holding every copper pixel.
QRect roadCopperBox(const QImage& screen, const QRect& area)
{
    QRect box;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (isCopper(screen.pixelColor(x, y)))
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

// The time the road spends in its own pauses and settling, as against waiting on the
// program: the step clock reports both.
qint64 roadOwnWaitMs = 0;

class RoadOwnWait {
public:
    RoadOwnWait() { m_clock.start(); }
    ~RoadOwnWait() { roadOwnWaitMs += m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
};

void roadPause(int ms)
{
    const RoadOwnWait own;
    waitUntil([] { return false; }, ms / 3 + 1);
}

bool roadClick(const QPoint& place, int button = 1)
{
    // Without --sync: xdotool waits for a motion that never comes when the pointer is there.
    if (!xdotool({ QStringLiteral("mousemove"), QString::number(place.x()), QString::number(place.y()) }))
        return false;
    // A moment for the motion to reach the program (a wait's limit is three times its figure).
    roadPause(60);
    return xdotool({ QStringLiteral("click"), QString::number(button) }).has_value();
}

void roadSave(const QImage& screen, const QString& name)
{
    const QString folder = qEnvironmentVariable("QH_E2E_SHOTS");
    if (!folder.isEmpty())
        screen.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Waits until the screen stops changing; the last screenshot, saved as `shot` unless
// that is empty.
QImage roadSettled(const QString& shot, int timeoutMs = 3000)
{
    // Still for a quarter of a second: two grabs a moment apart can fall between two frames
    // of a glide on a loaded machine.
    const RoadOwnWait own;
    QImage previous;
    QImage now;
    QElapsedTimer still;
    still.start();
    const bool settled = waitUntil(
        [&] {
            now = screenshot({});
            if (std::exchange(previous, now) != now)
                still.restart();
            return still.elapsed() >= 250;
        },
        timeoutMs);
    if (!shot.isEmpty())
        roadSave(now, shot);
    if (!settled)
        std::fprintf(stderr, "  the screen never settled for %s\n", qPrintable(shot));
    return now;
}

QList<Card> roadBuildCards(const QString& library)
{
    QList<Card> cards;
    for (const Card& card : test::storedCards(library))
        if (card.build)
            cards.append(card);
    return cards;
}

bool roadAnyRunning(const QString& library)
{
    for (const Card& card : roadBuildCards(library))
        if (card.build->isActive())
            return true;
    return false;
}

// The separate patches of `colour` in `area`, largest first: a grid of 4 pixels, joined
// where neighbours match; patches of fewer than 40 cells are left out.
QList<QRect> roadPatches(
    const QImage& screen, const QRect& area, const std::function<bool(const QColor&)>& matches)
{
    constexpr int step = 4;
    const QRect inside = area.intersected(screen.rect());
    const int columns = inside.width() / step;
    const int rows = inside.height() / step;
    QList<int> cells(columns * rows, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            cells[r * columns + c]
                = matches(screen.pixelColor(inside.left() + c * step, inside.top() + r * step)) ? 1 : 0;
        }
    QList<std::pair<int, QRect>> patches;
    for (int start = 0; start < cells.size(); ++start) {
        if (cells[start] != 1)
            continue;
        QList<int> open { start };
        cells[start] = 2;
        int count = 0;
        QRect box;
        while (!open.isEmpty()) {
            const int cell = open.takeLast();
            const int r = cell / columns;
            const int c = cell % columns;
            ++count;
            box = box.united(QRect(inside.left() + c * step, inside.top() + r * step, step, step));
            for (const auto& [dr, dc] :
                { std::pair(0, 1), std::pair(0, -1), std::pair(1, 0), std::pair(-1, 0) }) {
                const int nr = r + dr;
                const int nc = c + dc;
                if (nr >= 0 && nr < rows && nc >= 0 && nc < columns && cells[nr * columns + nc] == 1) {
                    cells[nr * columns + nc] = 2;
                    open.append(nr * columns + nc);
                }
            }
        }
        if (count >= 40)
            patches.append({ count, box });
    }
    std::sort(patches.begin(), patches.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QRect> boxes;
    for (const auto& patch : patches)
        boxes.append(patch.second);
    return boxes;
}

QList<QRect> roadPatches(const QImage& screen, const QRect& area, const QColor& colour)
{
    return roadPatches(screen, area, [&colour](const QColor& p) {
        return std::abs(p.red() - colour.red()) < 6 && std::abs(p.green() - colour.green()) < 6
            && std::abs(p.blue() - colour.blue()) < 6;
    });
}

// Columns of pixels in `area` darker than its brightest by more than `contrast`, joined
// into runs left to right where they lie less than 3 pixels apart: the glyphs of a row of
// buttons.
QList<QRect> roadInkRuns(const QImage& screen, const QRect& area, int contrast = 70)
{
    const QRect inside = area.intersected(screen.rect());
    int brightest = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            brightest = std::max(brightest, screen.pixelColor(x, y).lightness());
    QList<QRect> runs;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        QRect column;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            if (screen.pixelColor(x, y).lightness() < brightest - contrast)
                column = column.united(QRect(x, y, 1, 1));
        if (column.isEmpty())
            continue;
        if (!runs.isEmpty() && x - runs.last().right() < 3)
            runs.last() = runs.last().united(column);
        else
            runs.append(column);
    }
    return runs;
}

// The copper capsules of the first row of them in `area`, left to right: the rows where
// copper spans a capsule's width, then the runs of copper columns along them.
QList<QRect> roadCopperRuns(const QImage& screen, const QRect& area)
{
    const QRect inside = area.intersected(screen.rect());
    const auto copperIn = [&](int x, int y) { return roadCopper(screen.pixelColor(x, y)); };
    int top = -1;
    int bottom = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int count = 0;
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += copperIn(x, y) ? 1 : 0;
        if (count >= 30) {
            if (top < 0)
                top = y;
            bottom = y;
        } else if (top >= 0) {
            break;
        }
    }
    QList<QRect> runs;
    if (top < 0)
        return runs;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            count += copperIn(x, y) ? 1 : 0;
        if (count < 3)
            continue;
        const QRect column(x, top, 1, bottom - top + 1);
        if (!runs.isEmpty() && x - runs.last().right() < 3)
            runs.last() = runs.last().united(column);
        else
            runs.append(column);
    }
    runs.removeIf([](const QRect& run) { return run.width() < 20; });
    return runs;
}

// The gain colour of a diff's added lines and a change's counts: clearly more green than
// red or blue, antialiased edges included.
bool roadGreenInk(const QColor& c)
{
    return c.green() > c.red() + 8 && c.green() > c.blue() + 20;
}

// Turns the wheel `clicks` times down (or up) with the pointer at `at`, then waits until
// the screen stops changing.
bool roadWheel(const QPoint& at, int clicks, bool down = true)
{
    if (!xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) }))
        return false;
    if (!xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
            QStringLiteral("--delay"), QStringLiteral("15"),
            down ? QStringLiteral("5") : QStringLiteral("4") }))
        return false;
    roadSettled({});
    return true;
}

// The middle of the changed file's row in an opened detail whose column spans `column`:
// the line where the row's dot shows at the column's left and its added count at its
// right, both in the gain colour.
std::optional<QPoint> roadChangeRow(const QImage& screen, const QRect& column)
{
    const auto greenIn = [&](int left, int right, int y) {
        for (int x = left; x <= right; ++x)
            if (roadGreenInk(screen.pixelColor(x, y)))
                return true;
        return false;
    };
    for (int y = column.top(); y <= column.bottom(); ++y)
        if (greenIn(column.left(), column.left() + 16, y) && greenIn(column.right() - 60, column.right(), y))
            return QPoint(column.left() + 60, y + 2);
    return std::nullopt;
}

// The first button filled with copper in `area`, top down: 10 rows or more where copper
// runs unbroken for 60 pixels (copper words never do, the card's coloured edge is thin).
std::optional<QRect> roadFilledCapsule(const QImage& screen, const QRect& area)
{
    const QRect inside = area.intersected(screen.rect());
    QRect capsule;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        QRect longest;
        int start = -1;
        for (int x = inside.left(); x <= inside.right() + 1; ++x) {
            const bool copper = x <= inside.right() && roadCopper(screen.pixelColor(x, y));
            if (copper && start < 0)
                start = x;
            if (!copper && start >= 0) {
                if (x - start > longest.width())
                    longest = QRect(start, y, x - start, 1);
                start = -1;
            }
        }
        if (longest.width() >= 60) {
            capsule = capsule.united(longest);
            continue;
        }
        if (capsule.height() >= 10)
            return capsule;
        capsule = QRect();
    }
    return std::nullopt;
}

std::optional<Project> roadDeck(const QString& library)
{
    const QStringList ids = storetest::columnOn(library, "SELECT id FROM projects");
    if (ids.size() != 1)
        return std::nullopt;
    auto store = ProjectStore::open(library);
    if (!store)
        return std::nullopt;
    return (*store)->load(QUuid(ids.front()));
}

// Whether the dock's plate shows at the foot of the window's middle: it steps aside while
// a card is open and comes back once it has closed.
bool roadDockShows(const QImage& screen, const QRect& frame)
{
    const QColor plate(247, 241, 231);
    const QColor c = screen.pixelColor(frame.center().x(), frame.bottom() - 24);
    return std::abs(c.red() - plate.red()) + std::abs(c.green() - plate.green())
        + std::abs(c.blue() - plate.blue())
        < 24;
}

// Escape closes the opened card: back at the table once the dock shows and the screen
// stands still.
bool roadCloseCard(ProgramRun& run, const QRect& frame)
{
    if (!run.press(QStringLiteral("Escape")))
        return false;
    const bool back = waitUntil([&] { return roadDockShows(screenshot({}), frame); }, 5000);
    roadSettled({});
    return back;
}

bool roadPaste(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    if (!waitUntil([&] { return QGuiApplication::clipboard()->text() == text; }, 5000))
        return false;
    return xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+v") }).has_value();
}

QString roadFileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QJsonObject roadReadJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto object = Json::parseObject(file.readAll());
    return object ? *object : QJsonObject();
}

// The time of each step of the road, in the order they ran.
class RoadStepClock {
public:
    RoadStepClock() { m_clock.start(); }
    ~RoadStepClock()
    {
        QJsonArray steps;
        for (const auto& [name, ms, own] : m_steps) {
            std::fprintf(stderr, "Road step %-14s %6.1f s, of which the road's own pauses %5.1f s\n",
                qPrintable(name), double(ms) / 1000, double(own) / 1000);
            steps.append(QJsonObject { { "step", name }, { "ms", ms }, { "ownWaitMs", own } });
        }
        std::fprintf(stderr, "Road total          %6.1f s\n", double(m_total) / 1000);
        const QString path = qEnvironmentVariable("QH_ROAD_TIMES");
        if (path.isEmpty())
            return;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(Json::serialize(
                QJsonObject { { "steps", steps }, { "totalMs", m_total }, { "complete", m_complete } }));
    }
    void done(const QString& step)
    {
        const qint64 now = m_clock.elapsed();
        m_steps.append({ step, now - m_total, roadOwnWaitMs - m_own });
        m_total = now;
        m_own = roadOwnWaitMs;
    }
    void complete() { m_complete = true; }
    // A moment within the step, printed with the time since the step began.
    void note(const char* what) const
    {
        std::fprintf(
            stderr, "  %-40s %6.1f s into the step\n", what, double(m_clock.elapsed() - m_total) / 1000);
    }

private:
    QElapsedTimer m_clock;
    QList<std::tuple<QString, qint64, qint64>> m_steps;
    qint64 m_total = 0;
    qint64 m_own = 0;
    bool m_complete = false;
};

// Where each run's time went: from its start to the agent's first request to the model
// (the agent starting), to its last (the agent's work), to the run's end (the agent
// ending and the program finishing the run).
void roadRunTimes(const QString& library, const test::AgentModelDouble& model)
{
    for (const Card& card : roadBuildCards(library)) {
        const BuildRun& run = *card.build;
        const QString marker = run.variant                       ? run.variant->label().toLower()
            : run.instruction.contains(QStringLiteral("larger")) ? QStringLiteral("larger")
                                                                 : QStringLiteral("tide");
        const QList<test::ModelExchange> asked = model.conversation(marker);
        if (asked.isEmpty() || !run.endedAt)
            continue;
        const qint64 start = run.startedAt.toMSecsSinceEpoch();
        std::fprintf(stderr,
            "Run %-11s card to start %5.2f s, agent starting %5.2f s, its work %5.2f s, ending the run %5.2f "
            "s "
            "(%lld requests)\n",
            qPrintable(marker), double(start - card.createdAt.toMSecsSinceEpoch()) / 1000,
            double(asked.front().receivedMs - start) / 1000,
            double(asked.back().receivedMs - asked.front().receivedMs) / 1000,
            double(run.endedAt->toMSecsSinceEpoch() - asked.back().receivedMs) / 1000,
            static_cast<long long>(asked.size()));
    }
}

QString roadPage(const QColor& colour, const QString& heading = QStringLiteral("font-size:32px"))
{
    return QStringLiteral(
        "<!doctype html><html><body style=\"margin:0;background:%1;min-height:100vh\">"
        "<h1 style=\"%2;margin:0;padding:24px;color:#fff\">The tide is in</h1></body></html>\n")
        .arg(colour.name(), heading);
}

QJsonObject roadReportOf(const QString& title)
{
    return { { "title", title }, { "summary", "Wrote index.html." }, { "preview", "index.html" },
        { "notes", QJsonArray() }, { "next", QJsonArray() } };
}

// Writes index.html in the folder the agent works in (the ways work in copies).
test::ModelStep roadWritePage(const QString& page)
{
    QString quoted = page;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return test::ModelStep::call(QStringLiteral("Bash"),
        { { "command", QStringLiteral("printf '%s' '") + quoted + QStringLiteral("' > index.html") },
            { "description", "Write the page" } });
}

} // namespace

TEST(BuildRoadEndToEnd, FromTheComposerToARestartWithTheRealAgent)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QH_QUILLHAVEN")) << "QH_QUILLHAVEN names the program";
    RoadStepClock clock;
    test::AgentModelDouble model;
    MockEndpoint endpoint;
    ProgramHome home;
    home.useAgentModel(model);
    const QString workspace = home.workspace(QStringLiteral("Tide site"));
    const QString index = workspace + QStringLiteral("/index.html");

    // Markers: the longest found in a conversation's opening wins, and a follow-up's or a
    // way's opening may quote the requests before it.
    model.script(QStringLiteral("tide"),
        { // Held: the card shows its live run.
            test::ModelStep::call(
                QStringLiteral("Bash"), { { "command", "sleep 4" }, { "description", "Wait for the tide" } }),
            test::ModelStep::call(
                QStringLiteral("Write"), { { "file_path", index }, { "content", roadPage(roadTidePage) } }),
            test::ModelStep::call(QStringLiteral("mcp__quillhaven__show_page"), { { "page", "index.html" } }),
            test::ModelStep::report(roadReportOf(QStringLiteral("A page about the tide"))) });
    model.script(QStringLiteral("larger"),
        { // Claude Code writes over a file only once it has read it: the shell rewrites it.
            roadWritePage(roadPage(roadTidePage, QStringLiteral("font-size:64px"))),
            test::ModelStep::report(roadReportOf(QStringLiteral("A larger heading"))) });
    for (int way = 0; way < 3; ++way)
        model.script(QStringLiteral("way %1 of 3").arg(way + 1),
            { roadWritePage(roadPage(roadWayColours[way])),
                test::ModelStep::report(roadReportOf(QStringLiteral("A darker way %1").arg(way + 1))) });

    home.writeSettings(QJsonObject {
        { "providerKind", "custom" },
        { "customBaseURL", endpoint.baseURL().toString() },
        { "customModel", "mock" },
        { "composerBuilds", true },
        { "buildAgent", "claudeCode" },
    });
    auto run = std::make_unique<ProgramRun>(home);
    ASSERT_TRUE(run->waitForWindow());
    const std::optional<QRect> frame = run->windowGeometry();
    ASSERT_TRUE(frame);
    // The chrome's right end, where the Building pill shows; cards in view stay left of it.
    const QRect topBar(frame->left() + frame->width() * 3 / 4, frame->top(), frame->width() / 4, 48);
    const auto problems = [&] { return model.problems().join(u'\n'); };

    // 1. The composer in Build: the request, the folder chooser, the consent card.
    const QString request = QStringLiteral("Make a one-page site about the tide");
    roadSettled(QStringLiteral("90-composer"));
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), request }));
    roadPause(300);
    screenshot(QStringLiteral("90-composer-request"));
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    const auto chooser = [] {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("Choose the folder Claude Code will work in") });
    };
    ASSERT_TRUE(waitUntil([&] { return chooser().has_value(); }, 30000)) << "no folder chooser";
    QGuiApplication::clipboard()->setText(workspace);
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == workspace; }, 5000));
    ASSERT_TRUE(xdotool(
        { QStringLiteral("windowfocus"), QStringLiteral("--sync"), chooser()->section(u'\n', 0, 0) }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v") }));
    roadPause(300);
    screenshot(QStringLiteral("91-build-here"));
    // A completion list may take the first Return.
    for (int i = 0; i < 3 && chooser(); ++i) {
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        waitUntil([&] { return !chooser(); }, 3000);
    }
    ASSERT_FALSE(chooser()) << "the folder chooser stays open";
    // The consent card, with "Let It Run Commands" filled in copper.
    ASSERT_TRUE(waitUntil([&] { return roadFilledCapsule(screenshot({}), *frame).has_value(); }, 10000))
        << "no consent card";
    roadSettled(QStringLiteral("92-consent"));
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    ASSERT_TRUE(
        waitUntil([&] { return roadReadJson(home.settingsPath()).value("buildConsented").toBool(); }, 10000))
        << "the consent never reached the settings file";
    EXPECT_EQ(roadReadJson(home.settingsPath()).value("buildAccess").toString(), QStringLiteral("commands"));
    ASSERT_TRUE(waitUntil([&] { return !roadBuildCards(home.libraryPath()).isEmpty(); }, 20000));
    {
        const QList<Card> cards = test::storedCards(home.libraryPath());
        ASSERT_EQ(cards.size(), 2);
        EXPECT_EQ(cards[0].origin, CardOrigin::Root);
        EXPECT_EQ(cards[0].title, request);
        ASSERT_TRUE(cards[1].build);
        EXPECT_EQ(cards[1].parentID, cards[0].id);
        EXPECT_EQ(cards[1].build->folder, workspace);
    }
    clock.done(QStringLiteral("request"));

    // 2. The held step: streak, kicker and clock on the card, the pill, a running card.
    ASSERT_TRUE(waitUntil([&] { return !model.conversation(QStringLiteral("tide")).isEmpty(); }, 60000))
        << qPrintable(problems()) << qPrintable(run->output());
    // The card and the pill show the run while the step holds.
    QImage working;
    EXPECT_TRUE(waitUntil(
        [&] {
            working = screenshot({});
            return roadCopperPixels(working, *frame) > 20 && roadCopperPixels(working, topBar) > 4;
        },
        3000));
    {
        // Then "Starting Claude Code…" under the title gives way to the held command's row:
        // the band of the window's right half between the card's title and its clock.
        const QRect below(frame->center().x(), frame->top() + frame->height() * 2 / 5, frame->width() / 2,
            frame->height() / 5);
        const QImage starting = working.copy(below);
        waitUntil(
            [&] {
                working = screenshot({});
                return working.copy(below) != starting;
            },
            1500);
    }
    roadSave(working, QStringLiteral("93-working"));
    EXPECT_GT(roadCopperPixels(working, *frame), 20) << "the working streak and kicker in roadCopper";
    EXPECT_GT(roadCopperPixels(working, topBar), 4) << "the Building pill's dot";
    // The dot's own place: after the restart the deck's saved view may put a card under
    // the chrome's right end, and a card's copper there is no pill.
    const QRect pillDot = roadCopperBox(working, topBar).adjusted(-2, -2, 2, 2);
    {
        const auto live = test::storedBuildCard(home.libraryPath(), request);
        ASSERT_TRUE(live);
        EXPECT_TRUE(live->build->isActive());
    }
    clock.done(QStringLiteral("live steps"));

    // 3. The page: the result strip names it, its colour fills the card's pane.
    std::optional<Card> first;
    ASSERT_TRUE(waitUntil(
        [&] {
            first = test::storedBuildCard(home.libraryPath(), request);
            return first && !first->build->isActive();
        },
        90000))
        << qPrintable(problems());
    ASSERT_EQ(first->build->status, BuildRun::Status::Done)
        << qPrintable(first->build->error.value_or(QString()));
    clock.note("the first run ended");
    std::fprintf(stderr, "  the library read it done %.2f s after the agent ended\n",
        double(QDateTime::currentMSecsSinceEpoch() - first->build->endedAt->toMSecsSinceEpoch()) / 1000);
    EXPECT_EQ(first->build->preview, QStringLiteral("index.html"));
    ASSERT_EQ(first->build->changes.size(), 1);
    EXPECT_EQ(first->build->changes.front().path, QStringLiteral("index.html"));
    // The library can read done before the card has turned from its live run to its
    // result: the pill goes with the last run, and the card is read once it stands still.
    QImage done;
    ASSERT_TRUE(waitUntil(
        [&] {
            done = screenshot({});
            return roadCopperPixels(done, topBar) == 0 && roadPixelsNear(done, *frame, roadTidePage) > 4000;
        },
        30000))
        << "the page's colour in the card's pane";
    done = roadSettled(QStringLiteral("94-page"));
    ASSERT_GT(roadPixelsNear(done, *frame, roadTidePage), 4000) << "the page's colour in the card's pane";
    clock.note("its page showed on the table");
    const QRect pane = roadBoxOf(done, *frame, roadTidePage);
    const QByteArray firstBytes = test::fileHash(index);
    ASSERT_FALSE(firstBytes.isEmpty());
    // The card opens on a click above its pane and Return.
    ASSERT_TRUE(roadClick(QPoint(pane.center().x(), pane.top() - 40)));
    roadPause(250);
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    // The opened card shows the page in its own, larger pane.
    QRect openedPane;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<QRect> panes = roadPatches(screenshot({}), *frame, roadTidePage);
            openedPane = panes.isEmpty() ? QRect() : panes.front();
            return openedPane.height() > 300;
        },
        20000))
        << "the opened card's page";
    clock.note("the card opened");
    // Where the card came to rest.
    openedPane = roadPatches(roadSettled(QStringLiteral("95-opened")), *frame, roadTidePage).value(0);
    // Its changed file, at the foot of the detail: the wheel on the column's left margin,
    // clear of the page, scrolls there; pressing the row shows the lines it added.
    const QRect column(openedPane.left(), frame->top() + 60, openedPane.width(), frame->height() - 60);
    const QPoint margin(openedPane.left() - 14, openedPane.center().y());
    ASSERT_TRUE(roadWheel(margin, 30));
    QImage foot = roadSettled(QStringLiteral("95-detail-foot"));
    const std::optional<QPoint> changeRow = roadChangeRow(foot, column);
    ASSERT_TRUE(changeRow) << "no index.html row in the opened card";
    const int greenBefore = countPixels(foot, column, roadGreenInk);
    ASSERT_TRUE(roadClick(*changeRow));
    QImage diff;
    EXPECT_TRUE(waitUntil(
        [&] {
            diff = screenshot({});
            return countPixels(diff, column, roadGreenInk) > greenBefore + 400;
        },
        10000))
        << "the row's added lines never showed: " << greenBefore << " green pixels before, "
        << countPixels(diff, column, roadGreenInk) << " after";
    roadSettled(QStringLiteral("95-diff"));
    ASSERT_TRUE(roadCloseCard(*run, *frame)) << "the opened card never closed";
    clock.done(QStringLiteral("preview"));

    // 4. Point and ask: the scope button, a click on the heading, the request.
    ASSERT_TRUE(roadClick(QPoint(pane.center().x(), pane.top() - 40)));
    roadPause(200);
    QImage table = roadSettled(QStringLiteral("96-before-pointing"));
    QList<QRect> pages = roadPatches(table, *frame, roadTidePage);
    ASSERT_FALSE(pages.isEmpty()) << "the page left the table";
    const QRect page = pages.front();
    // The pane's buttons over the page's top right, from the right: hide, open larger,
    // reload, point.
    const QList<QRect> buttons = roadInkRuns(table, QRect(page.right() - 130, page.top() - 30, 140, 26));
    ASSERT_GE(buttons.size(), 4) << "the pane's buttons";
    ASSERT_TRUE(roadClick(buttons[buttons.size() - 4].center()));
    roadPause(150);
    roadSettled(QStringLiteral("96-pointing"));
    ASSERT_TRUE(roadClick(QPoint(page.left() + page.width() / 3, page.top() + 6)));
    roadPause(150);
    roadSettled(QStringLiteral("96-picked"));
    // The request line of the ask bar along the page's foot.
    ASSERT_TRUE(roadClick(QPoint(page.left() + 40, page.bottom() - 16)));
    roadPause(300);
    const QString ask = QStringLiteral("Make the heading larger");
    ASSERT_TRUE(roadPaste(ask));
    roadPause(150);
    roadSettled(QStringLiteral("96-asked"));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    const qint64 askedAt = QDateTime::currentMSecsSinceEpoch();
    clock.note("the request was sent");
    std::optional<Card> followUp;
    ASSERT_TRUE(waitUntil(
        [&] {
            followUp = test::storedBuildCard(home.libraryPath(), ask);
            return followUp.has_value();
        },
        20000))
        << "no follow-up build card";
    EXPECT_EQ(followUp->parentID, first->id);
    ASSERT_TRUE(waitUntil(
        [&] {
            followUp = test::storedBuildCard(home.libraryPath(), ask);
            return followUp && !followUp->build->isActive();
        },
        90000))
        << qPrintable(problems());
    clock.note("the follow-up ended");
    std::fprintf(stderr,
        "  the library read it done %.2f s after the agent ended; made %.2f s after Return\n",
        double(QDateTime::currentMSecsSinceEpoch() - followUp->build->endedAt->toMSecsSinceEpoch()) / 1000,
        double(followUp->createdAt.toMSecsSinceEpoch() - askedAt) / 1000);
    EXPECT_EQ(followUp->build->status, BuildRun::Status::Done);
    {
        const QList<test::ModelExchange> asked = model.conversation(QStringLiteral("larger"));
        ASSERT_FALSE(asked.isEmpty());
        const QString body = QString::fromUtf8(Json::serialize(asked.front().body));
        EXPECT_TRUE(body.contains(QStringLiteral("element: <h1>"))) << "the request names the element";
    }
    const QByteArray followBytes = test::fileHash(index);
    EXPECT_NE(followBytes, firstBytes);
    EXPECT_TRUE(waitUntil([&] { return roadCopperPixels(screenshot({}), topBar) == 0; }, 10000))
        << "the Building pill stays after the follow-up";
    table = roadSettled(QStringLiteral("97-follow-up"));
    clock.done(QStringLiteral("point and ask"));

    // 5. The follow-up's changes undone, then redone.
    pages = roadPatches(table, *frame, roadTidePage);
    ASSERT_FALSE(pages.isEmpty()) << "the first page left the table";
    // The follow-up lies beside the first card, maybe past the window's edge: its place is
    // the first card's on the screen moved by the distance between them on the table. With
    // both pages in view, the first one is the page from which that distance reaches the other.
    // The library can catch up with the table a moment after the run's end (the layout and
    // the camera are saved later): with both pages in view, the deck is read until the
    // distance it stores is one between them.
    QPoint followCard;
    const auto placeFollowCard = [&] {
        const std::optional<Project> deck = roadDeck(home.libraryPath());
        const Card* firstCard = deck ? deck->cards.find(first->id) : nullptr;
        const Card* followCardStored = deck ? deck->cards.find(followUp->id) : nullptr;
        if (!firstCard || !followCardStored)
            return false;
        const QPointF apart
            = (followCardStored->frame().topLeft() - firstCard->frame().topLeft()) * deck->camera.scale;
        QRect firstPane = pages.front();
        bool matched = false;
        for (const QRect& pane : pages)
            for (const QRect& other : pages)
                if ((pane.topLeft() + apart.toPoint() - other.topLeft()).manhattanLength() < 24) {
                    firstPane = pane;
                    matched = true;
                }
        followCard = firstPane.topLeft() + apart.toPoint() + QPoint(10, -40);
        followCard.setX(std::min(followCard.x(), frame->right() - 8));
        return matched || pages.size() < 2;
    };
    if (!waitUntil(placeFollowCard, 3000))
        std::fprintf(stderr, "  the stored distance between the cards is none between the pages in view\n");
    ASSERT_FALSE(followCard.isNull()) << "the cards aren't in the library";
    // Opened (a click on its title, Return), the follow-up's detail ends in its action row:
    // "Open index.html in browser" in copper, then "Undo changes", which turns into
    // "Redo changes" in its place.
    ASSERT_TRUE(roadClick(followCard));
    roadPause(300);
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    QRect followPane;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<QRect> panes = roadPatches(screenshot({}), *frame, roadTidePage);
            followPane = panes.isEmpty() ? QRect() : panes.front();
            return followPane.height() > 300;
        },
        20000))
        << "the follow-up's opened page";
    followPane = roadPatches(roadSettled(QStringLiteral("98-opened")), *frame, roadTidePage).value(0);
    const QRect followColumn(followPane.left(), frame->top() + 60, followPane.width(), frame->height() - 60);
    const auto pressAction = [&](const QString& shot) {
        if (!roadWheel(QPoint(followPane.left() - 14, followPane.center().y()), 30))
            return false;
        const QImage foot = roadSettled(shot);
        const std::optional<QRect> capsule = roadFilledCapsule(foot, followColumn);
        if (!capsule) {
            std::fprintf(stderr, "no copper button in the detail's column\n");
            return false;
        }
        const QRect open = *capsule;
        const QList<QRect> words = roadInkRuns(foot,
            QRect(open.right() + 6, open.top(), followColumn.right() - open.right() - 6, open.height()));
        if (words.isEmpty())
            std::fprintf(stderr, "nothing written right of the copper button at %d,%d %dx%d\n", open.x(),
                open.y(), open.width(), open.height());
        return !words.isEmpty() && roadClick(words.front().center());
    };
    ASSERT_TRUE(pressAction(QStringLiteral("98-undo-row"))) << "no Undo changes under the follow-up";
    ASSERT_TRUE(waitUntil(
        [&] {
            followUp = test::storedBuildCard(home.libraryPath(), ask);
            return followUp && followUp->build->undone;
        },
        20000))
        << "the follow-up never read undone";
    EXPECT_TRUE(waitUntil([&] { return test::fileHash(index) == firstBytes; }, 10000))
        << "index.html isn't the first run's again";
    roadSettled(QStringLiteral("98-undone"));
    ASSERT_TRUE(pressAction(QStringLiteral("98-redo-row"))) << "no Redo changes under the follow-up";
    ASSERT_TRUE(waitUntil(
        [&] {
            followUp = test::storedBuildCard(home.libraryPath(), ask);
            return followUp && !followUp->build->undone;
        },
        20000))
        << "the follow-up never read redone";
    EXPECT_TRUE(waitUntil([&] { return test::fileHash(index) == followBytes; }, 10000))
        << "the larger heading isn't back";
    roadSettled(QStringLiteral("98-redone"));
    ASSERT_TRUE(roadCloseCard(*run, *frame)) << "the opened follow-up never closed";
    clock.done(QStringLiteral("undo and redo"));

    // 6. Three ways from the build panel, one kept.
    {
        // The dock's last button, "Thinking tools", at the right end of its plate.
        const QImage now = screenshot(QStringLiteral("9a-before-panel"));
        const QColor plate(247, 241, 231);
        const auto isPlate = [&](int x, int y) {
            const QColor c = now.pixelColor(x, y);
            return std::abs(c.red() - plate.red()) + std::abs(c.green() - plate.green())
                + std::abs(c.blue() - plate.blue())
                < 24;
        };
        const int y = frame->bottom() - 24;
        int x = frame->center().x();
        ASSERT_TRUE(isPlate(x, y)) << "no dock plate";
        while (x < frame->right() && isPlate(x + 1, y))
            ++x;
        ASSERT_TRUE(roadClick(QPoint(x - 40, frame->bottom() - 37)));
        roadPause(150);
        roadSettled(QStringLiteral("9a-tools"));
        // From the menu's foot: All shortcuts, Show action hints, Replay exploration,
        // Export, then Build (the landing row is disabled without kept cards).
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Up") }));
        roadPause(200);
        screenshot(QStringLiteral("9a-tools-build"));
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        roadPause(150);
        roadSettled({});
        ASSERT_TRUE(roadPaste(QStringLiteral("Try a darker theme")));
        roadPause(150);
        roadSettled(QStringLiteral("9b-panel"));
        // The field, "Build", then "Try 3 ways at once".
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab") }));
        roadPause(300);
        screenshot(QStringLiteral("9b-panel-ways"));
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
    }
    QList<Card> ways;
    const auto readWays = [&] {
        ways.clear();
        for (const Card& card : roadBuildCards(home.libraryPath()))
            if (card.build->variant && card.build->instruction.contains(QStringLiteral("darker")))
                ways.append(card);
        std::sort(ways.begin(), ways.end(),
            [](const Card& a, const Card& b) { return a.build->variant->index < b.build->variant->index; });
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            readWays();
            return ways.size() == 3;
        },
        30000))
        << "no three ways";
    clock.note("three ways on the table");
    ASSERT_TRUE(waitUntil(
        [&] {
            readWays();
            return ways.size() == 3 && std::none_of(ways.begin(), ways.end(), [](const Card& way) {
                return way.build->isActive();
            });
        },
        150000))
        << qPrintable(problems());
    clock.note("the ways ended");
    EXPECT_TRUE(waitUntil([&] { return roadCopperPixels(screenshot({}), topBar) == 0; }, 10000))
        << "the Building pill stays after the ways";
    const QString variations
        = QFileInfo(home.libraryPath()).absoluteDir().filePath(QStringLiteral("Variations"));
    // Every card in view: the ways lie beyond the window's edge.
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+9")));
    // The glide ends with the starting card drawn small, its titles only.
    const auto rootFace = [](const QColor& p) { return p.lightness() < 70 && p.red() > p.blue() + 10; };
    EXPECT_TRUE(waitUntil(
        [&] {
            const QList<QRect> roots = roadPatches(screenshot({}), *frame, rootFace);
            return !roots.isEmpty() && roots.front().width() < frame->width() / 5;
        },
        10000))
        << "the table never showed every card";
    QImage threeWays = roadSettled(QStringLiteral("9c-three-ways"));
    for (int i = 0; i < 3; ++i) {
        const BuildRun& way = *ways[i].build;
        EXPECT_EQ(way.status, BuildRun::Status::Done) << qPrintable(way.error.value_or(QString()));
        EXPECT_EQ(way.variant->label(), QStringLiteral("Way %1 of 3").arg(i + 1));
        EXPECT_TRUE(way.folder.startsWith(variations + u'/')) << qPrintable(way.folder);
        // Variations/<request>/<way>/<folder>
        EXPECT_EQ(way.folder.mid(variations.size() + 1).section(u'/', 0, 0),
            ways[0].build->folder.mid(variations.size() + 1).section(u'/', 0, 0))
            << "the copies in one folder";
        EXPECT_TRUE(
            roadFileText(way.folder + QStringLiteral("/index.html")).contains(roadWayColours[i].name()));
    }
    // Way 2 at full size: the wheel zooms the table in around the pointer on its card,
    // found from the starting card's dark face and the distance between them.
    {
        const QList<QRect> roots = roadPatches(threeWays, *frame, rootFace);
        ASSERT_FALSE(roots.isEmpty()) << "the starting card isn't on the table";
        const std::optional<Project> deck = roadDeck(home.libraryPath());
        ASSERT_TRUE(deck && deck->root());
        const QRectF rootFrame = deck->root()->frame();
        const Card* second = deck->cards.find(ways[1].id);
        ASSERT_TRUE(second);
        const double scale = roots.front().width() / rootFrame.width();
        const QPoint way
            = roots.front().topLeft() + ((second->frame().center() - rootFrame.topLeft()) * scale).toPoint();
        ASSERT_TRUE(
            xdotool({ QStringLiteral("mousemove"), QString::number(way.x()), QString::number(way.y()) }));
        int turns = 0;
        for (double now = scale; now < 1.0; now *= 1.066)
            ++turns;
        {
            // The turns a moment apart, in one go.
            const RoadOwnWait own;
            ASSERT_TRUE(turns == 0
                || xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(turns),
                    QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("4") }));
        }
        // The table glides on after the last turn of the wheel, and the pages that come
        // into view at full size load; the stillness below can come before either.
        roadPause(1500);
    }
    QImage wayTwo;
    ASSERT_TRUE(
        waitUntil([&] { return roadPixelsNear(screenshot({}), *frame, roadWayColours[1]) > 4000; }, 20000))
        << "way 2's page isn't on the table";
    // Where the zoom came to rest.
    wayTwo = roadSettled(QStringLiteral("9c-way-2"));
    // "Keep this one", the first copper capsule under way 2's page.
    {
        const QList<QRect> wayPages = roadPatches(wayTwo, *frame, roadWayColours[1]);
        ASSERT_FALSE(wayPages.isEmpty()) << "way 2's page isn't on the table";
        const QRect wayPage = wayPages.front();
        const QList<QRect> capsules = roadCopperRuns(
            wayTwo, QRect(wayPage.left() - 16, wayPage.bottom() + 2, wayPage.width() + 32, 150));
        ASSERT_FALSE(capsules.isEmpty()) << "no Keep on way 2";
        // The card takes the focus first: its title, above its page.
        ASSERT_TRUE(roadClick(QPoint(wayPage.left() + 10, wayPage.top() - 40)));
        roadPause(600);
        ASSERT_TRUE(roadClick(capsules.front().center()));
        roadPause(150);
        roadSettled(QStringLiteral("9d-keep-clicked"));
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            readWays();
            return ways.size() == 3 && ways[1].build->variant->kept == true;
        },
        30000))
        << "way 2 was never kept";
    EXPECT_TRUE(waitUntil([&] { return roadFileText(index).contains(roadWayColours[1].name()); }, 20000))
        << "the workspace's page isn't way 2's";
    EXPECT_TRUE(ways[0].isSetAside());
    EXPECT_TRUE(ways[2].isSetAside());
    EXPECT_FALSE(ways[1].isSetAside());
    roadSettled(QStringLiteral("9d-kept"));
    // Escape leaves the card, whose page may hold the keyboard, and Ctrl+Z undoes the keep.
    ASSERT_TRUE(run->press(QStringLiteral("Escape")));
    roadPause(400);
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+z")));
    EXPECT_TRUE(waitUntil(
        [&] {
            readWays();
            return ways.size() == 3 && std::all_of(ways.begin(), ways.end(), [](const Card& way) {
                return !way.isSetAside() && !way.build->variant->kept.has_value();
            });
        },
        20000))
        << "Ctrl+Z didn't put the marks back: kept " << ways.value(0).build->variant->kept.value_or(-1)
        << ways.value(1).build->variant->kept.value_or(-1) << ways.value(2).build->variant->kept.value_or(-1)
        << ", set aside " << ways.value(0).isSetAside() << ways.value(2).isSetAside();
    roadSettled(QStringLiteral("9e-marks-back"));
    clock.done(QStringLiteral("three ways"));

    roadRunTimes(home.libraryPath(), model);

    // 7. A restart: the same cards, nothing running, no pill.
    const QList<Card> before = test::storedCards(home.libraryPath());
    ASSERT_FALSE(roadAnyRunning(home.libraryPath()));
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << qPrintable(run->output());
    clock.note("the program ended");
    run = std::make_unique<ProgramRun>(home);
    ASSERT_TRUE(run->waitForWindow());
    clock.note("the window came back");
    // The pages come back too: the workspace now holds way 2's.
    EXPECT_TRUE(
        waitUntil([&] { return roadPixelsNear(screenshot({}), *frame, roadWayColours[1]) > 4000; }, 20000))
        << "no page on the table after the restart";
    clock.note("the pages came back");
    const QImage again = roadSettled(QStringLiteral("99-restarted"));
    EXPECT_EQ(roadCopperPixels(again, pillDot), 0) << "no Building pill after the restart";
    const QList<Card> after = test::storedCards(home.libraryPath());
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].title, before[i].title);
    }
    EXPECT_FALSE(roadAnyRunning(home.libraryPath()));
    clock.note("the restarted program checked");
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << qPrintable(run->output());
    clock.done(QStringLiteral("restart"));
    EXPECT_EQ(problems(), QString());
    // The benchmark reads the times of a road that held all the way only: a quit that never
    // ended, killed when the next start took its place, once passed for a slow restart.
    if (!::testing::Test::HasFailure())
        clock.complete();
}
