/*
 * Drives real page captures through PageTools, which queues each Request, loads the local or HTTP
 * page under the fixture's limits and answers a callback with a Shot. A Shot holds the title,
 * reported problems, script result, size and a JPEG picture, or else a failure sentence. Each test
 * writes pages into a temporary folder, builds a Request for it and waits for the asynchronous
 * answer, either through take or through test::waitFor. Static helpers of PageCamera and
 * PageProfile are checked directly alongside. The limits are stretched with test::patient because
 * the engine's first start and a loaded machine are slow.
 */
#include "Pages/PageCamera.h"
#include "Pages/PageProfile.h"
#include "Pages/PageTools.h"
#include "Support/ThreadPoolRunner.h"
#include "Support/TimerClock.h"
#include "core/Providers/LoopbackHttpServer.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace qh {
namespace {

using namespace std::chrono_literals;

class PageCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Kept canonical so the serverPort lookup's comparison with the folder the tools pass in
        // can match.
        folder = QFileInfo(dir.path()).canonicalFilePath();
    }

    void put(const QString& name, const QByteArray& bytes) const
    {
        // Parent folders come first and the file is truncated, so a name can be rewritten within a
        // test, as package.json is later.
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A string starting with http becomes a network URL; anything else becomes a local file under
    // the temporary folder, including ../ names that point outside it. cancelled stays false
    // unless a test replaces it.
    PageCapture::Request request(const QString& page) const
    {
        PageCapture::Request asked;
        asked.page = page.startsWith("http") ? QUrl(page) : QUrl::fromLocalFile(dir.filePath(page));
        asked.folder = folder;
        asked.cancelled = [] { return false; };
        return asked;
    }

    // One capture through the tools, waited for.
    PageCapture::Shot take(const PageCapture::Request& asked)
    {
        std::optional<PageCapture::Shot> shot;
        // The callback writes shot through a reference, so take must wait here before shot goes
        // out of scope.
        tools.capture(asked, [&shot](PageCapture::Shot taken) { shot = std::move(taken); });
        // The capture answers by its own limit at the latest.
        const int answered = int(limits.capture.count()) + 10000;
        EXPECT_TRUE(test::waitFor([&shot] { return shot.has_value(); }, answered));
        // A capture that never answered yields an empty Shot, so the caller's checks fail on its
        // fields.
        return shot.value_or(PageCapture::Shot());
    }

    static QSize imageSize(const QByteArray& jpeg)
    {
        // QImageReader::size reads the size from the JPEG header without decoding the pixels.
        QBuffer buffer;
        buffer.setData(jpeg);
        QImageReader reader(&buffer, "JPEG");
        return reader.size();
    }

    QTemporaryDir dir;
    QString folder;
    // Built with 2, the number of captures the queueing test expects to see running at once.
    ThreadPoolRunner runner { 2 };
    PageCamera::Limits limits = [] {
        PageCamera::Limits roomy;
        // Room for the engine's start in the first capture of the process, and for the
        // engine's render process when other test programs and a build share two cores
        // with it: it has been seen to answer nothing for more than 15 seconds there.
        roomy.load = test::patient(45s);
        // take waits ten seconds past this capture limit.
        roomy.capture = test::patient(60s);
        roomy.drawing = test::patient(20s);
        return roomy;
    }();
    // The real clock; the session-clock test swaps in a ManualClock instead.
    TimerClock clock;
    PageTools tools { runner, clock, limits };
};

