// The tools that work on the live run: its goal and its evidence; and the permission
// rules' reach through links.

#include "AgentBridge/AgentBridge.h"
#include "AgentTools/PermissionRequest.h"

#include "core/BuildMode/BuildManagerFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace qh::test {
namespace {

class AgentBridgeRunToolsTest : public ::testing::Test {
protected:
    // shot.png is a real file inside the work folder, and "out" is a link to the other temporary
    // folder, which holds secret.txt.
    AgentBridgeRunToolsTest()
    {
        QFile shot(work.filePath(QStringLiteral("shot.png")));
        EXPECT_TRUE(shot.open(QIODevice::WriteOnly));
        EXPECT_TRUE(QFile::link(outside.path(), work.filePath(QStringLiteral("out"))));
        // Links that lead nowhere: one to itself, two to each other.
        EXPECT_TRUE(QFile::link(QStringLiteral("loop"), work.filePath(QStringLiteral("loop"))));
        EXPECT_TRUE(QFile::link(QStringLiteral("ring-b"), work.filePath(QStringLiteral("ring-a"))));
        EXPECT_TRUE(QFile::link(QStringLiteral("ring-a"), work.filePath(QStringLiteral("ring-b"))));
        QFile(outside.filePath(QStringLiteral("secret.txt"))).open(QIODevice::WriteOnly);
        bridge.setManager(rig.manager.get());
    }

    // Starts the build card's run, with a goal when given.
    void startRun(std::optional<BuildGoal> goal = {})
    {
        // The run is for build card 2 and works in the temporary work folder. settle is expected
        // to leave the run started before it is registered.
        BuildManager::Job job = buildJob(rig, 2, work.path());
        job.templateRun->goal = goal;
        rig.manager->enqueue(job);
        rig.settle();
        run = { job.cardID, job.projectID, work.path(), AgentKind::ClaudeCode, BuildAccess::Edit };
        // The bridge keeps the run's address past its end, as a late call would find it.
        bridge.prepare();
        EXPECT_TRUE(bridge.registerRun(run));
    }
    AgentToolResult call(AgentTool tool, const QJsonObject& arguments = {})
    {
        std::optional<AgentToolResult> result;
        bridge.perform(tool, arguments, run, [&result](const AgentToolResult& answer) { result = answer; });
        EXPECT_TRUE(result.has_value());
        // If the bridge never answers, the test falls back to an error with the text "none".
        return result.value_or(AgentToolResult::error("none"));
    }
    // parts.value(0) gives an empty part when the reply has no parts, so the text is then empty.
    static QString textOf(const AgentToolResult& result) { return result.parts.value(0).text; }
    static QJsonObject structuredOf(const AgentToolResult& result)
    {
        // A reply without structured content parses as an empty object.
        return QJsonDocument::fromJson(result.structuredContent.value_or(QByteArray())).object();
    }

