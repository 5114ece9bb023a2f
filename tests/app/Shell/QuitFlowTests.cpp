/*
 * Drives QuitFlow through QuitWorld, whose seams supply the live builds, stopping a build, the
 * shutting-down flag, whether a deck is open, saving and its error, and scripted answers to
 * alerts. request() answers Now, Cancel, Later or Ignored. Later means builds are being stopped,
 * and the outcome comes afterwards through the decided signal, once polls driven by ManualClock
 * see the builds gone or the stop limit pass. Tests cover the alert texts, the save-only path,
 * keeping builds, stopping them, a request made while an alert is up, and the quiet save.
 */
#include "Shell/QuitFlow.h"
#include "support/ManualClock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>

using namespace qh;
using namespace std::chrono_literals;

namespace {

// A world of builds, a deck and a person answering alerts from a script.
struct QuitWorld {
    QList<QUuid> live;
    QList<QUuid> stopped;
    QList<bool> shuttingDown;
    bool deck = true;
    std::deque<bool> saves; // results of the saves, in turn; true once they run out
    // Counts every call to the save seam, including those made after saves runs out.
    int saveCalls = 0;
    std::optional<QString> saveError;
    // Button indexes the ask seam returns, in order; each case must script one answer for every
    // alert it raises.
    std::deque<int> answers;
    QList<QuitAlert> asked;
    // Builds leave `live` this many polls after being stopped; -1: never.
    int pollsToEnd = 0;
    // Runs inside the ask seam before the answer is read, so a test can make a request while an
    // alert is up.
    std::function<void()> duringAsk;

    QuitFlow::Seams seams()
    {
        // The lambdas follow the order of the Seams members: live builds, stop, shutting-down
        // flag, deck present, save, save error, ask.
        return QuitFlow::Seams {
            [this] { return live; },
            [this](const QUuid& id) {
                stopped.append(id);
                // Only with pollsToEnd 0 does a stop remove the build at once; otherwise the
                // test's poll loop clears live itself, and with -1 nothing ever does.
                if (pollsToEnd == 0)
                    live.removeAll(id);
            },
            [this](bool on) { shuttingDown.append(on); },
            [this] { return deck; },
            [this] {
                ++saveCalls;
                // An empty saves deque means every further save succeeds.
                if (saves.empty())
                    return true;
                const bool saved = saves.front();
                saves.pop_front();
                return saved;
            },
            [this] { return saveError; },
            [this](const QuitAlert& alert) {
                asked.append(alert);
                if (duringAsk)
                    duringAsk();
                const int answer = answers.front();
                answers.pop_front();
                return answer;
            },
        };
    }
};

QList<QUuid> builds(int n)
{
    QList<QUuid> ids;
    for (int i = 0; i < n; ++i)
        ids.append(QUuid::createUuid());
    return ids;
}

} // namespace

TEST(QuitFlowTest, AlertTextsFollowTheNumberOfBuildsAndTheSave)
{
    // Shared ending of the detail text for one build or many.
    const QString tail = QStringLiteral(
        ". Whatever was already changed in the folder stays, and you can carry on later from the card.");
    const QuitAlert one = QuitFlow::buildsAlert(1);
    EXPECT_EQ(one.message, "A build is still running");
    EXPECT_EQ(one.detail, "Quitting stops it where it is" + tail);
    EXPECT_EQ(one.buttons, QStringList({ "Stop and Quit", "Keep Building" }));
    const QuitAlert three = QuitFlow::buildsAlert(3);
    EXPECT_EQ(three.message, "3 builds are still running");
    EXPECT_EQ(three.detail, "Quitting stops them where they are" + tail);

    // The first save alert puts the error, a blank line, then the loss warning; with nullopt the
    // second alert's detail begins with the blank line.
    const QuitAlert first = QuitFlow::firstSaveAlert(QStringLiteral("The disk is full."));
    EXPECT_EQ(first.message, "Your latest changes couldn't be saved");
    EXPECT_EQ(first.detail, "The disk is full.\n\nIf you quit now, changes since the last save are lost.");
    EXPECT_EQ(first.buttons, QStringList({ "Keep Quillhaven Open", "Quit Anyway" }));
    const QuitAlert second = QuitFlow::secondSaveAlert(std::nullopt);
    EXPECT_EQ(second.detail, "\n\nKeep the app open to retry or export your work.");
    EXPECT_EQ(second.buttons, QStringList({ "Keep Open", "Quit Anyway" }));
}

