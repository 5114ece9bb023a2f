/*
 * Checks the panel that says nothing is answering at a page address and offers to start that
 * folder's dev server. The first test gives a fresh panel a state, a plan and whether that plan
 * was started before, then compares its lines of text and whether it has a start button. The
 * second paints the panel and clicks it. The third follows real DevServers and DevServerPlans: the
 * plan is read only when the on-demand runner runs, a click starts the server, it is stopped, and
 * a refresh reads the plan again.
 */
#include "Pages/ServerNeeded.h"

#include "Design/Brand/Brand.h"
#include "app/Design/PixelProbe.h"
#include "support/OnDemandRunner.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qh {
namespace {

using ServerKind = DevServers::State::Kind;

// An npm plan that needs an install first, which is why its command reads "npm install && npm run
// dev" in the first test, while the third test's folder already has node_modules and its command
// reads "npm run dev".
DevServerPlans::Entry vitePlan()
{
    DevServerPlan plan;
    plan.manager = QStringLiteral("npm");
    plan.script = QStringLiteral("dev");
    plan.needsInstall = true;
    plan.port = 5173;
    plan.text = QStringLiteral("vite --port 5173");
    return DevServerPlans::Entry { true, plan };
}

TEST(ServerNeeded, SaysWhatTheServerDoesInEachState)
{
    const QString command = QStringLiteral("npm install && npm run dev");
    const QString script = QStringLiteral("package.json \"dev\": vite --port 5173");
    const QString nothing = QStringLiteral("Nothing is running at localhost:5173");
    // The table pins down these rules: the package.json script line shows only before the first
    // start with that plan; a running server whose page didn't answer reads as idle; a starting
    // server offers no button; the last State field switches a failure's heading from stopped to
    // didn't answer; and an Entry not read yet shows only the first line.
    const struct {
        const char* name;
        DevServers::State state;
        DevServerPlans::Entry plan;
        bool startedBefore;
        QStringList texts;
    } cases[] = {
        { "idle before the first start: the command and the script", {}, vitePlan(), false,
            { nothing, "Start the dev server", command, script } },
        { "idle after a start with that plan", {}, vitePlan(), true,
            { nothing, "Start the dev server", command } },
        { "running but the page didn't answer",
            { ServerKind::Running, {}, QUrl("http://localhost:5173/"), false }, vitePlan(), true,
            { nothing, "Start the dev server", command } },
        { "starting without a line", { ServerKind::Starting, {}, {}, false }, vitePlan(), false,
            { "Starting the dev server…" } },
        { "starting with its line", { ServerKind::Starting, "Installing packages…", {}, false }, vitePlan(),
            true, { "Starting the dev server…", "Installing packages…" } },
        { "failed with why", { ServerKind::Failed, "Error: Cannot find module 'vite'", {}, false },
            vitePlan(), true,
            { "The dev server stopped", "Error: Cannot find module 'vite'", "Start the dev server",
                command } },
        { "gave up answering",
            { ServerKind::Failed, "It didn't answer at localhost:5173 after 120 tries. Its last line: ready",
                {}, true },
            vitePlan(), true,
            { "The dev server didn't answer",
                "It didn't answer at localhost:5173 after 120 tries. Its last line: ready",
                "Start the dev server", command } },
        { "no plan", {}, DevServerPlans::Entry { true, std::nullopt }, false,
            { nothing, "Start it in a terminal, then reload." } },
        { "plan not read yet", {}, DevServerPlans::Entry {}, false, { nothing } },
        { "failed without a plan", { ServerKind::Failed, "It exited with code 1.", {}, false },
            DevServerPlans::Entry { true, std::nullopt }, false,
            { "The dev server stopped", "It exited with code 1.", "Start it in a terminal, then reload." } },
    };
    // A fresh panel per case, so no case's state or startedBefore carries into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerNeeded panel;
        panel.resize(360, 260);
        panel.setLabel(QStringLiteral("localhost:5173"));
        panel.setState(c.state);
        panel.setPlan(c.plan, c.startedBefore);
        EXPECT_EQ(panel.texts(), c.texts);
        // The button exists exactly when the start text is shown.
        EXPECT_EQ(panel.startButton().isEmpty(), !c.texts.contains(QStringLiteral("Start the dev server")));
    }
}

