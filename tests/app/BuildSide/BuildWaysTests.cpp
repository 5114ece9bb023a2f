/*
 * Drives build ways end to end through the app with a fake agent launcher, checking the folders
 * and cards each flow leaves. WritingLauncher records every folder it is asked to run in. When
 * told to finish, it runs the test's `work` there and reports success on the next event-loop turn;
 * otherwise its runs stay live. BuildWaysTest opens a deck whose workspace is a temporary site
 * folder, wires the launcher into a BuildController and offers helpers that read the session's
 * build cards. The tests cover trying ways, keeping one, ways from ways, consent, the composer, a
 * copy that fails, and moving a waiting run into its own copy.
 */
#include "app/App/AppTestSupport.h"

#include "App/Preferences.h"
#include "BuildMode/AgentLauncher.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/FolderCopy.h"
#include "BuildSide/BuildController.h"
#include "BuildSide/BuildRequests.h"
#include "BuildSide/BuildWays.h"
#include "Canvas/CanvasWidget.h"
#include "Composer/RootComposer.h"
#include "Controls/PaperPopover.h"
#include "Controls/ThoughtField.h"
#include "Faces/CanvasCard.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Session/SessionNavigator.h"
#include "Support/Text.h"
#include "Support/ThreadGuard.h"
#include "app/Session/SessionStage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

// Agents that, when the test says so, write into their folder what `work` writes and end
// with a report; the others run until stopped. The test reads the folders they ran in.
class WritingLauncher final : public AgentLauncher {
public:
    // Stopping does nothing, so a run here ends only through the report and exit the launcher
    // posts.
    class Run final : public Process {
    public:
        void stop() override { }
        void terminateNow() override { }
    };
    // Held through a shared_ptr so the test can keep reading and setting it after the launcher is
    // moved into the BuildController.
    struct Shared {
        QStringList folders;
        bool finish = true;
        std::function<void(const QString& folder)> work;
    };

    // The folder is recorded before anything else, so launched->folders counts every launch,
    // including runs that never finish.
    Expected<std::shared_ptr<Process>, BuildError> launch(const BuildCommand&, const QString& folder,
        BuildProcess::LineHandler onLine, BuildProcess::ExitHandler onExit) override
    {
        shared->folders.append(folder);
        if (shared->finish) {
            // A zero-delay timer makes the output and exit arrive after launch has returned, as a
            // child process's would. The lambda copies `work`, so changing it later affects only
            // later launches.
            QTimer::singleShot(
                0, QCoreApplication::instance(), [folder, onLine, onExit, work = shared->work] {
                    if (work)
                        work(folder);
                    onLine(report());
                    onExit(0, {});
                });
        }
        return std::shared_ptr<Process>(std::make_shared<Run>());
    }

