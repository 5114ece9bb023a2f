/*
 * Tests how the build manager applies the events a running agent reports. Events gather and apply
 * as one batch after 200 ms; steps keyed by id replace or move; the step list is capped; edits set
 * the preview and announce folder changes; and end-of-run reports wait for the exit. SetUp starts
 * card 2 so a live build exists, send hands events to it, and tick moves the rig's clock by the
 * 200 ms that releases a batch. The last test checks the goal's step limit against steps counted
 * across all the goal's cards.
 */
#include "core/BuildMode/BuildManagerFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

namespace qh::test {
namespace {

// Builds a step event whose title is its id; files are set only when some are given.
BuildEvent stepEvent(const QString& id, BuildStep::Kind kind, BuildStep::State state = BuildStep::State::Ok,
    const QStringList& files = {}, const QDateTime& at = {})
{
    BuildStep step;
    step.id = id;
    step.kind = kind;
    step.title = id;
    step.state = state;
    step.at = at;
    if (!files.isEmpty())
        step.files = files;
    return BuildEvents::Step { step };
}

QStringList stepIDs(const BuildRun& run)
{
    QStringList ids;
    for (const BuildStep& step : run.steps)
        ids.append(step.id);
    return ids;
}

class BuildManagerProgress : public ::testing::Test {
protected:
    QTemporaryDir root;
    ManagerRig rig;

