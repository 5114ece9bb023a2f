#include "BuildMode/Snapshots.h"

#include "BuildMode/WorkspaceAccess.h"
#include "Support/Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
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

constexpr qsizetype untrackBatch = 200;
constexpr int migratedCommits = 80;
const char* const insideStore = "Choose a workspace outside Quillhaven\u2019s snapshot storage.";
const char* const legacyPrefix = "refs/snapshots/legacy-";

Snapshots::Failure fromRunner(const GitRunner::Failure& failure)
{
    return failure.noGit ? Snapshots::Failure::noGit() : Snapshots::Failure::failed(failure.text);
}

Snapshots::Done writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return Unexpected(Snapshots::Failure::failed(file.errorString()));
    return {};
}

Snapshots::Done makePath(const QString& path)
{
    if (!QDir().mkpath(path))
        return Unexpected(
            Snapshots::Failure::failed(QStringLiteral("Couldn't make the folder %1.").arg(path)));
    return {};
}

QStringList nulSeparated(const QByteArray& bytes)
{
    QStringList pieces;
    for (const QByteArray& piece : bytes.split('\0')) {
        if (!piece.isEmpty())
            pieces.append(QString::fromUtf8(piece));
    }
    return pieces;
}

bool skippedFolder(const char* name)
{
    static const QSet<QByteArray> names { "node_modules", ".venv", "venv", "__pycache__", ".next", ".nuxt",
        ".svelte-kit", ".turbo", ".parcel-cache", ".cache", ".build", "DerivedData", "target", "Pods",
        ".gradle", ".git", "dist", "build", "coverage", "dist-ssr", ".aws", ".ssh" };
    return names.contains(QByteArray(name));
}

// Counts files and bytes below the open directory; false as soon as a limit is passed.
bool countWithin(int directory, qint64 maxFiles, qint64 maxBytes, qint64& files, qint64& bytes)
{
    DIR* stream = ::fdopendir(directory);
    if (!stream) {
        ::close(directory);
        return true;
    }
    bool within = true;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info { };
        const bool known = ::fstatat(::dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (known && S_ISDIR(info.st_mode)) {
            if (skippedFolder(entry->d_name))
                continue;
            const int child
                = ::openat(::dirfd(stream), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0 && !countWithin(child, maxFiles, maxBytes, files, bytes)) {
                within = false;
                break;
            }
            continue;
        }
        ++files;
        bytes += known ? qint64(info.st_size) : 0;
        if (files > maxFiles || bytes > maxBytes) {
            within = false;
            break;
        }
    }
    ::closedir(stream);
    return within;
}

} // namespace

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
    static const QStringList patterns { "node_modules/", ".venv/", "venv/", "__pycache__/", "*.pyc",
        ".DS_Store", ".next/", ".nuxt/", ".svelte-kit/", ".turbo/", ".parcel-cache/", ".cache/", ".build/",
        "DerivedData/", "target/", "Pods/", ".gradle/", "dist-ssr/", "dist/", "build/", "coverage/", ".env",
        ".env.*", "*.pem", "*.key", "*.p12", "*.pfx", ".netrc", ".npmrc", ".pypirc", "credentials.json",
        "secrets.json", ".aws/", ".ssh/" };
    return patterns;
}

QString Snapshots::gitDir(const QString& folder) const
{
    const QByteArray digest
        = QCryptographicHash::hash(WorkspaceAccess::canonical(folder).toUtf8(), QCryptographicHash::Sha256)
              .toHex();
    return QDir(m_store).filePath(QString::fromLatin1(digest.left(20)) + QStringLiteral(".git"));
}

