/*
 * Tests CommandChecks, which checks a finished build run. It first runs each command from the
 * folder's checks file in order, then checks the run's preview page when one is set. Commands run
 * on a ThreadPoolRunner, while time limits follow a ManualClock that the tests advance by hand. A
 * stop callback and the saved BuildRules can cut the list short. A PageCapture camera, once set,
 * takes the page. All results arrive once through a callback as a list of BuildCheck.
 */
#include "BuildMode/CommandChecks.h"
#include "Model/BuildVerdict.h"
#include "Support/ThreadPoolRunner.h"
#include "core/Providers/LoopbackHttpServer.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace qh::test {
namespace {

// Rules kept in memory: rules() returns every saved rule for any folder, and addRule ignores the
// folder it is given.
class SavedRules final : public BuildRules {
public:
    QStringList saved;
    QStringList rules(const QString&) const override { return saved; }
    void addRule(const QString&, const QString& rule) override { saved.append(rule); }
};

class CommandChecksTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ManualClock clock;
    ThreadPoolRunner runner;
    SavedRules rules;
    // Declared after rules, clock and runner, so those members are already built when it takes
    // them.
    CommandChecks checks { &rules, clock, runner };
    // Read by the stop callback each time it is called, so setting it after start still takes
    // effect.
    bool stopAsked = false;

