/*
 * Tests how BuildManager undoes and redoes finished runs, clears and protects snapshots, serves
 * the live run's tools (pages, evidence, questions) and keeps one way of a group of tried ways.
 * Each test uses a ManagerRig with a stored deck and a launcher, backed by a Snapshots store in a
 * temporary folder. The undo and keep fixtures write real files, take git-backed snapshots before
 * and after edits, and store those ids on a card, so revert and keep act on actual folders.
 * Requests finish only after rig.settle(), so each check of files, notices or the stored card
 * comes after it. The manager's answer to the latest request is the last entry of
 * rig.deck.notices.
 */
#include "BuildMode/GitRunner.h"
#include "core/BuildMode/BuildManagerFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace qh::test {
namespace {

// Returns the marker "<missing>" when the file can't be opened, so a deleted file never compares
// equal to expected text, even empty text.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

void writeFile(const QString& path, const QString& text)
{
    // Creates the parent folders first, so nested paths such as sub/dir/new.txt can be written; on
    // an open failure ASSERT_TRUE returns from this helper and fails the test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// A finished run in a real folder under real git: the run rewrote the head of a.txt and
// added c.txt; b.txt is left for later edits.
class BuildManagerUndoTest : public ::testing::Test {
protected:
    // Order matters: the before snapshot holds the original a.txt and b.txt; a.txt's first line
    // and the new c.txt then go into the after snapshot; card 2 is marked Done with both ids and
    // the changes between them.
    void SetUp() override
    {
        QH_NEEDS_PROGRAM(GitRunner::located(), "git");
        writeFile(path("a.txt"), "one\ntwo\nthree\nfour\nfive\nsix\nseven\n");
        writeFile(path("b.txt"), "alpha\nbeta\ngamma\ndelta\nepsilon\nzeta\n");
        // The snapshot result is dereferenced unchecked, so this setup assumes the snapshot
        // succeeds.
        before = *snapshots->snapshot(work.path());
        writeFile(path("a.txt"), "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\n");
        writeFile(path("c.txt"), "new\n");
        after = *snapshots->snapshot(work.path());
        const BuildManager::Job job = buildJob(rig, 2, work.path());
        rig.deck.decks[job.projectID].cards.update(job.cardID, [&](Card& card) {
            card.build.value().status = BuildRun::Status::Done;
            card.build.value().before = before;
            card.build.value().after = after;
            card.build.value().changes = *snapshots->changes(work.path(), before, after);
        });
        projectID = job.projectID;
    }

    QString path(const QString& name) const { return work.filePath(name); }
    void revert(bool undo)
    {
        // true asks for an undo and false for a redo; settle lets the asynchronous revert finish
        // before the test checks anything.
        rig.manager->revert(projectID, testId(2), undo);
        rig.settle();
    }

    // Members are built in declaration order: storeRoot must exist before snapshots takes its
    // path, and rig needs snapshots.
    QTemporaryDir work;
    QTemporaryDir storeRoot;
    std::shared_ptr<const Snapshots> snapshots
        = std::make_shared<Snapshots>(storeRoot.filePath(QStringLiteral("Snapshots")));
    ManagerRig rig { snapshots };
    QString before;
    QString after;
    QUuid projectID;
};

TEST_F(BuildManagerUndoTest, UndoAndRedoKeepALaterEditElsewhere)
{
    QSignalSpy folders(rig.manager.get(), &BuildManager::folderChanged);
    // The later edit touches only the last line of b.txt, which the run never changed, so undo and
    // redo must leave it alone.
    writeFile(path("b.txt"), "alpha\nbeta\ngamma\ndelta\nepsilon\nZETA\n");

    revert(true);
    EXPECT_EQ(fileText(path("a.txt")), "one\ntwo\nthree\nfour\nfive\nsix\nseven\n");
    EXPECT_FALSE(QFile::exists(path("c.txt")));
    EXPECT_EQ(fileText(path("b.txt")), "alpha\nbeta\ngamma\ndelta\nepsilon\nZETA\n");
    EXPECT_TRUE(storedCard(rig, 2).build->undone);
    // The count is two because the run touched a.txt and c.txt; b.txt is not part of its changes.
    EXPECT_EQ(rig.deck.notices.last(), "Put 2 files back the way they were");
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders.first().first().toString(), work.path());

    // The changes are already out: a second undo doesn't apply and changes nothing.
    revert(true);
    EXPECT_EQ(rig.deck.notices.last(), "Later changes touch the same lines. Undo those first.");
    EXPECT_TRUE(storedCard(rig, 2).build->undone);
    // A refused undo emits no folderChanged and leaves the card's undone flag as it was.
    EXPECT_EQ(folders.size(), 1);

    revert(false);
    EXPECT_EQ(rig.deck.notices.last(), "Changes are back");
    EXPECT_FALSE(storedCard(rig, 2).build->undone);
    EXPECT_EQ(fileText(path("a.txt")), "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\n");
    EXPECT_EQ(fileText(path("c.txt")), "new\n");
    EXPECT_EQ(fileText(path("b.txt")), "alpha\nbeta\ngamma\ndelta\nepsilon\nZETA\n");
}

TEST_F(BuildManagerUndoTest, AnUndoUnderWayHoldsItsFolder)
{
    // No settle here, so the undo is still under way for the checks that follow.
    rig.manager->revert(projectID, testId(2), true);
    EXPECT_FALSE(rig.manager->canClearSnapshots());
    // A second request is refused; a build in the folder waits for the undo.
    rig.manager->revert(projectID, testId(2), true);
    EXPECT_EQ(rig.deck.notices.last(), "Wait for the current build to finish first.");
    rig.manager->enqueue(buildJob(rig, 3, work.path()));
    // The build for card 3 in the same folder is queued, not launched, while the undo holds the
    // folder.
    EXPECT_TRUE(rig.launcher.runs.isEmpty());

    rig.settle();
    EXPECT_EQ(rig.deck.notices.last(), "Put 2 files back the way they were");
    // Once the undo finishes, the queued build starts: exactly one launch.
    EXPECT_EQ(rig.launcher.runs.size(), 1);
}

TEST_F(BuildManagerUndoTest, RunsWithoutSnapshotsOrAfterAClearingChangeNothing)
{
    // Without an after snapshot, neither direction can run, and each reports its own reason.
    rig.deck.decks[projectID].cards.update(testId(2), [](Card& card) { card.build.value().after.reset(); });
    revert(true);
    EXPECT_EQ(rig.deck.notices.last(), "This run has no snapshot to undo from.");
    revert(false);
    EXPECT_EQ(rig.deck.notices.last(), "This run has no snapshot to redo from.");

    rig.deck.decks[projectID].cards.update(
        testId(2), [this](Card& card) { card.build.value().after = after; });
    // The after id is restored first, so the clearing below works on a card with both snapshots.
    rig.manager->clearSnapshots();
    EXPECT_FALSE(rig.manager->canClearSnapshots());
    // A build asked for during the clearing waits for it.
    QTemporaryDir elsewhere;
    // The build is in a different folder, yet it still waits: clearing holds every folder, not
    // only the card's.
    rig.manager->enqueue(buildJob(rig, 3, elsewhere.path()));
    EXPECT_TRUE(rig.launcher.runs.isEmpty());
    rig.settle();
    EXPECT_TRUE(rig.deck.notices.contains("Build Undo history cleared. Your workspace files are unchanged."));
    EXPECT_EQ(rig.launcher.runs.size(), 1);

    // Clearing removes the card's snapshot ids as well as the stored history.
    EXPECT_FALSE(storedCard(rig, 2).build->before);

    // A card still naming snapshots the store no longer has (a pruned history).
    rig.deck.decks[projectID].cards.update(testId(2), [this](Card& card) {
        card.build.value().before = before;
        card.build.value().after = after;
    });
    revert(true);
    EXPECT_EQ(rig.deck.notices.last(),
        "This build\u2019s Undo history has expired or was cleared. Its workspace files are unchanged.");
    // c.txt is still there and undone stays false: an expired history changes neither files nor
    // the card.
    EXPECT_EQ(fileText(path("c.txt")), "new\n");
    EXPECT_FALSE(storedCard(rig, 2).build->undone);
}

TEST(BuildManagerHousekeepingTest, ClearingWaitsForQuietAndReportsAFailedRewrite)
{
    QTemporaryDir work;
    ManagerRig rig { std::make_shared<Snapshots>(work.filePath(QStringLiteral("Snapshots"))) };
    rig.manager->enqueue(buildJob(rig, 2, work.path()));
    // While a build runs, clearing is not allowed, and a clearSnapshots call is dropped without
    // any notice.
    EXPECT_FALSE(rig.manager->canClearSnapshots());
    rig.manager->clearSnapshots();
    rig.settle();
    EXPECT_TRUE(rig.deck.notices.isEmpty());

    rig.launcher.runs.first()->exit(0);
    rig.settle();
    ASSERT_TRUE(rig.manager->canClearSnapshots());
    // Makes the deck store's clearing fail, so the manager must report the error and allow a later
    // retry.
    rig.deck.clearFails = QStringLiteral("The disk is full.");
    rig.manager->clearSnapshots();
    rig.settle();
    EXPECT_EQ(rig.deck.notices.last(), "Couldn't clear Build history: The disk is full.");
    EXPECT_TRUE(rig.manager->canClearSnapshots());
}

// protectedSnapshots collects the snapshot ids that attempts and waypoints keep for a folder,
// treating a link to the folder and a trailing slash as the same folder.
TEST(BuildManagerHousekeepingTest, DecksProtectTheirAttemptsAndWaypointsInTheFolder)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("work"));
    const QString other = root.filePath(QStringLiteral("other"));
    QDir().mkpath(folder);
    QDir().mkpath(other);
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder, link));

    // Builds an attempt whose run used the given folder and snapshot ids; an absent after adds
    // only the before id.
    const auto attempt = [](const QString& in, const QString& before, const std::optional<QString>& after) {
        BuildRun run = BuildRun::make(AgentKind::ClaudeCode, in, "x", BuildRun::Status::Done, testTime(),
            std::nullopt, std::nullopt, BuildAccess::Edit);
        run.before = before;
        run.after = after;
        return BuildAttempt(QUuid::createUuid(), run);
    };
    Project deck = deckOf({ cardAt(1) });
    deck.cards.update(testId(1), [&](Card& card) {
        card.build = BuildRun::make(AgentKind::ClaudeCode, folder, "x", BuildRun::Status::Done, testTime(),
            std::nullopt, std::nullopt, BuildAccess::Edit);
        // The card's own before and after ids are absent from the expected set below, even though
        // its folder matches; only its attempts and the deck's waypoints count.
        card.build.value().before = QStringLiteral("own-before");
        card.build.value().after = QStringLiteral("own-after");
        card.build.value().attempts = QList<BuildAttempt> { attempt(folder, "a1", QStringLiteral("a2")),
            attempt(link, "b1", std::nullopt), attempt(other, "c1", QStringLiteral("c2")) };
    });
    const auto waypoint = [&](const QString& in, const QString& snapshot) {
        Waypoint point;
        point.id = QUuid::createUuid();
        point.state.folder = in;
        point.state.workspaceSnapshotID = snapshot;
        return point;
    };
    // w1 names the folder through the link with a trailing slash and is protected; w2 is in the
    // other folder and is not.
    deck.waypoints = QList<Waypoint> { waypoint(link + QStringLiteral("/"), "w1"), waypoint(other, "w2") };

    EXPECT_EQ(BuildManager::protectedSnapshots({ deck }, folder), (QSet<QString> { "a1", "a2", "b1", "w1" }));
    // With no decks there is nothing to protect.
    EXPECT_TRUE(BuildManager::protectedSnapshots({}, folder).isEmpty());
}