    // Claude Code's last line for a run that did its work.
    static QString report()
    {
        // Title, notes, next and preview are left empty, with "Done." as the summary; this line
        // goes to onLine just before exit code 0.
        const QJsonObject outcome { { "title", "" }, { "summary", "Done." }, { "notes", QJsonArray() },
            { "next", QJsonArray() }, { "preview", "" } };
        const QJsonObject line { { "type", "result" }, { "subtype", "success" }, { "is_error", false },
            { "session_id", "s-1" }, { "structured_output", outcome }, { "total_cost_usd", 0.1 } };
        return QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
    }

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

class BuildWaysTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Skips the test when git can't be found. `main` is the site folder in the temporary
        // workspace, started with the one page later checks compare against.
        QH_NEEDS_PROGRAM(GitRunner::located(), "git");
        main = workspace.filePath("site");
        put(main + "/index.html", "<h1>Start</h1>");
    }
    void TearDown() override
    {
        // The controller is dropped before the app is torn down, since it was built on *app.
        ThreadGuard::setViolationHook({});
        builds.reset();
        AppTest::TearDown();
    }

    static void put(const QString& path, const QByteArray& bytes)
    {
        // Makes any missing parent folders first, so a way can write into a fresh path; a failed
        // ASSERT returns from this helper only, not from the test.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // An absent or unreadable file reads as "<missing>", so an equality check against page
        // content fails with a visible value.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The deck open in the program with Claude Code installed, consent given and the
    // workspace as its folder.
    ProjectSession& open(Project deck)
    {
        // The deck is pointed at main and made the last project before start(), so the app opens
        // it on launch.
        deck.workspace = main;
        seed({ deck });
        SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(deck.id);
        // Only Claude Code is found, at a fixed path; any other agent kind is reported as absent.
        agents.find = [](AgentKind kind) -> std::optional<QString> {
            if (kind != AgentKind::ClaudeCode)
                return std::nullopt;
            return QStringLiteral("/opt/agents/claude");
        };
        start();
        // Consent and Edit access are set once the app has started; a test can still turn consent
        // off afterwards.
        app->prefs().setBuildConsented(true);
        app->prefs().setBuildAccess(BuildAccess::Edit);
        auto made = std::make_unique<WritingLauncher>();
        // The shared state is taken before the launcher is moved into the controller.
        launched = made->shared;
        builds = std::make_unique<BuildController>(*app, std::move(made));
        EXPECT_EQ(app->session()->project().id, deck.id);
        return *app->session();
    }

    // Cards made by builds, in serial order, so last() is the newest.
    QList<Card> buildCards() const
    {
        QList<Card> cards;
        for (const Card& card : app->session()->project().cards)
            if (card.origin == CardOrigin::Build)
                cards.append(card);
        std::sort(
            cards.begin(), cards.end(), [](const Card& a, const Card& b) { return a.serial < b.serial; });
        return cards;
    }
    QList<Card> waysOf(const QUuid& from) const
    {
        QList<Card> ways;
        for (const Card& card : buildCards())
            if (card.parentID == from && card.build->variant && !card.build->variant->isPath())
                ways.append(card);
        std::sort(ways.begin(), ways.end(),
            [](const Card& a, const Card& b) { return a.build->variant->index < b.build->variant->index; });
        return ways;
    }
    Card card(const QUuid& id) const { return app->session()->project().cards.value(id); }
    // Reads each card afresh from the session, since the cards passed in are copies taken before
    // the runs ended; an empty list counts as done.
    bool done(const QList<Card>& cards) const
    {
        return std::all_of(cards.cbegin(), cards.cend(),
            [this](const Card& way) { return card(way.id).build->status == BuildRun::Status::Done; });
    }
    // Ways and paths get their copies under Variations in the test app's folder.
    QString variations() const { return folder.filePath("Variations"); }

    QTemporaryDir workspace;
    QString main;
    std::shared_ptr<WritingLauncher::Shared> launched;
    std::unique_ptr<BuildController> builds;
};