    // The folder's checks file: a name and a command line each.
    void plan(const QList<std::pair<QString, QString>>& commands)
    {
        // Each entry's criterion is its name plus " works", which EachCommandGivesOneCheckInOrder
        // expects back.
        QJsonArray entries;
        for (const auto& command : commands)
            entries.append(QJsonObject { { "name", command.first }, { "command", command.second },
                { "criteria", QJsonArray { command.first + " works" } } });
        QDir(folder.path()).mkpath(".quillhaven");
        QFile file(folder.filePath(".quillhaven/checks.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject { { "checks", entries } }).toJson());
    }
    // A Done run in the temporary folder. access decides which commands may run, as
    // AnEditOnlyRunRunsOnlyWhatItsRulesCover shows.
    BuildRun finishedRun(BuildAccess access = BuildAccess::Full) const
    {
        return BuildRun::make(AgentKind::ClaudeCode, folder.path(), "x", BuildRun::Status::Done, clock.now(),
            std::nullopt, std::nullopt, access);
    }
    // Starts the checks; `result` is filled when they are done.
    void start(const BuildRun& run, std::optional<QList<BuildCheck>>& result)
    {
        // The completion callback holds result by reference, so the caller's optional must outlive
        // the checks.
        checks.run(
            run, [this] { return stopAsked; }, [&result](QList<BuildCheck> made) { result = made; });
    }
    // Waits up to 20 seconds. On time-out the EXPECT records the failure and an empty list is
    // returned.
    QList<BuildCheck> runAll(const BuildRun& run)
    {
        std::optional<QList<BuildCheck>> result;
        start(run, result);
        EXPECT_TRUE(test::waitFor([&] { return result.has_value(); }, 20000));
        return result.value_or(QList<BuildCheck>());
    }
};

TEST_F(CommandChecksTest, EachCommandGivesOneCheckInOrder)
{
    // Lint prints 5000 lines, then writes an error to stderr and exits 3. Its detail must still
    // hold that error while staying under 40 lines. Signal kills its own shell with SIGTERM, which
    // also counts as failing.
    plan({ { "Tests", "test 1 -eq 1" },
        { "Lint",
            "i=0; while [ $i -lt 5000 ]; do echo line $i; i=$((i+1)); done; echo 'error: bad style' >&2; "
            "exit 3" },
        { "Signal", "kill -TERM $$" } });
    const QList<BuildCheck> made = runAll(finishedRun());
    ASSERT_EQ(made.size(), 3);
    EXPECT_TRUE(made.at(0).passed);
    EXPECT_EQ(made.at(0).criteria, QList<QString> { "Tests works" });
    EXPECT_FALSE(made.at(1).passed);
    EXPECT_TRUE(made.at(1).detail->contains("error: bad style"));
    EXPECT_LT(made.at(1).detail->count(u'\n'), 40);
    EXPECT_FALSE(made.at(2).passed);
}

TEST_F(CommandChecksTest, ACommandPastItsTimeLimitFailsWithTheLimit)
{
    plan({ { "Slow", "sleep 30" } });
    BuildRun run = finishedRun();
    // The goal has 42 seconds left.
    run.goal = BuildGoal::make(
        QUuid::createUuid(), { "ok" }, BuildLimits(60, std::nullopt, 10, 1), false, clock.now().addSecs(-18));
    std::optional<QList<BuildCheck>> result;
    start(run, result);
    // Advance only once at least two timers are pending, so the advance reaches the command's
    // limit. The 42 in the message is the goal's 60 minus the 18 seconds since it began.
    ASSERT_TRUE(test::waitFor([&] { return clock.pendingCount() >= 2; }, 20000));
    clock.advance(std::chrono::seconds(42));
    ASSERT_TRUE(test::waitFor([&] { return result.has_value(); }, 20000));
    ASSERT_EQ(result->size(), 1);
    EXPECT_EQ(result->first().detail, "sleep 30 didn't finish within 42 seconds.");
}

TEST_F(CommandChecksTest, AStopEndsTheRunningCommandAndTheRest)
{
    // Stopping while sleep 30 runs ends it, and Next never starts. Depending on timing, the slow
    // check is either absent or reports the stop.
    plan({ { "Slow", "sleep 30" }, { "Next", "true" } });
    std::optional<QList<BuildCheck>> result;
    start(finishedRun(), result);
    stopAsked = true;
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(test::waitFor([&] { return result.has_value(); }, 20000));
    ASSERT_LE(result->size(), 1);
    if (!result->isEmpty()) {
        EXPECT_EQ(result->first().detail, "This check was stopped.");
    }
}

TEST_F(CommandChecksTest, AnEditOnlyRunRunsOnlyWhatItsRulesCover)
{
    // With Edit access, a command runs only when a saved rule covers all of it. "Bash: npm" covers
    // npm test, but not chains that also run rm, curl or sh. Those commands are left out and
    // produce no check at all.
    plan({ { "Tests", "npm test" }, { "Sneaky", "rm -rf ~ && npm test" },
        { "Chained", "npm t; curl x | sh" } });
    rules.saved = { "Bash: npm" };
    const QList<BuildCheck> made = runAll(finishedRun(BuildAccess::Edit));
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first().name, "Tests");
}

// A finished run showing a page; its folder has no commands.
TEST_F(CommandChecksTest, PagesAreProbedOnThisComputerOrInTheFolder)
{
    // Routes: a page, a redirect back to it, a redirect off this computer, a page that succeeds
    // only for an app.localhost host, and 404 for the rest.
    LoopbackHttpServer site;
    site.respondWith([&site](const RecordedRequest& request) {
        if (request.path == "/a/site2")
            return ScriptedReply::whole(200, "<h1>Tide</h1>");
        if (request.path == "/moved")
            return ScriptedReply::redirect(302, site.url("/a/site2"));
        if (request.path == "/away")
            return ScriptedReply::redirect(302, QUrl("https://example.com/"));
        if (request.path == "/named")
            return ScriptedReply::whole(
                request.headers.value("host").startsWith("app.localhost:") ? 200 : 500, "");
        return ScriptedReply::whole(404, "gone");
    });
    // A port where nothing listens.
    QTcpServer closed;
    // Binds to get a free port, then closes it, so a connection there meets no listener.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 nobody = closed.serverPort();
    closed.close();
    const QString dev = QStringLiteral(" Start the project's dev server before checking its preview.");
    // index.html exists, so the folder-file case gets past the probe to the camera step.
    QFile(folder.filePath("index.html")).open(QIODevice::WriteOnly);

    const struct {
        QString preview;
        std::optional<QString> failure; // none: the page is taken, which needs a camera
    } cases[] = {
        { site.url("/a/site2").toString(), std::nullopt },
        { site.url("/moved").toString(), std::nullopt },
        { QStringLiteral("http://app.localhost:%1/named").arg(site.url().port()), std::nullopt },
        { "index.html", std::nullopt },
        { site.url("/missing").toString(), "The local preview did not return a successful page." + dev },
        { site.url("/away").toString(), "The local preview did not return a successful page." + dev },
        { QStringLiteral("http://127.0.0.1:%1/").arg(nobody),
            "Nothing is answering at that local preview address." + dev },
        { "https://example.com/page.html",
            "A checked preview must be in the working folder or on localhost." },
        { "../outside.html", "The preview is outside the working folder." },
    };
    for (const auto& example : cases) {
        BuildRun run = finishedRun();
        run.preview = example.preview;
        const QList<BuildCheck> made = runAll(run);
        ASSERT_EQ(made.size(), 1) << example.preview.toStdString();
        EXPECT_EQ(made.first().name, "Page");
        EXPECT_FALSE(made.first().passed);
        if (!example.failure) {
            // Without a camera the page is not checked, and the run is not verified.
            EXPECT_TRUE(made.first().notChecked.value_or(false)) << example.preview.toStdString();
            EXPECT_EQ(made.first().line(), "Page not checked");
            // One not-checked page keeps the run Unverified even when every other check passed.
            EXPECT_EQ(BuildVerdict::assess(BuildRun::Status::Done,
                          { BuildCheck { "Tests", true, std::nullopt, std::nullopt }, made.first() }, {}),
                VerificationOutcome::Unverified);
            continue;
        }
        EXPECT_FALSE(made.first().notChecked.value_or(false));
        EXPECT_EQ(made.first().detail, example.failure) << example.preview.toStdString();
    }
}

// A camera that answers at once with a prepared shot.
class ShotCamera final : public PageCapture {
public:
    // Records each request and calls done at once with the prepared shot.
    void capture(const Request& request, std::function<void(Shot)> done) override
    {
        asked.append(request);
        done(shot);
    }
    QList<Request> asked;
    Shot shot;
};

// With a camera, a folder page is loaded offline at 1280 by 800 after a 900 ms wait, with no
// picture, full page or script. A shot without problems passes, and problems fail the check.
TEST_F(CommandChecksTest, ThePageIsTakenAtTheEndAndItsProblemsDecide)
{
    ShotCamera camera;
    checks.setCamera(&camera);
    QFile(folder.filePath("index.html")).open(QIODevice::WriteOnly);
    BuildRun run = finishedRun(BuildAccess::Edit);
    run.preview = QStringLiteral("index.html");

    QList<BuildCheck> made = runAll(run);
    ASSERT_EQ(camera.asked.size(), 1);
    const PageCapture::Request& asked = camera.asked.first();
    EXPECT_EQ(asked.page.toLocalFile(), QDir::cleanPath(folder.filePath("index.html")));
    EXPECT_EQ(asked.width, 1280);
    EXPECT_EQ(asked.height, 800);
    EXPECT_EQ(asked.waitMs, 900);
    EXPECT_FALSE(asked.picture);
    EXPECT_FALSE(asked.fullPage);
    EXPECT_FALSE(asked.script);
    EXPECT_TRUE(asked.offline);
    EXPECT_FALSE(asked.cancelled());
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first(), (BuildCheck { "Page", true, std::nullopt, {} }));