bool Snapshots::isReasonable(const QString& folder, qint64 maxFiles, qint64 maxBytes)
{
    const int directory = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    auto output = m_runner.run(
        arguments, gitDir(folder), workTree.value_or(WorkspaceAccess::canonical(folder)), input, index);
    if (!output)
        return Unexpected(fromRunner(output.error()));
    return std::move(*output);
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
    return QStringLiteral("refs/snapshots/") + QString::asprintf("%020.0f", micros) + QLatin1Char('-') + id;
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
    if (auto made = makePath(repository.filePath(QStringLiteral("info"))); !made)
        return Unexpected(made.error());
    if (auto written = writeFile(repository.filePath(QStringLiteral("info/exclude")),
            (excluded().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        !written)
        return Unexpected(written.error());
    if (auto migrated = migrateHistory(folder); !migrated)
        return Unexpected(migrated.error());

    // Files recorded earlier that are ignored now leave the next snapshot.
    auto ignored = data({ QStringLiteral("ls-files"), QStringLiteral("-ci"),
                            QStringLiteral("--exclude-standard"), QStringLiteral("-z") },
        folder);
    if (!ignored)
        return Unexpected(ignored.error());
    const QStringList paths = nulSeparated(*ignored);
    for (qsizetype at = 0; at < paths.size(); at += untrackBatch) {
        QStringList arguments { QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--cached"),
            QStringLiteral("--ignore-unmatch"), QStringLiteral("--") };
        arguments += paths.mid(at, untrackBatch);
        if (auto removed = data(arguments, folder); !removed)
            return Unexpected(removed.error());
    }

    if (auto added = data({ QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral(".") }, folder);
        !added)
        return Unexpected(added.error());
    auto tree = run({ QStringLiteral("write-tree") }, folder);
    if (!tree)
        return Unexpected(tree.error());
    const QByteArray message
        = "snapshot " + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8() + '\n';
    auto commit = data({ QStringLiteral("commit-tree"), tree->trimmed() }, folder, message);
    if (!commit)
        return Unexpected(commit.error());
    const QString id = QString::fromUtf8(*commit).trimmed();
    if (auto moved = data({ QStringLiteral("update-ref"), QStringLiteral("HEAD"), id }, folder); !moved)
        return Unexpected(moved.error());
    const double micros = double(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                                     .count());
    if (auto kept = data({ QStringLiteral("update-ref"), referenceName(micros, id), id }, folder); !kept)
        return Unexpected(kept.error());
    return id;
}

Snapshots::Done Snapshots::migrateHistory(const QString& folder) const
{
    const QDir repository(gitDir(folder));
    const QString marker = repository.filePath(QStringLiteral("quillhaven-retention-v1"));
    if (QFileInfo::exists(marker))
        return {};
    QStringList commits;
    if (auto listed = run(
            { QStringLiteral("rev-list"), QStringLiteral("--max-count=80"), QStringLiteral("HEAD") }, folder))
        commits = listed->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < commits.size(); ++i) {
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
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            continue;
        QString key = pieces.at(0);
        // A legacy number becomes a 20-digit stamp below every real one.
        if (key.startsWith(legacy))
            key = QStringLiteral("refs/snapshots/00000000000000000") + key.mid(legacy.size());
        entries.append({ key, pieces.at(0), pieces.at(1) });
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
    const qsizetype kept = std::max<qsizetype>(limit, 2);
    for (qsizetype i = kept; i < entries.size(); ++i) {
        if (keeping.contains(entries.at(i).id))
            continue;
        if (auto deleted
            = data({ QStringLiteral("update-ref"), QStringLiteral("-d"), entries.at(i).name }, folder);
            !deleted)
            return Unexpected(deleted.error());
    }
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
    if (!store.removeRecursively())
        return Unexpected(Failure::failed(QStringLiteral("Couldn't remove %1.").arg(m_store)));
    return {};
}

bool Snapshots::isSnapshotId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{7,64}$"));
    return pattern.match(id).hasMatch();
}

bool Snapshots::contains(const QString& id, const QString& folder) const
{
    if (!isSnapshotId(id) || !QFileInfo::exists(QDir(gitDir(folder)).filePath(QStringLiteral("HEAD"))))
        return false;
    return data(
        { QStringLiteral("cat-file"), QStringLiteral("-e"), id + QStringLiteral("^{commit}") }, folder)
        .hasValue();
}

QList<FileChange> Snapshots::parseChanges(const QByteArray& nameStatus, const QByteArray& numstat)
{
    QHash<QString, std::pair<std::optional<qint64>, std::optional<qint64>>> counts;
    const auto count = [](const QByteArray& part) -> std::optional<qint64> {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        if (!ok || part.isEmpty()
            || !std::all_of(part.cbegin(), part.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return value;
    };
    for (const QByteArray& piece : numstat.split('\0')) {
        if (piece.isEmpty())
            continue;
        const qsizetype firstTab = piece.indexOf('\t');
        const qsizetype secondTab = firstTab < 0 ? -1 : piece.indexOf('\t', firstTab + 1);
        if (secondTab < 0)
            continue;
        counts.insert(QString::fromUtf8(piece.mid(secondTab + 1)),
            { count(piece.left(firstTab)), count(piece.mid(firstTab + 1, secondTab - firstTab - 1)) });
    }
    QList<FileChange> changes;
    const QList<QByteArray> pieces = nameStatus.split('\0');
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString path = QString::fromUtf8(pieces.at(i + 1));
        if (path.isEmpty())
            continue;
        const QByteArray& status = pieces.at(i);
        FileChange change;
        change.path = path;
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
        return QStringView(a.path).compare(QStringView(b.path), Qt::CaseSensitive) < 0;
    });
    return changes;
}

Snapshots::Result<QList<FileChange>> Snapshots::changes(
    const QString& folder, const QString& from, const QString& to) const
{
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
    return parseChanges(*nameStatus, *numstat);
}

Snapshots::Result<QString> Snapshots::diff(
    const QString& folder, const QString& from, const QString& to, const QString& path, qsizetype limit) const
{
    if (!isSnapshotId(from) || !isSnapshotId(to))
        return Unexpected(Failure::expired());
    auto text = run({ QStringLiteral("diff"), QStringLiteral("--no-color"), QStringLiteral("--no-renames"),
                        from, to, QStringLiteral("--"), path },
        folder);
    if (!text)
        return Unexpected(text.error());
    const QList<qsizetype> offsets = Text::characterOffsets(*text);
    if (offsets.size() - 1 <= limit)
        return *text;
    return text->left(offsets.at(limit)) + QLatin1Char('\n') + Text::ellipsis;
}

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
    if (!contains(from, folder) || !contains(to, folder))
        return Unexpected(Failure::expired());
    return data({ QStringLiteral("diff"), QStringLiteral("--binary"), QStringLiteral("--no-renames"),
                    QStringLiteral("--full-index"), from, to },
        folder);
}