TEST_F(BuildWaysTest, ThreeWaysRunInCopiesSideBySideAndKeepingWayTwoBringsItHome)
{
    const Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    ProjectSession& session = open(deck);
    // Each way writes its own page in its copy: ".../<group>/<n>/site".
    launched->work = [](const QString& copy) {
        // For a copy at ".../Variations/<group>/2/site", path() gives ".../<group>/2" and its
        // fileName is "2", so way 2 writes "<h1>Way 2</h1>" and "2".
        const QString number = QFileInfo(QFileInfo(copy).path()).fileName();
        put(copy + "/index.html", "<h1>Way " + number.toUtf8() + "</h1>");
        put(copy + "/way.txt", number.toUtf8());
    };

    ASSERT_TRUE(CommandCatalogue::run(CommandID::TryThreeWays, session, first.id));
    ASSERT_TRUE(test::waitFor([&] { return waysOf(first.id).size() == 3; }, 20000));
    const QList<Card> ways = waysOf(first.id);
    // Each way's instruction is the card's title and body, and its card title is that instruction
    // clipped to 14 characters.
    const QString instruction = "Build this: First\n\n" + first.body;
    // All three ways share one group, whose folder is named by OwnCopies::shortName of the group
    // id.
    const QString groupFolder = variations() + "/" + OwnCopies::shortName(ways.first().build->variant->group);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const BuildRun& run = *ways.at(i).build;
        EXPECT_EQ(ways.at(i).title, Text::clip(instruction, 14));
        EXPECT_EQ(run.instruction, instruction);
        // Way i runs in <group>/<i+1>/site; for example, i = 1 runs in .../2/site, keeping main's
        // last folder name.
        EXPECT_EQ(run.folder, QStringLiteral("%1/%2/site").arg(groupFolder).arg(i + 1));
        EXPECT_EQ(run.variant->group, ways.first().build->variant->group);
        EXPECT_EQ(run.variant->label(), QStringLiteral("Way %1 of 3").arg(i + 1));
        // Directions are handed out in way order, and every way is based on main.
        EXPECT_EQ(run.variant->direction, BuildVariant::directions().at(i));
        EXPECT_EQ(run.variant->base, main);
        // The run's attached text begins with the variant's brief line.
        EXPECT_TRUE(run.attached.value_or(QString()).startsWith(run.variant->briefLine()));
    }
    ASSERT_TRUE(test::waitFor([&] { return done(ways); }, 30000)) << "the ways never ended";
    // Side by side: each ran in its copy, none waited for another, the folder is as it was.
    EXPECT_EQ(QSet<QString>(launched->folders.cbegin(), launched->folders.cend()).size(), 3);
    // Main keeps its start page while the ways run, and way 2's copy holds its own page.
    EXPECT_EQ(read(main + "/index.html"), "<h1>Start</h1>");
    EXPECT_EQ(read(groupFolder + "/2/site/index.html"), "<h1>Way 2</h1>");

    // Whether the command is enabled is judged on the selection, so way 2 is selected first.
    session.navigator().selectOnly(ways.at(1).id);
    ASSERT_TRUE(CommandCatalogue::enabled(CommandID::KeepThisWay, &session));
    ASSERT_TRUE(CommandCatalogue::run(CommandID::KeepThisWay, session, ways.at(1).id));
    // Keeping ends asynchronously; kept turning true marks that it has ended.
    ASSERT_TRUE(test::waitFor([&] { return card(ways.at(1).id).build->variant->kept == true; }, 30000));
    // Main now holds way 2's files, including way.txt, which main never had.
    EXPECT_EQ(read(main + "/index.html"), "<h1>Way 2</h1>");
    EXPECT_EQ(read(main + "/way.txt"), "2");
    const Card kept = card(ways.at(1).id);
    // The kept card's run now points at main, with before and after states and a change list of
    // the two files way 2 wrote, in that order.
    EXPECT_EQ(kept.build->folder, main);
    EXPECT_TRUE(kept.build->before && kept.build->after);
    EXPECT_FALSE(kept.build->undone);
    QStringList changed;
    for (const FileChange& change : kept.build->changes)
        changed.append(change.path);
    EXPECT_EQ(changed, (QStringList { "index.html", "way.txt" }));
    EXPECT_FALSE(kept.setAside.value_or(false));
    // Ways 1 and 3 (indices 0 and 2) are marked not kept and set aside with a reason naming the
    // kept way, and their copies stay where they were.
    for (const int other : { 0, 2 }) {
        SCOPED_TRACE(other);
        const Card aside = card(ways.at(other).id);
        EXPECT_EQ(aside.build->variant->kept, false);
        EXPECT_EQ(aside.setAside, true);
        EXPECT_EQ(aside.setAsideReason, "You kept way 2 of 3.");
        EXPECT_EQ(aside.build->folder, QStringLiteral("%1/%2/site").arg(groupFolder).arg(other + 1));
    }
    session.navigator().selectOnly(ways.at(0).id);
    // Once one way is kept the group is decided, so no other way of it can be kept.
    EXPECT_FALSE(CommandCatalogue::enabled(CommandID::KeepThisWay, &session)) << "the group is decided";
}

TEST_F(BuildWaysTest, AFourthWayTakesTheFirstDirectionAndWaysFromAnUndecidedWayCopyItsFolder)
{
    const Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    ProjectSession& session = open(deck);
    // Runs never end here, so every way stays undecided.
    launched->finish = false;
    // The ways object is reached directly so it can be asked for four ways with an instruction
    // passed as typed.
    ThreeWays& threeWays = builds->copiesAndWays().ways();

    threeWays.tryWays(session, "  Make the page  ", first.id, 4);
    ASSERT_TRUE(test::waitFor([&] { return waysOf(first.id).size() == 4; }, 20000));
    const QList<Card> four = waysOf(first.id);
    const QStringList directions = BuildVariant::directions();
    QStringList taken;
    for (const Card& way : four)
        taken.append(way.build->variant->direction);
    // Directions follow way order, and the fourth way comes back to the first direction.
    EXPECT_EQ(
        taken, (QStringList { directions.at(0), directions.at(1), directions.at(2), directions.at(0) }));
    EXPECT_EQ(four.last().build->variant->label(), "Way 4 of 4");
    // Spaces around the instruction are trimmed before it becomes the title.
    EXPECT_EQ(four.first().title, "Make the page");

    // New ways from an undecided way build on top of it, in copies of its folder.
    const Card way = four.first();
    // A file written into way one's copy after that way started must reach the copies made for its
    // own ways.
    put(way.build->folder + "/draft.html", "way one's draft");
    threeWays.tryWays(session, "Refine it", way.id, 3);
    ASSERT_TRUE(test::waitFor([&] { return waysOf(way.id).size() == 3; }, 20000));
    for (const Card& next : waysOf(way.id)) {
        // Ways from a way form a new group whose base is that way's folder, not main.
        EXPECT_NE(next.build->variant->group, way.build->variant->group);
        EXPECT_EQ(next.build->variant->base, way.build->folder);
        EXPECT_EQ(read(next.build->folder + "/draft.html"), "way one's draft");
    }
    // Blank instructions do nothing.
    threeWays.tryWays(session, " \n ", first.id, 3);
    // A short wait lets any queued work run before checking that no way was added.
    QTest::qWait(50);
    EXPECT_EQ(waysOf(first.id).size(), 4);
}

