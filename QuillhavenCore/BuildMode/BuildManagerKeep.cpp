// BuildManager's members for keeping one of several ways: the way's changes, from its
// first run to now, brought from its copy into the main folder, then recorded on its card.

#include "BuildMode/BuildManager.h"
#include "BuildMode/WorkspaceAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace qh {

namespace {

// How long keep's notices stay shown.
constexpr std::chrono::seconds keepNoticeShown { 5 };

// Whether `destination`'s parent folder, links resolved as far as it exists, lies inside
// the main folder: a link in the main folder must not lead a copy out of it.
bool keepsInside(const QString& destination, const QString& canonicalMain)
{
    // Walks up from the destination's folder to the nearest folder that exists, keeping the
    // missing tail, then resolves links in the existing part and puts the tail back. For
    // /m/new/a.txt with /m/new absent, parent ends at /m and rest is "/new". Reaching the root, or
    // a path with no slash past its first character, rejects the destination.
    QString parent = QFileInfo(destination).absolutePath();
    QString rest;
    while (!QFileInfo::exists(parent)) {
        const qsizetype slash = parent.lastIndexOf(u'/');
        if (slash <= 0)
            return false;
        rest.prepend(parent.mid(slash));
        parent.truncate(slash);
    }
    const QString resolved = QFileInfo(parent).canonicalFilePath() + rest;
    // The trailing slash keeps a sibling such as /m2 from passing as inside /m.
    return resolved == canonicalMain || resolved.startsWith(canonicalMain + u'/');
}

// Replaces the main folder's copies of the way's changed files with the way's; links stay
// links. Files handled before a failure stay replaced.
Snapshots::Done overwriteWith(const QList<FileChange>& changes, const QString& copy, const QString& main)
{
    const QString canonicalMain = WorkspaceAccess::canonical(main);
    // Files that would land outside the main folder are skipped without an error.
    for (const FileChange& change : changes) {
        const QString source = QDir(copy).filePath(change.path);
        const QString destination = QDir::cleanPath(QDir(main).filePath(change.path));
        if (!keepsInside(destination, canonicalMain))
            continue;
        const QFileInfo existing(destination);
        // An existing file or link is removed first, because QFile::copy and QFile::link don't
        // replace an existing file. For a deleted change, that removal is all that is done.
        if (existing.isSymLink() || existing.isFile())
            QFile::remove(destination);
        if (change.kind == FileChange::Kind::Deleted)
            continue;
        if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
            return Unexpected(Snapshots::Failure::failed(
                QStringLiteral("Couldn't make the folder for ") + change.path + QStringLiteral(".")));
        const QFileInfo from(source);
        // A link is recreated from its target, while a plain file is copied.
        const bool copied = from.isSymLink() ? QFile::link(from.symLinkTarget(), destination)
                                             : QFile::copy(source, destination);
        if (!copied)
            return Unexpected(Snapshots::Failure::failed(
                QStringLiteral("Couldn't copy ") + change.path + QStringLiteral(".")));
    }
    return {};
}

// The main folder before and after a way's files came in, and what changed in it.
struct BroughtWay {
    QString before;
    QString after;
    QList<FileChange> changes;
};

// Brings a way's files from its copy into the main folder: its changes since `start`
// applied as a patch, or with `overwrite` its changed files copied over the main ones.
Snapshots::Result<BroughtWay> bringWay(const Snapshots& snapshots, const QString& copy, const QString& main,
    const QString& start, bool overwrite)
{
    // Both the way's end and the main folder are snapshotted before anything is written, so the
    // main folder's own before and after can be compared. Any failing step returns its error at
    // once.
    const auto wayEnd = snapshots.snapshot(copy);
    if (!wayEnd)
        return Unexpected(wayEnd.error());
    const auto mainBefore = snapshots.snapshot(main);
    if (!mainBefore)
        return Unexpected(mainBefore.error());
    if (!overwrite) {
        // The patch spans the way's changes from start to its current snapshot and is applied to
        // the main folder.
        const auto patch = snapshots.patch(copy, start, *wayEnd);
        if (!patch)
            return Unexpected(patch.error());
        if (const auto applied = snapshots.apply(*patch, main); !applied)
            return Unexpected(applied.error());
    } else {
        const auto changed = snapshots.changes(copy, start, *wayEnd);
        if (!changed)
            return Unexpected(changed.error());
        if (const auto copied = overwriteWith(*changed, copy, main); !copied)
            return Unexpected(copied.error());
    }
    const auto mainAfter = snapshots.snapshot(main);
    if (!mainAfter)
        return Unexpected(mainAfter.error());
    // The changes listed are those in the main folder itself; these are what the kept card
    // records.
    const auto listed = snapshots.changes(main, *mainBefore, *mainAfter);
    if (!listed)
        return Unexpected(listed.error());
    return BroughtWay { *mainBefore, *mainAfter, *listed };
}

} // namespace

