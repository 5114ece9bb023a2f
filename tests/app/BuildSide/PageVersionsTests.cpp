/*
 * Tests PageVersions, which picks a stored snapshot for a done run's card or nullopt for the live
 * folder. A done run shows its "after" snapshot once a later run in the same folder is running or
 * done. PageVersions takes a function that resolves folder strings. From a deck it builds an index
 * that is made again when the deck changes, and folders it has already resolved are not resolved
 * again.
 */
#include "BuildSide/PageVersions.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qh {
namespace {

// A fixed start time; each run starts a given number of minutes after it, which sets which run
// counts as later.
const QDateTime noon = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

// Gives a card a Claude Code run with edit access in the folder, with no snapshots set; callers
// add "after" where needed.
Card runCard(qint64 serial, const QString& folder, BuildRun::Status status, int minute)
{
    Card card = test::makeCard(QStringLiteral("Build %1").arg(serial), serial);
    card.build = BuildRun::make(AgentKind::ClaudeCode, folder, QStringLiteral("Make it"), status,
        noon.addSecs(minute * 60), std::nullopt, std::nullopt, BuildAccess::Edit);
    return card;
}

TEST(PageVersions, ADoneRunShowsItsSnapshotOnceALaterRunInTheFolderRunsOrIsDone)
{
    using S = BuildRun::Status;
    struct Case {
        const char* name;
        S status; // of the later run
        int minute; // its start
        bool otherFolder;
        bool undone; // the earlier run
        bool noAfter;
        bool shown;
    };
    // Each row changes one thing from the first case. Only a later run that is Done or Running
    // reveals the snapshot, and only when the earlier run has an "after" snapshot and is not
    // undone.
    const Case cases[] = {
        { "a later done run", S::Done, 5, false, false, false, true },
        { "a later running run", S::Running, 5, false, false, false, true },
        { "a later queued run", S::Queued, 5, false, false, false, false },
        { "a later failed run", S::Failed, 5, false, false, false, false },
        { "a later stopped run", S::Stopped, 5, false, false, false, false },
        { "an earlier done run", S::Done, -5, false, false, false, false },
        { "a later run in another folder", S::Done, 5, true, false, false, false },
        { "the earlier run undone", S::Done, 5, false, true, false, false },
        { "no snapshot after it", S::Done, 5, false, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project deck = test::makeDeck(QStringLiteral("Deck"), { "Root" });
        Card earlier = runCard(10, QStringLiteral("/work/site"), S::Done, 0);
        earlier.build->undone = c.undone;
        if (!c.noAfter)
            earlier.build->after = QStringLiteral("snap-after");
        const Card later = runCard(11,
            c.otherFolder ? QStringLiteral("/work/other") : QStringLiteral("/work/site"), c.status, c.minute);
        deck.cards.insert(earlier.id, earlier);
        deck.cards.insert(later.id, later);
        // The identity resolver compares folders as written, so "/work/other" is a different
        // folder.
        PageVersions versions([](const QString& folder) { return folder; });
        EXPECT_EQ(versions.version(deck, earlier.id),
            c.shown ? std::optional<QString>(QStringLiteral("snap-after")) : std::nullopt);
    }
}

TEST(PageVersions, AFolderAndALinkToItAreOneFolderAndTheIndexIsMadeOncePerDeckChange)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("site"));
    const QString site = root.filePath("site");
    // A second spelling of the same folder; only resolving it on disk joins the two.
    ASSERT_TRUE(QFile::link(site, root.filePath("link")));

    Project deck = test::makeDeck(QStringLiteral("Deck"), { "Root" });
    Card earlier = runCard(10, site, BuildRun::Status::Done, 0);
    earlier.build->after = QStringLiteral("snap-after");
    const Card later = runCard(11, root.filePath("link"), BuildRun::Status::Running, 5);
    deck.cards.insert(earlier.id, earlier);
    deck.cards.insert(later.id, later);

    int resolved = 0;
    // The resolver wraps the on-disk lookup and counts its calls, showing when the index is built
    // and when resolved folders are reused.
    PageVersions versions([&resolved](const QString& folder) {
        ++resolved;
        return PageVersions::canonicalOnDisk(folder);
    });
    EXPECT_EQ(versions.version(deck, earlier.id), QStringLiteral("snap-after"));
    // The running run is itself the latest in the folder, so its card shows the live folder.
    EXPECT_EQ(versions.version(deck, later.id), std::nullopt) << "a running run shows the live folder";
    // Two folder strings, each resolved once, although version was asked twice on the same deck.
    EXPECT_EQ(resolved, 2) << "each folder resolved once, for one index";

    // The later run gone: the live folder again, from an index made anew.
    deck.cards.remove(later.id);
    EXPECT_EQ(versions.version(deck, earlier.id), std::nullopt);
    // Both folder strings were resolved before, so the rebuilt index needs no new lookups.
    EXPECT_EQ(resolved, 2) << "folders known already are not resolved again";
}

} // namespace
} // namespace qh