Snapshots::Done Snapshots::checkAndApply(const QByteArray& patch, const QString& folder) const
{
    // Any failure of the check is a conflict, and nothing has been written.
    if (!data({ QStringLiteral("apply"), QStringLiteral("--check"), QStringLiteral("--whitespace=nowarn"),
                  QStringLiteral("-") },
            folder, patch))
        return Unexpected(Failure::conflict());
    if (auto applied
        = data({ QStringLiteral("apply"), QStringLiteral("--whitespace=nowarn"), QStringLiteral("-") },
            folder, patch);
        !applied)
        return Unexpected(applied.error());
    return {};
}

Snapshots::Done Snapshots::apply(const QByteArray& patch, const QString& folder) const
{
    if (patch.isEmpty())
        return {};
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
    return applyBetween(after, before, folder);
}

Snapshots::Done Snapshots::reapply(const QString& folder, const QString& before, const QString& after) const
{
    return applyBetween(before, after, folder);
}

Snapshots::Done Snapshots::restore(const QString& folder, const QString& snapshot, const QString& into) const
{
    if (!contains(snapshot, folder))
        return Unexpected(Failure::expired());
    const QString index = QDir(QDir::tempPath())
                              .filePath(QStringLiteral("quillhaven-index-")
                                  + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString target = WorkspaceAccess::canonical(into);
    const auto step
        = [&](const QStringList& arguments) { return data(arguments, folder, {}, target, index); };
    Done done;
    QByteArray others;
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
    for (const QString& path : nulSeparated(others)) {
        const QString item = QDir::cleanPath(target + QLatin1Char('/') + path);
        // Removed as what it is: a link goes, never what it points to.
        if (item.startsWith(target + QLatin1Char('/')))
            ::unlink(QFile::encodeName(item).constData());
    }
    QFile::remove(index);
    return done;
}

} // namespace qh
