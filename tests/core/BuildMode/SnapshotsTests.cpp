/*
 * Tests Snapshots, which records a working folder as commits in a separate repository under a
 * store folder, never in the folder itself. The tests cover taking snapshots, change lists, diffs,
 * single files, patches applied to other folders, undo (revert), redo (reapply), restore into a
 * copy, pruning, and migrating an existing commit chain. Most tests write files with put or
 * putRaw, take snapshots, and compare folders with filesIn, which keys files by raw name bytes so
 * that non-UTF-8 names compare exactly. The fixture requires git to be located and keeps its store
 * under a temporary root of its own.
 */
#include "BuildMode/PathBytes.h"
#include "BuildMode/Snapshots.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {
namespace {

class SnapshotsTest : public ::testing::Test {
protected:
    void SetUp() override { QH_NEEDS_PROGRAM(GitRunner::located(), "git"); }

    QString path(const QString& name) const { return work.filePath(name); }
    // Writes bytes to a name below the working folder, creating parent folders; the name must be
    // expressible as a QString, unlike with putRaw.
    void put(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        // An unopenable file reads as the text <missing>, so a failed expectation shows that it
        // was absent.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString take() const
    {
        // Fails the current test with git's message when the snapshot fails, and then returns an
        // empty id.
        auto id = snapshots.snapshot(work.path());
        EXPECT_TRUE(id) << qPrintable(id ? QString() : id.error().message());
        return id ? *id : QString();
    }
    QStringList references() const
    {
        // Lists the references under refs/snapshots/ that git reports for the working folder's
        // snapshots, one per line; a failed run gives an empty list.
        return snapshots.run({ "for-each-ref", "--format=%(refname)", "refs/snapshots/" }, work.path())
            .valueOr(QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList tracked(const QString& id) const
    {
        // Every file name recorded in the commit, recursing into folders.
        return snapshots.run({ "ls-tree", "-r", "--name-only", id }, work.path())
            .valueOr(QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir work;
    QTemporaryDir storeRoot;
    // The store is a Snapshots folder inside storeRoot, so the tests can also name the store's
    // parent as a folder of its own.
    Snapshots snapshots { storeRoot.filePath(QStringLiteral("Snapshots")) };
};

// Files by their names' bytes, for names that are not UTF-8.
void putRaw(const QString& folder, const QByteArray& name, const QByteArray& bytes)
{
    // Builds the path from bytes, so a name that is not UTF-8 reaches the file system unchanged.
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0) << path.constData();
    // Requires the whole buffer to go out in one write.
    ASSERT_EQ(::write(file, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(file);
}

using Files = QMap<QByteArray, QByteArray>;

// Every file below the folder, by name bytes, with its bytes; ".git" folders left out.
void collect(const QByteArray& root, const QByteArray& relative, Files& files)
{
    // relative is empty only at the top, where the root itself is opened; a folder that cannot be
    // opened adds nothing.
    DIR* stream = ::opendir((relative.isEmpty() ? root : root + '/' + relative).constData());
    if (!stream)
        return;
    while (const dirent* entry = ::readdir(stream)) {
        // Skips the dot entries and any .git at every depth, so the metadata of nested
        // repositories never enters a comparison.
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")
            || !std::strcmp(entry->d_name, ".git"))
            continue;
        const QByteArray name
            = relative.isEmpty() ? QByteArray(entry->d_name) : relative + '/' + entry->d_name;
        // Zero-initialised, so a failed lstat reads as a file; lstat rather than stat means a link
        // to a folder is never descended into.
        struct stat info { };
        ::lstat((root + '/' + name).constData(), &info);
        if (S_ISDIR(info.st_mode)) {
            collect(root, name, files);
            continue;
        }
        // decodeName gives Qt its QString form of the bytes, while the map keeps the raw bytes as
        // key; an unreadable file is recorded as <unreadable>.
        QFile file(QFile::decodeName(root + '/' + name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    ::closedir(stream);
}

// Starts the walk at the root with an empty relative path.
Files filesIn(const QString& folder)
{
    Files files;
    collect(QFile::encodeName(folder), {}, files);
    return files;
}

// Each key is a UTF-8 name relative to folder. A nullopt value deletes that file and requires that
// it existed; any other value overwrites the file after creating its folders.
void makeFiles(const QString& folder, const QMap<QByteArray, std::optional<QByteArray>>& changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QString path = QDir(folder).filePath(QString::fromUtf8(it.key()));
        if (!it.value()) {
            ASSERT_TRUE(QFile::remove(path)) << it.key().constData();
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(*it.value());
    }
}

// Turns each change into its kind letter and path: A for added, D for deleted, and M for any other
// kind, so expectations read as short strings in the order changes returns them.
QStringList described(const QList<FileChange>& changes)
{
    QStringList lines;
    for (const FileChange& change : changes)
        lines.append(QStringLiteral("%1 %2")
                         .arg(QChar(change.kind == FileChange::Kind::Added  ? u'A'
                                 : change.kind == FileChange::Kind::Deleted ? u'D'
                                                                            : u'M'))
                         .arg(change.path));
    return lines;
}

// A run that changes the folder's ignore or attribute rules changes only those files:
// its change list names real changes, undo brings back exactly the folder it found,
// redo exactly the folder it left, and keeping it in another copy of the folder makes
// that copy the folder it left.
TEST_F(SnapshotsTest, ChangingTheRulesIsNotChangingTheFiles)
{
    // In a run map, nullopt means that the run deletes the file.
    const auto none = std::optional<QByteArray>();
    // before is the folder at the first snapshot and run holds the edits made before the second.
    // changes is the expected described list, which comes sorted by path.
    const struct {
        const char* name;
        QMap<QByteArray, std::optional<QByteArray>> before;
        QMap<QByteArray, std::optional<QByteArray>> run;
        QStringList changes;
    } cases[] = {
        { "an ignore file deleted",
            { { ".gitignore", "data/\n" }, { "data/keep.csv", "1,2\n" }, { "app.js", "one\n" } },
            { { ".gitignore", none }, { "app.js", "two\n" } }, { "D .gitignore", "M app.js" } },
        { "an ignore file written",
            { { "readme.md", "r\n" }, { "docs/guide.md", "g\n" }, { "app.js", "one\n" } },
            { { ".gitignore", "*.md\n" } }, { "A .gitignore" } },
        { "an ignore file changed", { { ".gitignore", "*.log\n" }, { "a.log", "l\n" }, { "b.txt", "t\n" } },
            { { ".gitignore", "*.txt\n" } }, { "M .gitignore" } },
        { "a folder's own ignore file deleted",
            { { "src/.gitignore", "gen/\n" }, { "src/gen/out.js", "o\n" }, { "src/main.js", "m\n" } },
            { { "src/.gitignore", none } }, { "D src/.gitignore" } },
        { "real changes beside a rule change",
            { { ".gitignore", "data/\n" }, { "data/keep.csv", "k\n" }, { "x.txt", "x\n" } },
            { { ".gitignore", none }, { "x.txt", none }, { "new.txt", "n\n" } },
            { "D .gitignore", "A new.txt", "D x.txt" } },
        { "a file ignored and deleted", { { "a.md", "a\n" }, { "b.txt", "b\n" } },
            { { ".gitignore", "*.md\n" }, { "a.md", none } }, { "A .gitignore", "D a.md" } },
        { "an attributes file written", { { "a.txt", "a\r\nb\nc\r\n" }, { "v.id", "$Id$\n" } },
            { { ".gitattributes", "*.txt text eol=crlf\n*.id ident\n" } }, { "A .gitattributes" } },
        { "an attributes file deleted",
            { { ".gitattributes", "*.txt text eol=crlf\n" }, { "a.txt", "a\r\nb\n" } },
            { { ".gitattributes", none } }, { "D .gitattributes" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // twin starts as a second copy of the before state and is the target for applying the
        // run's patch.
        QTemporaryDir folder;
        QTemporaryDir twin;
        makeFiles(folder.path(), c.before);
        makeFiles(twin.path(), c.before);
        // Raw bytes of the folder before the run, which undo must bring back.
        const Files beforeFiles = filesIn(folder.path());
        const auto before = snapshots.snapshot(folder.path());
        ASSERT_TRUE(before) << qPrintable(before.error().message());
        makeFiles(folder.path(), c.run);
        const Files afterFiles = filesIn(folder.path());
        const auto after = snapshots.snapshot(folder.path());
        ASSERT_TRUE(after) << qPrintable(after.error().message());

        // Only the rule file and real edits may be listed; files that the new rules ignore or
        // convert differently must not show as changed.
        const auto changes = snapshots.changes(folder.path(), *before, *after);
        ASSERT_TRUE(changes);
        EXPECT_EQ(described(*changes), c.changes);

        const auto patch = snapshots.patch(folder.path(), *before, *after);
        ASSERT_TRUE(patch);
        // Applying the patch must make twin byte-equal to the folder after the run, including the
        // files that the rules affect.
        ASSERT_TRUE(snapshots.apply(*patch, twin.path()));
        EXPECT_EQ(filesIn(twin.path()), afterFiles) << "kept in another copy";

        // Undo must give back the exact bytes from before, including ignored files, and redo the
        // exact bytes from after.
        const auto undone = snapshots.revert(folder.path(), *before, *after);
        ASSERT_TRUE(undone) << qPrintable(undone.error().message());
        EXPECT_EQ(filesIn(folder.path()), beforeFiles) << "undone";
        ASSERT_TRUE(snapshots.reapply(folder.path(), *before, *after));
        EXPECT_EQ(filesIn(folder.path()), afterFiles) << "redone";
    }
}

TEST_F(SnapshotsTest, FirstSnapshotMakesThePrivateRepository)
{
    // .env and a file under node_modules are written too, but only index.html ends up tracked, as
    // the tracked check below shows.
    put(QStringLiteral("index.html"), "<p>hi</p>\n");
    put(QStringLiteral(".env"), "KEY=1\n");
    put(QStringLiteral("app/node_modules/x/i.js"), "x\n");
    const QString first = take();
    // gitDir is the snapshot repository kept for this folder; it must hold the named file and no
    // shallow file.
    const QDir repository(snapshots.gitDir(work.path()));
    EXPECT_TRUE(repository.exists(QStringLiteral("quillhaven-retention-v1")));
    EXPECT_FALSE(repository.exists(QStringLiteral("shallow")));
    // Nothing is created inside the working folder itself.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".git"))));
    QFile folderFile(repository.filePath(QStringLiteral("quillhaven-folder")));
    ASSERT_TRUE(folderFile.open(QIODevice::ReadOnly));
    // The repository records the folder it belongs to as that folder's canonical path in UTF-8.
    EXPECT_EQ(folderFile.readAll(), QFileInfo(work.path()).canonicalFilePath().toUtf8());
    EXPECT_EQ(references().size(), 1);
    // Each snapshot gets one reference whose name ends with a dash and the commit id.
    EXPECT_TRUE(references().at(0).endsWith(QLatin1Char('-') + first));
    EXPECT_EQ(tracked(first), QStringList { "index.html" });

    // A second snapshot of unchanged files is still a new commit with the same tree. The differing
    // fallbacks a and b make a failed rev-parse compare unequal.
    const QString second = take();
    EXPECT_NE(second, first);
    EXPECT_EQ(snapshots.run({ "rev-parse", first + "^{tree}" }, work.path()).valueOr("a"),
        snapshots.run({ "rev-parse", second + "^{tree}" }, work.path()).valueOr("b"));
    // contains accepts only the exact id; an upper-cased id or a symbolic name such as HEAD is
    // refused.
    EXPECT_TRUE(snapshots.contains(first, work.path()));
    EXPECT_FALSE(snapshots.contains(first.toUpper(), work.path()));
    EXPECT_FALSE(snapshots.contains(QStringLiteral("HEAD"), work.path()));
}

TEST_F(SnapshotsTest, RefusesFoldersThatOverlapTheStore)
{
    // Three folders that overlap the store: its parent, the file-system root, and a folder inside
    // the store.
    for (const QString& folder : { storeRoot.path(), QStringLiteral("/"), snapshots.store() + "/inner" }) {
        SCOPED_TRACE(folder.toStdString());
        // The inner folder exists on each pass, so the refusal cannot come from a missing path.
        QDir().mkpath(snapshots.store() + "/inner");
        const auto id = Snapshots(snapshots.store()).snapshot(folder);
        ASSERT_FALSE(id);
        EXPECT_EQ(id.error().message(),
            QStringLiteral("Choose a workspace outside Quillhaven\u2019s snapshot storage."));
    }
    // After every refusal the store holds only the inner folder, so no repository was made in it.
    EXPECT_EQ(
        QDir(snapshots.store()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList { "inner" });
}

TEST_F(SnapshotsTest, WithoutGitNothingWorks)
{
    // nullopt as the git location: snapshots fail as noGit and contains finds nothing.
    const Snapshots none(snapshots.store(), std::nullopt);
    put(QStringLiteral("a.txt"), "a");
    const auto id = none.snapshot(work.path());
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), Snapshots::Failure::noGit());
    EXPECT_EQ(id.error().message(), QStringLiteral("Undo needs the git command line tool."));
    EXPECT_FALSE(none.contains(QStringLiteral("abcdef0"), work.path()));
    // Without git, patch reports expired rather than noGit.
    EXPECT_EQ(none.patch(work.path(), "abcdef0", "abcdef1").error(), Snapshots::Failure::expired());
}

TEST_F(SnapshotsTest, FilesThatBecomeIgnoredLeaveTheNextSnapshot)
{
    // 450 files in one folder, so ignoring that folder must drop them all from the next snapshot
    // at once.
    for (int i = 0; i < 450; ++i)
        put(QStringLiteral("cache/f%1.txt").arg(i), "x");
    put(QStringLiteral("keep.txt"), "k");
    const QString before = take();
    // 451 = 450 cache files + keep.txt.
    EXPECT_EQ(tracked(before).size(), 451);
    put(QStringLiteral(".gitignore"), "cache/\n");
    const QString after = take();
    // Newly ignored files leave the snapshot but stay on disk, and changes lists only the added
    // ignore file, not 450 deletions.
    EXPECT_EQ(tracked(after), (QStringList { ".gitignore", "keep.txt" }));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("cache/f449.txt"))));
    EXPECT_EQ(
        described(snapshots.changes(work.path(), before, after).valueOr({})), QStringList { "A .gitignore" });
}

TEST_F(SnapshotsTest, MigrationRetainsTheNewestEightyCommitsOnce)
{
    // Builds, in the repository that gitDir names, a linear chain of 100 commits on
    // refs/heads/main with HEAD pointing to it and no snapshot references.
    const QString gitDir = snapshots.gitDir(work.path());
    QDir().mkpath(snapshots.store());
    ASSERT_TRUE(snapshots.run({ "init", "-q" }, work.path()));
    // An older version of this program kept a chain of commits behind HEAD.
    QByteArray stream;
    for (int i = 1; i <= 100; ++i) {
        // Commit i gets mark i and a two-byte message, c and a newline; from links each commit
        // after the first to commit i-1.
        stream += "commit refs/heads/main\nmark :" + QByteArray::number(i)
            + "\ncommitter Q <q@example.com> 1700000000 +0000\ndata 2\nc\n";
        if (i > 1)
            stream += "from :" + QByteArray::number(i - 1) + "\n";
        stream += "\n";
    }
    ASSERT_TRUE(snapshots.data({ "fast-import", "--quiet" }, work.path(), stream));
    ASSERT_TRUE(snapshots.run({ "symbolic-ref", "HEAD", "refs/heads/main" }, work.path()));
    // rev-list lists the newest first, so chain.at(0) is commit 100 and chain.at(79) is commit 21.
    const QStringList chain = snapshots.run({ "rev-list", "HEAD" }, work.path())
                                  .valueOr(QString())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(chain.size(), 100);
    // The first snapshot migrates the chain. The 80 newest commits get legacy references, numbered
    // 080 for the newest down to 001 for the oldest one kept, and a shallow file lists those 80
    // ids in rev-list order.
    take();
    const QStringList refs = references();
    const QStringList legacy = refs.filter(QStringLiteral("refs/snapshots/legacy-"));
    ASSERT_EQ(legacy.size(), 80);
    EXPECT_TRUE(legacy.contains(QStringLiteral("refs/snapshots/legacy-080-") + chain.at(0)));
    EXPECT_TRUE(legacy.contains(QStringLiteral("refs/snapshots/legacy-001-") + chain.at(79)));
    QFile shallow(QDir(gitDir).filePath(QStringLiteral("shallow")));
    ASSERT_TRUE(shallow.open(QIODevice::ReadOnly));
    EXPECT_EQ(shallow.readAll(), (chain.mid(0, 80).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // The second snapshot adds no further legacy references: 80 legacy plus 2 stamped makes 82.
    take();
    EXPECT_EQ(references().size(), 82);

    // Prune keeps the newest, and legacy references are older than every stamped one.
    ASSERT_TRUE(snapshots.prune(work.path(), { chain.at(79) }, 1));
    const QStringList left = references();
    EXPECT_EQ(left.size(), 3);
    EXPECT_EQ(left.filter(QStringLiteral("legacy-")),
        QStringList { QStringLiteral("refs/snapshots/legacy-001-") + chain.at(79) });
    EXPECT_FALSE(snapshots.contains(chain.at(0), work.path()));
}

TEST_F(SnapshotsTest, PruneKeepsTheLimitAndTheProtected)
{
    put(QStringLiteral("a.txt"), "a");
    QStringList ids;
    for (int i = 0; i < 6; ++i) {
        put(QStringLiteral("a.txt"), QByteArray::number(i));
        ids.append(take());
    }
    // Six snapshots and a limit of 3 keep ids 3 to 5 plus the protected ids.at(0): four
    // references, with ids 1 and 2 removed.
    ASSERT_TRUE(snapshots.prune(work.path(), { ids.at(0) }, 3));
    EXPECT_EQ(references().size(), 4);
    EXPECT_TRUE(snapshots.contains(ids.at(0), work.path()));
    EXPECT_FALSE(snapshots.contains(ids.at(1), work.path()));
    EXPECT_TRUE(snapshots.contains(ids.at(3), work.path()));
    // Reverting with a pruned snapshot fails as expired and leaves a.txt at its last contents, 5.
    const auto expired = snapshots.revert(work.path(), ids.at(1), ids.at(5));
    ASSERT_FALSE(expired);
    EXPECT_EQ(expired.error(), Snapshots::Failure::expired());
    EXPECT_EQ(read(QStringLiteral("a.txt")), "5");
    // clear removes the whole store, and clearing a store that no longer exists still succeeds.
    ASSERT_TRUE(snapshots.clear());
    EXPECT_FALSE(QFileInfo::exists(snapshots.store()));
    EXPECT_TRUE(snapshots.clear());
}

TEST_F(SnapshotsTest, ChangesDiffsAndFiles)
{
    // Between the snapshots one file is deleted, one renamed, one binary file changed and two
    // added, one of them in a new folder.
    put(QStringLiteral("same.txt"), "same\n");
    put(QStringLiteral("gone.txt"), "bye\n");
    put(QStringLiteral("old.txt"), "moving\n");
    put(QStringLiteral("image.bin"), QByteArray("\0\1\2", 3));
    const QString before = take();
    QFile::remove(path(QStringLiteral("gone.txt")));
    QFile::rename(path(QStringLiteral("old.txt")), path(QStringLiteral("new.txt")));
    put(QStringLiteral("image.bin"), QByteArray("\0\1\3", 3));
    put(QStringLiteral("b/twelve.txt"), QByteArray("line\n").repeated(12));
    put(QStringLiteral("Zed.txt"), "z\n");
    const QString after = take();

    const auto changes = snapshots.changes(work.path(), before, after);
    ASSERT_TRUE(changes);
    using K = FileChange::Kind;
    // Changes are sorted by name bytes, so Zed.txt precedes b/. A rename shows as a delete plus an
    // add, text entries carry added and deleted line counts, and a binary change has none.
    EXPECT_EQ(*changes,
        (QList<FileChange> { { "Zed.txt", K::Added, 1, 0 }, { "b/twelve.txt", K::Added, 12, 0 },
            { "gone.txt", K::Deleted, 0, 1 }, { "image.bin", K::Modified, std::nullopt, std::nullopt },
            { "new.txt", K::Added, 1, 0 }, { "old.txt", K::Deleted, 0, 1 } }));
    // A snapshot compared with itself gives an empty list, and a symbolic name such as HEAD counts
    // as expired.
    EXPECT_TRUE(snapshots.changes(work.path(), after, after)->isEmpty());
    EXPECT_EQ(
        snapshots.changes(work.path(), QStringLiteral("HEAD"), after).error(), Snapshots::Failure::expired());

    // A 40-character limit cuts the diff to 40 characters and then appends a newline and an
    // ellipsis, 42 in all.
    const auto diff = snapshots.diff(work.path(), before, after, QStringLiteral("b/twelve.txt"), 40);
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->size(), 42);
    EXPECT_TRUE(diff->endsWith(QStringLiteral("\n\u2026")));
    // A limit equal to the whole diff's length returns the diff uncut, so the cut applies only to
    // longer text.
    const QString whole = *snapshots.diff(work.path(), before, after, QStringLiteral("b/twelve.txt"), 100000);
    EXPECT_EQ(
        *snapshots.diff(work.path(), before, after, QStringLiteral("b/twelve.txt"), whole.size()), whole);
    // No difference gives empty text, with no ellipsis.
    EXPECT_EQ(*snapshots.diff(work.path(), after, after, QStringLiteral("b/twelve.txt"), 10), QString());

    // file normalises ./ and doubled slashes; twelve lines of five bytes make 60.
    EXPECT_EQ(snapshots.file(work.path(), before, QStringLiteral("./gone.txt")), QByteArray("bye\n"));
    EXPECT_EQ(snapshots.file(work.path(), after, QStringLiteral("b//twelve.txt"))->size(), 60);
    // The empty path, a path that reduces to nothing, and a path with .. are all refused.
    for (const char* bad : { "", "/./", "b/../same.txt" })
        EXPECT_FALSE(snapshots.file(work.path(), after, QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(snapshots.file(work.path(), after.toUpper(), QStringLiteral("same.txt")));
    EXPECT_FALSE(snapshots.file(work.path(), QStringLiteral("HEAD"), QStringLiteral("same.txt")));
}

TEST_F(SnapshotsTest, UndoRedoAndConflicts)
{
    // Ten lines, so a later edit of the first line lies far from the run's change to the last
    // line.
    put(QStringLiteral("a.txt"), "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n");
    const QString before = take();
    put(QStringLiteral("a.txt"), "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nTEN\n");
    put(QStringLiteral("added.txt"), "new\n");
    const QString after = take();

    // The patch from a snapshot to itself is empty, and undoing it succeeds.
    EXPECT_TRUE(snapshots.patch(work.path(), after, after)->isEmpty());
    EXPECT_TRUE(snapshots.revert(work.path(), after, after));
    // An edit far from the run's change survives undo and redo.
    put(QStringLiteral("a.txt"), "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nTEN\n");
    // Undo reverses only the run's changes: the person's ONE stays, TEN goes back to ten, and the
    // file the run added is removed.
    ASSERT_TRUE(snapshots.revert(work.path(), before, after));
    EXPECT_EQ(read(QStringLiteral("a.txt")), "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("added.txt"))));
    ASSERT_TRUE(snapshots.reapply(work.path(), before, after));
    EXPECT_EQ(read(QStringLiteral("added.txt")), "new\n");

    // An edit of the run's own line: the undo changes nothing.
    put(QStringLiteral("a.txt"), "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nTen!\n");
    // The person edited the run's own line, so revert fails with conflict and writes nothing: both
    // files keep their current bytes.
    const auto conflict = snapshots.revert(work.path(), before, after);
    ASSERT_FALSE(conflict);
    EXPECT_EQ(conflict.error(), Snapshots::Failure::conflict());
    EXPECT_EQ(read(QStringLiteral("a.txt")), "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nTen!\n");
    EXPECT_EQ(read(QStringLiteral("added.txt")), "new\n");
}

TEST_F(SnapshotsTest, APatchAppliesToAnotherFolder)
{
    put(QStringLiteral("a.txt"), "a\n");
    const QString before = take();
    put(QStringLiteral("a.txt"), "b\n");
    const QString after = take();
    const auto patch = snapshots.patch(work.path(), before, after);
    ASSERT_TRUE(patch);

    QTemporaryDir other;
    QFile file(other.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a\n");
    file.close();
    // An empty patch succeeds without creating a repository for the other folder; a real patch
    // creates it and changes a.txt there.
    EXPECT_TRUE(snapshots.apply({}, other.path()));
    EXPECT_FALSE(QFileInfo::exists(snapshots.gitDir(other.path())));
    ASSERT_TRUE(snapshots.apply(*patch, other.path()));
    EXPECT_TRUE(QFileInfo::exists(snapshots.gitDir(other.path()) + "/HEAD"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "b\n");
}

TEST_F(SnapshotsTest, RestoreMakesACopyOfTheSnapshot)
{
    put(QStringLiteral("src/a.txt"), "a\n");
    put(QStringLiteral("top.txt"), "t\n");
    const QString id = take();

    QTemporaryDir copy;
    // copy starts with a file under node_modules, an extra file, and a link to a system file. The
    // restore must keep the first, remove the other two, and leave the link's target in place.
    QDir().mkpath(copy.filePath(QStringLiteral("node_modules/pkg")));
    QFile kept(copy.filePath(QStringLiteral("node_modules/pkg/i.js")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    QFile extra(copy.filePath(QStringLiteral("extra.txt")));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), copy.filePath(QStringLiteral("link"))));

    // The restore's temporary index goes to a folder of this test's own: the test programs
    // run in several processes at once, whose snapshots put theirs in the shared one.
    QTemporaryDir temporary;
    // TMPDIR points at this test's folder only around the call and is restored or unset
    // afterwards, so the leftover check can look there.
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const auto restored = snapshots.restore(work.path(), id, copy.path());
    if (oldTemporary.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemporary);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(QFileInfo::exists(copy.filePath(QStringLiteral("src/a.txt"))));
    EXPECT_TRUE(QFileInfo::exists(copy.filePath(QStringLiteral("top.txt"))));
    EXPECT_TRUE(QFileInfo::exists(copy.filePath(QStringLiteral("node_modules/pkg/i.js"))));
    EXPECT_FALSE(QFileInfo::exists(copy.filePath(QStringLiteral("extra.txt"))));
    EXPECT_FALSE(QFileInfo(copy.filePath(QStringLiteral("link"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/hostname")));
    // No temporary index file may be left behind.
    const QStringList indexes
        = QDir(temporary.path())
              .entryList({ QStringLiteral("quillhaven-index-*") }, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(indexes.isEmpty()) << qPrintable(indexes.join(' '));
    // A short id that names no snapshot fails as expired.
    EXPECT_EQ(snapshots.restore(work.path(), QStringLiteral("0000000"), copy.path()).error(),
        Snapshots::Failure::expired());
}

// The folder's attributes and the person's own git files never change a byte on the way
// into a snapshot or back out of it.
TEST_F(SnapshotsTest, BytesComeBackAsTheyWere)
{
    // A private XDG_CONFIG_HOME whose git ignore and attributes files would ignore .txt files and
    // convert .md line endings if the snapshots honoured them.
    QTemporaryDir config;
    QDir().mkpath(config.filePath(QStringLiteral("git")));
    makeFiles(config.path(), { { "git/ignore", "*.txt\n" }, { "git/attributes", "*.md text eol=crlf\n" } });
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Contents that the attributes could alter: mixed line endings under eol=crlf, an $Id$ keyword
    // under ident, and three bytes, which cannot be UTF-16, under a UTF-16 working-tree encoding.
    const Files original { { ".gitattributes",
                               "*.txt text eol=crlf\n*.id ident\n*.u16 working-tree-encoding=UTF-16\n" },
        { "a.txt", "a\r\nb\nc\r\n" }, { "v.id", "$Id$\n" }, { "odd.u16", "abc" }, { "n.md", "x\ny\n" } };
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        put(QString::fromUtf8(it.key()), it.value());
    const auto before = snapshots.snapshot(work.path());
    ASSERT_TRUE(before) << qPrintable(before.error().message());
    // Each file read back from the snapshot must equal exactly what was written.
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        EXPECT_EQ(snapshots.file(work.path(), *before, QString::fromUtf8(it.key())), it.value())
            << it.key().constData();

    put(QStringLiteral("a.txt"), "changed\n");
    put(QStringLiteral("v.id"), "$Id: changed $\n");
    QFile::remove(path(QStringLiteral("n.md")));
    const QString after = take();
    // After changes to three files, undo must give back every byte of the original folder, and a
    // restore into an empty copy must do the same.
    ASSERT_TRUE(snapshots.revert(work.path(), *before, after));
    EXPECT_EQ(filesIn(work.path()), original);

    QTemporaryDir copy;
    ASSERT_TRUE(snapshots.restore(work.path(), *before, copy.path()));
    EXPECT_EQ(filesIn(copy.path()), original);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

// A repository inside the folder, with commits or none yet, is recorded as the files it
// holds, its own ".git" left out, and undo takes back what a run did in it.
TEST_F(SnapshotsTest, RepositoriesInsideTheFolderAreFiles)
{
    // A runner of its own for repositories whose .git lies inside the working folder.
    const GitRunner git(GitRunner::located());
    const auto initIn = [&](const QString& name) {
        QDir().mkpath(path(name));
        // Makes an empty repository with its .git inside the named folder.
        ASSERT_TRUE(git.run({ "init", "-q" }, path(name + "/.git"), path(name)));
    };
    initIn(QStringLiteral("lib"));
    put(QStringLiteral("lib/c.txt"), "one\n");
    const QString libGit = path(QStringLiteral("lib/.git"));
    ASSERT_TRUE(git.run({ "add", "c.txt" }, libGit, path(QStringLiteral("lib"))));
    ASSERT_TRUE(git.run({ "commit", "-q", "-m", "c" }, libGit, path(QStringLiteral("lib"))));
    put(QStringLiteral("top.txt"), "t\n");
    const Files beforeFiles = filesIn(work.path());
    const QString before = take();
    // lib's committed file is tracked as a plain file, and lib/.git is not tracked at all.
    EXPECT_EQ(tracked(before), (QStringList { "lib/c.txt", "top.txt" }));

    // As project generators do: a new repository with files and no commit, one inside it.
    initIn(QStringLiteral("newproj"));
    // newproj holds a repository with files but no commit, with another such repository inside it.
    put(QStringLiteral("newproj/p.txt"), "p\n");
    initIn(QStringLiteral("newproj/inner"));
    put(QStringLiteral("newproj/inner/i.txt"), "i\n");
    put(QStringLiteral("lib/c.txt"), "two\n");
    const auto after = snapshots.snapshot(work.path());
    ASSERT_TRUE(after) << qPrintable(after.error().message());
    const auto changes = snapshots.changes(work.path(), before, *after);
    ASSERT_TRUE(changes);
    // Files in both new repositories show as added, and lib's edit shows as modified.
    EXPECT_EQ(
        described(*changes), (QStringList { "M lib/c.txt", "A newproj/inner/i.txt", "A newproj/p.txt" }));

    // Undo removes the new files but leaves newproj's .git, which was never recorded, and lib's
    // history keeps its single commit c.
    ASSERT_TRUE(snapshots.revert(work.path(), before, *after));
    EXPECT_EQ(filesIn(work.path()), beforeFiles);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("newproj/.git/HEAD"))));
    EXPECT_EQ(git.run({ "log", "--format=%s" }, libGit, path(QStringLiteral("lib"))).valueOr({}), "c\n");
}

// A restore never writes into the store or a folder holding it.
TEST_F(SnapshotsTest, RestoreRefusesTargetsThatOverlapTheStore)
{
    put(QStringLiteral("a.txt"), "a\n");
    const QString id = take();
    const QString repository = snapshots.gitDir(work.path());
    // The targets are the store's parent, the store itself, and the repository inside it.
    for (const QString& target : { storeRoot.path(), snapshots.store(), repository }) {
        SCOPED_TRACE(target.toStdString());
        const auto restored = snapshots.restore(work.path(), id, target);
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error().message(),
            QStringLiteral("Choose a workspace outside Quillhaven\u2019s snapshot storage."));
        // A refused restore writes nothing into the target.
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/a.txt")));
    }
    EXPECT_TRUE(snapshots.contains(id, work.path()));
    // The store is intact afterwards: the earlier snapshot remains, and a new snapshot reads back
    // a.txt.
    EXPECT_EQ(snapshots.file(work.path(), take(), QStringLiteral("a.txt")), QByteArray("a\n"));
}

// Names reach git literally and come back as the bytes they were.
TEST_F(SnapshotsTest, OddNamesStayThemselves)
{
    // One name holds a byte that is not UTF-8 and the other holds the replacement character; the
    // two must never be taken for each other.
    const QByteArray latin = "caf\xe9.txt";
    const QByteArray replacement = "x\xef\xbf\xbd.txt";
    put(QStringLiteral("a.txt"), "a\n");
    put(QStringLiteral("b.txt"), "b\n");
    // Names that git could read as a glob, a wildcard and pathspec magic; the later .gitignore has
    // the magic name as its only pattern.
    put(QStringLiteral("[ab].txt"), "pattern\n");
    put(QStringLiteral("*"), "star\n");
    putRaw(work.path(), ":(bogus)y", "magic\n");
    putRaw(work.path(), replacement, "r\n");
    const QString before = take();

    put(QStringLiteral("a.txt"), "a2\n");
    put(QStringLiteral("[ab].txt"), "pattern2\n");
    putRaw(work.path(), latin, "latin\n");
    put(QStringLiteral(".gitignore"), ":(bogus)y\n");
    const auto after = snapshots.snapshot(work.path());
    ASSERT_TRUE(after) << qPrintable(after.error().message());
    // PathBytes::text gives the QString form that changes reports and that diff and file accept
    // back.
    const QString latinName = PathBytes::text(latin);
    const auto changes = snapshots.changes(work.path(), before, *after);
    ASSERT_TRUE(changes);
    EXPECT_EQ(described(*changes),
        (QStringList { "A .gitignore", "M [ab].txt", "M a.txt", QStringLiteral("A ") + latinName }));

    // The diff for [ab].txt must cover that file alone, not a.txt, which a glob would match.
    const QString patternDiff
        = snapshots.diff(work.path(), before, *after, QStringLiteral("[ab].txt"), 100000).valueOr({});
    EXPECT_TRUE(patternDiff.contains(QStringLiteral("+pattern2"))) << qPrintable(patternDiff);
    EXPECT_FALSE(patternDiff.contains(QStringLiteral("a2"))) << qPrintable(patternDiff);
    // * itself is unchanged, so its diff is empty; read as a wildcard, it would pull in every
    // changed file.
    EXPECT_EQ(
        snapshots.diff(work.path(), before, *after, QStringLiteral("*"), 100000).valueOr("x"), QString());
    EXPECT_TRUE(
        snapshots.diff(work.path(), before, *after, latinName, 100000).valueOr({}).contains("+latin"));
    EXPECT_EQ(snapshots.file(work.path(), *after, latinName), QByteArray("latin\n"));

    QTemporaryDir copy;
    // copy holds an extra file whose name ends in a non-UTF-8 byte; the restore must remove it and
    // write every odd name as its bytes.
    putRaw(copy.path(), "extra\xff", "extra\n");
    ASSERT_TRUE(snapshots.restore(work.path(), before, copy.path()));
    EXPECT_EQ(filesIn(copy.path()),
        (Files { { "*", "star\n" }, { ":(bogus)y", "magic\n" }, { "[ab].txt", "pattern\n" },
            { "a.txt", "a\n" }, { "b.txt", "b\n" }, { replacement, "r\n" } }));

    const Files afterFiles = filesIn(work.path());
    ASSERT_TRUE(snapshots.revert(work.path(), before, *after));
    // Undo removes the non-UTF-8 file, and redo brings the folder back byte for byte.
    EXPECT_FALSE(filesIn(work.path()).contains(latin));
    ASSERT_TRUE(snapshots.reapply(work.path(), before, *after));
    EXPECT_EQ(filesIn(work.path()), afterFiles);
    // Qt can't name it to remove it with the folder.
    ::unlink((QFile::encodeName(work.path()) + '/' + latin).constData());
}

// A name that git could read as a pattern, as pathspec magic or as an option names only
// its own file: every file here changes, so a name taken any other way brings in others.
TEST_F(SnapshotsTest, ANameLikeAPatternNamesOnlyItsOwnFile)
{
    // Names that git could take as globs, pathspec magic or options, next to names that those
    // readings would match.
    const QStringList names { "[ab].txt", "*.txt", "?.txt", ":(glob)x", ":(icase)X", "-p", "--cached" };
    const QStringList others { "a.txt", "b.txt", "x", "c.txt" };
    for (const QStringList* list : { &names, &others })
        for (const QString& name : *list)
            putRaw(work.path(), name.toUtf8(), "old " + name.toUtf8() + '\n');
    const QString before = take();
    for (const QStringList* list : { &names, &others })
        for (const QString& name : *list)
            putRaw(work.path(), name.toUtf8(), "new " + name.toUtf8() + '\n');
    const QString after = take();

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Each diff must hold this file's new line and exactly one file section, so no other file
        // entered by a pattern match.
        const auto diff = snapshots.diff(work.path(), before, after, name, 100000);
        ASSERT_TRUE(diff) << qPrintable(diff.error().message());
        EXPECT_TRUE(diff->contains(QStringLiteral("+new ") + name)) << qPrintable(*diff);
        EXPECT_EQ(diff->count(QStringLiteral("diff --git")), 1) << qPrintable(*diff);
        EXPECT_EQ(snapshots.file(work.path(), after, name), "new " + name.toUtf8() + '\n');
    }
}

// isReasonable compares a folder's file count and byte total with limits that are inclusive
// maxima. Dotfiles count, node_modules folders at any depth are left out, and a missing folder
// fails.
TEST(SnapshotsReasonable, CountsFilesAndBytesOutsideDependencyFolders)
{
    QTemporaryDir folder;
    const auto put = [&](const char* name, qsizetype size) {
        const QString where = folder.filePath(QString::fromUtf8(name));
        QDir().mkpath(QFileInfo(where).path());
        QFile file(where);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    };
    // An empty folder fits even limits of zero.
    EXPECT_TRUE(Snapshots::isReasonable(folder.path(), 0, 0));
    put("a.txt", 10);
    put(".env", 5);
    put("deep/x/node_modules/big.bin", 1000);
    // a.txt and .env make 2 files and 15 bytes, and the 1000-byte file under node_modules is not
    // counted, so lowering either limit by one fails.
    EXPECT_TRUE(Snapshots::isReasonable(folder.path(), 2, 15));
    EXPECT_FALSE(Snapshots::isReasonable(folder.path(), 1, 15));
    EXPECT_FALSE(Snapshots::isReasonable(folder.path(), 2, 14));
    EXPECT_FALSE(Snapshots::isReasonable(folder.filePath(QStringLiteral("missing")), 10, 10));
}

TEST(SnapshotsParse, ChangeListingsReadAsGitWritesThem)
{
    // NUL-separated status letter and path pairs: a path holding a tab, a D with an empty path, a
    // T entry, and a trailing X with no path. The explicit length, 8+10+3+7+1 = 29, keeps the
    // embedded NULs.
    const QByteArray nameStatus("M\0b.txt\0A\0a\tb.txt\0D\0\0T\0link\0X", 29);
    // Added and deleted counts before each path; - - marks a binary file, an empty count is
    // missing, and junk is no record. 36 includes the literal's terminating NUL.
    const QByteArray numstat("1\t2\tb.txt\0-\t-\tlink\0"
                             "3\t\ta\tb.txt\0junk\0",
        36);
    using K = FileChange::Kind;
    // Output is sorted by path bytes. The empty-path D and the pathless X are dropped, T reads as
    // Modified, - - gives no counts, the empty deleted count gives nullopt, and junk is ignored.
    EXPECT_EQ(Snapshots::parseChanges(nameStatus, numstat),
        (QList<FileChange> { { "a\tb.txt", K::Added, 3, std::nullopt }, { "b.txt", K::Modified, 1, 2 },
            { "link", K::Modified, std::nullopt, std::nullopt } }));
    // The stamp is padded to 20 digits: 1.7e15 is 1700000000000000, which becomes
    // 00001700000000000000, then a dash and the id.
    EXPECT_EQ(
        Snapshots::referenceName(1.7e15, "abc"), QStringLiteral("refs/snapshots/00001700000000000000-abc"));
}

} // namespace
} // namespace qh
