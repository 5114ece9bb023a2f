/*
 * Tests the build detail of a build card at two levels. The first level is the pure plan and word
 * functions (BuildDetailPlan, BuildDetailWords, ChangeRow), which pick sections, actions, headings
 * and labels from a BuildRun. The second is a live BuildDetail widget opened over a
 * ProjectSession. The fixture builds a deck holding one build card and opens the detail with host
 * as the build side it is handed, separate from the session's own. Tests drive it either by
 * feeding LiveBuild records through BuildState::setRuns or by rewriting the stored card and
 * calling setCard. They then click, send context-menu events, or render sections to images and
 * compare pixels with the theme's colours.
 */
#include "BuildUI/BuildDetail.h"

#include "BuildSide/BuildState.h"
#include "BuildUI/BuildActionRow.h"
#include "BuildUI/BuildDetailWords.h"
#include "BuildUI/BuildFacePart.h"
#include "BuildUI/ChangeRow.h"
#include "BuildUI/ChangesSection.h"
#include "BuildUI/DetailMotion.h"
#include "BuildUI/DiffReader.h"
#include "BuildUI/DiffView.h"
#include "BuildUI/NextInstruction.h"
#include "BuildUI/VerificationSection.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftTextField.h"
#include "Faces/CardChip.h"
#include "Faces/LiveSteps.h"
#include "Model/AgentKind.h"
#include "app/Session/SessionStage.h"
#include "app/Session/SessionTestSupport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QTest>