void BuildManager::recordKeptWay(Project& project, const QUuid& cardID, const QString& real,
    const std::optional<QString>& before, const std::optional<QString>& after,
    const QList<FileChange>& changes)
{
    // Nothing is recorded unless the card holds a way's build.
    const Card* kept = project.cards.find(cardID);
    if (!kept || !kept->build || !kept->build->variant)
        return;
    const BuildVariant variant = *kept->build->variant;
    const QString reason = QStringLiteral("You kept ") + variant.label().toLower() + u'.';
    QList<QUuid> ways;
    for (const Card& card : project.cards)
        if (card.build && card.build->variant && card.build->variant->group == variant.group)
            ways.append(card.id);
    for (const QUuid& id : ways)
        project.cards.update(id, [&](Card& card) {
            // The filter above ensures each listed card has a build with a variant.
            BuildVariant& way = card.build.value().variant.value();
            // The kept index is marked kept. Other ways of the group are set aside with the
            // reason, unless the kept way is a path, in which case they are left as they were.
            if (way.index == variant.index) {
                way.kept = true;
            } else if (!variant.isPath()) {
                way.kept = false;
                card.setAside = true;
                card.setAsideReason = reason;
            }
        });
    // The kept card now points at the main folder with its before, after and changes, and undone
    // cleared, so its record describes what came into the main folder.
    project.cards.update(cardID, [&](Card& card) {
        BuildRun& run = card.build.value();
        run.folder = real;
        run.before = before;
        run.after = after;
        run.changes = changes;
        run.undone = false;
    });
}

void BuildManager::keep(const QUuid& projectID, const QUuid& cardID, bool overwrite)
{
    withProject(
        projectID, [projectID, cardID, overwrite](BuildManager& manager, const std::optional<Project>& deck) {
            // keepOn runs with the deck as loaded, or with none when loading gave nothing.
            manager.keepOn(deck, projectID, cardID, overwrite);
        });
}

void BuildManager::keepOn(
    const std::optional<Project>& deck, const QUuid& projectID, const QUuid& cardID, bool overwrite)
{
    const Card* card = deck ? deck->cards.find(cardID) : nullptr;
    // Only a finished way's card can be kept.
    if (!card || !card->build || !card->build->variant || card->build->status != BuildRun::Status::Done)
        return;
    const BuildRun& run = *card->build;
    const BuildVariant variant = *run.variant;
    QList<BuildRun> wayRuns;
    // Every run of the same way (same group and index) is collected and sorted by start; the sort
    // is stable, so equal starts keep deck order. The earliest run's before snapshot becomes
    // start, so the changes brought span all the way's runs.
    for (const Card& other : deck->cards)
        if (other.build && other.build->variant && other.build->variant->group == variant.group
            && other.build->variant->index == variant.index)
            wayRuns.append(*other.build);
    std::stable_sort(wayRuns.begin(), wayRuns.end(),
        [](const BuildRun& a, const BuildRun& b) { return a.startedAt < b.startedAt; });
    BuildDeck* decks = m_services.deck;
    if (wayRuns.isEmpty() || !wayRuns.first().before || !m_services.snapshots) {
        decks->notify(QStringLiteral("This way has no snapshot to bring back. Its files are in ") + run.folder
                + QStringLiteral("."),
            keepNoticeShown);
        return;
    }
    // Refused while either the main folder or the way's copy is busy.
    if (isBusy(variant.base) || isBusy(run.folder)) {
        decks->notify(QStringLiteral("Wait for the current build to finish first."), keepNoticeShown);
        return;
    }
    const QString canonical = WorkspaceAccess::canonical(variant.base);
    // The main folder stays marked for snapshot work until endUndo, which the outcomes below reach
    // directly or through restoreUnkept.
    m_undoFolders.insert(canonical);
    Q_EMIT snapshotWorkChanged();

    std::shared_ptr<const Snapshots> snapshots = m_services.snapshots;
    const QString copy = run.folder;
    const QString main = variant.base;
    const QString start = *wayRuns.first().before;
    const bool path = variant.isPath();
    offThread([snapshots, copy, main, start, overwrite, canonical, projectID, cardID,
                  path]() -> std::function<void(BuildManager&)> {
        const Snapshots::Result<BroughtWay> brought = bringWay(*snapshots, copy, main, start, overwrite);
        if (!brought) {
            const Snapshots::Failure failure = brought.error();
            // On failure, the way's changed files are counted for the overwrite question, compared
            // with start itself when the copy can't be snapshotted. A failed listing counts 0.
            const auto wayNow = snapshots->snapshot(copy);
            const auto listed = snapshots->changes(copy, start, wayNow ? *wayNow : start);
            const qsizetype files = listed ? listed->size() : 0;
            return [failure, files, canonical, projectID, cardID, path](BuildManager& manager) {
                manager.endUndo(canonical);
                BuildDeck* decks = manager.m_services.deck;
                // Only a conflict while this deck is open asks the person; any other failure is
                // just shown as a notice.
                if (failure.kind() != Snapshots::Failure::Kind::Conflict
                    || decks->openProjectID() != projectID) {
                    decks->notify(failure.message(), keepNoticeShown);
                    return;
                }
                manager.withProject(projectID,
                    [failure, files, projectID, cardID, path](
                        BuildManager& manager, const std::optional<Project>& open) {
                        BuildDeck* decks = manager.m_services.deck;
                        if (!open || !open->cards.contains(cardID)) {
                            decks->notify(failure.message(), keepNoticeShown);
                            return;
                        }
                        QPointer<BuildManager> self(&manager);
                        // Choosing theirs runs keep again with overwrite, copying the way's
                        // changed files over the main ones.
                        decks->confirmOverwrite(files, path, [self, projectID, cardID](bool useTheirs) {
                            if (self && useTheirs)
                                self->keep(projectID, cardID, true);
                        });
                    });
            };
        }
        return [snapshots, main, canonical, projectID, cardID, result = *brought](BuildManager& manager) {
            BuildDeck* decks = manager.m_services.deck;
            const auto recorded = [snapshots, main, canonical, result](
                                      BuildManager& manager, bool saved, const QString& reason) {
                // Once the deck is saved, the folder mark ends and watchers learn the main folder
                // changed. A failed save takes the files back out instead.
                if (saved) {
                    manager.endUndo(canonical);
                    Q_EMIT manager.folderChanged(main);
                    return;
                }
                manager.restoreUnkept(snapshots, main, canonical, reason, result.before, result.after);
            };
            // With the deck open, the open deck records the kept way itself; otherwise the stored
            // project is changed here.
            if (decks->openProjectID() == projectID) {
                QPointer<BuildManager> self(&manager);
                decks->keptWay(
                    cardID, main, result.before, result.after, result.changes, [self, recorded](bool saved) {
                        if (self)
                            recorded(*self, saved, QStringLiteral("The deck could not be saved."));
                    });
                return;
            }
            manager.changeProject(
                projectID,
                [cardID, main, result, decks](Project& project) {
                    recordKeptWay(project, cardID, main, result.before, result.after, result.changes);
                    // Every way of the group shows other actions now.
                    const Card* kept = project.cards.find(cardID);
                    if (!kept || !kept->build || !kept->build->variant)
                        return;
                    const QUuid group = kept->build->variant->group;
                    QList<QUuid> ways;
                    for (const Card& card : project.cards)
                        if (card.build && card.build->variant && card.build->variant->group == group)
                            ways.append(card.id);
                    for (const QUuid& id : ways)
                        project.cards.update(id, [decks](Card& card) { decks->measure(card); });
                },
                [recorded](BuildManager& manager, bool saved) {
                    recorded(manager, saved,
                        manager.projectSaveError().value_or(QStringLiteral("The deck could not be saved.")));
                });
        };
    });
}