TEST(BuildManagerToolServicesTest, PagesEvidenceAndQuestionsReachTheLiveRunAndItsCard)
{
    ManagerRig rig;
    const BuildManager::Job job = buildJob(rig, 2, QStringLiteral("/tmp/site"));
    rig.manager->enqueue(job);
    // The spy is created after enqueue, so it counts only signals from the page calls.
    QSignalSpy folders(rig.manager.get(), &BuildManager::folderChanged);

    // The first page remeasures the card; a later one only replaces it.
    rig.deck.decks[job.projectID].cards.update(job.cardID, [](Card& card) { card.height = 10; });
    rig.manager->showPage(QStringLiteral("index.html"), job.cardID);
    EXPECT_EQ(storedCard(rig, 2).height, 240);
    rig.deck.decks[job.projectID].cards.update(job.cardID, [](Card& card) { card.height = 10; });
    rig.manager->showPage(QStringLiteral("about.html"), job.cardID);
    EXPECT_EQ(storedCard(rig, 2).height, 10);
    EXPECT_EQ(storedCard(rig, 2).build->preview, "about.html");
    EXPECT_EQ(rig.manager->live(job.cardID)->run.preview, "about.html");
    // One folderChanged per page shown; a page for an unknown card (77) emits nothing.
    EXPECT_EQ(folders.size(), 2);
    rig.manager->showPage(QStringLiteral("x.html"), testId(77));
    EXPECT_EQ(folders.size(), 2);

    const auto evidence = [&](const QString& title) {
        return BuildEvidence { QUuid::createUuid(), title, "detail", std::nullopt, {}, rig.clock.now() };
    };
    // The answer as the manager gives it; none when it never answered.
    const auto attach = [&](const BuildEvidence& given, const QUuid& projectID) {
        std::optional<bool> attached;
        rig.manager->attach(given, job.cardID, projectID, [&attached](bool done) { attached = done; });
        EXPECT_TRUE(attached.has_value());
        return attached.value_or(false);
    };
    EXPECT_TRUE(attach(evidence("first"), job.projectID));
    EXPECT_TRUE(attach(evidence("second"), job.projectID));
    const QList<BuildEvidence> stored = storedCard(rig, 2).build->evidence.value();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(1).title, "second");
    // The live run's evidence mirrors the stored list after each successful attach.
    EXPECT_EQ(rig.manager->live(job.cardID)->run.evidence, stored);
    // Another deck's run, or a failed save: nothing attached; only the save says why.
    EXPECT_FALSE(attach(evidence("third"), testId(5)));
    EXPECT_FALSE(rig.manager->projectSaveError());
    rig.deck.failSaves = QStringLiteral("The disk is full.");
    EXPECT_FALSE(attach(evidence("third"), job.projectID));
    EXPECT_EQ(rig.manager->projectSaveError(), "The disk is full.");
    // After the failed save the live run still holds two items, so a failed save leaves the live
    // run unchanged too.
    EXPECT_EQ(rig.manager->live(job.cardID)->run.evidence->size(), 2);

    rig.manager->setQuestion(BuildQuestion { "Which colour?", { "Blue" } }, job.cardID, job.projectID);
    // Setting a question shows the waiting activity and stores the question; clearing it with
    // nullopt removes both.
    EXPECT_EQ(rig.manager->live(job.cardID)->activity, "Waiting for your answer");
    EXPECT_EQ(storedCard(rig, 2).build->question->text, "Which colour?");
    rig.manager->setQuestion(std::nullopt, job.cardID, job.projectID);
    EXPECT_FALSE(rig.manager->live(job.cardID)->activity);
    EXPECT_FALSE(storedCard(rig, 2).build->question);
}