TEST_F(PageCameraTest, APageIsTakenWithItsTitleProblemsAndScript)
{
    put("index.html",
        R"html(<!doctype html><title>Tide</title><body style="margin:0;background:rgb(42,157,143)">
<img src="gone.png"><script>console.error('first', {a: 1}); console.error('first', {a: 1});
setTimeout(() => { throw new Error('late'); }, 10);</script>)html");
    // The same error logged twice is kept once, and the missing image and the uncaught timer error
    // add one problem each, giving three. They are sorted because their arrival order is not
    // fixed.
    PageCapture::Request asked = request("index.html");
    asked.script = QStringLiteral("return { b: 2, a: [1, 'x'] };");
    asked.waitMs = 100;
    const PageCapture::Shot shot = take(asked);
    ASSERT_FALSE(shot.failure) << qPrintable(*shot.failure);
    EXPECT_EQ(shot.title, "Tide");
    // With no width or height given, the viewport is 1280 by 800.
    EXPECT_EQ(shot.size, QSizeF(1280, 800));
    // Object keys come back sorted, a before b, in compact JSON.
    EXPECT_EQ(shot.scriptResult, R"({"a":[1,"x"],"b":2})");
    QList<QString> problems = shot.problems;
    std::sort(problems.begin(), problems.end());
    EXPECT_EQ(problems,
        (QList<QString> {
            "Couldn’t load gone.png", "Uncaught Error: late (index.html:3)", R"(first {"a":1})" }));
    ASSERT_TRUE(shot.image);
    QImage image = QImage::fromData(*shot.image, "JPEG");
    EXPECT_EQ(image.size(), QSize(1280, 800));
    // Each channel is allowed a tolerance of 6 for JPEG loss.
    const QColor middle = image.pixelColor(640, 400);
    EXPECT_NEAR(middle.red(), 42, 6);
    EXPECT_NEAR(middle.green(), 157, 6);
    EXPECT_NEAR(middle.blue(), 143, 6);
}

TEST_F(PageCameraTest, WithoutAPictureTheTitleAndProblemsStillComeBack)
{
    put("index.html",
        R"html(<!doctype html><title>Tide</title><body><script>
setTimeout(() => { throw new Error('late'); }, 10);</script>)html");
    for (const bool fullPage : { false, true }) {
        SCOPED_TRACE(fullPage ? "full page" : "viewport");
        PageCapture::Request asked = request("index.html");
        asked.waitMs = 300;
        asked.fullPage = fullPage;
        asked.picture = false;
        const PageCapture::Shot shot = take(asked);
        ASSERT_FALSE(shot.failure) << qPrintable(*shot.failure);
        EXPECT_FALSE(shot.image);
        EXPECT_EQ(shot.title, "Tide");
        EXPECT_EQ(shot.problems, QList<QString> { "Uncaught Error: late (index.html:2)" });
    }
}

TEST_F(PageCameraTest, AVerdictOnAPageThatRunsNothingComesWithoutTheWait)
{
    // A wait far past the capture's own limit: only a skipped wait lets the verdict come,
    // with the problems of the load.
    put("index.html", R"html(<!doctype html><title>Still</title><body><img src="gone.png">)html");
    PageCapture::Request asked = request("index.html");
    // 600,000 ms is ten minutes, far past the 60 s capture limit.
    asked.waitMs = 600'000;
    asked.picture = false;
    const PageCapture::Shot shot = take(asked);
    ASSERT_FALSE(shot.failure) << qPrintable(*shot.failure);
    EXPECT_EQ(shot.title, "Still");
    EXPECT_EQ(shot.problems, QList<QString> { "Couldn’t load gone.png" });
}

TEST_F(PageCameraTest, ScriptResultsAreDescribed)
{
    put("index.html", "<title>s</title>");
    const struct {
        const char* script;
        QString result;
    } cases[] = {
        { "return 3;", "3" },
        { "return null;", "undefined" },
        { "", "" }, // no script
        { "await new Promise(r => setTimeout(r, 50)); return 'later';", "later" },
        { "throw new Error('boom');", "The script failed: boom" },
        { "return (", "The script failed: it couldn't be read as JavaScript." },
    };
    // Scripts accept await and return, so they run as the body of an async function. Null is
    // described as undefined. A thrown error or a syntax error becomes a sentence in scriptResult,
    // while the Shot itself reports no failure and still carries a picture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        PageCapture::Request asked = request("index.html");
        asked.script = QString::fromUtf8(c.script);
        const PageCapture::Shot shot = take(asked);
        EXPECT_FALSE(shot.failure);
        EXPECT_EQ(shot.scriptResult.value_or(QString()), c.result);
        EXPECT_TRUE(shot.image);
    }
    EXPECT_EQ(PageCamera::describe(QJsonValue(true)), "true");
    EXPECT_EQ(PageCamera::describe(QJsonValue(2.5)), "2.5");
    EXPECT_EQ(PageCamera::describe(QJsonValue(QString(5000, u'x'))).size(), 5000); // one word
    // Inside an array the same 5000-letter string is cut to a 4000-character description.
    EXPECT_EQ(PageCamera::describe(QJsonArray { QString(5000, u'x') }).size(), 4000);
}

