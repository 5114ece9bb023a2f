/*
 * Checks that publishing a list of live builds sorts them into runs, steps, questions and
 * previews, and that each change signal fires only when its own part differs. Signal spies count
 * emissions for each part across three publishes: the first fills every part, a repeat changes
 * nothing, and dropping a run changes only the parts it held.
 */
#include "BuildSide/BuildState.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace qh {
namespace {

// Makes a running Edit-access build with a fresh id and a fixed start time, so builds made here
// differ only in id and label.
LiveBuild liveBuild(const QString& label)
{
    LiveBuild build;
    build.id = QUuid::createUuid();
    build.label = label;
    build.run = BuildRun::make(AgentKind::ClaudeCode, "/tmp/work", label, BuildRun::Status::Running,
        QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), std::nullopt, std::nullopt, BuildAccess::Edit);
    return build;
}

TEST(BuildStateTests, PublishingSplitsTheRunsIntoStepsQuestionsAndPreviewsAndTellsOnlyChanges)
{
    BuildState state;
    QSignalSpy runs(&state, &BuildState::runsChanged);
    QSignalSpy steps(&state, &BuildState::stepsChanged);
    QSignalSpy questions(&state, &BuildState::questionsChanged);
    QSignalSpy previews(&state, &BuildState::previewsChanged);

    LiveBuild asking = liveBuild("Asks");
    asking.run.question = BuildQuestion { "Which port?", { "3000", "8080" } };
    BuildStep step;
    step.title = QStringLiteral("Ran the tests");
    asking.run.steps = { step };
    LiveBuild showing = liveBuild("Shows");
    showing.run.preview = QStringLiteral("http://127.0.0.1:3000/");
    LiveBuild hidden = liveBuild("Hides");
    hidden.run.preview = QStringLiteral("http://127.0.0.1:4000/");
    // A hidden preview is left out of previews(), so only the showing run's id is listed below.
    hidden.run.previewHidden = true;

    state.publish({ asking, showing, hidden });
    EXPECT_EQ(state.runs().size(), 3);
    EXPECT_EQ(state.run(showing.id)->label, "Shows");
    EXPECT_EQ(state.steps().keys(), QList<QUuid> { asking.id });
    EXPECT_EQ(state.questions().value(asking.id).text, "Which port?");
    EXPECT_EQ(state.previews().keys(), QList<QUuid> { showing.id });
    EXPECT_EQ(runs.count(), 1);
    EXPECT_EQ(steps.count(), 1);
    EXPECT_EQ(questions.count(), 1);
    EXPECT_EQ(previews.count(), 1);

    // The same runs again change nothing; a run that goes changes what it held.
    state.publish({ asking, showing, hidden });
    EXPECT_EQ(runs.count(), 1);
    // Dropping the asking run empties steps and questions, so both signals fire again, while
    // previews, held only by the showing run, stays at one emission.
    state.publish({ showing, hidden });
    EXPECT_EQ(runs.count(), 2);
    EXPECT_EQ(steps.count(), 2);
    EXPECT_EQ(questions.count(), 2);
    EXPECT_EQ(previews.count(), 1);
    EXPECT_EQ(state.run(asking.id), nullptr);
}

} // namespace
} // namespace qh