// Way 2 of 3 tried in its own copy of the main folder: it rewrote the head of a.txt,
// deleted gone.txt and added sub/dir/new.txt.
class BuildManagerKeepTest : public ::testing::Test {
protected:
    // main and copy start identical; the start snapshot is taken in copy before the way's edits,
    // so its changes are the a.txt head, the removed gone.txt and the new sub/dir/new.txt.
    void SetUp() override
    {
        QH_NEEDS_PROGRAM(GitRunner::located(), "git");
        for (const QString& folder : { main(), copy() }) {
            writeFile(folder + "/a.txt", "one\ntwo\nthree\nfour\nfive\nsix\n");
            writeFile(folder + "/gone.txt", "bye\n");
            writeFile(folder + "/keep.txt", "stays\n");
        }
        start = *snapshots->snapshot(copy());
        writeFile(copy() + "/a.txt", "ONE\ntwo\nthree\nfour\nfive\nsix\n");
        QFile::remove(copy() + "/gone.txt");
        writeFile(copy() + "/sub/dir/new.txt", "fresh\n");
        // A link in the main folder leading out of it, where the way made a real folder.
        ASSERT_TRUE(QFile::link(outside.path(), main() + "/out"));
        writeFile(copy() + "/out/x.txt", "escape\n");

        Project deck = deckOf({ cardAt(1) });
        const QUuid group = QUuid::createUuid();
        // Builds three cards (2, 3 and 4) in one variant group over main; only index 1, card 3,
        // ran in copy and has a start snapshot; the other two name folders that are never created.
        for (qint64 index = 0; index < 3; ++index) {
            Card card = cardAt(2 + index, 1);
            card.build = BuildRun::make(AgentKind::ClaudeCode,
                index == 1 ? copy() : root.filePath(QStringLiteral("way%1").arg(index)), "Try it",
                BuildRun::Status::Done, rig.clock.now(), std::nullopt, std::nullopt, BuildAccess::Edit);
            card.build->variant = BuildVariant::make(group, index, 3, main(), QString(), false);
            if (index == 1)
                card.build->before = start;
            deck.cards.insert(card.id, card);
        }
        projectID = deck.id;
        rig.deck.decks.insert(deck.id, deck);
    }

