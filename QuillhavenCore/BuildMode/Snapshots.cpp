/*
 * Keeps snapshots of workspace folders as commits in git repositories under the store, one per
 * folder, named by a hash of its canonical path, with the folder as work tree. snapshot() prepares
 * the repository (init, rules, history migration), records nested repositories as plain files,
 * takes what the ignore rules hide out of the index and names it in the commit message, then
 * commits and moves HEAD with a time-stamped reference. changes, diff and patch read those
 * hidden-path lists back through hiddenAt, so a change of the rules is neither reported nor undone
 * as a change of files. revert, reapply and restore write snapshots back into folders; prune drops
 * the oldest references beyond a limit and collects garbage.
 */
#include "BuildMode/Snapshots.h"

#include "BuildMode/PathBytes.h"
#include "BuildMode/WorkspaceAccess.h"
#include "Support/FileReplace.h"
#include "Support/Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

// Agrees with the --max-count=80 in migrateHistory; migrated references are numbered down from
// this value.
constexpr int migratedCommits = 80;
const char* const insideStore = "Choose a workspace outside Quillhaven\u2019s snapshot storage.";
// Prefix of the references migrateHistory makes; prune rewrites them into keys that sort below
// every time-stamped reference.
const char* const legacyPrefix = "refs/snapshots/legacy-";
const char* const noObject = "0000000000000000000000000000000000000000";
const char* const emptyBlob = "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391";
// An entry that makes git take a folder holding a repository of its own for a plain
// folder of files; `add -A` drops it again, as no such file exists.
const char* const seedName = "/.quillhaven-seed";
// The commit message line naming a path the folder's ignore rules hid at that moment.
const char* const hiddenLine = "hidden ";
// What is written back is byte for byte what was read: no line-end, keyword, filter or
// encoding conversion from the folder's own attributes. A diff attribute of the folder is
// left unspecified, so binary files are still told apart the usual way.
const char* const neutralAttributes = "* -text -eol -ident -filter -working-tree-encoding !diff\n";

// Keeps a missing git apart from every other failure, so the message can ask for the tool.
Snapshots::Failure fromRunner(const GitRunner::Failure& failure)
{
    return failure.noGit ? Snapshots::Failure::noGit() : Snapshots::Failure::failed(failure.text);
}

// Whole or not at all: a file cut short by a full disk would mislead git later.
Snapshots::Done writeFile(const QString& path, const QByteArray& bytes)
{
    if (auto written = FileReplace::write(path, bytes); !written)
        return Unexpected(Snapshots::Failure::failed(written.error()));
    return {};
}

Snapshots::Done makePath(const QString& path)
{
    if (!QDir().mkpath(path))
        return Unexpected(
            Snapshots::Failure::failed(QStringLiteral("Couldn't make the folder %1.").arg(path)));
    return {};
}

QList<QByteArray> nulSeparated(const QByteArray& bytes)
{
    // Splits git's -z output; the empty piece after the final NUL, and any other empty piece, is
    // dropped.
    QList<QByteArray> pieces = bytes.split('\0');
    pieces.removeAll(QByteArray());
    return pieces;
}

// Writes the file unless it already holds these bytes.
Snapshots::Done keepFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Comparing sizes first avoids reading a file that can't match; a missing or unreadable file
    // is simply rewritten.
    if (file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes)
        return {};
    file.close();
    return writeFile(path, bytes);
}

// A path relative to the folder that names something inside it: no empty, "." or ".."
// piece, so no listing can lead a removal out of it.
bool isInnerPath(const QByteArray& path)
{
    // "a/b" passes; "", "a//b", "./a" and "a/.." fail.
    const QList<QByteArray> pieces = path.split('/');
    return !path.isEmpty() && std::none_of(pieces.cbegin(), pieces.cend(), [](const QByteArray& piece) {
        return piece.isEmpty() || piece == "." || piece == "..";
    });
}

bool skippedFolder(const char* name)
{
    // The folder patterns of excluded() plus ".git", matched against a single name at any depth.
    static const QSet<QByteArray> names { "node_modules", ".venv", "venv", "__pycache__", ".next", ".nuxt",
        ".svelte-kit", ".turbo", ".parcel-cache", ".cache", ".build", "DerivedData", "target", "Pods",
        ".gradle", ".git", "dist", "build", "coverage", "dist-ssr", ".aws", ".ssh" };
    return names.contains(QByteArray(name));
}

