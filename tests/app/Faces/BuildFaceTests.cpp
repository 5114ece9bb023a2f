/*
 * Tests the plain values that build cards are drawn from. BuildFace is made from a BuildRun and
 * keeps counts in place of its lists; BuildLive is the part of a working run that a card shows.
 * Helpers make steps, runs and file changes with only the fields a case needs, and each
 * table-driven test changes one run and checks either a face value or the words the kicker, result
 * strip, running footer and working edge build from it. Equality is tested on both values because
 * what they leave out is what may change while a card keeps its image.
 */
#include "BuildMode/LiveBuild.h"
#include "Faces/BuildFace.h"
#include "Faces/BuildKicker.h"
#include "Faces/BuildResultStrip.h"
#include "Faces/RunningFooter.h"
#include "Faces/WorkingEdge.h"

#include <gtest/gtest.h>

#include <functional>

namespace qh {
namespace {

// The id is set to the title, so steps in one run get distinct ids only when their titles differ.
BuildStep stepOf(BuildStep::Kind kind, const QString& title, BuildStep::State state = BuildStep::State::Ok)
{
    BuildStep step;
    step.id = title;
    step.kind = kind;
    step.title = title;
    step.state = state;
    return step;
}

// A run in the given status and folder, started at a fixed moment so that an end time set a number
// of seconds later gives an exact duration.
BuildRun runOf(BuildRun::Status status)
{
    BuildRun run;
    run.status = status;
    run.folder = QStringLiteral("/tmp/site");
    run.startedAt = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    return run;
}

// An empty count stands for lines that were not counted; the kind defaults to Modified.
FileChange changeOf(const QString& path, std::optional<qint64> added = std::nullopt,
    std::optional<qint64> removed = std::nullopt, FileChange::Kind kind = FileChange::Kind::Modified)
{
    return FileChange { path, kind, added, removed };
}

// What a face makes of its run, case by case.
TEST(BuildFace, IsMadeFromTheRunWithCountsInPlaceOfItsLists)
{
    // Each case edits a fresh Done run and names the one property its face must then hold, so a
    // case checks only what it changed.
    struct Case {
        const char* name;
        std::function<void(BuildRun&)> change;
        std::function<bool(const BuildFace&)> holds;
    };
    // attemptCount is the earlier attempts plus the current one, so an empty list gives 1 and two
    // give 3. steps counts only commands and edits: 2 of the 4 steps below.
    const QList<Case> cases = {
        { "no attempts count the current one", [](BuildRun&) {},
            [](const BuildFace& f) { return f.attemptCount == 1; } },
        { "two earlier attempts make 3", [](BuildRun& r) { r.attempts = QList<BuildAttempt>(2); },
            [](const BuildFace& f) { return f.attemptCount == 3; } },
        { "no goal, no criteria", [](BuildRun&) {}, [](const BuildFace& f) { return f.criteriaCount == 0; } },
        { "three criteria",
            [](BuildRun& r) {
                r.goal = BuildGoal {};
                r.goal->acceptanceCriteria
                    = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
            },
            [](const BuildFace& f) { return f.criteriaCount == 3; } },
        { "message and plan steps are not counted",
            [](BuildRun& r) {
                r.steps = { stepOf(BuildStep::Kind::Message, QStringLiteral("m")),
                    stepOf(BuildStep::Kind::Plan, QStringLiteral("p")),
                    stepOf(BuildStep::Kind::Command, QStringLiteral("c")),
                    stepOf(BuildStep::Kind::Edit, QStringLiteral("e")) };
            },
            [](const BuildFace& f) { return f.steps == 2; } },
        { "an absent preview flag is not hidden", [](BuildRun&) {},
            [](const BuildFace& f) { return !f.pageHidden; } },
        { "a hidden page keeps its address but isn't shown",
            [](BuildRun& r) {
                r.preview = QStringLiteral("index.html");
                r.previewHidden = true;
            },
            [](const BuildFace& f) { return f.pageHidden && f.page && !f.showsPage(); } },
        { "a done run's stored question is not shown",
            [](BuildRun& r) {
                r.question = BuildQuestion { QStringLiteral("Which?"), {} };
            },
            [](const BuildFace& f) { return !f.question; } },
        { "a before without an after is no snapshot", [](BuildRun& r) { r.before = QStringLiteral("abc"); },
            [](const BuildFace& f) { return !f.hasSnapshot; } },
        { "both snapshots",
            [](BuildRun& r) {
                r.before = QStringLiteral("abc");
                r.after = QStringLiteral("def");
            },
            [](const BuildFace& f) { return f.hasSnapshot; } },
        { "added and removed sum the known counts",
            [](BuildRun& r) {
                // added() and removed() sum only the counts that are known: 3 + 4 = 7 added and 1
                // removed, with "b", which has neither, adding nothing.
                r.changes = { changeOf(QStringLiteral("a"), 3, 1), changeOf(QStringLiteral("b")),
                    changeOf(QStringLiteral("c"), 4, std::nullopt) };
            },
            [](const BuildFace& f) { return f.added() == 7 && f.removed() == 1; } },
        { "notes and refusals are counted",
            [](BuildRun& r) {
                r.notes = { QStringLiteral("n1"), QStringLiteral("n2") };
                r.denied = { QStringLiteral("d") };
            },
            [](const BuildFace& f) { return f.notes == 2 && f.denied == 1; } },
        { "a failed run needs attention whatever its stored verdict",
            [](BuildRun& r) {
                // Failed decides the verdict whatever verification the run has stored.
                r.status = BuildRun::Status::Failed;
                r.verification = VerificationOutcome::Verified;
            },
            [](const BuildFace& f) { return f.verification == VerificationOutcome::NeedsAttention; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildRun run = runOf(BuildRun::Status::Done);
        c.change(run);
        EXPECT_TRUE(c.holds(BuildFace(run)));
    }

    // The question is kept only while the run is working, so the Done case above drops the
    // question it stored.
    BuildRun running = runOf(BuildRun::Status::Running);
    running.question = BuildQuestion { QStringLiteral("Which colour?"), { QStringLiteral("Red") } };
    EXPECT_EQ(BuildFace(running).question, running.question) << "a working run shows its question";
}

// Faces are equal exactly when they show the same thing: the version counts, a step's
// output does not.
TEST(BuildFace, EqualityLeavesOutOnlyWhatTheFaceDoesNotCarry)
{
    // The version is part of the face, but a step's output and the run's cost are not, so the
    // noisier run below still gives an equal face.
    BuildRun run = runOf(BuildRun::Status::Running);
    run.steps = { stepOf(BuildStep::Kind::Command, QStringLiteral("npm test")) };
    EXPECT_EQ(BuildFace(run), BuildFace(run));
    BuildFace versioned(run);
    versioned.version = QStringLiteral("abc");
    EXPECT_NE(BuildFace(run), versioned);

    BuildRun noisier = run;
    noisier.steps.first().output = QStringLiteral("PASS 12 tests");
    noisier.cost = 0.4;
    EXPECT_EQ(BuildFace(run), BuildFace(noisier));
}

// The live part takes only what a working card shows, so a step's new output makes an
// equal value and its card keeps its image.
TEST(BuildFace, LivePartChangesOnlyWithWhatIsShown)
{
    // Ten commands and then one message. recent keeps the last three commands, 7 to 9, and leaves
    // the message out; the message becomes the headline, and steps counts only the ten commands.
    LiveBuild live;
    live.run = runOf(BuildRun::Status::Running);
    for (int i = 0; i < 10; ++i)
        live.run.steps.append(stepOf(BuildStep::Kind::Command, QStringLiteral("step %1").arg(i)));
    live.run.steps.append(stepOf(BuildStep::Kind::Message, QStringLiteral("Looking around")));
    const BuildLive shown(&live, false);
    ASSERT_EQ(shown.recent.size(), 3);
    EXPECT_EQ(shown.recent.first().title, "step 7") << "the last three, oldest first";
    EXPECT_EQ(shown.steps, 10);
    EXPECT_EQ(shown.headline, "Looking around") << "the agent's latest words";

    LiveBuild noisier = live;
    // Output and detail are not in the live part, but a step's state is, so a failed step makes
    // the value differ.
    noisier.run.steps[9].output = QStringLiteral("lots of output");
    noisier.run.steps[9].detail = QStringLiteral("npm test --watch=false");
    EXPECT_EQ(BuildLive(&noisier, false), shown);
    noisier.run.steps[9].state = BuildStep::State::Failed;
    EXPECT_NE(BuildLive(&noisier, false), shown);
}

TEST(BuildFace, HeadlineSaysWhatTheRunDoes)
{
    struct Case {
        const char* name;
        bool queued;
        bool hasLive;
        std::optional<QString> activity;
        QList<PlanItem> plan;
        QString expected;
    };
    // Of these three items the headline takes the title of active, the first one whose last field
    // is set, and adds an ellipsis.
    const PlanItem done { QStringLiteral("Read"), true, false };
    const PlanItem active { QStringLiteral("Write the page"), false, true };
    const PlanItem second { QStringLiteral("Style it"), false, true };
    // A queued run's activity ends with a full stop and a working run's with an ellipsis, each
    // added only when the text does not already end with it. Without a live build, fixed words are
    // used.
    const QList<Case> cases = {
        { "queued without a live build", true, false, {}, {}, "Waiting for the run before it to finish." },
        { "queued activity gets a full stop", true, true, QStringLiteral("Waiting for “Home”"), {},
            "Waiting for “Home”." },
        { "queued activity with its stop", true, true, QStringLiteral("In line."), {}, "In line." },
        { "running without a live build", false, false, {}, {}, "Getting ready…" },
        { "plain activity", false, true, QStringLiteral("Reading the folder"), {}, "Reading the folder…" },
        { "activity with its ellipsis", false, true, QStringLiteral("Starting…"), {}, "Starting…" },
        { "the first active plan item", false, true, {}, { done, active, second }, "Write the page…" },
        { "nothing to say", false, true, {}, {}, "Working…" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveBuild live;
        live.activity = c.activity;
        if (!c.plan.isEmpty()) {
            BuildStep plan = stepOf(BuildStep::Kind::Plan, QStringLiteral("plan"));
            plan.plan = c.plan;
            live.run.steps.append(plan);
        }
        // A null pointer stands for a run with no live build.
        EXPECT_EQ(BuildLive::headlineOf(c.hasLive ? &live : nullptr, c.queued), c.expected);
    }
}

TEST(BuildFace, KickerNamesStateWayAndAgent)
{
    struct Case {
        const char* name;
        BuildRun::Status status;
        std::function<void(BuildRun&)> change;
        QString expected;
    };
    // The kicker joins the state, the way when one is kept, the agent, and, for an ended run with
    // an end time, its duration: 65 seconds reads "1m 5s". Claude Code is what a run shows when
    // its case sets no agent.
    const QList<Case> cases = {
        { "queued", BuildRun::Status::Queued, [](BuildRun&) {}, "Waiting · Claude Code" },
        { "running", BuildRun::Status::Running, [](BuildRun& r) { r.agent = AgentKind::Codex; },
            "Building · Codex" },
        { "done with its duration", BuildRun::Status::Done,
            [](BuildRun& r) {
                r.endedAt = r.startedAt.addSecs(65);
                r.verification = VerificationOutcome::Verified;
            },
            "Verified · Claude Code · 1m 5s" },
        { "done without an end", BuildRun::Status::Done,
            [](BuildRun& r) { r.verification = VerificationOutcome::Finished; }, "Finished · Claude Code" },
        { "failed", BuildRun::Status::Failed, [](BuildRun&) {}, "Couldn't finish · Claude Code" },
        { "stopped", BuildRun::Status::Stopped, [](BuildRun&) {}, "Stopped · Claude Code" },
        { "a kept own copy has no prefix", BuildRun::Status::Done,
            [](BuildRun& r) {
                r.verification = VerificationOutcome::Finished;
                // A kept own copy adds nothing to the kicker. A way made as 1 of 3 reads "Way 2 of
                // 3", its index counted from zero.
                r.variant = BuildVariant::ownCopy(QStringLiteral("/tmp/site"));
                r.variant->kept = true;
            },
            "Finished · Claude Code" },
        { "a kept way", BuildRun::Status::Done,
            [](BuildRun& r) {
                r.verification = VerificationOutcome::Finished;
                r.variant
                    = BuildVariant::make(QUuid::createUuid(), 1, 3, QStringLiteral("/tmp/site"), {}, false);
                r.variant->kept = true;
            },
            "Finished · Kept · Way 2 of 3 · Claude Code" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildRun run = runOf(c.status);
        c.change(run);
        EXPECT_EQ(BuildKicker::text(BuildFace(run)), c.expected);
    }
}

// The result strip's actions for each kind of ended run, in order.
TEST(BuildFace, ResultStripOffersTheNextSteps)
{
    struct Case {
        const char* name;
        BuildRun::Status status;
        std::function<void(BuildRun&)> change;
        QStringList chips;
    };
    // Both snapshots and one counted change: enough for a done or stopped run to offer Undo.
    auto tracked = [](BuildRun& r) {
        r.before = QStringLiteral("a");
        r.after = QStringLiteral("b");
        r.changes = { changeOf(QStringLiteral("site/app.js"), 12, 0, FileChange::Kind::Added) };
    };
    // Folder ends every list. A hidden page puts Preview before Open, an undone run offers Redo in
    // place of Undo, a way not yet kept offers "Use this path", and a running run offers Folder
    // alone.
    const QList<Case> cases = {
        { "failed", BuildRun::Status::Failed, [](BuildRun&) {}, { "Try again", "Folder" } },
        { "stopped with its changes", BuildRun::Status::Stopped, tracked, { "Carry on", "Undo", "Folder" } },
        { "done with a page shown", BuildRun::Status::Done,
            [&](BuildRun& r) {
                tracked(r);
                r.preview = QStringLiteral("index.html");
            },
            { "Open", "Undo", "Folder" } },
        { "done with the page hidden", BuildRun::Status::Done,
            [&](BuildRun& r) {
                tracked(r);
                r.preview = QStringLiteral("index.html");
                r.previewHidden = true;
            },
            { "Preview", "Open", "Undo", "Folder" } },
        { "undone", BuildRun::Status::Done,
            [&](BuildRun& r) {
                tracked(r);
                r.undone = true;
            },
            { "Redo", "Folder" } },
        { "a path not kept yet", BuildRun::Status::Done,
            [](BuildRun& r) { r.variant = BuildVariant::ownCopy(QStringLiteral("/tmp/site")); },
            { "Use this path", "Folder" } },
        { "running", BuildRun::Status::Running, tracked, { "Folder" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildRun run = runOf(c.status);
        c.change(run);
        QStringList titles;
        for (const CardChip::Layout& chip : BuildResultStrip::actions(BuildFace(run), {}))
            titles << chip.title.text();
        EXPECT_EQ(titles, c.chips);
    }
}

TEST(BuildFace, StripAndFooterWordTheirCounts)
{
    // The singular is used only for exactly one. A note line with no notes and no refusals is
    // empty. The clock takes an hours field from 3600 seconds on, and a start ahead of now reads
    // "0:00".
    EXPECT_EQ(BuildResultStrip::fileCount(1), "1 file");
    EXPECT_EQ(BuildResultStrip::fileCount(5), "5 files");
    EXPECT_EQ(BuildResultStrip::noteLine(1, 0), "1 note — open to read");
    EXPECT_EQ(BuildResultStrip::noteLine(2, 1), "2 notes · 1 thing it wasn't allowed to do — open to read");
    EXPECT_EQ(BuildResultStrip::noteLine(0, 0), "");
    EXPECT_EQ(RunningFooter::stepText(0), "starting");
    EXPECT_EQ(RunningFooter::stepText(1), "1 step");
    EXPECT_EQ(RunningFooter::stepText(37), "37 steps");
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(RunningFooter::clockText(start, start.addSecs(3599)), "59:59");
    EXPECT_EQ(RunningFooter::clockText(start, start.addSecs(3600)), "1:00:00");
    EXPECT_EQ(RunningFooter::clockText(start, start.addSecs(-5)), "0:00") << "a start ahead of now";

    // Five changes show four chips and "+1 more"; the header counts all five.
    BuildRun run = runOf(BuildRun::Status::Done);
    for (int i = 0; i < 5; ++i)
        run.changes.append(changeOf(QStringLiteral("src/f%1.js").arg(i)));
    // With five changes, 260 wide, the strip lays out four file chips and counts the fifth as "+1
    // more". Changes without line counts give no "+0" total.
    const BuildResultStrip::Layout strip = BuildResultStrip::layout(BuildFace(run), DeckTheme(), 260, {});
    EXPECT_EQ(strip.files.size(), 4);
    QStringList texts;
    for (const BuildResultStrip::Text& text : strip.texts)
        texts << text.text.text();
    EXPECT_TRUE(texts.contains("5 files"));
    EXPECT_TRUE(texts.contains("+1 more"));
    EXPECT_FALSE(texts.contains("+0")) << "changes without counts show no totals";
}

TEST(BuildFace, WorkingEdgeSweepsAcrossTheCard)
{
    // span gives the streak's left and right edges for a card width and a phase. The streak is 120
    // wide and its left edge moves from -120 to the width, so at 0.5 on 300 it runs from -120 +
    // 0.5 × 420 = 90 to 210.
    EXPECT_EQ(WorkingEdge::span(300, 0), std::make_pair(qreal(-120), qreal(0)));
    EXPECT_EQ(WorkingEdge::span(300, 0.5), std::make_pair(qreal(90), qreal(210)));
    EXPECT_EQ(WorkingEdge::span(300, 1), std::make_pair(qreal(300), qreal(420)));
    EXPECT_FALSE(WorkingEdge::phase(0.9, true)) << "no streak under Reduce Motion";
    // phase has no value under Reduce Motion; otherwise 0.9 gives 0.5.
    EXPECT_DOUBLE_EQ(*WorkingEdge::phase(0.9, false), 0.5);
}

} // namespace
} // namespace qh