    QString main() const { return root.filePath(QStringLiteral("main")); }
    QString copy() const { return root.filePath(QStringLiteral("copy")); }
    // Every keep acts on card 3, the way at index 1, which notices call way 2 of 3.
    void keep(bool overwrite = false)
    {
        rig.manager->keep(projectID, testId(3), overwrite);
        rig.settle();
    }

    QTemporaryDir root;
    QTemporaryDir outside;
    QTemporaryDir storeRoot;
    std::shared_ptr<const Snapshots> snapshots
        = std::make_shared<Snapshots>(storeRoot.filePath(QStringLiteral("Snapshots")));
    ManagerRig rig { snapshots };
    QString start;
    QUuid projectID;
};

TEST_F(BuildManagerKeepTest, KeepingAWayBringsItsFilesAndSetsTheOthersAside)
{
    // The patch won't go through the main folder's link: only an overwrite could, and it
    // skips that file.
    QFile::remove(copy() + "/out/x.txt");
    rig.deck.openDeck = projectID;
    QSignalSpy folders(rig.manager.get(), &BuildManager::folderChanged);
    keep();

    EXPECT_EQ(fileText(main() + "/a.txt"), "ONE\ntwo\nthree\nfour\nfive\nsix\n");
    EXPECT_FALSE(QFile::exists(main() + "/gone.txt"));
    EXPECT_EQ(fileText(main() + "/sub/dir/new.txt"), "fresh\n");
    EXPECT_EQ(fileText(main() + "/keep.txt"), "stays\n");
    ASSERT_EQ(folders.size(), 1);
    const BuildRun kept = storedCard(rig, 3).build.value();
    EXPECT_EQ(kept.folder, main());
    // Three changes: a.txt, gone.txt and sub/dir/new.txt.
    EXPECT_EQ(kept.changes.size(), 3);
    EXPECT_TRUE(kept.variant->kept.value_or(false));
    EXPECT_FALSE(storedCard(rig, 3).isSetAside());
    // Cards 2 and 4 are the other ways: each is set aside with the reason and marked not kept.
    for (qint64 other : { 2, 4 }) {
        EXPECT_EQ(storedCard(rig, other).setAsideReason, "You kept way 2 of 3.");
        EXPECT_EQ(storedCard(rig, other).build->variant->kept, false);
    }

    // The kept card's run now undoes in the main folder.
    rig.manager->revert(projectID, testId(3), true);
    rig.settle();
    EXPECT_EQ(fileText(main() + "/a.txt"), "one\ntwo\nthree\nfour\nfive\nsix\n");
    EXPECT_EQ(fileText(main() + "/gone.txt"), "bye\n");
    EXPECT_FALSE(QFile::exists(main() + "/sub/dir/new.txt"));
}