// Counts files and bytes below the open directory; false as soon as a limit is passed.
bool countWithin(int directory, qint64 maxFiles, qint64 maxBytes, qint64& files, qint64& bytes)
{
    // Owns the descriptor: it is closed here when no stream can be made, and by closedir
    // otherwise.
    DIR* stream = ::fdopendir(directory);
    if (!stream) {
        ::close(directory);
        // A directory that can't be read counts as within the limits.
        return true;
    }
    bool within = true;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info { };
        // AT_SYMLINK_NOFOLLOW stats a link itself, so a link to a folder counts as one file and is
        // never entered.
        const bool known = ::fstatat(::dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (known && S_ISDIR(info.st_mode)) {
            // Skipped folders add nothing to the counts, as snapshots leave them out too.
            if (skippedFolder(entry->d_name))
                continue;
            const int child
                = ::openat(::dirfd(stream), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A child that can't be opened is passed over; the counts are shared by every level,
            // so a limit passed deep down ends the whole walk.
            if (child >= 0 && !countWithin(child, maxFiles, maxBytes, files, bytes)) {
                within = false;
                break;
            }
            continue;
        }
        ++files;
        // An entry whose stat failed still counts as a file, with zero bytes.
        bytes += known ? qint64(info.st_size) : 0;
        // A limit is passed, not reached: with maxFiles 3, the fourth file ends the count.
        if (files > maxFiles || bytes > maxBytes) {
            within = false;
            break;
        }
    }
    ::closedir(stream);
    return within;
}

// Adds the folders below `directory` that hold a ".git" of their own (repositories
// inside the folder) to `found`, as paths relative to the folder. Links are never
// followed; dependency and build folders, never recorded, are not entered.
void findRepositories(int directory, const QByteArray& relative, QList<QByteArray>& found)
{
    DIR* stream = ::fdopendir(directory);
    if (!stream) {
        ::close(directory);
        return;
    }
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0
            || skippedFolder(entry->d_name))
            continue;
        // d_type spares a stat per entry; only entries reported as DT_UNKNOWN pay for fstatat, and
        // a link is never taken for a folder.
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info { };
            folder = ::fstatat(::dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISDIR(info.st_mode);
        }
        if (!folder)
            continue;
        const int child
            = ::openat(::dirfd(stream), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            continue;
        const QByteArray path
            = relative.isEmpty() ? QByteArray(entry->d_name) : relative + '/' + entry->d_name;
        // A ".git" file, folder or link counts alike, since the link is not followed.
        if (::faccessat(child, ".git", F_OK, AT_SYMLINK_NOFOLLOW) == 0)
            found.append(path);
        // The walk goes on below a found repository, so repositories inside it are found too; its
        // own ".git" is passed over as a skipped folder.
        findRepositories(child, path, found);
    }
    ::closedir(stream);
}

} // namespace

bool Snapshots::Hidden::covers(const QByteArray& path) const
{
    if (paths.contains(path))
        return true;
    // ls-files --directory prints a wholly hidden folder with a trailing "/", so "a/b/c" is
    // covered by "a/" or "a/b/" as well as by itself.
    for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1)) {
        if (paths.contains(path.left(slash + 1)))
            return true;
    }
    return false;
}

QByteArray Snapshots::Hidden::message() const
{
    QList<QByteArray> sorted(paths.cbegin(), paths.cend());
    std::sort(sorted.begin(), sorted.end());
    QByteArray lines;
    for (const QByteArray& path : sorted)
        lines += hiddenLine + path.toPercentEncoding("/") + '\n';
    return lines;
}

Snapshots::Hidden Snapshots::Hidden::fromMessage(const QByteArray& commit)
{
    Hidden hidden;
    // The message follows the first empty line of the commit object.
    const qsizetype body = commit.indexOf("\n\n");
    if (body < 0)
        return hidden;
    for (const QByteArray& line : commit.mid(body + 2).split('\n')) {
        // Lines not starting with hiddenLine, such as the "snapshot" line, are ignored.
        if (line.startsWith(hiddenLine))
            hidden.paths.insert(QByteArray::fromPercentEncoding(line.mid(qstrlen(hiddenLine))));
    }
    return hidden;
}

QString Snapshots::Failure::message() const
{
    switch (m_kind) {
    case Kind::Failed:
        return m_text;
    case Kind::NoGit:
        return QStringLiteral("Undo needs the git command line tool.");
    case Kind::TooBig:
        return QStringLiteral("This folder is too big to keep snapshots of.");
    case Kind::Conflict:
        return QStringLiteral("Later changes touch the same lines. Undo those first.");
    case Kind::Expired:
        return QStringLiteral(
            "This build\u2019s Undo history has expired or was cleared. Its workspace files are unchanged.");
    }
    return {};
}

// Uses whatever git GitRunner::located() finds; the other constructor lets a caller name one, or
// none.
Snapshots::Snapshots(QString store)
    : Snapshots(std::move(store), GitRunner::located())
{
}

Snapshots::Snapshots(QString store, std::optional<QString> git)
    : m_store(std::move(store))
    , m_runner(std::move(git))
{
}

