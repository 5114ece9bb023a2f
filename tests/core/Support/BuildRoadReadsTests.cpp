// The reads the end-to-end build tests make behind the program's back: the cards and build
// runs of a library file, and the bytes of a folder's files.

#include "Store/ProjectStore.h"

#include "core/Support/ScriptFolder.h"
#include "core/TestDecks.h"
#include "support/FolderHashes.h"
#include "support/StoredCards.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace qh::test {
namespace {

TEST(BuildRoadReadsTests, TheNewestBuildCardWhoseRequestMatchesComesBackWithItsRun)
{
    QTemporaryDir folder;
    const QString library = folder.filePath(QStringLiteral("Library.sqlite"));
    Project deck = deckOf({ cardAt(0), cardAt(1, 0), cardAt(2, 0), cardAt(3, 2) });
    // Attaches a build run stamped testTime(n) to the card with serial n; the test expects card
    // 3's run to count as the newest.
    const auto build = [&](qint64 n, const QString& instruction, BuildRun::Status status) {
        deck.cards.update(testId(n), [&](Card& card) {
            card.build = BuildRun::make(AgentKind::ClaudeCode, folder.path(), instruction, status,
                testTime(n), std::nullopt, std::nullopt, BuildAccess::Edit);
        });
    };
    build(1, QStringLiteral("Make a page about the tide"), BuildRun::Status::Done);
    build(2, QStringLiteral("Make a page about the moon"), BuildRun::Status::Failed);
    build(3, QStringLiteral("Make a page about the tide, darker"), BuildRun::Status::Running);
    {
        auto store = ProjectStore::open(library);
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->save(deck));
    }

    EXPECT_EQ(serialsOf(storedCards(library)), (QList<qint64> { 0, 1, 2, 3 }));
    // "the tide" appears in the instructions of both card 1 and card 3; card 3's run is the
    // newest, so it wins even though it is still Running and card 1's is Done.
    const auto tide = storedBuildCard(library, QStringLiteral("the tide"));
    ASSERT_TRUE(tide);
    EXPECT_EQ(tide->serial, 3);
    EXPECT_EQ(tide->build->status, BuildRun::Status::Running);
    // Only card 2 mentions the moon, and its Failed run still comes back, so a run's status does
    // not filter the match.
    const auto moon = storedBuildCard(library, QStringLiteral("moon"));
    ASSERT_TRUE(moon);
    EXPECT_EQ(moon->build->status, BuildRun::Status::Failed);
    // No instruction contains "the sea", so nothing is found; a library file that does not exist
    // reads as no cards.
    EXPECT_FALSE(storedBuildCard(library, QStringLiteral("the sea")));
    EXPECT_TRUE(storedCards(folder.filePath(QStringLiteral("missing.sqlite"))).isEmpty());
}

TEST(BuildRoadReadsTests, FolderHashesTellChangedBytesAndLeaveGitOut)
{
    ScriptFolder folder;
    QDir(folder.path()).mkpath(QStringLiteral("site"));
    QDir(folder.path()).mkpath(QStringLiteral(".git"));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    write(QStringLiteral("index.html"), "<h1>The tide</h1>");
    write(QStringLiteral("site/style.css"), "h1 { color: #0a7f6e }");
    write(QStringLiteral(".git/HEAD"), "ref: refs/heads/main");
    write(QStringLiteral(".hidden"), "");

    // Keys are paths relative to the folder, in sorted order; the .git folder is left out, but
    // other hidden files such as .hidden are kept.
    const QMap<QString, QByteArray> before = folderHashes(folder.path());
    EXPECT_EQ(before.keys(), (QStringList { ".hidden", "index.html", "site/style.css" }));
    // SHA-256 of no bytes.
    EXPECT_EQ(before.value(QStringLiteral(".hidden")),
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A file's entry in the map equals fileHash of that file, so the two can be compared directly.
    EXPECT_EQ(
        before.value(QStringLiteral("index.html")), fileHash(folder.file(QStringLiteral("index.html"))));

    write(QStringLiteral("index.html"), "<h1>The tide!</h1>");
    // The change to .git/HEAD cannot appear in the map, since nothing under .git is hashed.
    write(QStringLiteral(".git/HEAD"), "ref: refs/heads/other");
    const QMap<QString, QByteArray> after = folderHashes(folder.path());
    EXPECT_NE(after.value(QStringLiteral("index.html")), before.value(QStringLiteral("index.html")));
    EXPECT_EQ(after.value(QStringLiteral("site/style.css")), before.value(QStringLiteral("site/style.css")));
    // A file that does not exist gives an empty hash, which no real 64-character hash equals.
    EXPECT_TRUE(fileHash(folder.file(QStringLiteral("gone.html"))).isEmpty());
}

} // namespace
} // namespace qh::test