TEST_F(BuildManagerKeepTest, TheSameLinesChangedAskBeforeTheWayOverwrites)
{
    // main's first line now differs from both the start and the way, so the same line was changed
    // on both sides.
    writeFile(main() + "/a.txt", "uno\ntwo\nthree\nfour\nfive\nsix\n");
    rig.deck.openDeck = projectID;
    keep();
    ASSERT_EQ(rig.deck.overwriteAsked.size(), 1);
    EXPECT_EQ(rig.deck.overwriteAsked.first(), (std::pair<qsizetype, bool> { 4, false }));
    // While the overwrite is declined, main is left exactly as it was, including gone.txt.
    EXPECT_EQ(fileText(main() + "/a.txt"), "uno\ntwo\nthree\nfour\nfive\nsix\n");
    EXPECT_EQ(fileText(main() + "/gone.txt"), "bye\n");

    // With the overwrite accepted, the second keep applies the way's changes over main's edit.
    rig.deck.overwrite = true;
    keep();
    EXPECT_EQ(fileText(main() + "/a.txt"), "ONE\ntwo\nthree\nfour\nfive\nsix\n");
    EXPECT_FALSE(QFile::exists(main() + "/gone.txt"));
    EXPECT_EQ(fileText(main() + "/sub/dir/new.txt"), "fresh\n");
    // The link's target is outside the main folder: nothing was copied through it.
    EXPECT_FALSE(QFile::exists(outside.filePath("x.txt")));
    EXPECT_EQ(storedCard(rig, 3).build->folder, main());
}