const QStringList& Snapshots::excluded()
{
    // Written to the repository's info/exclude, so these act as ignore rules in every snapshot;
    // besides build output, the list keeps files such as .env and *.pem out.
    static const QStringList patterns { "node_modules/", ".venv/", "venv/", "__pycache__/", "*.pyc",
        ".DS_Store", ".next/", ".nuxt/", ".svelte-kit/", ".turbo/", ".parcel-cache/", ".cache/", ".build/",
        "DerivedData/", "target/", "Pods/", ".gradle/", "dist-ssr/", "dist/", "build/", "coverage/", ".env",
        ".env.*", "*.pem", "*.key", "*.p12", "*.pfx", ".netrc", ".npmrc", ".pypirc", "credentials.json",
        "secrets.json", ".aws/", ".ssh/" };
    return patterns;
}

QString Snapshots::gitDir(const QString& folder) const
{
    // The first 20 hex digits of the SHA-256 of the canonical path, plus ".git": every spelling
    // canonical() maps to one path shares one repository.
    const QByteArray digest
        = QCryptographicHash::hash(WorkspaceAccess::canonical(folder).toUtf8(), QCryptographicHash::Sha256)
              .toHex();
    return QDir(m_store).filePath(QString::fromLatin1(digest.left(20)) + QStringLiteral(".git"));
}

bool Snapshots::isReasonable(const QString& folder, qint64 maxFiles, qint64 maxBytes)
{
    // The folder itself is opened following links; countWithin follows none below it.
    const int directory = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that can't be opened is not reasonable.
    if (directory < 0)
        return false;
    qint64 files = 0;
    qint64 bytes = 0;
    return countWithin(directory, maxFiles, maxBytes, files, bytes);
}

Snapshots::Result<QByteArray> Snapshots::data(const QStringList& arguments, const QString& folder,
    const std::optional<QByteArray>& input, const std::optional<QString>& workTree,
    const std::optional<QString>& index) const
{
    // Every git call passes through here: repository from gitDir, work tree defaulting to the
    // folder, optional input and an optional separate index file.
    auto output = m_runner.run(
        arguments, gitDir(folder), workTree.value_or(WorkspaceAccess::canonical(folder)), input, index);
    if (!output)
        return Unexpected(fromRunner(output.error()));
    return std::move(*output);
}

std::optional<ChildProcess::Spec> Snapshots::process(
    const QStringList& arguments, const QString& folder) const
{
    // SnapshotFiles starts its long-running cat-file from this spec.
    auto spec = m_runner.spec(arguments, gitDir(folder), WorkspaceAccess::canonical(folder));
    // Reading objects needs no work tree; the folder itself may be gone.
    if (spec)
        spec->directory = m_store;
    return spec;
}

Snapshots::Result<QString> Snapshots::run(const QStringList& arguments, const QString& folder) const
{
    auto output = data(arguments, folder);
    if (!output)
        return Unexpected(output.error());
    return QString::fromUtf8(*output);
}

QString Snapshots::referenceName(double micros, const QString& id)
{
    // Zero-padded to 20 digits so references sort by time as plain text: 1.7e15 micros gives
    // "00001700000000000000".
    return QStringLiteral("refs/snapshots/") + QString::asprintf("%020.0f", micros) + QLatin1Char('-') + id;
}

