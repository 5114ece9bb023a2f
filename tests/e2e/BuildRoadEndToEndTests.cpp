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

#include "Composer/CardMenu.h"
#include "Store/ProjectStore.h"
#include "Support/CardTextSplit.h"
#include "Support/Json.h"

#include "core/Store/StoreTestSupport.h"

#include "support/AgentModelDouble.h"
#include "support/FolderHashes.h"
#include "support/PinnedAgents.h"
#include "support/StoredCards.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::e2e;

namespace {

// The page's colours, none of them the program's own: the first page, then the three ways.
const QColor tidePage(0x6a, 0x2c, 0x91);
const QColor wayColours[] = { QColor(0x1d, 0x6f, 0x42), QColor(0xb8, 0x32, 0x80), QColor(0x2b, 0x4c, 0x9b) };

int pixelsNear(const QImage& screen, const QRect& area, const QColor& colour)
{
    int count = 0;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) < 6 && std::abs(c.green() - colour.green()) < 6
                && std::abs(c.blue() - colour.blue()) < 6;
        }
    return count;
}

// The box of the pixels near `colour` in `area`; empty when there are none.
QRect boxOf(const QImage& screen, const QRect& area, const QColor& colour)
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
bool copper(const QColor& c)
{
    return c.red() > 150 && c.red() - c.blue() > 70 && c.green() > 80 && c.green() < c.red() - 20;
}

int copperPixels(const QImage& screen, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += copper(screen.pixelColor(x, y)) ? 1 : 0;
    return count;
}

bool clickAt(const QPoint& place, int button = 1)
{
    return xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(place.x()),
                       QString::number(place.y()), QStringLiteral("click"), QString::number(button) })
        .has_value();
}

void pause(int ms)
{
    waitUntil([] { return false; }, ms / 3 + 1);
}

// Waits until the screen stops changing; the last screenshot.
QImage settled(const QString& shot, int timeoutMs = 3000)
{
    QImage previous;
    QImage now;
    waitUntil(
        [&] {
            now = screenshot(shot);
            return std::exchange(previous, now) == now;
        },
        timeoutMs);
    return now;
}

QList<Card> buildCards(const QString& library)
{
    QList<Card> cards;
    for (const Card& card : test::storedCards(library))
        if (card.build)
            cards.append(card);
    return cards;
}

bool anyRunning(const QString& library)
{
    for (const Card& card : buildCards(library))
        if (card.build->isActive())
            return true;
    return false;
}