    QTemporaryDir work;
    QTemporaryDir outside;
    ManagerRig rig;
    AgentBridge bridge { rig.clock, &rig.deck };
    AgentBridge::Run run;
};

// A run with no goal is described in text, and its structured reply holds only "verification".
// After the launched process exits and the manager settles, the tool reports that the run ended.
TEST_F(AgentBridgeRunToolsTest, ReadGoalReadsTheLiveRun)
{
    startRun();
    AgentToolResult result = call(AgentTool::ReadGoal);
    EXPECT_FALSE(result.isError);
    EXPECT_EQ(textOf(result), "No bounded goal was authorized for this run.");
    EXPECT_EQ(structuredOf(result).keys(), QStringList { "verification" });

    rig.launcher.runs.first()->exit(0);
    rig.settle();
    result = call(AgentTool::ReadGoal);
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(textOf(result), "This run ended.");
}

TEST_F(AgentBridgeRunToolsTest, ReadGoalGivesTheGoalAndItsCriteria)
{
    // The fourth BuildLimits value is the one read back as maxAttempts below.
    const BuildGoal goal = BuildGoal::make(
        QUuid::createUuid(), { "The page loads" }, BuildLimits(600, 2.5, 40, 3), true, rig.clock.now());
    startRun(goal);
    const AgentToolResult result = call(AgentTool::ReadGoal);
    EXPECT_FALSE(result.isError);
    EXPECT_EQ(textOf(result), goal.instruction());
    const QJsonObject reply = structuredOf(result);
    EXPECT_EQ(reply.value("goal").toObject().value("acceptanceCriteria").toArray(),
        QJsonArray { "The page loads" });
    EXPECT_EQ(reply.value("goal").toObject().value("limits").toObject().value("maxAttempts").toInt(), 3);
    EXPECT_TRUE(reply.contains("verification"));
    // acceptedAt is expected to be absent from the reply while the goal has not been accepted.
    EXPECT_FALSE(reply.contains("acceptedAt"));
}

// A 201-character title is refused, and so is an empty one. A URL without a host is not a valid
// source. A location is refused when it climbs out, names the folder itself, is missing, leads out
// through the "out" link, or is a link that loops. More than 100 criteria, or one criterion of
// 2001 characters, are refused. None of these puts evidence on the card.
TEST_F(AgentBridgeRunToolsTest, AttachRefusesBadEvidence)
{
    startRun();
    const QString inside = QStringLiteral("An evidence file must exist inside the working folder.");
    const QString bounded = QStringLiteral("Evidence needs a short title and a bounded description.");
    const QString tooMany = QStringLiteral("Evidence may name up to 100 acceptance conditions, each within "
                                           "2,000 characters. Shorten the list and try again.");
    QJsonArray many;
    for (int i = 0; i < 101; ++i)
        many.append(QStringLiteral("c%1").arg(i));
    const struct {
        QJsonObject extra;
        QString title;
        QString error;
    } cases[] = {
        { {}, QString(201, u'x'), bounded },
        { {}, QString(), bounded },
        { { { "location", "https://" } }, "t", "Use a valid source URL." },
        { { { "location", "../x" } }, "t", inside },
        { { { "location", "." } }, "t", inside },
        { { { "location", "missing.png" } }, "t", inside },
        { { { "location", "out/secret.txt" } }, "t", inside },
        { { { "location", "loop" } }, "t", inside },
        { { { "location", "ring-a" } }, "t", inside },
        { { { "criteria", many } }, "t", tooMany },
        { { { "criteria", QJsonArray { QString(2001, u'c') } } }, "t", tooMany },
    };
    for (const auto& example : cases) {
        QJsonObject arguments = example.extra;
        arguments.insert("title", example.title);
        arguments.insert("detail", "What was seen");
        const AgentToolResult result = call(AgentTool::AttachToCard, arguments);
        EXPECT_TRUE(result.isError) << example.error.toStdString();
        EXPECT_EQ(textOf(result), example.error);
    }
    EXPECT_FALSE(storedCard(rig, 2).build->evidence);
}

TEST_F(AgentBridgeRunToolsTest, AttachPutsEvidenceOnTheCardUntilTheRunEnds)
{
    startRun();
    // The blank entry and the number 7 are dropped, which leaves exactly 100 of the 102 entries.
    // The location is stored trimmed.
    QJsonArray criteria { "The page loads", " ", 7 };
    for (int i = 0; i < 99; ++i)
        criteria.append(QStringLiteral("c%1").arg(i));
    const AgentToolResult attached = call(AgentTool::AttachToCard,
        { { "title", "Screenshot" }, { "detail", "The page after loading" }, { "location", " shot.png " },
            { "criteria", criteria } });
    EXPECT_FALSE(attached.isError);
    EXPECT_EQ(textOf(attached), "Attached to the run card as unverified evidence.");
    EXPECT_EQ(structuredOf(attached).value("location").toString(), "shot.png");
    const QList<BuildEvidence> stored = storedCard(rig, 2).build->evidence.value_or(QList<BuildEvidence>());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().criteria.size(), 100);

    // A failed save appends the deck's own error to the refusal.
    rig.deck.failSaves = QStringLiteral("The disk is full.");
    EXPECT_EQ(textOf(call(AgentTool::AttachToCard, { { "title", "t" }, { "detail", "d" } })),
        "The evidence couldn't be saved. The disk is full.");
    rig.deck.failSaves.reset();
    // Once the run has ended, attaching is refused even with valid arguments.
    rig.launcher.runs.first()->exit(0);
    rig.settle();
    EXPECT_EQ(textOf(call(AgentTool::AttachToCard, { { "title", "t" }, { "detail", "d" } })),
        "The run ended or its card is unavailable. No evidence was attached.");
}

// The Write rule covers new paths anywhere under the folder, given as absolute or relative paths.
// Paths reached through the "out" link, and paths that climb out with "..", are refused.
TEST_F(AgentBridgeRunToolsTest, AnEditRuleStopsAtTheFolderEvenThroughALink)
{
    const QStringList rules { QStringLiteral("Write") };
    const auto allows = [&](const QString& path) {
        return PermissionRequest::allows(rules, "Write", { { "file_path", path } }, work.path());
    };
    EXPECT_TRUE(allows(work.filePath("new/page.html")));
    EXPECT_TRUE(allows("shot.png"));
    EXPECT_FALSE(allows(work.filePath("out/secret.txt")));
    EXPECT_FALSE(allows("out/new.txt"));
    EXPECT_FALSE(allows(work.filePath("../elsewhere.txt")));
}

} // namespace
} // namespace qh::test