// Before the person agreed to what agents may do, the ways ask with the consent card and
// copy nothing; agreeing starts them.
TEST_F(BuildWaysTest, WaysBeforeConsentAskWithTheCardAndStartOnceAgreed)
{
    const Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    ProjectSession& session = open(deck);
    // open() gave consent, and taking it back makes the ways ask first.
    app->prefs().setBuildConsented(false);
    launched->finish = false;

    ASSERT_TRUE(CommandCatalogue::run(CommandID::TryThreeWays, session, first.id));
    // The consent question names main and Claude Code, and no notice shows while it waits.
    ASSERT_TRUE(test::waitFor([&] { return builds->questions().consent().has_value(); }, 20000));
    EXPECT_EQ(builds->questions().consent()->folder, main);
    EXPECT_EQ(builds->questions().consent()->agent, AgentKind::ClaudeCode);
    EXPECT_FALSE(session.notice());
    EXPECT_FALSE(QFileInfo::exists(variations())) << "nothing is copied before the person agrees";
    // Answering with Edit access records consent and lets the held ways start.
    builds->answerBuildConsent(BuildAccess::Edit);
    ASSERT_TRUE(test::waitFor([&] { return waysOf(first.id).size() == 3; }, 20000));
    EXPECT_TRUE(app->prefs().buildConsented());
}

// "Try 3 ways" in the composer's Build mode: the starting card, and three ways under it.
TEST_F(BuildWaysTest, TheComposersThreeWaysBuildTheStartingThoughtThreeWays)
{
    ProjectSession& session = open(settledDeck("Untitled", {}));
    // With composer builds on, the try-ways button is visible once text is typed.
    app->prefs().setComposerBuilds(true);
    launched->finish = false;
    RootComposer composer(*app, session, DeckTheme::paperLight().rootStyle(), {});
    composer.show();
    QTest::keyClicks(composer.field(), "A pocket weather station");
    ASSERT_TRUE(composer.tryWaysButton()->isVisible());
    QTest::mouseClick(composer.tryWaysButton(), Qt::LeftButton);

    // The click first creates the deck's root card, undoable as one "Start Building" step, and
    // then three ways under it.
    ASSERT_TRUE(test::waitFor([&] { return session.project().root().has_value(); }, 20000));
    const QUuid root = session.project().root()->id;
    EXPECT_EQ(session.undoStack().undoText(), "Start Building");
    ASSERT_TRUE(test::waitFor([&] { return waysOf(root).size() == 3; }, 20000));
    for (const Card& way : waysOf(root)) {
        // Every way gets the typed text as its instruction and a count of 3.
        EXPECT_EQ(way.build->instruction, "A pocket weather station");
        EXPECT_EQ(way.build->variant->count, 3);
    }
    // The root is not a build card, so only the three ways are counted.
    EXPECT_EQ(buildCards().size(), 3);
}