namespace qh::sessiontest::builddetail {
namespace {

using Section = BuildDetailPlan::Section;
using Status = BuildRun::Status;

// Builds an edit-access run in the given status with a fixed UTC start time; every case starts
// from it, so later shifts such as a start one minute on are relative to that time.
BuildRun detailRun(Status status)
{
    BuildRun run = BuildRun::make(AgentKind::ClaudeCode, "/srv/site", "Make the page", status,
        QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()), std::nullopt, std::nullopt,
        BuildAccess::Edit);
    return run;
}

// Fills a BuildStep field by field; detail and output default to absent and state to Ok, so a case
// only names what it varies.
BuildStep detailStep(const QString& id, BuildStep::Kind kind, const QString& title,
    const std::optional<QString>& detail = std::nullopt, const std::optional<QString>& output = std::nullopt,
    BuildStep::State state = BuildStep::State::Ok)
{
    BuildStep made;
    made.id = id;
    made.kind = kind;
    made.title = title;
    made.detail = detail;
    made.output = output;
    made.state = state;
    return made;
}

// added and removed stay optional so a case can leave counts unknown (the logo.png check below),
// for which ChangeRow prints an empty label.
FileChange detailChange(
    const QString& path, FileChange::Kind kind, std::optional<qint64> added, std::optional<qint64> removed)
{
    FileChange made;
    made.path = path;
    made.kind = kind;
    made.added = added;
    made.removed = removed;
    return made;
}

// Wraps a run in a build-origin card. An empty body is how cases leave out the Summary section, as
// the queued, running and stopped cases show.
Card detailCard(const BuildRun& run, const QString& body = QStringLiteral("Made a page with a lantern."))
{
    Card card = test::makeCard("Build: a lantern page", 7);
    card.origin = CardOrigin::Build;
    card.body = body;
    card.build = run;
    return card;
}

// Table test over the run states. Each case pairs the card's stored run with the run currently
// shown, which is normally the same one. It lists the sections and the action titles expected, in
// order.
TEST(BuildDetailPlanTest, SectionsShowInOrderForEachStateOfTheRun)
{
    BuildRun done = detailRun(Status::Done);
    done.before = "a1";
    done.after = "b2";
    done.changes = { detailChange("lantern.js", FileChange::Kind::Added, 12, 0) };
    done.notes = { "The page uses no framework." };
    done.steps = { detailStep("1", BuildStep::Kind::Command, "Ran the tests", "npm test", "ok") };

    BuildRun running = detailRun(Status::Running);
    // A pending question is expected to add the Waiting section ahead of Asked while the run
    // works.
    running.question = BuildQuestion { "Which colour?", { "Copper", "Teal" } };
    running.steps = done.steps;

    BuildRun failed = detailRun(Status::Failed);
    failed.brief = "From your canvas: a lantern.";
    // failed carries the agent's own sign-in hint plus an error detail. failedOther swaps in
    // another hint and clears the detail. The table expects SignIn and Failure only for the first.
    failed.errorHint = agentSignInHint(AgentKind::ClaudeCode);
    failed.errorDetail = "401 Unauthorized";

    BuildRun failedOther = failed;
    failedOther.errorHint = "Try again in a minute.";
    failedOther.errorDetail.reset();

    BuildRun stopped = detailRun(Status::Stopped);
    // A denied command is what brings the Denied section into the stopped case.
    stopped.denied = { "Run `rm -rf build`" };

    BuildRun undone = done;
    // undone keeps exactly the done sections; only its first action changes from Undo to Redo.
    undone.undone = true;

    BuildRun retried = done;
    // An earlier attempt and one piece of evidence add the Attempts and Evidence sections, between
    // Verification and Notes.
    retried.attempts = QList<BuildAttempt> { BuildAttempt(QUuid::createUuid(), detailRun(Status::Failed)) };
    retried.evidence = QList<BuildEvidence> { BuildEvidence {
        QUuid::createUuid(), "Screenshot", "The page", std::nullopt, {}, {} } };

    const struct {
        const char* name;
        Card card;
        BuildRun current;
        QList<Section> sections;
        QStringList actions; // empty: no action row
    } cases[] = {
        { "queued", detailCard(detailRun(Status::Queued), ""), detailRun(Status::Queued),
            { Section::Kicker, Section::Title, Section::Live, Section::Asked }, {} },
        { "running, waiting for the person", detailCard(running, ""), running,
            { Section::Kicker, Section::Title, Section::Live, Section::Waiting, Section::Asked,
                Section::Activity },
            {} },
        { "done", detailCard(done), done,
            { Section::Kicker, Section::Title, Section::Summary, Section::Asked, Section::Verification,
                Section::Notes, Section::Changes, Section::Activity, Section::Actions, Section::Next },
            { "Undo changes", "Show folder", "Copy summary" } },
        { "failed, not signed in", detailCard(failed), failed,
            { Section::Kicker, Section::Title, Section::Summary, Section::Brief, Section::SignIn,
                Section::Failure, Section::Asked, Section::Verification, Section::Actions, Section::Next },
            { "Show folder", "Copy summary" } },
        { "failed otherwise", detailCard(failedOther), failedOther,
            { Section::Kicker, Section::Title, Section::Summary, Section::Brief, Section::Asked,
                Section::Verification, Section::Actions, Section::Next },
            { "Try again", "Show folder", "Copy summary" } },
        { "stopped", detailCard(stopped, ""), stopped,
            { Section::Kicker, Section::Title, Section::Asked, Section::Verification, Section::Denied,
                Section::Actions, Section::Next },
            { "Carry on", "Show folder", "Copy summary" } },
        { "undone", detailCard(undone), undone,
            { Section::Kicker, Section::Title, Section::Summary, Section::Asked, Section::Verification,
                Section::Notes, Section::Changes, Section::Activity, Section::Actions, Section::Next },
            { "Redo changes", "Show folder", "Copy summary" } },
        { "an earlier attempt", detailCard(retried), retried,
            { Section::Kicker, Section::Title, Section::Summary, Section::Asked, Section::Verification,
                Section::Attempts, Section::Evidence, Section::Notes, Section::Changes, Section::Activity,
                Section::Actions, Section::Next },
            { "Undo changes", "Show folder", "Copy summary" } },
        { "done card, its retry live", detailCard(done), running,
            { Section::Kicker, Section::Title, Section::Live, Section::Asked, Section::Activity }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // sections takes both the card and the current run. In the last case a done card whose
        // retry is live gets the running layout: Live in place of Summary, and no Verification,
        // Actions or Next.
        EXPECT_EQ(BuildDetailPlan::sections(c.card, c.current), c.sections);
        QStringList titles;
        // Actions come from the stored run together with a BuildFace of the current run.
        for (const BuildDetailPlan::Action& action :
            BuildDetailPlan::actions(*c.card.build, BuildFace(c.current)))
            titles.append(action.title);
        // The actions list is compared only when the case expects one, so cases without an Actions
        // section skip the check entirely.
        if (!c.actions.isEmpty()) {
            EXPECT_EQ(titles, c.actions);
        }
    }
    // Without snapshots, or without changes, neither undo nor redo.
    BuildRun bare = done;
    // Only the before snapshot is removed and the changes remain, so this checks the snapshot half
    // of the rule.
    bare.before.reset();
    // contains matches title, command and Secondary style together, so this rules out that exact
    // undo action.
    EXPECT_FALSE(BuildDetailPlan::actions(bare, BuildFace(bare))
                     .contains(BuildDetailPlan::Action {
                         "Undo changes", CommandID::UndoBuild, BuildDetailPlan::Action::Style::Secondary }));
    // A page the run named: the browser button, primary.
    BuildRun paged = done;
    paged.preview = "/srv/site/index.html";
    // With a preview path set, the first action names only the file's name, index.html, not its
    // folder.
    EXPECT_EQ(BuildDetailPlan::actions(paged, BuildFace(paged)).at(0).title, "Open index.html in browser");
}

// hasMore decides whether a step row can open further. Output counts only when it is non-empty. A
// detail counts only when it adds something beyond the end of the title: "index.html" under "Read
// index.html" adds nothing.
TEST(BuildDetailPlanTest, AStepHasMoreWhenItsOutputOrANewDetailWouldShow)
{
    const struct {
        const char* name;
        BuildStep step;
        bool more;
    } cases[] = {
        { "output", detailStep("1", BuildStep::Kind::Command, "Ran it", std::nullopt, "done"), true },
        { "neither", detailStep("2", BuildStep::Kind::Command, "Ran it"), false },
        { "empty output, no detail", detailStep("3", BuildStep::Kind::Command, "Ran it", std::nullopt, ""),
            false },
        { "detail repeats the title's end",
            detailStep("4", BuildStep::Kind::Read, "Read index.html", "index.html"), false },
        { "detail of its own", detailStep("5", BuildStep::Kind::Command, "Ran the tests", "npm test"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildDetailPlan::hasMore(c.step), c.more);
    }
}

TEST(BuildDetailWordsTest, VerdictsCriteriaAndTheAskedLine)
{
    BuildRun run = detailRun(Status::Done);
    // With no checks and no goal, the heading reads Unverified.
    EXPECT_EQ(BuildDetailWords::verificationHeading(run), "Independent checks \u00B7 Unverified");
    run.checks
        = QList<BuildCheck> { BuildCheck { "Tests", true, std::nullopt, QList<QString> { "It loads" } } };
    // One passing check with no acceptance criteria is enough for Verified.
    EXPECT_EQ(BuildDetailWords::verificationHeading(run), "Independent checks \u00B7 Verified");
    BuildGoal goal;
    goal.acceptanceCriteria = { "It loads", "It glows" };
    run.goal = goal;
    // Once the goal lists two criteria, the same check names only "It loads", so the heading drops
    // back to Unverified.
    EXPECT_EQ(BuildDetailWords::verificationHeading(run), "Independent checks \u00B7 Unverified");
    const QList<BuildDetailWords::Criterion> expected { { "It loads \u00B7 checked", true },
        { "It glows \u00B7 not checked", false } };
    // Each criterion is labelled checked or not checked by whether a passing check lists it.
    EXPECT_EQ(BuildDetailWords::criteria(run), expected);
    run.checks->append(BuildCheck { "Build", false, "exit 1", QList<QString> { "It glows" } });
    // Adding any failing check turns the heading to Needs attention.
    EXPECT_EQ(BuildDetailWords::verificationHeading(run), "Independent checks \u00B7 Needs attention");
    EXPECT_FALSE(BuildDetailWords::criteria(run).at(1).covered) << "a failed check covers nothing";
    // With the checks cleared, a recorded Finished outcome sets the heading; a Failed status, set
    // next, still overrides it to Needs attention.
    run.verification = VerificationOutcome::Finished;
    run.checks.reset();
    EXPECT_EQ(BuildDetailWords::verificationHeading(run), "Independent checks \u00B7 Finished");
    run.status = Status::Failed;
    EXPECT_EQ(BuildDetailWords::verificationHeading(run), "Independent checks \u00B7 Needs attention");

    // askedMeta returns the folder shortened against the home path, then a meta line. The meta
    // holds the model and the cost rounded to cents, with a leading middle dot only when a folder
    // precedes it. So 0.374 shows as $0.37, 2.005001 rounds up to $2.01, and a zero or negative
    // cost is dropped.
    const struct {
        const char* name;
        QString folder;
        std::optional<QString> model;
        std::optional<double> cost;
        BuildDetailWords::AskedMeta meta;
    } asked[] = {
        { "all", "/home/me/site", "fast-model", 0.374, { "~/site", "\u00B7 fast-model \u00B7 $0.37" } },
        { "no model", "/home/me/site", std::nullopt, 0.374, { "~/site", "\u00B7 $0.37" } },
        { "rounding up", "/home/me/site", std::nullopt, 2.005001, { "~/site", "\u00B7 $2.01" } },
        { "cost 0", "/home/me/site", "fast-model", 0.0, { "~/site", "\u00B7 fast-model" } },
        { "no folder", "", "fast-model", std::nullopt, { "", "fast-model" } },
        { "nothing", "", std::nullopt, -1.0, { "", "" } },
    };
    for (const auto& c : asked) {
        SCOPED_TRACE(c.name);
        BuildRun shown = detailRun(Status::Done);
        shown.folder = c.folder;
        shown.model = c.model;
        shown.cost = c.cost;
        // /home/me is passed as the home folder, so /home/me/site becomes ~/site, and an empty
        // folder stays empty.
        EXPECT_EQ(BuildDetailWords::askedMeta(shown, "/home/me"), c.meta);
    }
    BuildRun changed = detailRun(Status::Done);
    changed.changes = { detailChange("a", FileChange::Kind::Added, 1, 0) };
    // One change gives the singular "file"; three changes with undone set give the plural and the
    // undone suffix.
    EXPECT_EQ(BuildDetailWords::changesHeading(changed), "Changed 1 file");
    changed.changes.append({ detailChange("b", FileChange::Kind::Modified, 1, 0),
        detailChange("c", FileChange::Kind::Deleted, 0, 12) });
    changed.undone = true;
    EXPECT_EQ(BuildDetailWords::changesHeading(changed), "Changed 3 files \u00B7 undone");
    // A zero added count still prints as +0, while removedText uses the Unicode minus sign rather
    // than a hyphen.
    EXPECT_EQ(ChangeRow::addedText(changed.changes.at(2)), "+0");
    EXPECT_EQ(ChangeRow::removedText(changed.changes.at(2)), "\u221212");
    EXPECT_EQ(ChangeRow::removedText(changed.changes.at(1)), "") << "no removed count below 1";
    EXPECT_EQ(ChangeRow::addedText(
                  detailChange("logo.png", FileChange::Kind::Modified, std::nullopt, std::nullopt)),
        "");
    // Keeping 2 of the 3 lines drops the first and marks the cut with a leading ellipsis line.
    EXPECT_EQ(BuildDetailWords::lastLines("1\n2\n3", 2), "\u2026\n2\n3");
}

// A session whose deck holds one build card, opened as the detail shows it.
class BuildDetailTest : public ::testing::Test {
protected:
    // Builds a fresh deck holding the run's card under its root, then makes the session and the
    // detail. Calling it again replaces both, which the motion test uses to reopen under Reduce
    // Motion.
    void open(const BuildRun& run, const QString& body = QStringLiteral("Made a page with a lantern."))
    {
        Project deck = settledDeck("Site");
        Card card = detailCard(run, body);
        card.parentID = deck.root()->id;
        cardID = card.id;
        deck.cards.insert(card.id, settled(card));
        // A live run is the build manager's: the session leaves it as it is.
        if (run.isActive())
            host.running = sessionBuilds.running = { RunningBuild(card.id, deck.id) };
        session = std::make_unique<ProjectSession>(deck, host, clock, &sessionBuilds);
        // The detail gets the session's stored copy of the card, the BuildState the tests feed,
        // and host as its build side, while the session holds sessionBuilds. The close callback
        // counts calls into closed.
        detail = std::make_unique<BuildDetail>(
            *session, *session->project().cards.find(cardID), theme, &builds, &host, [this] { ++closed; });
        // A 640 by 1400 size gives the full section stack room. processEvents lets the show and
        // layout work finish before tests look up sections.
        detail->resize(640, 1400);
        detail->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Every action went to the build side the detail was handed.
        EXPECT_TRUE(sessionBuilds.buildActions.isEmpty());
        EXPECT_TRUE(sessionBuilds.stopped.isEmpty());
        EXPECT_TRUE(sessionBuilds.accepted.isEmpty());
        EXPECT_TRUE(sessionBuilds.submittedBuilds.isEmpty());
    }
    // Re-reads the card from the session's project, so after changeWithoutUndo it returns the
    // rewritten run for setCard.
    const Card& stored() const { return *session->project().cards.find(cardID); }
    template<class T>
    T* part(Section which) const
    {
        // qobject_cast yields null when the section widget is of another type or absent, which is
        // why callers assert the result before using it.
        return qobject_cast<T*>(detail->section(which));
    }

    FakeHost host; // the application, and the build side handed to the detail
    FakeHost sessionBuilds; // the session's own build side, which the detail never reaches
    ManualClock clock;
    BuildState builds;
    DeckTheme theme = DeckTheme::paperLight();
    std::unique_ptr<ProjectSession> session;
    std::unique_ptr<BuildDetail> detail;
    QUuid cardID;
    int closed = 0;
};

// made counts how many times a section widget was built, so comparing counts before and after a
// live update shows which sections were rebuilt.
TEST_F(BuildDetailTest, ALiveStepRemakesOnlyTheSectionsItChangedAndTheEndShowsTheSettledParts)
{
    BuildRun queued = detailRun(Status::Running);
    open(queued, "");
    LiveBuild live;
    live.id = cardID;
    live.run = queued;
    live.run.steps = { detailStep("1", BuildStep::Kind::Command, "Ran the tests", "npm test", "ok") };
    // The card was opened with no steps; the Activity section appears only because the live run
    // carries them.
    builds.setRuns({ live });
    QCoreApplication::processEvents();
    EXPECT_TRUE(detail->shownSections().contains(Section::Activity));
    const int asked = detail->made(Section::Asked);
    const int activity = detail->made(Section::Activity);
    live.run.steps.append(detailStep("2", BuildStep::Kind::Edit, "Edited index.html", "index.html"));
    builds.setRuns({ live });
    // Appending one step rebuilds Activity exactly once.
    EXPECT_EQ(detail->made(Section::Activity), activity + 1);
    EXPECT_EQ(detail->made(Section::Asked), asked) << "what was asked did not change";
    // While the run works, no Next section is offered.
    EXPECT_FALSE(detail->shownSections().contains(Section::Next));

    // The run ends: the live copy goes and the card holds the whole record.
    BuildRun done = live.run;
    done.status = Status::Done;
    // The live copy is cleared and the finished run written to the card without an undo entry. The
    // detail sees it only after setCard is called by hand.
    builds.setRuns({});
    SessionStage::changeWithoutUndo(
        *session, [&](Project& deck) { deck.cards.update(cardID, [&](Card& card) { card.build = done; }); });
    detail->setCard(stored());
    EXPECT_TRUE(detail->shownSections().contains(Section::Verification));
    EXPECT_TRUE(detail->shownSections().contains(Section::Next));
    EXPECT_FALSE(detail->shownSections().contains(Section::Live));
}

TEST_F(BuildDetailTest, AcceptingRecordsTheDateOnceAndTheActionsGoToTheSession)
{
    BuildRun done = detailRun(Status::Done);
    done.before = "a1";
    done.after = "b2";
    done.changes = { detailChange("index.html", FileChange::Kind::Added, 3, 0) };
    open(done);
    // A done run with no checks shows an accept button and no fix button.
    auto* checks = part<VerificationSection>(Section::Verification);
    ASSERT_TRUE(checks && checks->acceptButton());
    EXPECT_FALSE(checks->fixButton());
    QTest::mouseClick(checks->acceptButton(), Qt::LeftButton);
    ASSERT_EQ(host.accepted, QList<QUuid> { cardID }) << "the build side records the acceptance";
    // As the build side records it.
    SessionStage::changeWithoutUndo(*session, [&](Project& deck) {
        deck.cards.update(cardID, [&](Card& card) { card.build->acceptedAt = clock.now(); });
    });
    detail->setCard(stored());
    checks = part<VerificationSection>(Section::Verification);
    ASSERT_TRUE(checks);
    EXPECT_FALSE(checks->acceptButton()) << "the accepted-on line takes its place";

    auto* row = part<BuildActionRow>(Section::Actions);
    ASSERT_TRUE(row);
    // Undo reaches host, the detail's build side, as one build action pairing the card id with
    // Undo.
    QTest::mouseClick(row->button("Undo changes"), Qt::LeftButton);
    ASSERT_EQ(host.buildActions.size(), 1);
    EXPECT_EQ(host.buildActions.at(0), std::make_pair(cardID, BuildActionKind::Undo));
    EXPECT_EQ(closed, 0) << "undo keeps the card open";

    // Only spaces: Build stays off and Return sends nothing.
    auto* next = part<NextInstruction>(Section::Next);
    ASSERT_TRUE(next);
    // Each setText is followed by an explicit textEdited so the instruction reacts as it would to
    // typing.
    next->field()->setText("   ");
    Q_EMIT next->field()->textEdited("   ");
    EXPECT_FALSE(next->buildButton()->isEnabled());
    EXPECT_FALSE(next->waysButton()->isEnabled());
    Q_EMIT next->field()->submitted();
    EXPECT_EQ(closed, 0);
    // The blank text is left in the field rather than cleared.
    EXPECT_EQ(next->text(), "   ");
    next->field()->setText("  Add a footer  ");
    Q_EMIT next->field()->textEdited("  Add a footer  ");
    EXPECT_TRUE(next->buildButton()->isEnabled());
    // The build side makes the instruction the person's door on the build card.
    QTest::mouseClick(next->buildButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(host.submittedBuilds.size(), 1);
    // The submitted instruction arrives trimmed of its outer spaces, tied to this card.
    EXPECT_EQ(host.submittedBuilds.first(), (FakeHost::SubmittedBuild { "Add a footer", cardID, 1 }));
}

TEST_F(BuildDetailTest, ARunReplacedOnTheCardForgetsTheOldRunsDiffs)
{
    BuildRun done = detailRun(Status::Done);
    done.before = "a1";
    done.after = "b2";
    done.changes = { detailChange("index.html", FileChange::Kind::Modified, 1, 1) };
    open(done);
    auto* changes = part<ChangesSection>(Section::Changes);
    ASSERT_TRUE(changes && changes->row("index.html"));
    changes->press("index.html");
    // Pressing a row opens its diff at once, before any text is read.
    ASSERT_TRUE(changes->diff());
    EXPECT_EQ(changes->diff()->text(), DiffReader::failedText()) << "no snapshot store in this session";
    // Even the failed read leaves an entry in the detail's diff store, keyed by run and path,
    // which the replacement below must drop.
    EXPECT_TRUE(detail->diffs().text(*stored().build, "index.html"));

    BuildRun retried = done;
    // A start time one minute later, with new snapshots, makes this a different run to the detail.
    retried.startedAt = retried.startedAt.addSecs(60);
    retried.before = "b2";
    retried.after = "c3";
    SessionStage::changeWithoutUndo(*session,
        [&](Project& deck) { deck.cards.update(cardID, [&](Card& card) { card.build = retried; }); });
    detail->setCard(stored());
    EXPECT_FALSE(detail->diffs().text(done, "index.html")) << "forgotten with the run";
    changes = part<ChangesSection>(Section::Changes);
    ASSERT_TRUE(changes);
    EXPECT_FALSE(changes->openFile()) << "the new run's rows start closed";
}

// A changed file's menu, from the right button or the menu key, shows the file through the
// build side (which looks at the disk on a worker), with the path as the run stored it.
TEST_F(BuildDetailTest, AChangedFilesMenuShowsItInFiles)
{
    BuildRun done = detailRun(Status::Done);
    done.before = "a1";
    done.after = "b2";
    // The first path begins with a dash and holds a space, so the check also shows it reaches the
    // build side character for character.
    done.changes = { detailChange("-docs/read me.md", FileChange::Kind::Modified, 2, 1),
        detailChange("index.html", FileChange::Kind::Added, 3, 0) };
    open(done);
    auto* changes = part<ChangesSection>(Section::Changes);
    ASSERT_TRUE(changes);
    // The mouse reason is tried on the first row and the keyboard reason on the second, so each
    // row opens its own menu.
    for (const auto reason : { QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard }) {
        ChangeRow* row = changes->row(reason == QContextMenuEvent::Mouse ? "-docs/read me.md" : "index.html");
        ASSERT_TRUE(row);
        QContextMenuEvent event(reason, QPoint(20, 5), row->mapToGlobal(QPoint(20, 5)));
        QCoreApplication::sendEvent(row, &event);
        QMenu* menu = row->menu();
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().at(0)->text(), "Show in File Manager");
        menu->actions().at(0)->trigger();
        menu->close();
    }
    // Both triggers become ShowFolder actions on host, with the paths recorded separately in
    // buildActionTexts in the order triggered.
    ASSERT_EQ(host.buildActions.size(), 2);
    EXPECT_EQ(host.buildActions.at(0), std::make_pair(cardID, BuildActionKind::ShowFolder));
    EXPECT_EQ(host.buildActionTexts, QStringList({ "-docs/read me.md", "index.html" }));
    EXPECT_FALSE(changes->openFile()) << "the menu opens no diff";
    EXPECT_EQ(closed, 0);
}

// The running marks follow one clock of the detail, which runs only while something on
// it moves; under Reduce Motion it only ticks once a second, for the running time.
TEST_F(BuildDetailTest, TheSpinnersTurnOnTheDetailsOneClockWhileTheRunWorks)
{
    BuildRun running = detailRun(Status::Running);
    running.steps = { detailStep("s1", BuildStep::Kind::Command, "Ran npm test", std::nullopt, std::nullopt,
        BuildStep::State::Running) };
    open(running, "");
    // DetailMotion::of finds the one clock that belongs to this detail.
    DetailMotion* motion = DetailMotion::of(detail.get());
    ASSERT_TRUE(motion);
    EXPECT_TRUE(motion->running());
    EXPECT_FALSE(motion->reduceMotion());
    // The running step counts as at least one mover while the run works.
    EXPECT_GE(motion->movers(), 1);

    BuildRun done = running;
    done.status = Status::Done;
    done.steps.front().state = BuildStep::State::Ok;
    done.before = "a1";
    done.after = "b2";
    done.changes = { detailChange("index.html", FileChange::Kind::Added, 3, 0) };
    SessionStage::changeWithoutUndo(
        *session, [&](Project& deck) { deck.cards.update(cardID, [&](Card& card) { card.build = done; }); });
    // host.running is cleared too, since open listed the card as running there.
    host.running.clear();
    detail->setCard(stored());
    QCoreApplication::processEvents();
    EXPECT_FALSE(motion->running()) << "nothing moves on a finished run";

    // A diff being read turns its spinner until its text comes.
    auto* changes = part<ChangesSection>(Section::Changes);
    ASSERT_TRUE(changes);
    changes->press("index.html");
    ASSERT_TRUE(changes->diff());
    // Setting nullopt puts the diff back in its reading state, which adds a mover and starts the
    // clock.
    changes->diff()->setText(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(motion->running());
    changes->diff()->setText(QStringLiteral("@@ -0,0 +1 @@\n+<p>glow</p>\n"));
    // The text arriving stops the clock at once, with no event processing in between.
    EXPECT_FALSE(motion->running());

    // The setting is turned on before open runs again, so the new detail is built with Reduce
    // Motion on.
    host.reduceMotionOn = true;
    open(running, "");
    EXPECT_TRUE(DetailMotion::of(detail.get())->reduceMotion());
}

// Whether some pixel of the area is near the colour.
bool showsColour(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 40)
{
    // Distance is the sum of channel differences. With the default tolerance of 40, a pixel off by
    // 13 in each channel (39) matches, and one off by 14 (42) does not. Rows and columns are
    // clipped to the image.
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green())
                    + std::abs(seen.blue() - colour.blue())
                < tolerance)
                return true;
        }
    return false;
}

// How many pixels of the area are darker than the paper by a clear margin: text and marks.
int inkIn(const QImage& image, const QRect& area, const QColor& paper)
{
    // A pixel counts as ink when its grey is more than 60 below the paper's. On white paper, with
    // grey 255, that means a grey below 195.
    int count = 0;
    // The area is clipped to the image, so a strip reaching past the edge only counts the pixels
    // that exist.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += qGray(image.pixel(x, y)) < qGray(paper.rgb()) - 60 ? 1 : 0;
    return count;
}

// A running card opened shows what the card on the table shows at the same moment: the
// headline, the latest step rows and the footer with its step count and its Stop chip,
// painted where they are measured and clicked; a stop under way reads "Stopping…".
TEST_F(BuildDetailTest, ARunningCardOpenedShowsItsLiveStepsAndItsStopChip)
{
    BuildRun running = detailRun(Status::Running);
    open(running, "");
    LiveBuild live;
    live.id = cardID;
    live.run = running;
    // The live activity becomes the headline with an ellipsis appended.
    live.activity = QStringLiteral("Listing the folder");
    live.run.steps = { detailStep("s1", BuildStep::Kind::Command, "List the folder"),
        detailStep("s2", BuildStep::Kind::Edit, "Write index.html", std::nullopt, std::nullopt,
            BuildStep::State::Running) };
    builds.setRuns({ live });
    QCoreApplication::processEvents();

    auto* facePart = part<BuildFacePart>(Section::Live);
    ASSERT_TRUE(facePart);
    EXPECT_EQ(facePart->face().live.headline, "Listing the folder\u2026");
    ASSERT_EQ(facePart->face().live.recent.size(), 2);
    // steps counts both steps, the finished one and the running one.
    EXPECT_EQ(facePart->face().live.steps, 2);
    const QList<CardChip::Layout> chips = facePart->chips();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips.at(0).title.text(), "Stop");