// The separate patches of `colour` in `area`, largest first: a grid of 4 pixels, joined
// where neighbours match; patches of fewer than 40 cells are left out.
QList<QRect> colourPatches(const QImage& screen, const QRect& area, const QColor& colour)
{
    constexpr int step = 4;
    const QRect inside = area.intersected(screen.rect());
    const int columns = inside.width() / step;
    const int rows = inside.height() / step;
    QList<int> cells(columns * rows, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QColor p = screen.pixelColor(inside.left() + c * step, inside.top() + r * step);
            cells[r * columns + c] = std::abs(p.red() - colour.red()) < 6
                    && std::abs(p.green() - colour.green()) < 6 && std::abs(p.blue() - colour.blue()) < 6
                ? 1
                : 0;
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

// Columns of pixels in `area` darker than its brightest by more than `contrast`, joined
// into runs left to right where they lie less than 3 pixels apart: the glyphs of a row of
// buttons.
QList<QRect> inkRuns(const QImage& screen, const QRect& area, int contrast = 70)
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

// The copper capsules of a card's result strip in `area`, left to right.
QList<QRect> copperRuns(const QImage& screen, const QRect& area)
{
    const QRect inside = area.intersected(screen.rect());
    QList<QRect> runs;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        QRect column;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            if (copper(screen.pixelColor(x, y)))
                column = column.united(QRect(x, y, 1, 1));
        if (column.height() < 6)
            continue;
        if (!runs.isEmpty() && x - runs.last().right() < 3)
            runs.last() = runs.last().united(column);
        else
            runs.append(column);
    }
    runs.removeIf([](const QRect& run) { return run.width() < 20; });
    return runs;
}

std::optional<Project> storedDeck(const QString& library)
{
    const QStringList ids = storetest::columnOn(library, "SELECT id FROM projects");
    if (ids.size() != 1)
        return std::nullopt;
    auto store = ProjectStore::open(library);
    if (!store)
        return std::nullopt;
    return (*store)->load(QUuid(ids.front()));
}

// Chooses `row` in the card's menu, opened with a right click at `at`: the rows come from
// the menu's own list for the card as stored, and the keyboard walks down to it.
bool chooseMenuRow(const QString& library, const QUuid& cardID, const QPoint& at, CardMenu::Row row)
{
    const std::optional<Project> deck = storedDeck(library);
    const Card* card = deck ? deck->cards.find(cardID) : nullptr;
    if (!card)
        return false;
    // A build card's face shows its text whole.
    const CardMenu::Facts facts { false, [](const QString& path) { return !path.trimmed().isEmpty(); } };
    int index = -1;
    int position = 0;
    for (const CardMenu::Entry& entry : CardMenu::entries(*card, *deck, {}, facts)) {
        if (entry.row == CardMenu::Row::Separator)
            continue;
        if (entry.row == row) {
            index = position;
            break;
        }
        ++position;
    }
    if (index < 0 || !clickAt(at, 3))
        return false;
    pause(800);
    screenshot(QStringLiteral("9x-menu"));
    for (int i = 0; i <= index; ++i)
        if (!xdotool({ QStringLiteral("key"), QStringLiteral("Down") }))
            return false;
    pause(200);
    return xdotool({ QStringLiteral("key"), QStringLiteral("Return") }).has_value();
}

bool pasteText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    if (!waitUntil([&] { return QGuiApplication::clipboard()->text() == text; }, 5000))
        return false;
    return xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+v") }).has_value();
}

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto object = Json::parseObject(file.readAll());
    return object ? *object : QJsonObject();
}

