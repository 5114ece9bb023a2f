#pragma once

#include "App/AddedDeck.h"
#include "Model/Project.h"
#include "Store/ProjectSummary.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

class LibraryJobs;

// Reads and writes of stored decks, for the project list's operations and for those who
// reach decks the open session doesn't hold (Build mode's runs), on the library's worker;
// each answer comes back on the GUI thread in the order asked.
class StoredDecks {
public:
    // How a change to the library went: why it failed, else the project list after it,
    // and the deck it gives (the one that takes a removed deck's place).
    struct Outcome {
        std::optional<QString> error;
        QList<ProjectSummary> summaries;
        std::optional<Project> deck;
    };

    // `listed` hears the project list after a save.
    StoredDecks(LibraryJobs& jobs, std::function<void(QList<ProjectSummary>)> listed);

    // A stored deck, nothing when the library has none or isn't open.
    void loadDeck(const QUuid& id, std::function<void(std::optional<Project>)> done);
    // Every stored deck, in the project list's order; the one named `leavingOut` is not
    // read, a deck holding only its id stands in its place.
    void loadDecks(std::optional<QUuid> leavingOut, std::function<void(QList<Project>)> done);
    // Saves a stored deck; the project list is refreshed either way.
    void saveDeck(const Project& deck, std::function<void(std::optional<QString> error)> done);
    // Drops every stored deck's references to build snapshots.
    void clearBuildSnapshots(std::function<void(std::optional<QString> error)> done);

    // Removes a stored deck; with `loadNext`, the outcome's deck is the first one listed
    // after it.
    void remove(const QUuid& id, bool loadNext, std::function<void(Outcome)> done);
    // Stores a copy with fresh identities, named "… copy" and dated `now`, of `onTable`
    // when given (the open deck as it stands), else of the stored deck.
    void duplicate(const QUuid& id, std::optional<Project> onTable, const QDateTime& now,
        std::function<void(AddedDeck)> done);
    // Renames a stored deck; a deck gone from the library meanwhile is a failure.
    void rename(const QUuid& id, const QString& name, std::function<void(Outcome)> done);

private:
    LibraryJobs& m_jobs;
    std::function<void(QList<ProjectSummary>)> m_listed;
};

} // namespace qh