void BuildManager::restoreUnkept(const std::shared_ptr<const Snapshots>& snapshots, const QString& main,
    const QString& canonical, const QString& reason, const QString& before, const QString& after)
{
    // The deck doesn't say the files came in: they go back out.
    offThread([snapshots, main, canonical, reason, before, after]() -> std::function<void(BuildManager&)> {
        // revert takes the main folder from after back to before. It can fail when the folder
        // changed since then, as the failure notice says.
        const Snapshots::Done rolled = snapshots->revert(main, before, after);
        return [rolled, main, canonical, reason, before, after](BuildManager& manager) {
            BuildDeck* decks = manager.m_services.deck;
            // Success gets a 14-second notice. Failure gets a 30-second one giving the folder,
            // both snapshots, the save reason and the restore error.
            if (rolled)
                decks->notify(QStringLiteral("The path couldn't be kept because its deck couldn't "
                                             "be saved. Your folder was restored; the path's copy is "
                                             "preserved. ")
                        + reason,
                    std::chrono::seconds(14));
            else
                decks->notify(QStringLiteral("The deck couldn't be saved, and later file changes "
                                             "prevented restoring your folder automatically. Your edits "
                                             "were preserved. Folder: ")
                        + main + QStringLiteral(". Before snapshot: ") + before
                        + QStringLiteral(". After snapshot: ") + after + QStringLiteral(". Save: ") + reason
                        + QStringLiteral(" Restore: ") + rolled.error().message(),
                    std::chrono::seconds(30));
            // folderChanged fires whether or not the revert succeeded.
            Q_EMIT manager.folderChanged(main);
            manager.endUndo(canonical);
        };
    });
}

void BuildManager::endUndo(const QString& canonical)
{
    // The mark is cleared and the change signalled before startWaiting runs, so waiting work no
    // longer sees this folder marked.
    m_undoFolders.remove(canonical);
    Q_EMIT snapshotWorkChanged();
    startWaiting();
}

} // namespace qh