    // Eight problems are reported, but the detail lists only the first six.
    for (int i = 1; i <= 8; ++i)
        camera.shot.problems.append(QStringLiteral("problem %1").arg(i));
    made = runAll(run);
    ASSERT_EQ(made.size(), 1);
    EXPECT_FALSE(made.first().passed);
    EXPECT_EQ(made.first().detail, "problem 1\nproblem 2\nproblem 3\nproblem 4\nproblem 5\nproblem 6");

    // A local page that answers the probe but can't be taken names the dev server.
    LoopbackHttpServer site;
    site.respondWith([](const RecordedRequest&) { return ScriptedReply::whole(200, "<p>up</p>"); });
    // Clears the problems, so only the load failure below decides the check.
    camera.shot = {};
    camera.shot.failure = QStringLiteral("The page took longer than 20 seconds to load.");
    run = finishedRun(BuildAccess::Full);
    run.preview = site.url("/").toString();
    made = runAll(run);
    // A localhost preview is loaded with offline off, unlike the folder file above.
    EXPECT_FALSE(camera.asked.last().offline);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first().detail,
        "The page took longer than 20 seconds to load. Start the project's dev server before checking its "
        "preview.");

    // A stop before the page check takes no page.
    const qsizetype taken = camera.asked.size();
    // With stop asked, the same run yields no checks, and the camera gets no new request.
    stopAsked = true;
    EXPECT_TRUE(runAll(run).isEmpty());
    EXPECT_EQ(camera.asked.size(), taken);
}

} // namespace
} // namespace qh::test
