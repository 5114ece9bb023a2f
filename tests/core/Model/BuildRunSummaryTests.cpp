/*
 * Tests the text and links that BuildRunSummary derives from a BuildRun. These cover the kicker
 * and summary lines for a card, the page to preview and whether it may be shared, the outcome
 * label, the latest plan, and two duration formats. runWith and change build minimal runs, so each
 * case varies only the status, preview or changed files. The expectations pin exact strings, so
 * any change of wording in the summary must be repeated here.
 */
#include "Model/BuildRunSummary.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// The agent is fixed to AgentKind::Codex because the Done and Failed kickers below embed its
// display name.
BuildRun runWith(BuildRun::Status status, std::optional<QString> preview, QList<FileChange> changes)
{
    BuildRun run;
    run.agent = AgentKind::Codex;
    run.status = status;
    run.preview = std::move(preview);
    run.changes = std::move(changes);
    return run;
}

FileChange change(const char* path, FileChange::Kind kind = FileChange::Kind::Modified)
{
    return { QString::fromUtf8(path), kind, std::nullopt, std::nullopt };
}

// Queued and Running share one kicker, and only Done and Failed name the agent.
TEST(BuildRunSummary, KickerFollowsTheStatus)
{
    const struct {
        BuildRun::Status status;
        const char* kicker;
    } cases[] = {
        { BuildRun::Status::Queued, "still building" },
        { BuildRun::Status::Running, "still building" },
        { BuildRun::Status::Done, "built with Codex" },
        { BuildRun::Status::Failed, "Codex couldn't finish" },
        { BuildRun::Status::Stopped, "stopped" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildRunSummary::cardKicker(runWith(c.status, {}, {})), c.kicker);
}

TEST(BuildRunSummary, LinesNameNotesChangesAndAPublicPage)
{
    BuildRun run = runWith(BuildRun::Status::Done, QStringLiteral("https://example.com/launch"), {});
    run.notes = { QStringLiteral("Used staging"), QStringLiteral("Left the logo") };
    // The ten changes are one added, one deleted and eight modified, which is more than the change
    // line lists by name.
    for (int i = 1; i <= 10; ++i)
        run.changes.append(change(i == 1 ? "site/index.html"
                : i == 2                 ? "old.css"
                                         : "src/f.js",
            i == 1       ? FileChange::Kind::Added
                : i == 2 ? FileChange::Kind::Deleted
                         : FileChange::Kind::Modified));
    run.undone = true;
    // Notes are joined with a middle dot. The change line uses bare file names, tags added and
    // deleted files, names the first eight and counts the rest as "and 2 more", and adds "since
    // undone" for an undone run. A Failed run still lists its changes, with a singular "file" for
    // one. A run with no notes, changes or page yields no lines at all.
    EXPECT_EQ(BuildRunSummary::cardLines(run),
        (QList<QString> { "Worth knowing: Used staging · Left the logo",
            "Changed 10 files, since undone: index.html (new), old.css (deleted), f.js, f.js, f.js, f.js, "
            "f.js, "
            "f.js, and 2 more",
            "Page: https://example.com/launch" }));

    const BuildRun one
        = runWith(BuildRun::Status::Failed, {}, { change("index.html", FileChange::Kind::Added) });
    EXPECT_EQ(BuildRunSummary::cardLines(one), QList<QString> { "Changed 1 file: index.html (new)" });
    EXPECT_TRUE(BuildRunSummary::cardLines(runWith(BuildRun::Status::Done, {}, {})).isEmpty());
}

TEST(BuildRunSummary, PageComesFromThePreviewOrTheChangedHtml)
{
    using S = BuildRun::Status;
    // The file names vary in case and extension, so both .htm and the uppercase INDEX.HTML count
    // as pages.
    const QList<FileChange> html = { change("docs/a.html"), change("site/INDEX.HTML"), change("b.htm") };
    // A page is offered only for Running and Done runs. A trimmed preview that is an address or an
    // html or htm file wins outright. Otherwise an index page among the changes is preferred over
    // the first html file, and a deleted file is never offered.
    const struct {
        const char* name;
        BuildRun run;
        std::optional<QString> page;
    } cases[] = {
        { "queued with a preview", runWith(S::Queued, QStringLiteral("index.html"), html), std::nullopt },
        { "failed with pages", runWith(S::Failed, {}, html), std::nullopt },
        { "running without preview", runWith(S::Running, {}, html), std::nullopt },
        { "running, preview names no page", runWith(S::Running, QStringLiteral("notes.txt"), html),
            QStringLiteral("site/INDEX.HTML") },
        { "address in capitals", runWith(S::Done, QStringLiteral(" HTTPS://x.dev/ "), {}),
            QStringLiteral("HTTPS://x.dev/") },
        { "trimmed file", runWith(S::Done, QStringLiteral(" site/about.htm\n"), {}),
            QStringLiteral("site/about.htm") },
        { "first html without index", runWith(S::Done, {}, { change("docs/a.html"), change("b.htm") }),
            QStringLiteral("docs/a.html") },
        { "deleted index", runWith(S::Done, {}, { change("index.html", FileChange::Kind::Deleted) }),
            std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildRunSummary::page(c.run), c.page) << c.name;
}

TEST(BuildRunSummary, ShareableLeavesOutThisMachinesServers)
{
    const struct {
        const char* page;
        std::optional<QString> shared;
    } cases[] = {
        { "http://127.0.0.1:5173/", std::nullopt },
        { "http://localhost:3000/x", std::nullopt },
        { "http://app.localhost/", std::nullopt },
        { "http://[::1]:8080/", std::nullopt },
        { "http://0.0.0.0/", std::nullopt },
        { "https://example.com/a?b=1", QStringLiteral("https://example.com/a?b=1") },
        { "file:///tmp/site/index.html", QStringLiteral("index.html") },
        { "/var/site/about.html", QStringLiteral("about.html") },
        { "site/about.html", QStringLiteral("site/about.html") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildRunSummary::shareable(QString::fromUtf8(c.page)), c.shared) << c.page;
}

TEST(BuildRunSummary, OutcomeLabelReadsStatusThenVerdict)
{
    BuildRun stoppedVerified = runWith(BuildRun::Status::Stopped, {}, {});
    stoppedVerified.verification = VerificationOutcome::Verified;
    BuildRun doneFinished = runWith(BuildRun::Status::Done, {}, {});
    doneFinished.verification = VerificationOutcome::Finished;
    BuildRun doneFailingCheck = runWith(BuildRun::Status::Done, {}, {});
    doneFailingCheck.checks
        = QList<BuildCheck> { { QStringLiteral("Tests"), false, std::nullopt, std::nullopt } };
    // For Queued, Running, Failed and Stopped runs the label comes from the status alone, so the
    // Stopped run's Verified verdict is ignored. A Done run shows its verification when one is
    // set. Without one, it shows Needs attention if a check failed, and Unverified otherwise.
    const struct {
        BuildRun run;
        const char* label;
    } cases[] = {
        { runWith(BuildRun::Status::Queued, {}, {}), "Queued" },
        { runWith(BuildRun::Status::Running, {}, {}), "Working" },
        { runWith(BuildRun::Status::Failed, {}, {}), "Needs attention" },
        { stoppedVerified, "Stopped" },
        { doneFinished, "Finished" },
        { doneFailingCheck, "Needs attention" },
        { runWith(BuildRun::Status::Done, {}, {}), "Unverified" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildRunSummary::outcomeLabel(c.run), c.label);
}

TEST(BuildRunSummary, PageUrlLoadsAddressesAndPathsUnderTheFolder)
{
    // Addresses are used as written, keeping their capitals. A relative path is trimmed and
    // resolved under the run's folder, and .. may climb out of that folder. With no folder, a
    // relative path gives no URL while an absolute path still loads.
    const struct {
        const char* preview;
        const char* folder;
        std::optional<QUrl> url;
    } cases[] = {
        { "HTTPS://Example.com/a", "/tmp/w", QUrl(QStringLiteral("HTTPS://Example.com/a")) },
        { "  site/about.htm  ", "/tmp/w", QUrl::fromLocalFile(QStringLiteral("/tmp/w/site/about.htm")) },
        { "../out/index.html", "/tmp/w/app", QUrl::fromLocalFile(QStringLiteral("/tmp/w/out/index.html")) },
        { "../out/index.html", "", std::nullopt },
        { "/var/site/index.html", "", QUrl::fromLocalFile(QStringLiteral("/var/site/index.html")) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preview);
        BuildRun run = runWith(BuildRun::Status::Done, QString::fromUtf8(c.preview), {});
        run.folder = QString::fromUtf8(c.folder);
        EXPECT_EQ(BuildRunSummary::pageURL(run), c.url);
    }
    // A Failed run yields no URL even when it has a preview.
    EXPECT_FALSE(
        BuildRunSummary::pageURL(runWith(BuildRun::Status::Failed, QStringLiteral("index.html"), {})));
}

TEST(BuildRunSummary, PlanIsTheLatestPlanStepsOwnList)
{
    BuildStep earlier;
    earlier.kind = BuildStep::Kind::Plan;
    earlier.plan = QList<PlanItem> { { QStringLiteral("Old"), false, true } };
    BuildStep latest;
    latest.kind = BuildStep::Kind::Plan;
    BuildStep command;
    command.kind = BuildStep::Kind::Command;
    BuildRun run = runWith(BuildRun::Status::Running, {}, {});
    run.steps = { earlier, latest, command };
    // Only the latest Plan step decides, and a Command step after it does not count. With no list
    // on that step, plan() gives nothing instead of using the earlier step's list. Once that step
    // holds a list, even an empty one is returned as present.
    EXPECT_FALSE(BuildRunSummary::plan(run));
    run.steps[1].plan = QList<PlanItem> {};
    EXPECT_EQ(BuildRunSummary::plan(run), QList<PlanItem> {});
    run.steps = { command };
    EXPECT_FALSE(BuildRunSummary::plan(run));
}

TEST(BuildRunSummary, ClockAndSpokenAtEachThreshold)
{
    // The clock truncates, so 59.9 still shows 0:59, hours appear only from 3600, and negative
    // values show 0:00. The spoken form first rounds to the nearest second, so 0.5 reads 1s, 59.5
    // reads 1m and 3599.5 reads 1h 0m. Under an hour it leaves out zero seconds, as 60 reads 1m.
    // From an hour on it drops seconds but keeps zero minutes, so 3661 reads 1h 1m.
    const struct {
        double seconds;
        const char* clock;
        const char* spoken;
    } cases[] = {
        { 0, "0:00", "0s" },
        { 0.4, "0:00", "0s" },
        { 0.5, "0:00", "1s" },
        { 59.4, "0:59", "59s" },
        { 59.5, "0:59", "1m" },
        { 59.9, "0:59", "1m" },
        { 60, "1:00", "1m" },
        { 61, "1:01", "1m 1s" },
        { 119.5, "1:59", "2m" },
        { 3599, "59:59", "59m 59s" },
        { 3599.5, "59:59", "1h 0m" },
        { 3600, "1:00:00", "1h 0m" },
        { 3661, "1:01:01", "1h 1m" },
        { 7322, "2:02:02", "2h 2m" },
        { 36061, "10:01:01", "10h 1m" },
        { -5, "0:00", "0s" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(BuildRunSummary::clock(c.seconds), c.clock);
        EXPECT_EQ(BuildRunSummary::spoken(c.seconds), c.spoken);
    }
}

} // namespace
} // namespace qh