TEST(ServerNeeded, PaintsACopperButtonOnWhiteThatStartsTheServer)
{
    ServerNeeded panel;
    panel.resize(360, 260);
    panel.setLabel(QStringLiteral("localhost:5173"));
    panel.setPlan(vitePlan(), false);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Pixels per point, taken from the grab's width: a 720-pixel grab of the 360-point panel gives
    // 2, so points are scaled before pixels are read.
    const qreal scale = shot.width() / qreal(panel.width());
    const QRectF button = panel.startButton();
    ASSERT_FALSE(button.isEmpty());
    EXPECT_GT(button.top(), 12);
    EXPECT_LT(button.bottom(), panel.height() - 12);
    const auto at = [&](QPointF point) { return shot.pixel(int(point.x() * scale), int(point.y() * scale)); };
    // The corner must be white, and a point 4 in from the button's right end must be copper, each
    // within the given colour distance.
    EXPECT_LE(test::distance(at({ 4, 4 }), qRgb(255, 255, 255)), 1);
    EXPECT_LE(test::distance(at({ button.right() - 4, button.center().y() }), Brand::copper.rgb()), 2);

    QSignalSpy started(&panel, &ServerNeeded::startRequested);
    // A click outside the button emits nothing; one at its centre emits startRequested once.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(started.count(), 0);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, button.center().toPoint());
    EXPECT_EQ(started.count(), 1);

    // While it starts there is no button to press.
    panel.setState(DevServers::State { ServerKind::Starting, {}, {}, false });
    EXPECT_TRUE(panel.startButton().isEmpty());
    QTest::mouseClick(&panel, Qt::LeftButton, {}, button.center().toPoint());
    EXPECT_EQ(started.count(), 1);
}

TEST(ServerNeeded, FollowsTheFolderAndStartsItsServerWithThePageAddress)
{
    // A dev script of sleep 30 keeps a process up until it is stopped, and the existing
    // node_modules means no install is needed.
    QTemporaryDir folder;
    QFile package(folder.filePath(QStringLiteral("package.json")));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write(R"({"scripts":{"dev":"sleep 30"}})");
    package.close();
    QDir(folder.path()).mkdir(QStringLiteral("node_modules"));

    OnDemandRunner runner;
    DevServerPlans plans(runner);
    DevServers servers;
    ServerNeeded panel;
    panel.resize(360, 260);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.follow(servers, plans, folder.path(), QUrl(QStringLiteral("http://localhost:5173/")));
    // The plan is read on the runner, never by the panel itself.
    EXPECT_EQ(panel.texts(), QStringList { "Nothing is running at localhost:5173" });
    // Exactly one job, the plan read, was queued; its result reaches the panel later, hence the
    // wait for four lines.
    EXPECT_EQ(runner.runAll(), 1);
    ASSERT_TRUE(test::waitFor([&] { return panel.texts().size() == 4; }));
    // After the heading and the button text come the command without an install and the script
    // line, because this plan hasn't been started yet.
    EXPECT_EQ(panel.texts().mid(2), (QStringList { "npm run dev", "package.json \"dev\": sleep 30" }));

    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.startButton().center().toPoint());
    EXPECT_EQ(panel.texts(), QStringList { "Starting the dev server…" });
    EXPECT_EQ(servers.state(folder.path()).kind, ServerKind::Starting);
    servers.stop(folder.path());
    // Started once with this script: it isn't repeated.
    EXPECT_EQ(panel.texts(),
        (QStringList { "Nothing is running at localhost:5173", "Start the dev server", "npm run dev" }));
    // Waits up to 8000 ms for groupOf to report 0 for the folder, so the stop has finished before
    // the test ends.
    ASSERT_TRUE(test::waitFor([&] { return servers.groupOf(folder.path()) == 0; }, 8000));

    // The folder changed: its plan is read again.
    plans.refresh(folder.path());
    // A refresh queues exactly one more read of the plan.
    EXPECT_EQ(runner.runAll(), 1);
}

} // namespace
} // namespace qh
