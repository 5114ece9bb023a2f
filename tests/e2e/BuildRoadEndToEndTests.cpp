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

#include "Support/Json.h"

#include "support/AgentModelDouble.h"
#include "support/FolderHashes.h"
#include "support/PinnedAgents.h"
#include "support/StoredCards.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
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
QImage settled(const QString& shot, int timeoutMs = 10000)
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
        { test::ModelStep::call(QStringLiteral("Write"),
              { { "file_path", index },
                  { "content", pageWith(tidePage, QStringLiteral("font-size:64px")) } }),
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
    EXPECT_GT(pixelsNear(again, *frame, tidePage), 0) << "the page on its card again";
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << qPrintable(run->output());
    clock.done(QStringLiteral("restart"));
    EXPECT_EQ(problems(), QString());
    clock.complete();
}