TEST_F(PageCameraTest, ProblemsAreKeptToThirtyAndPagesToFourThousandPixels)
{
    put("tall.html", R"html(<title>tall</title><body style="margin:0">
<div style="height:10000px;background:rgb(231,111,81)"></div>
<script>for (let i = 0; i < 40; i++) console.error('error ' + i);</script>)html");
    // Forty errors are logged and only the first thirty are kept, so the last is error 29; the
    // 10,000-pixel page is cut to 4000 high.
    PageCapture::Request asked = request("tall.html");
    asked.fullPage = true;
    asked.width = 1280;
    const PageCapture::Shot shot = take(asked);
    ASSERT_FALSE(shot.failure);
    EXPECT_EQ(shot.size, QSizeF(1280, 4000));
    ASSERT_EQ(shot.problems.size(), 30);
    EXPECT_EQ(shot.problems.last(), "error 29");
    ASSERT_TRUE(shot.image);
    const QImage image = QImage::fromData(*shot.image, "JPEG");
    EXPECT_EQ(image.size(), QSize(1280, 4000));
    // Drawn to the bottom, not left white below the first screen.
    const QColor bottom = image.pixelColor(640, 3990);
    EXPECT_NEAR(bottom.red(), 231, 8);
    EXPECT_NEAR(bottom.green(), 111, 8);
    EXPECT_NEAR(bottom.blue(), 81, 8);

    // A short page keeps the viewport's height; a wide one is written 1,440 wide.
    put("short.html", "<title>short</title><p>short</p>");
    PageCapture::Request wide = request("short.html");
    wide.fullPage = true;
    wide.width = 2560;
    wide.height = 800;
    const PageCapture::Shot wideShot = take(wide);
    ASSERT_FALSE(wideShot.failure);
    EXPECT_EQ(wideShot.size, QSizeF(2560, 800));
    ASSERT_TRUE(wideShot.image);
    // 2560 by 800 scaled down to 1440 wide keeps the ratio: 800 × 1440 / 2560 = 450.
    EXPECT_EQ(imageSize(*wideShot.image), QSize(1440, 450));
}

TEST_F(PageCameraTest, ATallPageIsTakenDrawnToItsBottomWhileEveryCoreIsBusy)
{
    // Under load the view shows the page's earlier frame for a while after it grew: a
    // picture taken then ends in white where the page is blue.
    put("tall.html", R"html(<title>tall</title><body style="margin:0">
<div style="height:3800px;background:rgb(231,111,81)"></div>
<div style="height:200px;background:rgb(38,70,200)"></div>)html");
    std::atomic<bool> stop { false };
    std::vector<std::thread> busy;
    // One spinning thread per reported core, and at least one when hardware_concurrency returns 0
    // for an unknown count.
    const auto cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
        // Each thread spins on arbitrary arithmetic until stop is set, keeping its core busy.
        busy.emplace_back([&stop] {
            unsigned spun = 1;
            while (!stop.load(std::memory_order_relaxed))
                spun = spun * 1664525u + 1013904223u;
            return spun;
        });
    }
    // Sets stop and joins every spinner when the test leaves, even through an ASSERT that returns
    // early; a std::thread destroyed while joinable would end the program.
    struct Idle {
        std::atomic<bool>& stop;
        std::vector<std::thread>& busy;
        ~Idle()
        {
            stop = true;
            for (std::thread& thread : busy)
                thread.join();
        }
    } idle { stop, busy };

    // Twenty captures, two at a time as the tools run them.
    int taken = 0;
    for (int pair = 0; pair < 10; ++pair) {
        QList<PageCapture::Shot> shots;
        for (int i = 0; i < 2; ++i) {
            PageCapture::Request asked = request("tall.html");
            asked.fullPage = true;
            tools.capture(asked, [&shots](PageCapture::Shot shot) { shots.append(std::move(shot)); });
        }
        // Each pair is given 80 seconds.
        ASSERT_TRUE(test::waitFor([&shots] { return shots.size() == 2; }, 80000));
        for (const PageCapture::Shot& shot : shots) {
            SCOPED_TRACE(pair);
            // Under load a capture may give up, but only with the unfinished-drawing failure and
            // no picture; any other failure fails the test.
            if (shot.failure) {
                EXPECT_EQ(*shot.failure, PageCamera::unfinishedDrawing());
                EXPECT_FALSE(shot.image);
                continue;
            }
            ASSERT_TRUE(shot.image);
            const QImage image = QImage::fromData(*shot.image, "JPEG");
            ASSERT_EQ(image.size(), QSize(1280, 4000));
            // Points at the left edge, middle and right edge of the blue strip between 3800 and
            // 4000 must all be blue; an earlier frame would show white there.
            for (const int y : { 3805, 3900, 3995 }) {
                for (const int x : { 5, 640, 1275 }) {
                    const QColor seen = image.pixelColor(x, y);
                    EXPECT_NEAR(seen.red(), 38, 12) << x << ", " << y;
                    EXPECT_NEAR(seen.green(), 70, 12) << x << ", " << y;
                    EXPECT_NEAR(seen.blue(), 200, 12) << x << ", " << y;
                }
            }
            ++taken;
        }
    }
    // Not every capture may give up.
    EXPECT_GT(taken, 0);
}