// The time of each step of the road, in the order they ran.
class StepClock {
public:
    StepClock() { m_clock.start(); }
    ~StepClock()
    {
        QJsonArray steps;
        for (const auto& [name, ms] : m_steps) {
            std::fprintf(stderr, "Road step %-14s %6.1f s\n", qPrintable(name), double(ms) / 1000);
            steps.append(QJsonObject { { "step", name }, { "ms", ms } });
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
        m_steps.append({ step, now - m_total });
        m_total = now;
    }
    void complete() { m_complete = true; }

private:
    QElapsedTimer m_clock;
    QList<std::pair<QString, qint64>> m_steps;
    qint64 m_total = 0;
    bool m_complete = false;
};

QString pageWith(const QColor& colour, const QString& heading = QStringLiteral("font-size:32px"))
{
    return QStringLiteral(
        "<!doctype html><html><body style=\"margin:0;background:%1;min-height:100vh\">"
        "<h1 style=\"%2;margin:0;padding:24px;color:#fff\">The tide is in</h1></body></html>\n")
        .arg(colour.name(), heading);
}

QJsonObject reportOf(const QString& title)
{
    return { { "title", title }, { "summary", "Wrote index.html." }, { "preview", "index.html" },
        { "notes", QJsonArray() }, { "next", QJsonArray() } };
}

// Writes index.html in the folder the agent works in (the ways work in copies).
test::ModelStep writePage(const QString& page)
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
    StepClock clock;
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
                QStringLiteral("Write"), { { "file_path", index }, { "content", pageWith(tidePage) } }),
            test::ModelStep::call(QStringLiteral("mcp__quillhaven__show_page"), { { "page", "index.html" } }),
            test::ModelStep::report(reportOf(QStringLiteral("A page about the tide"))) });
    model.script(QStringLiteral("larger"),
        { // Claude Code writes over a file only once it has read it: the shell rewrites it.
            writePage(pageWith(tidePage, QStringLiteral("font-size:64px"))),
            test::ModelStep::report(reportOf(QStringLiteral("A larger heading"))) });
    for (int way = 0; way < 3; ++way)
        model.script(QStringLiteral("way %1 of 3").arg(way + 1),
            { writePage(pageWith(wayColours[way])),
                test::ModelStep::report(reportOf(QStringLiteral("A darker way %1").arg(way + 1))) });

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
    const QRect topBar(frame->center().x(), frame->top(), frame->width() / 2, 48);
    const auto problems = [&] { return model.problems().join(u'\n'); };

    // 1. The composer in Build: the request, the folder chooser, the consent card.
    const QString request = QStringLiteral("Make a one-page site about the tide");
    settled(QStringLiteral("90-composer"));
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), request }));
    pause(300);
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
    pause(300);
    screenshot(QStringLiteral("91-build-here"));
    // A completion list may take the first Return.
    for (int i = 0; i < 3 && chooser(); ++i) {
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        waitUntil([&] { return !chooser(); }, 3000);
    }
    ASSERT_FALSE(chooser()) << "the folder chooser stays open";
    pause(1000);
    settled(QStringLiteral("92-consent"));
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    ASSERT_TRUE(
        waitUntil([&] { return readJson(home.settingsPath()).value("buildConsented").toBool(); }, 10000))
        << "the consent never reached the settings file";
    EXPECT_EQ(readJson(home.settingsPath()).value("buildAccess").toString(), QStringLiteral("commands"));
    ASSERT_TRUE(waitUntil([&] { return !buildCards(home.libraryPath()).isEmpty(); }, 20000));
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
    pause(1500);
    const QImage working = screenshot(QStringLiteral("93-working"));
    EXPECT_GT(copperPixels(working, *frame), 20) << "the working streak and kicker in copper";
    EXPECT_GT(copperPixels(working, topBar), 4) << "the Building pill's dot";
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
    EXPECT_EQ(first->build->preview, QStringLiteral("index.html"));
    ASSERT_EQ(first->build->changes.size(), 1);
    EXPECT_EQ(first->build->changes.front().path, QStringLiteral("index.html"));
    QImage done;
    ASSERT_TRUE(waitUntil(
        [&] {
            done = screenshot(QStringLiteral("94-page"));
            return pixelsNear(done, *frame, tidePage) > 4000;
        },
        30000))
        << "the page's colour in the card's pane";
    const QRect pane = boxOf(done, *frame, tidePage);
    const QByteArray firstBytes = test::fileHash(index);
    ASSERT_FALSE(firstBytes.isEmpty());
    // The card opens on a click above its pane and Return.
    ASSERT_TRUE(clickAt(QPoint(pane.center().x(), pane.top() - 40)));
    pause(500);
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    pause(1500);
    settled(QStringLiteral("95-opened"));
    ASSERT_TRUE(run->press(QStringLiteral("Escape")));
    pause(800);
    clock.done(QStringLiteral("preview"));

    // 4. Point and ask: the scope button, a click on the heading, the request.
    ASSERT_TRUE(clickAt(QPoint(pane.center().x(), pane.top() - 40)));
    pause(800);
    QImage table = settled(QStringLiteral("96-before-pointing"));
    QList<QRect> pages = colourPatches(table, *frame, tidePage);
    ASSERT_FALSE(pages.isEmpty()) << "the page left the table";
    const QRect page = pages.front();
    // The pane's buttons over the page's top right, from the right: hide, open larger,
    // reload, point.
    const QList<QRect> buttons = inkRuns(table, QRect(page.right() - 130, page.top() - 30, 140, 26));
    ASSERT_GE(buttons.size(), 4) << "the pane's buttons";
    ASSERT_TRUE(clickAt(buttons[buttons.size() - 4].center()));
    pause(800);
    screenshot(QStringLiteral("96-pointing"));
    ASSERT_TRUE(clickAt(QPoint(page.left() + page.width() / 3, page.top() + 6)));
    pause(1000);
    screenshot(QStringLiteral("96-picked"));
    // The request line of the ask bar along the page's foot.
    ASSERT_TRUE(clickAt(QPoint(page.left() + 40, page.bottom() - 16)));
    pause(300);
    const QString ask = QStringLiteral("Make the heading larger");
    ASSERT_TRUE(pasteText(ask));
    pause(300);
    screenshot(QStringLiteral("96-asked"));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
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
    EXPECT_EQ(followUp->build->status, BuildRun::Status::Done);
    {
        const QList<test::ModelExchange> asked = model.conversation(QStringLiteral("larger"));
        ASSERT_FALSE(asked.isEmpty());
        const QString body = QString::fromUtf8(Json::serialize(asked.front().body));
        EXPECT_TRUE(body.contains(QStringLiteral("element: <h1>"))) << "the request names the element";
    }
    const QByteArray followBytes = test::fileHash(index);
    EXPECT_NE(followBytes, firstBytes);
    table = settled(QStringLiteral("97-follow-up"));
    clock.done(QStringLiteral("point and ask"));

    // 5. The follow-up's changes undone, then redone.
    pages = colourPatches(table, *frame, tidePage);
    ASSERT_GE(pages.size(), 2) << "both pages on the table";
    const auto farthest = [&](const QPoint& from) {
        QRect best;
        for (const QRect& each : pages)
            if (best.isEmpty()
                || (each.center() - from).manhattanLength() > (best.center() - from).manhattanLength())
                best = each;
        return best;
    };
    const QRect followPage = farthest(page.center());
    const QPoint followCard(followPage.left() + 10, followPage.top() - 40);
    ASSERT_TRUE(chooseMenuRow(home.libraryPath(), followUp->id, followCard, CardMenu::Row::UndoChanges));
    ASSERT_TRUE(waitUntil(
        [&] {
            followUp = test::storedBuildCard(home.libraryPath(), ask);
            return followUp && followUp->build->undone;
        },
        20000))
        << "the follow-up never read undone";
    EXPECT_TRUE(waitUntil([&] { return test::fileHash(index) == firstBytes; }, 10000))
        << "index.html isn't the first run's again";
    settled(QStringLiteral("98-undone"));
    ASSERT_TRUE(chooseMenuRow(home.libraryPath(), followUp->id, followCard, CardMenu::Row::UndoChanges));
    ASSERT_TRUE(waitUntil(
        [&] {
            followUp = test::storedBuildCard(home.libraryPath(), ask);
            return followUp && !followUp->build->undone;
        },
        20000))
        << "the follow-up never read redone";
    EXPECT_TRUE(waitUntil([&] { return test::fileHash(index) == followBytes; }, 10000))
        << "the larger heading isn't back";
    settled(QStringLiteral("98-redone"));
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
        ASSERT_TRUE(clickAt(QPoint(x - 40, frame->bottom() - 37)));
        pause(800);
        screenshot(QStringLiteral("9a-tools"));
        // From the menu's foot: All shortcuts, Show action hints, Replay exploration,
        // Export, then Build (the landing row is disabled without kept cards).
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Up") }));
        pause(200);
        screenshot(QStringLiteral("9a-tools-build"));
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        pause(1000);
        ASSERT_TRUE(pasteText(QStringLiteral("Try a darker theme")));
        pause(500);
        screenshot(QStringLiteral("9b-panel"));
        // The field, "Build", then "Try 3 ways at once".
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab") }));
        pause(300);
        screenshot(QStringLiteral("9b-panel-ways"));
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
    }
    QList<Card> ways;
    const auto readWays = [&] {
        ways.clear();
        for (const Card& card : buildCards(home.libraryPath()))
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
    ASSERT_TRUE(waitUntil(
        [&] {
            readWays();
            return ways.size() == 3 && std::none_of(ways.begin(), ways.end(), [](const Card& way) {
                return way.build->isActive();
            });
        },
        150000))
        << qPrintable(problems());
    const QString variations
        = QFileInfo(home.libraryPath()).absoluteDir().filePath(QStringLiteral("Variations"));
    QImage threeWays = settled(QStringLiteral("9c-three-ways"));
    for (int i = 0; i < 3; ++i) {
        const BuildRun& way = *ways[i].build;
        EXPECT_EQ(way.status, BuildRun::Status::Done) << qPrintable(way.error.value_or(QString()));
        EXPECT_EQ(way.variant->label(), QStringLiteral("Way %1 of 3").arg(i + 1));
        EXPECT_TRUE(way.folder.startsWith(variations + u'/')) << qPrintable(way.folder);
        EXPECT_EQ(QFileInfo(way.folder).absolutePath(), QFileInfo(ways[0].build->folder).absolutePath())
            << "the copies in one folder";
        EXPECT_TRUE(fileText(way.folder + QStringLiteral("/index.html")).contains(wayColours[i].name()));
        EXPECT_GT(pixelsNear(threeWays, *frame, wayColours[i]), 400) << "way " << i + 1 << "'s page";
    }
    // "Keep this one", the first copper capsule under way 2's page.
    {
        const QList<QRect> wayPages = colourPatches(threeWays, *frame, wayColours[1]);
        ASSERT_FALSE(wayPages.isEmpty()) << "way 2's page isn't on the table";
        const QRect wayPage = wayPages.front();
        const QList<QRect> capsules = copperRuns(
            threeWays, QRect(wayPage.left() - 16, wayPage.bottom() + 2, wayPage.width() + 32, 110));
        ASSERT_FALSE(capsules.isEmpty()) << "no Keep on way 2";
        ASSERT_TRUE(clickAt(capsules.front().center()));
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            readWays();
            return ways.size() == 3 && ways[1].build->variant->kept == true;
        },
        30000))
        << "way 2 was never kept";
    EXPECT_TRUE(waitUntil([&] { return fileText(index).contains(wayColours[1].name()); }, 20000))
        << "the workspace's page isn't way 2's";
    EXPECT_TRUE(ways[0].isSetAside());
    EXPECT_TRUE(ways[2].isSetAside());
    EXPECT_FALSE(ways[1].isSetAside());
    settled(QStringLiteral("9d-kept"));
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+z")));
    EXPECT_TRUE(waitUntil(
        [&] {
            readWays();
            return ways.size() == 3 && std::all_of(ways.begin(), ways.end(), [](const Card& way) {
                return !way.isSetAside() && !way.build->variant->kept.has_value();
            });
        },
        20000))
        << "Ctrl+Z didn't put the marks back";
    settled(QStringLiteral("9e-marks-back"));
    clock.done(QStringLiteral("three ways"));

    // 7. A restart: the same cards, nothing running, no pill.
    const QList<Card> before = test::storedCards(home.libraryPath());
    ASSERT_FALSE(anyRunning(home.libraryPath()));
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << qPrintable(run->output());
    run = std::make_unique<ProgramRun>(home);
    ASSERT_TRUE(run->waitForWindow());
    pause(1500);
    const QImage again = settled(QStringLiteral("99-restarted"));
    EXPECT_EQ(copperPixels(again, topBar), 0) << "no Building pill after the restart";
    const QList<Card> after = test::storedCards(home.libraryPath());
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].title, before[i].title);
    }
    EXPECT_FALSE(anyRunning(home.libraryPath()));
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << qPrintable(run->output());
    clock.done(QStringLiteral("restart"));
    EXPECT_EQ(problems(), QString());
    clock.complete();
}