Snapshots::Done Snapshots::writeRules(const QString& folder) const
{
    const QDir repository(gitDir(folder));
    if (auto made = makePath(repository.filePath(QStringLiteral("info"))); !made)
        return made;
    // keepFile writes only on a difference, so running this before every snapshot, apply or
    // restore costs a read.
    if (auto written = keepFile(repository.filePath(QStringLiteral("info/exclude")),
            (excluded().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        !written)
        return written;
    return keepFile(repository.filePath(QStringLiteral("info/attributes")), neutralAttributes);
}

Snapshots::Result<QString> Snapshots::snapshot(const QString& folder) const
{
    if (!git())
        return Unexpected(Failure::noGit());
    // The store inside the folder would be recorded by its own snapshots; the folder
    // inside the store, or the root, would reach into other folders' repositories.
    if (WorkspaceAccess::overlaps(m_store, folder))
        return Unexpected(Failure::failed(QString::fromUtf8(insideStore)));
    const QDir repository(gitDir(folder));
    // A missing HEAD means no repository yet: it is initialised and the folder's canonical path is
    // written beside it.
    if (!QFileInfo::exists(repository.filePath(QStringLiteral("HEAD")))) {
        if (auto made = makePath(m_store); !made)
            return Unexpected(made.error());
        if (auto init = run({ QStringLiteral("init"), QStringLiteral("-q") }, folder); !init)
            return Unexpected(init.error());
        if (auto written = writeFile(repository.filePath(QStringLiteral("quillhaven-folder")),
                WorkspaceAccess::canonical(folder).toUtf8());
            !written)
            return Unexpected(written.error());
    }
    // Rules are rewritten on every snapshot, so a change to excluded() reaches existing
    // repositories.
    if (auto written = writeRules(folder); !written)
        return Unexpected(written.error());
    // migrateHistory returns at once once its marker exists.
    if (auto migrated = migrateHistory(folder); !migrated)
        return Unexpected(migrated.error());

    // A repository inside the folder is recorded as the files it holds: git walks into a
    // folder the index already has entries in as into any other, leaving its ".git" out.
    // An entry recorded by an older version as a link to such a repository goes.
    const QByteArray root = QFile::encodeName(WorkspaceAccess::canonical(folder));
    QList<QByteArray> repositories;
    // A folder that can't be opened is searched for no nested repositories; git reports any real
    // trouble later.
    if (const int directory = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); directory >= 0)
        findRepositories(directory, {}, repositories);
    // For a nested repository "sub", mode 0 drops any index entry named "sub" itself, and an entry
    // for "sub" plus seedName makes git walk into "sub" as a folder.
    if (!repositories.isEmpty()) {
        QByteArray entries;
        for (const QByteArray& path : repositories)
            entries += QByteArray("0 ") + noObject + '\t' + path + '\0' + "100644 " + emptyBlob + '\t' + path
                + seedName + '\0';
        if (auto seeded
            = data({ QStringLiteral("update-index"), QStringLiteral("-z"), QStringLiteral("--index-info") },
                folder, entries);
            !seeded)
            return Unexpected(seeded.error());
    }

    // What the ignore rules hide now: recorded files that became ignored leave this
    // snapshot, and every hidden path that is in the folder is named in its message, so
    // that a change of the rules is never taken for a change of the files.
    auto listed = data({ QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("-t"),
                           QStringLiteral("-c"), QStringLiteral("-o"), QStringLiteral("-i"),
                           QStringLiteral("--directory"), QStringLiteral("--exclude-standard") },
        folder);
    if (!listed)
        return Unexpected(listed.error());
    // With -t, -c, -o and -i, untracked ignored paths come back tagged "?" and recorded ones that
    // are now ignored with another tag; --directory reports a wholly ignored folder as one "dir/"
    // entry.
    Hidden hidden;
    QByteArray untracked;
    for (const QByteArray& entry : nulSeparated(*listed)) {
        // Each entry is a tag, a space, then the path; anything shorter is skipped.
        if (entry.size() < 3 || entry.at(1) != ' ')
            continue;
        const QByteArray path = entry.mid(2);
        if (entry.at(0) == '?') {
            hidden.paths.insert(path);
            continue;
        }
        // Recorded paths the rules now hide are removed from the index, so they leave this
        // snapshot.
        untracked += path + '\0';
        struct stat info { };
        // Named as hidden only while it still exists (lstat, so a dangling link counts); a
        // recorded file that was deleted and is now ignored is simply gone.
        if (isInnerPath(path) && ::lstat((root + '/' + path).constData(), &info) == 0)
            hidden.paths.insert(path);
    }
    if (!untracked.isEmpty()) {
        if (auto removed = data({ QStringLiteral("update-index"), QStringLiteral("-z"),
                                    QStringLiteral("--force-remove"), QStringLiteral("--stdin") },
                folder, untracked);
            !removed)
            return Unexpected(removed.error());
    }

    // add -A reads info/exclude, so ignored files stay out of the index.
    if (auto added = data({ QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral(".") }, folder);
        !added)
        return Unexpected(added.error());
    auto tree = run({ QStringLiteral("write-tree") }, folder);
    if (!tree)
        return Unexpected(tree.error());
    // Each commit has no parent; the fresh UUID keeps two snapshots of the same tree made at the
    // same moment from being one commit.
    QByteArray message
        = "snapshot " + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8() + '\n';
    if (!hidden.paths.isEmpty())
        message += '\n' + hidden.message();
    auto commit = data({ QStringLiteral("commit-tree"), tree->trimmed() }, folder, message);
    if (!commit)
        return Unexpected(commit.error());
    const QString id = QString::fromUtf8(*commit).trimmed();
    // A double holds whole numbers exactly up to about 9e15, above today's count of about 1.7e15
    // microseconds.
    const double micros = double(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                                     .count());
    // HEAD and the snapshot's own reference move together, in one git call.
    const QByteArray moves = "update HEAD " + id.toLatin1() + "\ncreate "
        + referenceName(micros, id).toLatin1() + ' ' + id.toLatin1() + '\n';
    // update-ref --stdin applies all lines together, and "create" fails if the reference already
    // exists.
    if (auto moved = data({ QStringLiteral("update-ref"), QStringLiteral("--stdin") }, folder, moves); !moved)
        return Unexpected(moved.error());
    return id;
}

Snapshots::Done Snapshots::migrateHistory(const QString& folder) const
{
    const QDir repository(gitDir(folder));
    // The marker makes this run once per repository, even when there was no history to move.
    const QString marker = repository.filePath(QStringLiteral("quillhaven-retention-v1"));
    if (QFileInfo::exists(marker))
        return {};
    QStringList commits;
    // A HEAD with no commit yet fails rev-list, which leaves the list empty, and the migration
    // still completes.
    if (auto listed = run(
            { QStringLiteral("rev-list"), QStringLiteral("--max-count=80"), QStringLiteral("HEAD") }, folder))
        commits = listed->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < commits.size(); ++i) {
        // rev-list lists newest first, so the newest gets 080 and the eightieth 001; later commits
        // sort higher, as time stamps do.
        const QString reference = QString::fromLatin1(legacyPrefix)
            + QString::asprintf("%03d", int(migratedCommits - i)) + QLatin1Char('-') + commits.at(i);
        if (auto made = data({ QStringLiteral("update-ref"), reference, commits.at(i) }, folder); !made)
            return Unexpected(made.error());
    }
    // git then treats each listed commit as having no parents, so a prune can free the
    // history behind them.
    if (!commits.isEmpty()) {
        if (auto written = writeFile(repository.filePath(QStringLiteral("shallow")),
                (commits.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            !written)
            return written;
    }
    return writeFile(marker, {});
}

Snapshots::Done Snapshots::prune(const QString& folder, const QSet<QString>& keeping, qsizetype limit) const
{
    auto listing = run({ QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname) %(objectname)"),
                           QStringLiteral("refs/snapshots/") },
        folder);
    if (!listing)
        return Unexpected(listing.error());
    struct Entry {
        QString key;
        QString name;
        QString id;
    };
    QList<Entry> entries;
    const QString legacy = QString::fromLatin1(legacyPrefix);
    for (const QString& line : listing->split(QLatin1Char('\n'))) {
        // Each line is "<reference> <object>"; an empty or odd line is skipped.
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            continue;
        QString key = pieces.at(0);
        // A legacy number becomes a 20-digit stamp below every real one.
        if (key.startsWith(legacy))
            key = QStringLiteral("refs/snapshots/00000000000000000") + key.mid(legacy.size());
        entries.append({ key, pieces.at(0), pieces.at(1) });
    }
    // Descending keys put the newest first and the migrated references last.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
    // At least two snapshots stay whatever the limit: a limit of 0 or 1 keeps 2.
    const qsizetype kept = std::max<qsizetype>(limit, 2);
    for (qsizetype i = kept; i < entries.size(); ++i) {
        // An id in keeping survives even past the limit.
        if (keeping.contains(entries.at(i).id))
            continue;
        if (auto deleted
            = data({ QStringLiteral("update-ref"), QStringLiteral("-d"), entries.at(i).name }, folder);
            !deleted)
            return Unexpected(deleted.error());
    }
    // Reflog entries would keep deleted snapshots reachable; expiring them all lets gc with
    // --prune=now free their objects at once.
    if (auto expired = data({ QStringLiteral("reflog"), QStringLiteral("expire"),
                                QStringLiteral("--expire=now"), QStringLiteral("--all") },
            folder);
        !expired)
        return Unexpected(expired.error());
    if (auto collected
        = data({ QStringLiteral("gc"), QStringLiteral("--prune=now"), QStringLiteral("--quiet") }, folder);
        !collected)
        return Unexpected(collected.error());
    return {};
}

Snapshots::Done Snapshots::clear() const
{
    QDir store(m_store);
    if (!store.exists())
        return {};
    // This removes every folder's repository, not one.
    if (!store.removeRecursively())
        return Unexpected(Failure::failed(QStringLiteral("Couldn't remove %1.").arg(m_store)));
    return {};
}

bool Snapshots::isSnapshotId(const QString& id)
{
    // Lowercase hex of 7 to 64 characters: abbreviated and full object names pass, while
    // option-like or revision-expression text never reaches git.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{7,64}$"));
    return pattern.match(id).hasMatch();
}

bool Snapshots::contains(const QString& id, const QString& folder) const
{
    // The HEAD check means asking about a folder never snapshotted starts no git.
    if (!isSnapshotId(id) || !QFileInfo::exists(QDir(gitDir(folder)).filePath(QStringLiteral("HEAD"))))
        return false;
    // "^{commit}" makes an id naming a tree or blob count as absent.
    return data(
        { QStringLiteral("cat-file"), QStringLiteral("-e"), id + QStringLiteral("^{commit}") }, folder)
        .hasValue();
}

QList<FileChange> Snapshots::parseChanges(const QByteArray& nameStatus, const QByteArray& numstat)
{
    QHash<QString, std::pair<std::optional<qint64>, std::optional<qint64>>> counts;
    // numstat prints "-" for a binary file; anything not all digits gives no count.
    const auto count = [](const QByteArray& part) -> std::optional<qint64> {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        if (!ok || part.isEmpty()
            || !std::all_of(part.cbegin(), part.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return value;
    };
    // With -z, each numstat entry is "added\tremoved\tpath" then NUL.
    for (const QByteArray& piece : numstat.split('\0')) {
        if (piece.isEmpty())
            continue;
        const qsizetype firstTab = piece.indexOf('\t');
        const qsizetype secondTab = firstTab < 0 ? -1 : piece.indexOf('\t', firstTab + 1);
        if (secondTab < 0)
            continue;
        counts.insert(PathBytes::text(piece.mid(secondTab + 1)),
            { count(piece.left(firstTab)), count(piece.mid(firstTab + 1, secondTab - firstTab - 1)) });
    }
    QList<FileChange> changes;
    const QList<QByteArray> pieces = nameStatus.split('\0');
    // name-status -z alternates status and path pieces, e.g. "M", "a", "A", "b", and a final empty
    // piece the loop bound leaves out.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString path = PathBytes::text(pieces.at(i + 1));
        if (path.isEmpty())
            continue;
        const QByteArray& status = pieces.at(i);
        FileChange change;
        change.path = path;
        // With --no-renames, any status other than A or D, such as M or T, counts as Modified.
        change.kind = status.startsWith('A') ? FileChange::Kind::Added
            : status.startsWith('D')         ? FileChange::Kind::Deleted
                                             : FileChange::Kind::Modified;
        const auto found = counts.constFind(path);
        if (found != counts.constEnd()) {
            change.added = found->first;
            change.removed = found->second;
        }
        changes.append(change);
    }
    // Plain order of the text, not the locale's.
    std::stable_sort(changes.begin(), changes.end(), [](const FileChange& a, const FileChange& b) {
        // Compares UTF-16 code units, so "B" sorts before "a".
        return QStringView(a.path).compare(QStringView(b.path), Qt::CaseSensitive) < 0;
    });
    return changes;
}

Snapshots::Result<QList<FileChange>> Snapshots::changes(
    const QString& folder, const QString& from, const QString& to) const
{
    // An id isSnapshotId rejects is reported as expired and never passed to git.
    if (!isSnapshotId(from) || !isSnapshotId(to))
        return Unexpected(Failure::expired());
    auto nameStatus = data({ QStringLiteral("diff"), QStringLiteral("--name-status"),
                               QStringLiteral("--no-renames"), QStringLiteral("-z"), from, to },
        folder);
    if (!nameStatus)
        return Unexpected(nameStatus.error());
    auto numstat = data({ QStringLiteral("diff"), QStringLiteral("--numstat"), QStringLiteral("--no-renames"),
                            QStringLiteral("-z"), from, to },
        folder);
    if (!numstat)
        return Unexpected(numstat.error());
    auto hidden = hiddenAt(folder, from, to);
    if (!hidden)
        return Unexpected(hidden.error());
    QList<FileChange> changes = parseChanges(*nameStatus, *numstat);
    // If the earlier snapshot hid "build/", a "build/x" shown as Added was there all along and is
    // dropped.
    changes.removeIf([&](const FileChange& change) { return hidden->brings(change); });
    return changes;
}

Snapshots::Result<Snapshots::HiddenPair> Snapshots::hiddenAt(
    const QString& folder, const QString& from, const QString& to) const
{
    // One cat-file reads both commits; each answer is "<id> commit <size>", the bytes and "\n".
    auto objects = data({ QStringLiteral("cat-file"), QStringLiteral("--batch") }, folder,
        from.toLatin1() + '\n' + to.toLatin1() + '\n');
    if (!objects)
        return Unexpected(objects.error());
    // Each object: "<id> commit <size>\n", its bytes, "\n".
    QList<Hidden> read;
    qsizetype at = 0;
    // For a header "<id> commit 120" ending at end, the body is the next 120 bytes and the
    // following header starts at end + 1 + 120 + 1.
    while (read.size() < 2) {
        const qsizetype end = objects->indexOf('\n', at);
        const QList<QByteArray> header = objects->mid(at, end - at).split(' ');
        // A missing or non-commit object fails this check and counts as expired.
        if (end < 0 || header.size() != 3 || header.at(1) != "commit")
            return Unexpected(Failure::expired());
        const qsizetype size = header.at(2).toLongLong();
        read.append(Hidden::fromMessage(objects->mid(end + 1, size)));
        at = end + 1 + size + 1;
    }
    return HiddenPair { read.at(0), read.at(1) };
}

bool Snapshots::HiddenPair::brings(const FileChange& change) const
{
    // Something hidden is not in that snapshot: its absence there says nothing of the
    // folder's files.
    if (change.kind == FileChange::Kind::Added)
        return from.covers(PathBytes::bytes(change.path));
    // A Deleted change is dropped when the later snapshot hid the path; a Modified one never is.
    if (change.kind == FileChange::Kind::Deleted)
        return to.covers(PathBytes::bytes(change.path));
    return false;
}

Snapshots::Result<QString> Snapshots::diff(
    const QString& folder, const QString& from, const QString& to, const QString& path, qsizetype limit) const
{
    if (!isSnapshotId(from) || !isSnapshotId(to))
        return Unexpected(Failure::expired());
    auto hidden = hiddenAt(folder, from, to);
    if (!hidden)
        return Unexpected(hidden.error());
    const QByteArray name = PathBytes::bytes(path);
    // A path hidden in either snapshot gets an empty diff, so a rule change never shows as an
    // edit.
    if (hidden->from.covers(name) || hidden->to.covers(name))
        return QString();
    auto text = run({ QStringLiteral("diff"), QStringLiteral("--no-color"), QStringLiteral("--no-renames"),
                        from, to, QStringLiteral("--"), path },
        folder);
    if (!text)
        return Unexpected(text.error());
    // offsets.size() - 1 is taken as the character count; within the limit, the text comes back
    // whole.
    const QList<qsizetype> offsets = Text::characterOffsets(*text);
    if (offsets.size() - 1 <= limit)
        return *text;
    // The cut falls on a character offset, so no character is split before the ellipsis.
    return text->left(offsets.at(limit)) + QLatin1Char('\n') + Text::ellipsis;
}

// The same piece rules as SnapshotFiles::file, but one git per call; any git failure, a missing
// path included, gives none.
std::optional<QByteArray> Snapshots::file(const QString& folder, const QString& id, const QString& path) const
{
    QStringList pieces;
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String(".."))
            return std::nullopt;
        if (piece != QLatin1String("."))
            pieces.append(piece);
    }
    if (pieces.isEmpty() || !isSnapshotId(id))
        return std::nullopt;
    // cat-file blob fails for a tree, so a folder path gives none.
    auto bytes = data({ QStringLiteral("cat-file"), QStringLiteral("blob"),
                          id + QLatin1Char(':') + pieces.join(QLatin1Char('/')) },
        folder);
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

Snapshots::Result<QByteArray> Snapshots::patch(
    const QString& folder, const QString& from, const QString& to) const
{
    // Both ids must name commits in this folder's repository; otherwise the history counts as
    // expired.
    if (!contains(from, folder) || !contains(to, folder))
        return Unexpected(Failure::expired());
    auto target = realTarget(folder, from, to);
    if (!target)
        return Unexpected(target.error());
    // --binary and --full-index let git apply replay binary files as well.
    return data({ QStringLiteral("diff"), QStringLiteral("--binary"), QStringLiteral("--no-renames"),
                    QStringLiteral("--full-index"), from, *target },
        folder);
}

Snapshots::Result<QString> Snapshots::realTarget(
    const QString& folder, const QString& from, const QString& to) const
{
    auto hidden = hiddenAt(folder, from, to);
    if (!hidden)
        return Unexpected(hidden.error());
    // With nothing hidden on either side, the later snapshot itself is the target.
    if (hidden->from.paths.isEmpty() && hidden->to.paths.isEmpty())
        return to;
    auto raw = data({ QStringLiteral("diff"), QStringLiteral("--raw"), QStringLiteral("-z"),
                        QStringLiteral("--no-renames"), QStringLiteral("--no-abbrev"), from, to },
        folder);
    if (!raw)
        return Unexpected(raw.error());
    // ":<old mode> <new mode> <old id> <new id> <status>", then the path.
    QByteArray entries;
    const QList<QByteArray> pieces = raw->split('\0');
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        // mid(1) drops the leading ":"; the fields are old mode, new mode, old id, new id and
        // status.
        const QList<QByteArray> fields = pieces.at(i).mid(1).split(' ');
        if (fields.size() != 5)
            continue;
        const QByteArray& path = pieces.at(i + 1);
        // An Added path the earlier snapshot hid is dropped from the target by mode 0, so the
        // patch doesn't create it; a Deleted path the later one hid is put back with its old mode
        // and id, so the patch doesn't delete it.
        if (fields.at(4).startsWith('A') && hidden->from.covers(path))
            entries += QByteArray("0 ") + noObject + '\t' + path + '\0';
        else if (fields.at(4).startsWith('D') && hidden->to.covers(path))
            entries += fields.at(0) + ' ' + fields.at(2) + '\t' + path + '\0';
    }
    // No such entries leaves the later snapshot as the target.
    if (entries.isEmpty())
        return to;
    // The later snapshot with what the rules brought into or out of view as it was before.
    const QString index = QDir(QDir::tempPath())
                              .filePath(QStringLiteral("quillhaven-index-")
                                  + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Every step uses a temporary index of its own, so the repository's index, where the next
    // snapshot starts, is left alone.
    const auto step = [&](const QStringList& arguments, const std::optional<QByteArray>& input = {}) {
        return data(arguments, folder, input, {}, index);
    };
    // Starts as a failure; each branch replaces it, and the chain stops at the first failing step.
    Result<QString> tree = Unexpected(Failure::failed({}));
    if (auto read = step({ QStringLiteral("read-tree"), to }); !read)
        tree = Unexpected(read.error());
    else if (auto put
             = step({ QStringLiteral("update-index"), QStringLiteral("-z"), QStringLiteral("--index-info") },
                 entries);
             !put)
        tree = Unexpected(put.error());
    else if (auto written = step({ QStringLiteral("write-tree") }); !written)
        tree = Unexpected(written.error());
    else
        tree = QString::fromLatin1(written->trimmed());
    // The temporary index goes whether or not a step failed.
    QFile::remove(index);
    return tree;
}

Snapshots::Done Snapshots::checkAndApply(const QByteArray& patch, const QString& folder) const
{
    // A repository made by an older version learns to write bytes back unchanged.
    if (auto written = writeRules(folder); !written)
        return written;
    // Any failure of the check is a conflict, and nothing has been written.
    if (!data({ QStringLiteral("apply"), QStringLiteral("--check"), QStringLiteral("--whitespace=nowarn"),
                  QStringLiteral("-") },
            folder, patch))
        return Unexpected(Failure::conflict());
    // The check passed, so a failure here is reported as itself, not as a conflict.
    if (auto applied
        = data({ QStringLiteral("apply"), QStringLiteral("--whitespace=nowarn"), QStringLiteral("-") },
            folder, patch);
        !applied)
        return Unexpected(applied.error());
    return {};
}

Snapshots::Done Snapshots::apply(const QByteArray& patch, const QString& folder) const
{
    // An empty patch does nothing, even for a folder with no repository.
    if (patch.isEmpty())
        return {};
    // A folder with no repository gets a first snapshot, so the repository and its rules exist
    // before git apply runs there.
    if (!QFileInfo::exists(QDir(gitDir(folder)).filePath(QStringLiteral("HEAD")))) {
        if (auto taken = snapshot(folder); !taken)
            return Unexpected(taken.error());
    }
    return checkAndApply(patch, folder);
}

Snapshots::Done Snapshots::applyBetween(const QString& from, const QString& to, const QString& folder) const
{
    auto bytes = patch(folder, from, to);
    if (!bytes)
        return Unexpected(bytes.error());
    if (bytes->isEmpty())
        return {};
    return checkAndApply(*bytes, folder);
}

Snapshots::Done Snapshots::revert(const QString& folder, const QString& before, const QString& after) const
{
    // The patch from after back to before, applied to the folder as it is now.
    return applyBetween(after, before, folder);
}

Snapshots::Done Snapshots::reapply(const QString& folder, const QString& before, const QString& after) const
{
    // The patch from before to after, applied to the folder as it is now.
    return applyBetween(before, after, folder);
}

Snapshots::Done Snapshots::restore(const QString& folder, const QString& snapshot, const QString& into) const
{
    // Writing the snapshot there would replace or delete the store's own repositories.
    if (WorkspaceAccess::overlaps(m_store, into))
        return Unexpected(Failure::failed(QString::fromUtf8(insideStore)));
    // The snapshot must be a commit in the repository of folder; into may be another folder.
    if (!contains(snapshot, folder))
        return Unexpected(Failure::expired());
    if (auto written = writeRules(folder); !written)
        return written;
    const QString index = QDir(QDir::tempPath())
                              .filePath(QStringLiteral("quillhaven-index-")
                                  + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString target = WorkspaceAccess::canonical(into);
    // The work tree is into and the index temporary, so the folder's repository and its index stay
    // untouched while files are written elsewhere.
    const auto step
        = [&](const QStringList& arguments) { return data(arguments, folder, {}, target, index); };
    Done done;
    QByteArray others;
    // read-tree fills the temporary index from the snapshot, checkout-index -a -f writes every
    // file over what is there, and ls-files lists the files of into that the snapshot lacks and
    // the rules don't ignore.
    if (auto read = step({ QStringLiteral("read-tree"), snapshot }); !read) {
        done = Unexpected(read.error());
    } else if (auto written
               = step({ QStringLiteral("checkout-index"), QStringLiteral("-a"), QStringLiteral("-f") });
               !written) {
        done = Unexpected(written.error());
    } else if (auto listed = step({ QStringLiteral("ls-files"), QStringLiteral("--others"),
                   QStringLiteral("--exclude-standard"), QStringLiteral("-z") });
               !listed) {
        done = Unexpected(listed.error());
    } else {
        others = *listed;
    }
    // Names go to the system as the bytes git printed, never decoded on the way.
    const QByteArray root = QFile::encodeName(target);
    // After a failed step nothing is listed, so nothing is removed; only listed files are
    // unlinked, and folders left empty stay.
    for (const QByteArray& path : nulSeparated(others)) {
        // Removed as what it is: a link goes, never what it points to.
        if (isInnerPath(path))
            ::unlink((root + '/' + path).constData());
    }
    // The temporary index goes whether or not a step failed.
    QFile::remove(index);
    return done;
}

} // namespace qh