TEST_F(PageCameraTest, APageThatNeverStopsMovingIsStillTakenWhole)
{
    // No two looks agree; every look is drawn to the bottom all the same.
    put("moving.html", R"html(<title>moving</title><body style="margin:0">
<div id="tick" style="height:100px"></div><div style="height:1500px;background:rgb(38,70,200)"></div>
<script>let n = 0; (function step() { tick.textContent = ++n; requestAnimationFrame(step); })();</script>)html");
    // The counter changes on every animation frame, yet the full page must still come back 1600
    // high (100 plus 1500) and blue near its bottom.
    PageCapture::Request asked = request("moving.html");
    asked.fullPage = true;
    const PageCapture::Shot shot = take(asked);
    ASSERT_FALSE(shot.failure) << qPrintable(*shot.failure);
    ASSERT_TRUE(shot.image);
    const QImage image = QImage::fromData(*shot.image, "JPEG");
    ASSERT_EQ(image.size(), QSize(1280, 1600));
    EXPECT_NEAR(image.pixelColor(640, 1590).blue(), 200, 12);
}

TEST_F(PageCameraTest, APictureIsWholeOnlyWhereEveryPixelWasDrawn)
{
    // An image filled opaque throughout counts as whole.
    QImage look(40, 30, QImage::Format_ARGB32_Premultiplied);
    look.fill(QColor(38, 70, 200));
    EXPECT_TRUE(PageCamera::whole(look));
    look.setPixelColor(39, 29, Qt::transparent); // the last corner not drawn yet
    EXPECT_FALSE(PageCamera::whole(look));
    EXPECT_FALSE(PageCamera::whole(QImage()));
}