// Requests without live builds are answered at once.
TEST(QuitFlowTest, WithoutBuildsTheSaveDecides)
{
    struct Case {
        const char* name;
        bool deck;
        std::deque<bool> saves;
        std::deque<int> answers;
        QuitFlow::Reply reply;
        int saveCalls;
        int alerts;
    };
    // With no deck the save seam is never called; a failed save raises firstSaveAlert with
    // saveError, where answer 0 keeps the app open (Cancel) and 1 quits (Now).
    const Case cases[] = {
        { "no deck quits without saving", false, {}, {}, QuitFlow::Reply::Now, 0, 0 },
        { "a good save quits", true, { true }, {}, QuitFlow::Reply::Now, 1, 0 },
        { "a failed save, keep open", true, { false }, { 0 }, QuitFlow::Reply::Cancel, 1, 1 },
        { "a failed save, quit anyway", true, { false }, { 1 }, QuitFlow::Reply::Now, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        QuitWorld world;
        world.deck = c.deck;
        world.saves = c.saves;
        world.answers = c.answers;
        world.saveError = QStringLiteral("The library is unavailable.");
        QuitFlow flow(world.seams(), clock);
        EXPECT_EQ(flow.request(), c.reply);
        EXPECT_EQ(world.saveCalls, c.saveCalls);
        ASSERT_EQ(world.asked.size(), c.alerts);
        if (c.alerts) {
            EXPECT_EQ(world.asked.front(), QuitFlow::firstSaveAlert(world.saveError));
        }
        // None of these paths touches the shutting-down flag, and the flow is back to Running.
        EXPECT_EQ(flow.state(), QuitFlow::State::Running);
        EXPECT_TRUE(world.shuttingDown.isEmpty());
    }
}

TEST(QuitFlowTest, KeepBuildingLeavesTheBuildsAlone)
{
    ManualClock clock;
    QuitWorld world;
    world.live = builds(2);
    // Answer 1 on the builds alert is Keep Building: nothing is stopped and nothing is saved.
    world.answers = { 1 };
    QuitFlow flow(world.seams(), clock);
    EXPECT_EQ(flow.request(), QuitFlow::Reply::Cancel);
    EXPECT_EQ(world.asked.front(), QuitFlow::buildsAlert(2));
    EXPECT_TRUE(world.stopped.isEmpty());
    EXPECT_EQ(world.saveCalls, 0);
    EXPECT_EQ(flow.state(), QuitFlow::State::Running);
}

// Stop and Quit: stop every build, wait for them to end with the shutting-down flag set,
// then save; the answer follows the save.
TEST(QuitFlowTest, StopAndQuitWaitsForTheBuildsThenSaves)
{
    struct Case {
        const char* name;
        int pollsToEnd;
        std::deque<bool> saves;
        std::deque<int> answers; // after "Stop and Quit"
        bool quit;
        std::chrono::milliseconds settled; // when the answer came
    };
    // Worked trace of three looks: polls 0 and 1 leave live alone, poll 2 clears it, and the third
    // advance decides, so elapsed is 3 × pollInterval = 150ms. A build that never ends is decided
    // only when the elapsed time reaches stopLimit.
    const Case cases[] = {
        { "builds end at once", 0, { true }, {}, true, 0ms },
        { "builds end after three looks", 3, { true }, {}, true, 150ms },
        { "a build that never ends is left after the limit", -1, { true }, {}, true, QuitFlow::stopLimit },
        { "the save fails, keep open", 0, { false }, { 0 }, false, 0ms },
        { "the save fails, quit anyway", 0, { false }, { 1 }, true, 0ms },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        QuitWorld world;
        world.live = builds(3);
        world.pollsToEnd = c.pollsToEnd;
        world.saves = c.saves;
        // Answer 0 on the builds alert is Stop and Quit; the case's own answers follow for the
        // save alert.
        world.answers = { 0 };
        world.answers.insert(world.answers.end(), c.answers.begin(), c.answers.end());
        QuitFlow flow(world.seams(), clock);
        QSignalSpy decided(&flow, &QuitFlow::decided);

        // Later: stop is called for all three builds and the flag goes on; a second request while
        // stopping is Ignored, and nothing is saved yet.
        ASSERT_EQ(flow.request(), QuitFlow::Reply::Later);
        EXPECT_EQ(world.stopped.size(), 3);
        EXPECT_EQ(world.shuttingDown, QList<bool>({ true }));
        EXPECT_EQ(flow.state(), QuitFlow::State::StoppingBuilds);
        EXPECT_EQ(flow.request(), QuitFlow::Reply::Ignored);
        EXPECT_EQ(world.saveCalls, 0);

        std::chrono::milliseconds elapsed = 0ms;
        // A zero advance lets the flow make its first check; when the builds ended at once it
        // decides here, and elapsed stays 0.
        clock.advance(0ms);
        // The 20-second bound ends the loop even if decided never fires, so the assertion below
        // reports it.
        for (int poll = 0; decided.isEmpty() && elapsed < 20s; ++poll) {
            if (c.pollsToEnd > 0 && poll + 1 == c.pollsToEnd)
                world.live.clear();
            clock.advance(QuitFlow::pollInterval);
            elapsed += QuitFlow::pollInterval;
        }
        ASSERT_EQ(decided.size(), 1);
        EXPECT_EQ(decided.front().front().toBool(), c.quit);
        EXPECT_EQ(elapsed, c.settled);
        // Whatever the path, the flag goes on once and off once, and exactly one save is made.
        EXPECT_EQ(world.shuttingDown, QList<bool>({ true, false }));
        EXPECT_EQ(world.saveCalls, 1);
        if (!c.answers.empty()) {
            // A failed save after stopping builds raises secondSaveAlert, whose error is nullopt
            // because saveError was never set.
            EXPECT_EQ(world.asked.back(), QuitFlow::secondSaveAlert(std::nullopt));
        }
        EXPECT_EQ(flow.state(), QuitFlow::State::Running);
    }
}

TEST(QuitFlowTest, ARequestWhileAskingIsIgnored)
{
    ManualClock clock;
    QuitWorld world;
    world.saves = { false };
    world.answers = { 0 };
    QuitFlow flow(world.seams(), clock);
    std::optional<QuitFlow::Reply> nested;
    // The nested request runs while the first save alert is up; it gets Ignored and raises no
    // second alert.
    world.duringAsk = [&] { nested = flow.request(); };
    EXPECT_EQ(flow.request(), QuitFlow::Reply::Cancel);
    EXPECT_EQ(nested, QuitFlow::Reply::Ignored);
    EXPECT_EQ(world.asked.size(), 1);
}

TEST(QuitFlowTest, QuietSaveAsksNothing)
{
    ManualClock clock;
    QuitWorld world;
    world.live = builds(1);
    world.saves = { false };
    QuitFlow flow(world.seams(), clock);
    // saveQuietly returns the save's result and never raises an alert, even with a live build;
    // with no deck open it returns true.
    EXPECT_FALSE(flow.saveQuietly());
    EXPECT_TRUE(world.asked.isEmpty());
    world.deck = false;
    EXPECT_TRUE(flow.saveQuietly());
}