    void SetUp() override
    {
        QDir().mkpath(root.filePath("site"));
        rig.manager->enqueue(buildJob(rig, 2, root.filePath("site")));
        rig.settle();
    }
    const LiveBuild& live() { return *rig.manager->live(testId(2)); }
    void send(const QList<BuildEvent>& events) { rig.manager->receive(events, testId(2)); }
    void tick() { rig.clock.advance(std::chrono::milliseconds(200)); }
};

TEST_F(BuildManagerProgress, EventsGatherForAFifthOfASecondThenApplyInOrder)
{
    QSignalSpy changes(rig.manager.get(), &BuildManager::liveChanged);
    for (int i = 0; i < 20; ++i)
        send({ stepEvent(QString::number(i), BuildStep::Kind::Command) });
    // At 199 ms nothing is applied yet, but the build is already marked as heard from.
    rig.clock.advance(std::chrono::milliseconds(199));
    EXPECT_TRUE(live().run.steps.isEmpty());
    EXPECT_TRUE(live().heard);
    tick();
    EXPECT_EQ(live().run.steps.size(), 20);
    EXPECT_EQ(live().run.steps.last().id, QStringLiteral("19"));
    // The whole batch raises one liveChanged, and each of the 20 Command steps counts as an
    // action.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(live().run.actionCount, 20);
}

TEST_F(BuildManagerProgress, StepsWithAKnownIdReplaceInPlaceAndPlansMoveToTheEnd)
{
    const QDateTime first = testTime(1);
    // a arrives running at time 1 and is sent again, done at time 9, in a later send of the same
    // batch.
    send({ stepEvent("a", BuildStep::Kind::Command, BuildStep::State::Running, {}, first),
        stepEvent("plan", BuildStep::Kind::Plan), stepEvent("b", BuildStep::Kind::Read),
        BuildEvents::Activity { QStringLiteral("Reading") } });
    send({ stepEvent("a", BuildStep::Kind::Command, BuildStep::State::Ok, {}, testTime(9)) });
    tick();
    // The second a replaced the first in place, keeping the first time but taking the new state.
    EXPECT_EQ(stepIDs(live().run), (QStringList { "a", "plan", "b" }));
    EXPECT_EQ(live().run.steps.first().at, first);
    EXPECT_EQ(live().run.steps.first().state, BuildStep::State::Ok);
    // The step that came after the activity cleared it.
    EXPECT_FALSE(live().activity);
    // Only a and b count as actions: the plan doesn't, and a's repeat isn't counted again.
    EXPECT_EQ(live().run.actionCount, 2);

    send({ BuildEvents::Activity { QStringLiteral("Planning") }, stepEvent("plan", BuildStep::Kind::Plan),
        stepEvent("m", BuildStep::Kind::Message) });
    tick();
    // The plan, sent again, moves behind b, with m after it; m, coming after the activity, clears
    // it.
    EXPECT_EQ(stepIDs(live().run), (QStringList { "a", "b", "plan", "m" }));
    EXPECT_FALSE(live().activity);
    send({ BuildEvents::Activity { QStringLiteral("Planning") }, stepEvent("plan", BuildStep::Kind::Plan) });
    tick();
    // A plan alone after the activity leaves the activity shown, and neither plans nor messages
    // add actions.
    EXPECT_EQ(live().activity, QStringLiteral("Planning"));
    EXPECT_EQ(live().run.actionCount, 2);
}

TEST_F(BuildManagerProgress, TheStepListKeepsTheLatestSixHundred)
{
    QList<BuildEvent> events;
    for (int i = 0; i < 601; ++i)
        events.append(stepEvent(QString::number(i), BuildStep::Kind::Read));
    send(events);
    tick();
    EXPECT_EQ(live().run.steps.size(), 600);
    // 601 steps leave 600; the oldest, id 0, is dropped.
    EXPECT_EQ(live().run.steps.first().id, QStringLiteral("1"));
}

TEST_F(BuildManagerProgress, TheFirstEditedPageBecomesThePreviewAndEveryEditAnnouncesTheFolder)
{
    QSignalSpy folders(rig.manager.get(), &BuildManager::folderChanged);
    // A stylesheet edit announces the folder but isn't a page, so there is still no preview.
    send({ stepEvent("css", BuildStep::Kind::Edit, BuildStep::State::Ok, { "style.css" }) });
    tick();
    EXPECT_EQ(folders.size(), 1);
    EXPECT_FALSE(live().run.preview);
    // A failed edit announces nothing, even for a page.
    send({ stepEvent("bad", BuildStep::Kind::Edit, BuildStep::State::Failed, { "a.html" }) });
    tick();
    EXPECT_EQ(folders.size(), 1);
    // The upper-case extension still counts as a page, and the preview is set on both the live run
    // and the stored card.
    send({ stepEvent("page", BuildStep::Kind::Edit, BuildStep::State::Ok, { "docs/Index.HTML" }) });
    tick();
    EXPECT_EQ(live().run.preview, QStringLiteral("docs/Index.HTML"));
    EXPECT_EQ(storedCard(rig, 2).build->preview, QStringLiteral("docs/Index.HTML"));
    send({ stepEvent("later", BuildStep::Kind::Edit, BuildStep::State::Ok, { "other.html" }) });
    tick();
    // The first page stays the preview; the css, page and later edits made three announcements.
    EXPECT_EQ(live().run.preview, QStringLiteral("docs/Index.HTML"));
    EXPECT_EQ(folders.size(), 3);
}

TEST_F(BuildManagerProgress, AnActivityAfterAStopReadsStopping)
{
    // Once stopped, any activity the agent reports is shown as Stopping.
    rig.manager->stop(testId(2));
    send({ BuildEvents::Activity { QStringLiteral("Writing") } });
    tick();
    EXPECT_EQ(live().activity, QStringLiteral("Stopping"));
}

TEST_F(BuildManagerProgress, ReportsAndFailuresWaitForTheEndAndKeepTheSession)
{
    BuildOutcome report;
    report.title = QStringLiteral("Made it");
    report.summary = QStringLiteral("Done.");
    // The session applies at the tick, while the report and the failure are held until the launch
    // exits.
    send({ BuildEvents::Session { QStringLiteral("s-1") }, BuildEvents::Finished { report, std::nullopt },
        BuildEvents::Failed { QStringLiteral("late failure") } });
    tick();
    EXPECT_EQ(live().run.sessionID, QStringLiteral("s-1"));
    // The failure met at the end wins over the report: the run failed.
    rig.launcher.runs.at(0)->exit(0);
    rig.settle();
    EXPECT_EQ(storedCard(rig, 2).build->status, BuildRun::Status::Failed);
    EXPECT_EQ(storedCard(rig, 2).build->sessionID, QStringLiteral("s-1"));
}

TEST(BuildManagerStepLimit, TheGoalsStepLimitStopsTheRunOnce)
{
    QTemporaryDir root;
    for (const auto& [limit, otherSteps, stops] :
        { std::tuple { 3, 2, true }, std::tuple { 0 + 1, 0, true }, std::tuple { 5, 2, false } }) {
        SCOPED_TRACE(limit);
        ManagerRig rig;
        BuildManager::Job job = buildJob(rig, 2, root.path());
        const BuildGoal goal = BuildGoal::make(testId(400), { QStringLiteral("ok") },
            BuildLimits(600, std::nullopt, limit, 3), true, rig.clock.now());
        job.templateRun->goal = goal;
        // Card 3 shares the goal through the same run, so its steps count toward the limit.
        Card other = cardAt(3, 1);
        other.build = job.templateRun;
        other.build->actionCount = otherSteps;
        rig.deck.decks[testId(9999)].cards.insert(other.id, other);
        rig.manager->enqueue(job);
        rig.settle();
        rig.manager->receive({ stepEvent("x", BuildStep::Kind::Command) }, testId(2));
        rig.clock.advance(std::chrono::milliseconds(200));
        EXPECT_EQ(rig.launcher.runs.at(0)->stopped, stops);
        if (stops) {
            EXPECT_EQ(rig.manager->live(testId(2))->run.limitReason,
                QStringLiteral("The goal reached its step limit."));
        }
    }
}

} // namespace
} // namespace qh::test
