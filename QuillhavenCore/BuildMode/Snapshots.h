#pragma once

#include "BuildMode/GitRunner.h"
#include "Model/FileChange.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qh {

// Undo points of a workspace folder, kept as parentless commits in a private git
// repository per folder inside the store directory; the folder itself never receives a
// repository and taking a snapshot changes nothing in it. Each snapshot is kept alive by
// a reference of its own until a prune.
//
// Every operation blocks until git has exited; callers run them off the main thread, and
// keep at most one operation at work per folder.
class Snapshots {
public:
    class Failure {
    public:
        enum class Kind { Failed, NoGit, TooBig, Conflict, Expired };

        Failure() = default;

        static Failure failed(QString text) { return Failure(Kind::Failed, std::move(text)); }
        static Failure noGit() { return Failure(Kind::NoGit); }
        static Failure tooBig() { return Failure(Kind::TooBig); }
        static Failure conflict() { return Failure(Kind::Conflict); }
        static Failure expired() { return Failure(Kind::Expired); }

        Kind kind() const { return m_kind; }
        QString message() const;
        bool operator==(const Failure&) const = default;

    private:
        explicit Failure(Kind kind, QString text = {})
            : m_kind(kind)
            , m_text(std::move(text))
        {
        }
        Kind m_kind = Kind::Failed;
        QString m_text;
    };

    template<class T>
    using Result = Expected<T, Failure>;
    using Done = Expected<void, Failure>;

    // The store with the git program found on this computer, or with another (tests).
    explicit Snapshots(QString store);
    Snapshots(QString store, std::optional<QString> git);

    const QString& store() const { return m_store; }
    const std::optional<QString>& git() const { return m_runner.git(); }

    // The ignore patterns written into every repository.
    static const QStringList& excluded();

    // The folder's repository: the first 20 hex digits of the SHA-256 of its canonical
    // path, with ".git", in the store. Nothing is created.
    QString gitDir(const QString& folder) const;

    // At most `maxFiles` files and `maxBytes` bytes, leaving out dependency and build
    // folders; links are counted as links, never followed.
    static bool isReasonable(const QString& folder, qint64 maxFiles, qint64 maxBytes);

    // Records the folder's files byte for byte (the ignored ones left out, a repository
    // inside it as the files it holds) and returns the snapshot id. Its message names the
    // paths the ignore rules hid, so that a later change of the rules is not read as files
    // added or deleted.
    Result<QString> snapshot(const QString& folder) const;

    // git on the folder's repository, its output as text or bytes.
    Result<QString> run(const QStringList& arguments, const QString& folder) const;
    Result<QByteArray> data(const QStringList& arguments, const QString& folder,
        const std::optional<QByteArray>& input = {}, const std::optional<QString>& workTree = {},
        const std::optional<QString>& index = {}) const;

    // Deletes the oldest references beyond `limit` (at least two stay), never one whose
    // snapshot is in `keeping`, then collects the garbage.
    Done prune(const QString& folder, const QSet<QString>& keeping, qsizetype limit) const;

    // Removes the whole store.
    Done clear() const;

    // Whether the folder's repository still holds the snapshot.
    bool contains(const QString& id, const QString& folder) const;

    // The files that differ between two snapshots, with line counts, sorted by path; a path
    // that only came into or went out of view with the ignore rules is not one of them.
    // Names that are not UTF-8 are `PathBytes` text, taken back as such by `diff` and `file`.
    Result<QList<FileChange>> changes(const QString& folder, const QString& from, const QString& to) const;

    // The text diff of one file, cut to `limit` characters and "\n…".
    Result<QString> diff(const QString& folder, const QString& from, const QString& to, const QString& path,
        qsizetype limit) const;

    // How `data` would start git on the folder's repository, for a reader that keeps git
    // running (`SnapshotFiles`); none without git.
    std::optional<ChildProcess::Spec> process(const QStringList& arguments, const QString& folder) const;

    // The bytes of one file as a snapshot holds it; nothing on any failure.
    std::optional<QByteArray> file(const QString& folder, const QString& id, const QString& path) const;

    // git's binary patch from one snapshot to another, of the files `changes` names; empty
    // when nothing differs.
    Result<QByteArray> patch(const QString& folder, const QString& from, const QString& to) const;

    // Applies a patch to the folder's files, or changes nothing (conflict).
    Done apply(const QByteArray& patch, const QString& folder) const;

    // Undo and redo of a run: the patch from after to before, or back.
    Done revert(const QString& folder, const QString& before, const QString& after) const;
    Done reapply(const QString& folder, const QString& before, const QString& after) const;

    // Makes `into` hold exactly the snapshot's files, keeping what git ignores there. A
    // target that overlaps the store is refused.
    Done restore(const QString& folder, const QString& snapshot, const QString& into) const;

    // The parsers of git's change listings, `-z` form.
    static QList<FileChange> parseChanges(const QByteArray& nameStatus, const QByteArray& numstat);

    // Whether a text is a snapshot id that may reach git's command line.
    static bool isSnapshotId(const QString& id);

    // The reference of a snapshot taken at `micros` microseconds since 1970.
    static QString referenceName(double micros, const QString& id);

    // The paths (folders end in "/") the folder's ignore rules hid when a snapshot was
    // taken, as git names them; a snapshot's message carries them.
    struct Hidden {
        QSet<QByteArray> paths;
        bool covers(const QByteArray& path) const;
        QByteArray message() const;
        static Hidden fromMessage(const QByteArray& commit);
    };

private:
    struct HiddenPair {
        Hidden from;
        Hidden to;
        // Whether the change is only a path coming into or going out of view.
        bool brings(const FileChange& change) const;
    };
    Result<HiddenPair> hiddenAt(const QString& folder, const QString& from, const QString& to) const;
    // `to`, or a tree made from it in which paths that only came into or went out of view
    // are as `from` has them.
    Result<QString> realTarget(const QString& folder, const QString& from, const QString& to) const;
    Done writeRules(const QString& folder) const;
    Done migrateHistory(const QString& folder) const;
    Done applyBetween(const QString& from, const QString& to, const QString& folder) const;
    Done checkAndApply(const QByteArray& patch, const QString& folder) const;

    QString m_store;
    GitRunner m_runner;
};

} // namespace qh