TEST_F(PageCameraTest, FailuresAreSentences)
{
    QDir().mkpath(dir.filePath("../outside-camera"));
    put("index.html", "<title>x</title>");
    test::LoopbackHttpServer stalled; // takes the request and never answers
    stalled.respondWith([](const test::RecordedRequest&) {
        test::ScriptedReply reply;
        reply.holdOpen = true;
        return reply;
    });
    // Listening and then closing gives a local port that was just free, for the nothing-listening
    // case.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 nobody = closed.serverPort();
    closed.close();

    const struct {
        const char* name;
        PageCapture::Request asked;
        QString failure;
    } cases[] = {
        { "missing file", request("nothere.html"), "The page didn't load: the page file isn't there." },
        { "outside the folder", request("../index.html"), "The preview is outside the working folder." },
        { "nothing listening", request(QStringLiteral("http://127.0.0.1:%1/").arg(nobody)),
            PageCamera::nothingAnswering() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageCapture::Shot shot = take(c.asked);
        EXPECT_EQ(shot.failure, c.failure);
        EXPECT_FALSE(shot.image);
    }

    // A page that never loads, with the load limit made short.
    PageCamera::Limits quick = limits;
    quick.load = test::patient(3s);
    PageTools quickTools(runner, clock, quick);
    std::optional<PageCapture::Shot> stuck;
    quickTools.capture(
        request(stalled.url("/").toString()), [&stuck](PageCapture::Shot shot) { stuck = shot; });
    ASSERT_TRUE(test::waitFor([&stuck] { return stuck.has_value(); }, 20000));
    // The sentence names the same test::patient(3) seconds that was set as the load limit.
    EXPECT_EQ(stuck->failure,
        QStringLiteral("The page took longer than %1 seconds to load.").arg(test::patient(3)));

    // A page not yet seen drawn when the drawing limit comes gives no picture, but what it
    // reported.
    put("gone.html", "<title>gone</title><img src=gone.png>");
    PageCamera::Limits hasty = limits;
    // With a drawing limit of zero the page is never seen drawn in time.
    hasty.drawing = 0ms;
    PageTools hastyTools(runner, clock, hasty);
    std::optional<PageCapture::Shot> undrawn;
    hastyTools.capture(request("gone.html"), [&undrawn](PageCapture::Shot shot) { undrawn = shot; });
    ASSERT_TRUE(test::waitFor([&undrawn] { return undrawn.has_value(); }, 40000));
    EXPECT_EQ(undrawn->failure, PageCamera::unfinishedDrawing());
    EXPECT_FALSE(undrawn->image);
    EXPECT_EQ(undrawn->problems, QList<QString> { "Couldn’t load gone.png" });

    // A slow script runs into the capture's limit; a deadline already passed ends it at once.
    PageCapture::Request slow = request("index.html");
    // A promise that never settles keeps the script waiting until the deadline, 2.5 s scaled by
    // test::patient, ends the check.
    slow.script = QStringLiteral("await new Promise(() => {});");
    slow.deadline = QDateTime::currentDateTimeUtc().addMSecs(test::patient(2500));
    EXPECT_EQ(take(slow).failure, "The page check reached its time limit.");
    PageCapture::Request late = request("index.html");
    // A deadline one second in the past.
    late.deadline = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_EQ(take(late).failure, "The page check reached its time limit.");
}

TEST_F(PageCameraTest, TheTimeLimitIsReadOnTheSessionsClock)
{
    // The session's clock an hour off the wall clock either way: a deadline ten minutes
    // from the wall clock's now has passed, or one ten minutes before it is still ahead.
    put("index.html", "<title>Clocked</title>");
    const QDateTime wall = QDateTime::currentDateTimeUtc();
    const struct {
        const char* name;
        qint64 sessionAhead;
        qint64 deadline;
        std::optional<QString> failure;
    } cases[] = {
        { "passed", 3600, 600, QStringLiteral("The page check reached its time limit.") },
        { "still ahead", -3600, -600, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the session an hour ahead, the deadline ten minutes after wall time is fifty
        // minutes behind the session's now, so the check ends at once with no title. An hour
        // behind, a deadline ten minutes before wall time is still fifty minutes ahead, and the
        // page loads.
        ManualClock session(wall.addSecs(c.sessionAhead));
        PageTools sessionTools(runner, session, limits);
        PageCapture::Request asked = request("index.html");
        asked.picture = false;
        asked.deadline = wall.addSecs(c.deadline);
        std::optional<PageCapture::Shot> shot;
        sessionTools.capture(asked, [&shot](PageCapture::Shot taken) { shot = std::move(taken); });
        ASSERT_TRUE(test::waitFor([&shot] { return shot.has_value(); }, 40000));
        EXPECT_EQ(shot->failure, c.failure);
        EXPECT_EQ(shot->title, c.failure ? QString() : QStringLiteral("Clocked"));
    }
}

TEST_F(PageCameraTest, AStopEndsACaptureWithinAboutATenthOfASecond)
{
    test::LoopbackHttpServer stalled;
    stalled.respondWith([](const test::RecordedRequest&) {
        test::ScriptedReply reply;
        reply.holdOpen = true;
        return reply;
    });
    bool stop = false;
    PageCapture::Request asked = request(stalled.url("/").toString());
    // cancelled reads stop through the reference, so setting stop later reaches the running
    // capture.
    asked.cancelled = [&stop] { return stop; };
    std::optional<PageCapture::Shot> shot;
    tools.capture(asked, [&shot](PageCapture::Shot taken) { shot = std::move(taken); });
    // The server having seen the request shows the capture is loading, not queued, when it is
    // stopped.
    ASSERT_TRUE(test::waitFor([&stalled] { return !stalled.requests().isEmpty(); }, 20000));
    QElapsedTimer clock;
    clock.start();
    stop = true;
    ASSERT_TRUE(test::waitFor([&shot] { return shot.has_value(); }));
    // test::patient(300) leaves room around the tenth of a second for a slow machine.
    EXPECT_LT(clock.elapsed(), test::patient(300));
    EXPECT_EQ(shot->failure, "This page check was stopped.");
    EXPECT_TRUE(shot->problems.isEmpty());
}

TEST_F(PageCameraTest, AtMostTwoCapturesRunAndTheOthersWaitWithinTheirLimit)
{
    test::LoopbackHttpServer stalled;
    stalled.respondWith([](const test::RecordedRequest&) {
        test::ScriptedReply reply;
        reply.holdOpen = true;
        return reply;
    });
    QList<PageCapture::Shot> shots;
    for (int i = 0; i < 3; ++i) {
        PageCapture::Request asked = request(stalled.url(QStringLiteral("/%1").arg(i)).toString());
        // The third gets 1.5 s against the first two's 2.5 s, so it ends while still queued behind
        // them.
        asked.deadline = QDateTime::currentDateTimeUtc().addMSecs(test::patient(i == 2 ? 1500 : 2500));
        tools.capture(asked, [&shots](PageCapture::Shot taken) { shots.append(std::move(taken)); });
    }
    // Two captures hold the stalled server while the third waits its turn.
    ASSERT_TRUE(test::waitFor([this] { return tools.running() == 2; }));
    EXPECT_EQ(tools.waiting(), 1);
    // The third never got its turn and ended in its own time.
    ASSERT_TRUE(test::waitFor([&shots] { return shots.size() == 3; }, 20000));
    // The third page was never asked for; on a loaded machine the first two may end in
    // their time before their renderers ask either.
    EXPECT_LE(stalled.requests().size(), 2);
    for (const PageCapture::Shot& shot : shots)
        EXPECT_EQ(shot.failure, "The page check reached its time limit.");
}

TEST_F(PageCameraTest, OfflinePagesReachOnlyTheirFilesAndTheDevServer)
{
    test::LoopbackHttpServer server;
    server.respondWith(
        [](const test::RecordedRequest&) { return test::ScriptedReply::whole(200, "x", "text/plain"); });
    const int port = server.url().port();
    put("index.html",
        QStringLiteral(R"(<title>off</title><img src="http://127.0.0.1:%1/local.png">
<img src="https://example.invalid/remote.png"><img src="here.png">)")
            .arg(port)
            .toUtf8());
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::green);
    ASSERT_TRUE(tiny.save(dir.filePath("here.png")));

    PageCapture::Request asked = request("index.html");
    // Offline, both the loopback server and the remote host are refused, while the file beside the
    // page still loads.
    asked.offline = true;
    PageCapture::Shot shot = take(asked);
    ASSERT_FALSE(shot.failure);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(
        shot.problems.contains(QStringLiteral("Couldn’t load http://127.0.0.1:%1/local.png").arg(port)));
    EXPECT_TRUE(shot.problems.contains("Couldn’t load https://example.invalid/remote.png"));
    EXPECT_FALSE(shot.problems.contains("Couldn’t load here.png"));

    // The dev server this program runs for the folder may be reached, whatever its
    // package.json names; another folder's may not.
    const QString own = folder;
    // The lookup names a port only for this folder, so the loopback server is reached and sees one
    // request.
    tools.setServerPort(
        [own, port](const QString& asked) { return asked == own ? std::optional<int>(port) : std::nullopt; });
    shot = take(asked);
    ASSERT_FALSE(shot.failure);
    EXPECT_EQ(server.requests().size(), 1);
    // A port returned for another server, port + 1, doesn't open this one, so the count stays at
    // one.
    tools.setServerPort([port](const QString&) { return std::optional<int>(port + 1); });
    shot = take(asked);
    EXPECT_EQ(server.requests().size(), 1);
    // With the lookup cleared, only package.json can name the port.
    tools.setServerPort({});

    // The folder's own dev server, as its package.json names it, may be reached.
    put("package.json", QStringLiteral(R"({"scripts": {"dev": "vite --port %1"}})").arg(port).toUtf8());
    shot = take(asked);
    ASSERT_FALSE(shot.failure);
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(PageProfile::allows(QUrl("quillhaven-page://site/a.js"), true, {}));
    EXPECT_FALSE(PageProfile::allows(QUrl("http://0.0.0.0:5173/"), true, { 5173 }));
    EXPECT_FALSE(PageProfile::allows(QUrl("http://localhost/"), true, { 5173 }));
    EXPECT_TRUE(PageProfile::allows(QUrl("HTTP://LOCALHOST:5173/"), true, { 5173 }));
    EXPECT_TRUE(PageProfile::allows(QUrl("https://example.com/"), false, {}));
}

} // namespace
} // namespace qh