    // On the card's paper, painted as the detail shows it.
    const auto paint = [&] {
        // Filling the image with theme.card first stands in for the card's paper, so inkIn can
        // compare against that colour.
        QImage image(facePart->size(), QImage::Format_RGB32);
        image.fill(theme.card);
        facePart->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage image = paint();
    // The image is saved to the temp folder for inspection only; nothing reads it back.
    image.save(QDir::temp().filePath("build-detail-live.png"));
    // The headline and the two rows, one under the other, below the block's top room.
    const int top = int(LiveSteps::above);
    // top is LiveSteps::above. An 18-pixel strip from there must hold over 40 ink pixels for the
    // headline, and the rows are looked for from 24 pixels lower.
    EXPECT_GT(inkIn(image, QRect(0, top, facePart->width(), 18), theme.card), 40) << "the headline";
    EXPECT_GT(inkIn(image, QRect(20, top + 24, facePart->width() - 20, 36), theme.card), 60)
        << "the step rows";
    // The chip: its capsule a shade off the paper, its title inked inside it, and nothing of
    // it below where it takes clicks.
    const QRect chip = chips.at(0).rect.toAlignedRect();
    // A pixel 3 in from the chip's left edge, at mid-height, must differ from the paper.
    EXPECT_NE(image.pixelColor(chip.left() + 3, chip.center().y()), theme.card) << "the capsule";
    EXPECT_GT(inkIn(image, chip, theme.card), 15) << "its title";
    // A 12-pixel strip starting 3 below the chip must hold no ink at all.
    EXPECT_EQ(inkIn(image, QRect(0, chip.bottom() + 3, facePart->width(), 12), theme.card), 0)
        << "nothing painted under the footer";
    EXPECT_LE(chip.bottom(), facePart->height()) << "the footer inside its part";

    // A click on the chip stops this card's run.
    QTest::mouseClick(facePart, Qt::LeftButton, {}, chip.center());
    EXPECT_EQ(host.stopped, QList<QUuid> { cardID }) << "by the list's one way to stop a build";
    // Stop goes through host.stopped and adds no build action.
    EXPECT_TRUE(host.buildActions.isEmpty());

    // An activity of Stopping is how the test puts a stop under way; the chip count stays one.
    live.activity = QStringLiteral("Stopping");
    builds.setRuns({ live });
    ASSERT_EQ(facePart->chips().size(), 1);
    EXPECT_EQ(facePart->chips().at(0).title.text(), "Stopping\u2026");
}

// Queued behind a run on another path, the opened card offers to show that run and to
// run this one now in its own copy; both chips are painted.
TEST_F(BuildDetailTest, AQueuedCardOpenedShowsItsShowItAndOwnCopyChips)
{
    BuildRun queued = detailRun(Status::Queued);
    open(queued, "");
    // A sibling's run holds the folder.
    Card sibling = test::makeCard("Build: a harbour page", 8);
    sibling.parentID = session->project().root()->id;
    SessionStage::changeWithoutUndo(*session, [&](Project& deck) { deck.cards.insert(sibling.id, sibling); });
    LiveBuild live;
    live.id = cardID;
    live.run = queued;
    // waitingOn names the sibling whose run holds the folder, which is what makes the face offer
    // Show it and Own copy ahead of Cancel.
    live.waitingOn = sibling.id;
    builds.setRuns({ live });
    QCoreApplication::processEvents();
    auto* facePart = part<BuildFacePart>(Section::Live);
    ASSERT_TRUE(facePart);
    QStringList titles;
    for (const CardChip::Layout& chip : facePart->chips())
        titles.append(chip.title.text());
    EXPECT_EQ(titles, QStringList({ "Show it", "Own copy", "Cancel" }));
    QImage image(facePart->size(), QImage::Format_RGB32);
    image.fill(theme.card);
    facePart->render(&image);
    // Own copy is the second chip; its fill is sampled 4 pixels in at mid-height.
    const QRect own = facePart->chips().at(1).rect.toAlignedRect();
    const QColor fill = image.pixelColor(own.left() + 4, own.center().y());
    EXPECT_GT(fill.red(), fill.blue() + 40) << "the prominent chip in copper";
}

// A fixture subclass only to take a bool parameter; GetParam picks the theme before open.
class BuildDetailProbe : public BuildDetailTest, public ::testing::WithParamInterface<bool> { };

TEST_P(BuildDetailProbe, AnOpenedFinishedRunShowsItsChecksAndItsOpenDiffInTheThemesColours)
{
    theme = GetParam() ? DeckTheme::paperDark() : DeckTheme::paperLight();
    BuildRun done = detailRun(Status::Done);
    // With no before snapshot, the opened diff is expected to report the snapshots cleared instead
    // of reading.
    done.before.reset();
    done.changes = { detailChange("index.html", FileChange::Kind::Added, 12, std::nullopt) };
    done.checks = QList<BuildCheck> { BuildCheck { "Tests", true, std::nullopt, std::nullopt },
        BuildCheck { "Build", false, "exit 1", std::nullopt } };
    open(done);
    // On the card's paper, as the open card shows it.
    QPalette palette = detail->palette();
    palette.setColor(QPalette::Window, theme.card);
    detail->setPalette(palette);
    detail->setAutoFillBackground(true);
    // Waiting for the window to be exposed makes grab capture the shown, painted detail.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail.get()));
    auto* changes = part<ChangesSection>(Section::Changes);
    ASSERT_TRUE(changes);
    changes->press("index.html");
    ASSERT_TRUE(changes->diff());
    // The snapshots are gone: the row says so at once, never "Reading the change…".
    EXPECT_EQ(changes->diff()->message(), DiffReader::clearedText());
    // The text is set by hand so the diff has two added lines to paint.
    changes->diff()->setText(QStringLiteral("@@ -0,0 +1,2 @@\n+<h1>Lantern</h1>\n+<p>glow</p>\n"));
    QCoreApplication::processEvents();
    const QImage image = detail->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.save(QDir::temp().filePath(GetParam() ? "build-detail-dark.png" : "build-detail-light.png"));

    const auto area
        = [&](QWidget* widget) { return QRect(widget->mapTo(detail.get(), QPoint()), widget->size()); };
    auto* checks = part<VerificationSection>(Section::Verification);
    ASSERT_TRUE(checks && checks->fixButton());
    EXPECT_TRUE(showsColour(image, area(checks), theme.gain())) << "the passing check";
    EXPECT_TRUE(showsColour(image, area(checks), theme.problem())) << "the failing check";
    EXPECT_TRUE(showsColour(image, area(changes->row("index.html")), theme.gain()))
        << "the new file's dot and count";
    // The added lines' band is the gain colour over the diff's panel, the text gain.
    const QRect diff = area(changes->diff());
    EXPECT_TRUE(showsColour(image, diff, theme.gain(), 60));
    // The band pixel is taken 4 in from the right and 6 plus one and a half line heights below the
    // diff's top; the panel pixel is taken 2 below the top.
    const QColor band = image.pixelColor(diff.right() - 4, diff.top() + 6 + int(DiffView::lineHeight * 1.5));
    const QColor panel = image.pixelColor(diff.right() - 4, diff.top() + 2);
    EXPECT_NE(band, panel) << "the added line's band";
    // The title in the theme's ink, its letters as tall as the title face 6 larger draws
    // them (from the tops of "B" and "l" to the foot of "p" and "g", about its size).
    const QRect title = area(detail->section(Section::Title));
    EXPECT_TRUE(showsColour(image, title, theme.ink, 60));
    // top and bottom keep the first and last title rows showing ink, so bottom - top + 1 is the
    // inked height.
    int top = -1;
    int bottom = -1;
    for (int y = title.top(); y <= title.bottom(); ++y)
        if (showsColour(image, QRect(title.left(), y, title.width(), 1), theme.ink, 60)) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    // The expected size is the theme's title size plus 6. A title size of 20 gives 26, so the
    // inked height must exceed 18.2 and stay under 28.6.
    const qreal size = theme.title.size + 6;
    EXPECT_GT(bottom - top + 1, size * 0.7);
    EXPECT_LT(bottom - top + 1, size * 1.1) << "the title's letters " << bottom - top + 1 << " tall";
}

// Bool instantiates the probe with false, then true: the light theme, then the dark.
INSTANTIATE_TEST_SUITE_P(LightAndDark, BuildDetailProbe, ::testing::Bool());

} // namespace
} // namespace qh::sessiontest::builddetail
