// The official MCP client (@modelcontextprotocol/sdk, pinned in scripts/setup) speaks to
// the tool endpoint of a live run with a goal: with the token in the path, and with it in
// a bearer header. Skipped without Node.js or the package, except on CI.

#include "AgentBridge/AgentBridge.h"

#include "support/ManualClock.h"

#include "core/BuildMode/BuildManagerFixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace qh {
namespace {

// Both paths are fixed at compile time relative to QH_FIXTURES_DIR. SetUp checks this folder for
// the SDK's node_modules, and the client script receives it as its first argument.
const QString agentsFolder = QStringLiteral(QH_FIXTURES_DIR "/../../.agents");
const QString clientScript = QStringLiteral(QH_FIXTURES_DIR "/../core/AgentBridge/OfficialClient.cjs");

// The parameter is the string "path" or "bearer". It reaches the client script unchanged as its
// last argument and picks where the script puts the token, so the one test body runs once for each
// place.
class OfficialClientTests : public ::testing::TestWithParam<const char*> {
protected:
    // Off CI, a missing node or SDK skips the test. On CI it fails instead, and FAIL returns at
    // once, so GTEST_SKIP is reached only off CI. The bridge is given the manager before the job
    // is enqueued. The goal is set on the template run so that read_goal has something to answer.
    // prepare() runs last, once run is filled in.
    void SetUp() override
    {
        node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty()
            || !QFileInfo::exists(
                agentsFolder + QStringLiteral("/node_modules/@modelcontextprotocol/sdk/package.json"))) {
            if (qEnvironmentVariable("CI") == QLatin1StringView("true"))
                FAIL() << "Node.js or @modelcontextprotocol/sdk is missing; scripts/setup installs them.";
            GTEST_SKIP() << "Node.js or @modelcontextprotocol/sdk is missing; scripts/setup installs them.";
        }
        bridge.setManager(rig.manager.get());
        // The job is for card 2, which is the card whose stored evidence the test later reads
        // through storedCard(rig, 2).
        BuildManager::Job job = test::buildJob(rig, 2, work.path());
        job.templateRun->goal = goal;
        rig.deck.openDeck = job.projectID;
        rig.manager->enqueue(job);
        // settle() lets the queued job be taken up before the test registers the run against its
        // card.
        rig.settle();
        run = { job.cardID, job.projectID, work.path(), AgentKind::ClaudeCode, BuildAccess::Edit };
        bridge.prepare();
    }

    // Returns the first card in the run's project that carries an ask, or nullopt if there is
    // none. The test uses it as the sign that ask_person is waiting on the person.
    std::optional<QUuid> askCard() const
    {
        for (const Card& card : rig.deck.decks.value(run.projectID).cards)
            if (card.asks)
                return card.id;
        return std::nullopt;
    }

    QString node;
    QTemporaryDir work;
    test::ManagerRig rig;
    // Members are built in declaration order, so rig and its clock exist before goal and bridge
    // use them. Moving these above rig would read an unbuilt clock.
    const BuildGoal goal = BuildGoal::make(
        QUuid::createUuid(), { "The page loads" }, BuildLimits(600, 2.5, 40, 3), true, rig.clock.now());
    AgentBridge bridge { rig.clock, &rig.deck };
    AgentBridge::Run run;
};

TEST_P(OfficialClientTests, ListsCallsAndWaitsForThePerson)
{
    const std::optional<QUrl> address = bridge.registerRun(run);
    ASSERT_TRUE(address);
    QProcess client;
    // The script receives its arguments in this order: the SDK folder, the endpoint address from
    // registerRun, and the token place.
    client.start(node, { clientScript, agentsFolder, address->toString(), QString::fromLatin1(GetParam()) });
    ASSERT_TRUE(client.waitForStarted());
    QByteArray output;
    QObject::connect(
        &client, &QProcess::readyReadStandardOutput, [&] { output += client.readAllStandardOutput(); });

    // A client that exits early also ends the wait. The next assert then fails and shows stderr
    // rather than waiting out the full 60 seconds.
    ASSERT_TRUE(test::waitFor([&] { return askCard() || client.state() == QProcess::NotRunning; }, 60000))
        << output.constData();
    ASSERT_TRUE(askCard()) << output.constData() << client.readAllStandardError().constData();
    bridge.resolve(*askCard(), QStringLiteral("Blue"));
    ASSERT_TRUE(test::waitFor([&] { return output.contains("\"step\":\"ask_person\""); }, 30000));
    // The run is unregistered before "go" is written, so the call the script makes afterwards
    // meets a token the endpoint no longer knows.
    bridge.unregisterRun(run.cardID);
    client.write("go\n");
    ASSERT_TRUE(test::waitFor([&] { return client.state() == QProcess::NotRunning; }, 30000));
    // Output that arrives just before exit may not raise readyReadStandardOutput before the wait
    // ends, so the rest is read here.
    output += client.readAllStandardOutput();

    // Each stdout line that parses to a non-empty JSON object is keyed by its "step" value. Lines
    // that are not JSON give an empty object and are skipped, and a later line with the same step
    // replaces the earlier one.
    QMap<QString, QJsonObject> steps;
    for (const QByteArray& line : output.split('\n'))
        if (const QJsonObject step = QJsonDocument::fromJson(line).object(); !step.isEmpty())
            steps.insert(step.value(QLatin1StringView("step")).toString(), step);
    ASSERT_FALSE(steps.contains(QStringLiteral("failed"))) << output.constData();

    QStringList names;
    for (const QJsonValue& name :
        steps.value(QStringLiteral("tools")).value(QLatin1StringView("names")).toArray())
        names.append(name.toString());
    QStringList expected;
    for (const AgentTool& tool : AgentTool::allCases())
        expected.append(tool.rawName());
    // Both the names and their order must match AgentTool::allCases().
    EXPECT_EQ(names, expected);
    for (const char* answered : { "read_goal", "attach_to_card", "ask_person" })
        EXPECT_FALSE(steps.value(QLatin1StringView(answered)).value(QLatin1StringView("isError")).toBool())
            << answered;
    EXPECT_EQ(steps.value(QStringLiteral("read_goal")).value(QLatin1StringView("text")).toString(),
        goal.instruction());
    EXPECT_EQ(steps.value(QStringLiteral("attach_to_card")).value(QLatin1StringView("text")).toString(),
        QStringLiteral("Attached to the run card as unverified evidence."));
    const std::optional<QList<BuildEvidence>> evidence = test::storedCard(rig, 2).build->evidence;
    ASSERT_TRUE(evidence && evidence->size() == 1);
    EXPECT_EQ(evidence->first().title, QStringLiteral("Screenshot"));
    EXPECT_EQ(steps.value(QStringLiteral("ask_person")).value(QLatin1StringView("text")).toString(),
        QStringLiteral("They answered: Blue"));
    // After the run ended its token is unknown.
    EXPECT_TRUE(steps.value(QStringLiteral("after"))
                    .value(QLatin1StringView("failed"))
                    .toString()
                    .contains(u"Not found"))
        << output.constData();
}

// Instantiates the suite twice, once with the token in the path and once in a bearer header.
INSTANTIATE_TEST_SUITE_P(TokenPlaces, OfficialClientTests, ::testing::Values("path", "bearer"));

} // namespace
} // namespace qh
