#pragma once

#include "BuildMode/FolderCopy.h"
#include "BuildSide/BuildRequests.h"
#include "Support/Expected.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

class BuildManager;
class ProjectSession;
class SessionHost;
class Snapshots;
class TaskRunner;

// A path of the deck that builds in its own copy of the workspace folder, so that its
// runs neither wait for the main folder nor build on another path's changes. The copy
// holds the main folder as it was where the path split off (its fork point) when the
// snapshots still have that state. Copies are made on the task runner and never
// removed, except one that couldn't be finished. GUI thread only.
class OwnCopies final {
public:
    // Puts a copy back to a snapshot of the folder it was made from.
    struct Restore {
        QString main; // the folder whose snapshots hold it
        QString snapshot;
        std::shared_ptr<const Snapshots> store;
    };
    using Then = std::function<void(ProjectSession&, const QString& copy, bool restored)>;

    OwnCopies(BuildManager& manager, BuildRequests& requests, TaskRunner& runner);

    // Where copies go: "Variations" beside the library, else in the program's data
    // folder.
    static QString variationsFolder(const SessionHost& host);
    // The first eight hexadecimal digits of a new identifier, upper-case.
    static QString shortName(const QUuid& id);

    // Copies `folder` as a folder of its name inside `into` and, when asked, puts the copy
    // back to a snapshot; a copy whose restore failed is removed. Blocks: task runner only.
    static Expected<QString, FolderCopy::Failure> cloneFolder(const QString& folder, const QString& into,
        const std::optional<Restore>& restore, const CancellationToken& stop = CancellationToken::none(),
        const FolderCopy::Report& report = {});

    // Makes a copy of `folder` for the path of card `from` in its own "path-" folder, put
    // back to the path's fork point when there is one; `then` hears the copy and whether
    // it was put back, while the session lives. A copy that fails tells the person.
    void makeOwnCopy(ProjectSession& session, const QString& folder, const QUuid& from, Then then);
    // The request built in its own copy of `folder`, as its path's own lane.
    void startInOwnCopy(ProjectSession& session, BuildRequests::Request request, const QString& folder);

    // Whether the card's queued run waits behind a run on another branch: only then may
    // it move into its own copy.
    bool couldRunInOwnCopy(const ProjectSession& session, const QUuid& cardID) const;
    // The same rule for a queued card of `deck` whose run waits behind `waitingOn`'s: true
    // unless that run is on the card's own path from the root (it builds on top of it).
    static bool waitsOnAnotherPath(const Project& deck, const Card& card, const QUuid& waitingOn);
    // Takes the card's waiting run back and asks for it again in its own copy, through
    // the same door; a run that started meanwhile stays as it is.
    void runInOwnCopy(ProjectSession& session, const QUuid& cardID);

    static QString givingText(const QString& folder);
    static QString couldntCopyText();
    static QString notPutBackText();
    static QString undoName();

private:
    BuildManager& m_manager;
    BuildRequests& m_requests;
    TaskRunner& m_runner;
    // Copies that end after this object reach nothing.
    QObject m_life;
};

} // namespace qh