TEST_F(BuildManagerKeepTest, AStoredDeckThatCantBeSavedPutsTheFolderBack)
{
    QFile::remove(copy() + "/out/x.txt");
    // The folder is changed before the deck save, so the failure makes the manager put main back
    // and leave the card in copy.
    rig.deck.failSaves = QStringLiteral("The disk is full.");
    keep();
    EXPECT_EQ(fileText(main() + "/a.txt"), "one\ntwo\nthree\nfour\nfive\nsix\n");
    EXPECT_EQ(fileText(main() + "/gone.txt"), "bye\n");
    EXPECT_FALSE(QFile::exists(main() + "/sub/dir/new.txt"));
    EXPECT_EQ(rig.deck.notices.last(),
        "The path couldn't be kept because its deck couldn't be saved. Your folder was restored; the path's "
        "copy "
        "is preserved. The disk is full.");
    EXPECT_EQ(storedCard(rig, 3).build->folder, copy());
    // The failed keep releases its hold, so clearing is allowed again.
    EXPECT_TRUE(rig.manager->canClearSnapshots());
}

TEST_F(BuildManagerKeepTest, WaysWithoutAStartOrInABusyFolderAreRefused)
{
    // A build queued in main makes the folder busy, so keep is refused.
    rig.manager->enqueue(buildJob(rig, 9, main()));
    keep();
    EXPECT_EQ(rig.deck.notices.last(), "Wait for the current build to finish first.");
    // Without a start snapshot there is nothing to bring back, and the notice names the copy where
    // the files are.
    rig.deck.decks[projectID].cards.update(testId(3), [](Card& card) { card.build.value().before.reset(); });
    keep();
    EXPECT_EQ(
        rig.deck.notices.last(), "This way has no snapshot to bring back. Its files are in " + copy() + ".");
}

} // namespace
} // namespace qh::test