TEST_F(BuildWaysTest, WhenACopyCantBeMadeNoWayStartsAndNoGroupFolderIsLeft)
{
    // The main line last built for First, and its snapshots are gone: copies for Second's
    // path can't be put back to where it split off.
    Project deck = settledDeck("Deck");
    const Card first = sessiontest::cardTitled(deck, "First");
    const Card second = sessiontest::cardTitled(deck, "Second");
    // A finished Edit build at depth 2 under First, with before and after set to 40-character
    // values.
    Card built = sessiontest::settled(test::makeCard("Built", 3));
    built.parentID = first.id;
    built.depth = 2;
    built.origin = CardOrigin::Build;
    built.build = BuildRun::make(AgentKind::ClaudeCode, workspace.filePath("site"), "Build it",
        BuildRun::Status::Done, built.createdAt, std::nullopt, std::nullopt, BuildAccess::Edit);
    built.build->before = QString(40, u'a');
    built.build->after = QString(40, u'b');
    deck.cards.insert(built.id, built);
    // nextSerial is raised past the added card so new cards don't reuse serial 3.
    deck.nextSerial = 4;
    ProjectSession& session = open(deck);

    ASSERT_TRUE(CommandCatalogue::run(CommandID::TryThreeWays, session, second.id));
    ASSERT_TRUE(test::waitFor(
        [&] { return session.notice() && session.notice()->text == ThreeWays::couldntCopyText(); }, 20000));
    EXPECT_TRUE(waysOf(second.id).isEmpty());
    // Nothing is left under Variations and no agent was launched, so a failed copy starts no way
    // at all.
    EXPECT_TRUE(QDir(variations()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_TRUE(launched->folders.isEmpty());
}

// A run waiting behind another branch's run moves into its own copy of the folder, put
// back to where its path split off when the snapshots still hold that state.
class OwnCopyTest : public BuildWaysTest {
protected:
    // The card that replaced the waiting one, and the folder its run was launched in.
    struct Moved {
        Card card;
        QString copy;
    };

    // The actions of the chips the card's face shows on the table.
    QList<CommandID> chipsOf(ProjectSession& session, const QUuid& cardID)
    {
        // A canvas on the session with the controller's build state, sized to match the stage's
        // viewport, so revealing the card brings it into view.
        CanvasWidget canvas(session);
        canvas.setBuildState(&builds->state());
        canvas.resize(1200, 900);
        SessionStage::view(session).setViewport({ 1200, 900 });
        session.navigator().reveal(cardID, true);
        QList<CommandID> kinds;
        // Grabbing paints the canvas, and the loop runs until the card has a view in the canvas
        // world.
        const bool shown = test::waitFor([&] {
            canvas.grab();
            return canvas.world().viewOf(cardID) != nullptr;
        });
        EXPECT_TRUE(shown) << "the card was never painted";
        if (const CanvasCard* view = canvas.world().viewOf(cardID))
            for (const CardChip::Layout& chip : view->layout().parts().buildChips)
                kinds.append(chip.command);
        return kinds;
    }

    // Builds First to change main, then starts a run going on from it that never ends. It queues
    // one run on top of that run and one from Second, then moves Second's run into its own copy
    // and returns the new card with its launch folder. With snapshotsKept false, the Snapshots
    // folder is deleted before the queued runs start.
    Moved moveIntoOwnCopy(bool snapshotsKept)
    {
        Project deck = settledDeck("Deck");
        deck.buildPaths = QStringLiteral("same");
        const Card first = sessiontest::cardTitled(deck, "First");
        const Card second = sessiontest::cardTitled(deck, "Second");
        ProjectSession& session = open(deck);

        // First's run changed the folder, and a run going on from it holds the folder now.
        launched->work = [](const QString& folder) {
            put(folder + "/index.html", "<h1>First's page</h1>");
            put(folder + "/first.html", "first");
        };
        session.buildThis(first.id);
        EXPECT_TRUE(test::waitFor([&] { return buildCards().size() == 1 && done(buildCards()); }, 30000));
        const Card onFirst = buildCards().first();
        // From here on runs never end, so goingOn keeps holding the folder.
        launched->finish = false;
        const auto request = [](const QUuid& from) {
            BuildRequests::Request request;
            request.instruction = "Go on";
            request.label = "Go on";
            request.from = from;
            return request;
        };
        builds->requests().startBuild(session, request(onFirst.id));
        // A second launch means goingOn has started.
        EXPECT_TRUE(test::waitFor([&] { return launched->folders.size() == 2; }, 20000));
        const Card goingOn = buildCards().last();
        if (!snapshotsKept)
            FolderCopy::remove(folder.filePath("Snapshots"));

        // Behind it wait a run that builds on top of it, and one from another branch.
        builds->requests().startBuild(session, request(goingOn.id));
        session.buildThis(second.id);
        // Four build cards: the one on First, goingOn, the run on top and Second's run.
        EXPECT_TRUE(test::waitFor([&] { return buildCards().size() == 4; }, 20000));
        Card onTop;
        Card waiting;
        for (const Card& built : buildCards()) {
            if (built.parentID == goingOn.id)
                onTop = built;
            if (built.parentID == second.id)
                waiting = built;
        }
        // Second's run has to be queued behind another before it can move.
        EXPECT_TRUE(test::waitFor([&] {
            const LiveBuild* live = builds->manager().live(waiting.id);
            return live && live->waitingOn.has_value();
        }));
        SessionWays* ways = builds->ways();
        // The waiting card's face offers the copy; the one building on its own path doesn't.
        EXPECT_EQ(chipsOf(session, waiting.id).count(CommandID::RunInOwnCopy), 1);
        EXPECT_EQ(chipsOf(session, onTop.id).count(CommandID::RunInOwnCopy), 0);
        // The run on top, though also waiting, shows what it waits on instead.
        EXPECT_TRUE(chipsOf(session, onTop.id).contains(CommandID::ShowBuildWaitingOn));
        EXPECT_TRUE(ways && ways->couldRunInOwnCopy(session, waiting.id));
        EXPECT_FALSE(ways && ways->couldRunInOwnCopy(session, onTop.id)) << "it builds on its own path";
        EXPECT_FALSE(ways && ways->couldRunInOwnCopy(session, goingOn.id)) << "running, not waiting";

        session.navigator().selectOnly(waiting.id);
        EXPECT_TRUE(CommandCatalogue::enabled(CommandID::RunInOwnCopy, &session));
        // Moving replaces the card: the old card and its live build are gone, and a new card
        // becomes the newest build card.
        EXPECT_TRUE(CommandCatalogue::run(CommandID::RunInOwnCopy, session, waiting.id));
        EXPECT_FALSE(session.project().cards.contains(waiting.id));
        EXPECT_FALSE(builds->manager().live(waiting.id));
        EXPECT_TRUE(test::waitFor([&] { return buildCards().size() == 4; }, 20000));
        const Card moved = buildCards().last();
        // The third launch comes while goingOn is still running.
        EXPECT_TRUE(test::waitFor([&] { return launched->folders.size() == 3; }, 20000))
            << "a run in its own copy waits for nothing";
        // Folder index 2 is the third launch, the moved run's.
        return { moved, launched->folders.value(2) };
    }
};

TEST_F(OwnCopyTest, TheCopyStartsWhereThePathSplitOff)
{
    const Moved moved = moveIntoOwnCopy(true);
    const BuildRun& run = *moved.card.build;
    EXPECT_EQ(run.folder, moved.copy);
    // The copy sits at Variations/path-XXXXXXXX/site, where the path folder is named by eight
    // uppercase hex digits.
    EXPECT_EQ(QFileInfo(run.folder).fileName(), "site");
    EXPECT_TRUE(QFileInfo(QFileInfo(run.folder).path())
                    .fileName()
                    .contains(QRegularExpression("^path-[0-9A-F]{8}$")));
    EXPECT_EQ(QFileInfo(QFileInfo(run.folder).path()).path(), variations());
    // It is a path variant based on main, and its title comes from Second.
    ASSERT_TRUE(run.variant && run.variant->isPath());
    EXPECT_EQ(run.variant->base, main);
    EXPECT_EQ(moved.card.title, "Build: Second");
    // Put back to the split, the copy holds the start page and no first.html, and attached holds
    // only the brief line.
    EXPECT_EQ(read(run.folder + "/index.html"), "<h1>Start</h1>");
    EXPECT_FALSE(QFileInfo::exists(run.folder + "/first.html"));
    EXPECT_EQ(run.attached, run.variant->briefLine());
    EXPECT_EQ(read(main + "/index.html"), "<h1>First's page</h1>") << "the main folder is untouched";
}

TEST_F(OwnCopyTest, WithoutItsSnapshotsTheCopyHoldsTheFolderAsItIsAndTheAgentIsTold)
{
    const Moved moved = moveIntoOwnCopy(false);
    const BuildRun& run = *moved.card.build;
    EXPECT_EQ(run.folder, moved.copy);
    // Without snapshots the copy holds main as it stands, First's files included, and attached
    // adds OwnCopies::notPutBackText on its own line.
    EXPECT_EQ(read(run.folder + "/index.html"), "<h1>First's page</h1>");
    EXPECT_EQ(read(run.folder + "/first.html"), "first");
    EXPECT_EQ(run.attached, run.variant->briefLine() + "\n" + OwnCopies::notPutBackText());
}

} // namespace
} // namespace qh::apptest
