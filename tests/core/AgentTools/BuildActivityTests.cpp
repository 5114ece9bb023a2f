/*
 * Checks how BuildActivity folds a run's BuildSteps into a short list of facts. Repeated commands,
 * looks, reads, searches, edits and problems each collapse into one titled fact, and a failure is
 * kept only if no later run of the same work succeeded. activityStep builds a step from the given
 * fields, and factTitles flattens the facts into id-and-title strings for comparison.
 */
#include "AgentTools/BuildActivity.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

BuildStep activityStep(const char* id, BuildStep::Kind kind, const char* title,
    std::optional<QString> detail = {}, BuildStep::State state = BuildStep::State::Ok)
{
    // State defaults to Ok, so a failed step must say so explicitly.
    BuildStep step;
    step.id = QString::fromLatin1(id);
    step.kind = kind;
    step.title = QString::fromUtf8(title);
    step.detail = detail;
    step.state = state;
    return step;
}

QStringList factTitles(const BuildActivity& activity)
{
    QStringList titles;
    for (const BuildActivity::Fact& fact : activity.facts)
        titles.append(fact.id + ": " + fact.title);
    return titles;
}

TEST(BuildActivityTests, StepsGroupIntoFacts)
{
    using Kind = BuildStep::Kind;
    // The command text decides the grouping. Reading a file counts as a read, and a status check
    // counts as a search together with the search step, not as commands.
    const BuildActivity activity({
        activityStep("m", Kind::Message, "Hello"),
        activityStep("c1", Kind::Command, "Ran the tests", "npm test", BuildStep::State::Failed),
        activityStep("c2", Kind::Command, "Built the project", "npm run build"),
        activityStep("c3", Kind::Command, "x", "cat README.md"),
        activityStep("c4", Kind::Command, "Ran the tests", "npm test"),
        activityStep("p1", Kind::Problem, "Disk full"),
        activityStep("p2", Kind::Problem, "Disk full"),
        activityStep("r", Kind::Read, "Read your canvas"),
        activityStep("l1", Kind::Look, "Put a.html on the card"),
        activityStep("l2", Kind::Look, "Looked at a.html"),
        activityStep("l3", Kind::Look, "Looked at b.html"),
        activityStep("s", Kind::Search, "Searched for \u201Cx\u201D"),
        activityStep("g", Kind::Command, "x", "git status"),
    });
    // Facts come in a fixed order, problems first, not in the order of the steps. The two
    // identical problems make one fact named after the first.
    EXPECT_EQ(factTitles(activity),
        (QStringList { "problem-p1: Disk full", "commands: Ran 3 commands",
            "looks: Looked at the page 2\u00D7", "reads: Read your canvas and README.md",
            "searches: Searched the project 2\u00D7" }));
    EXPECT_TRUE(activity.facts[1].failures.isEmpty()); // the failed tests passed later
    EXPECT_EQ(activity.facts[3].names, QList<QString> { "README.md" });
    // The duplicate problems yield one failure, not two.
    EXPECT_EQ(activity.facts[0].failures.size(), 1);

    // With the failing run last, nothing clears its failure.
    const BuildActivity failing({ activityStep("c1", Kind::Command, "Ran the tests", "npm test"),
        activityStep("c2", Kind::Command, "Ran the tests", "npm test", BuildStep::State::Failed) });
    EXPECT_EQ(failing.facts[0].failures.size(), 1);
}

TEST(BuildActivityTests, EditsAndEmptiness)
{
    using Kind = BuildStep::Kind;
    // The same file failed and then succeeded, so one fact remains and the later success clears
    // the failure.
    BuildStep failed = activityStep("e1", Kind::Edit, "Edited a.js", "a.js", BuildStep::State::Failed);
    failed.files = QList<QString> { "a.js" };
    BuildStep good = activityStep("e2", Kind::Edit, "Edited a.js", "a.js");
    good.files = QList<QString> { "a.js" };
    const BuildActivity edits({ failed, good });
    ASSERT_EQ(edits.facts.size(), 1);
    EXPECT_EQ(edits.facts[0].title, QStringLiteral("Edited a.js"));
    EXPECT_TRUE(edits.facts[0].failures.isEmpty());

    BuildStep other = good;
    other.files = QList<QString> { "site/b.js" };
    // Two different files give a counted title, and the failure on the other file stays.
    EXPECT_EQ(BuildActivity({ failed, other }).facts[0].title, QStringLiteral("Edited 2 files"));
    EXPECT_EQ(BuildActivity({ failed, other }).facts[0].failures.size(), 1);

    // A message alone adds no fact, while a plan with items counts as activity.
    EXPECT_TRUE(BuildActivity({ activityStep("m", Kind::Message, "Hi") }).isEmpty());
    BuildStep plan = activityStep("plan", Kind::Plan, "Planned 1 steps");
    plan.plan = QList<PlanItem> { PlanItem { "a", false, true } };
    EXPECT_FALSE(BuildActivity({ plan }).isEmpty());
}

} // namespace
} // namespace qh
