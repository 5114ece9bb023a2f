/*
 * Runs each stored-deck operation as a job on LibraryJobs, whose worker may or may not hold an
 * open store. Every job checks worker.store first and, when there is none, answers with nothing,
 * an empty list or a fixed sentence. The job's return value is what LibraryJobs hands to the
 * caller's `done`. saveDeck alone wraps its result in a local struct, so that the fresh summaries
 * can reach `m_listed` before the caller hears back. Failure sentences are the store's error
 * description; for remove, duplicate and rename, failureText swaps in a per-operation sentence
 * when that description is blank.
 */
#include "App/StoredDecks.h"

#include "App/LibraryJobs.h"
#include "Store/Exchange.h"
#include "Store/ProjectStore.h"

#include <algorithm>

namespace qh {

namespace {

// The library's own words for a failure, or the sentence the operation gives when it
// has none.
QString failureText(const QString& description, const QString& fallback)
{
    // Whitespace-only descriptions count as empty, so "  " gives the fallback and the person never
    // reads a blank error.
    return description.trimmed().isEmpty() ? fallback : description;
}

} // namespace

StoredDecks::StoredDecks(LibraryJobs& jobs, std::function<void(QList<ProjectSummary>)> listed)
    : m_jobs(jobs)
    , m_listed(std::move(listed))
{
}

void StoredDecks::loadDeck(const QUuid& id, std::function<void(std::optional<Project>)> done)
{
    // With no store open the answer is nullopt, the same as for a deck the store doesn't have.
    m_jobs.run(
        [id](LibraryJobs::Worker& worker) { return worker.store ? worker.store->load(id) : std::nullopt; },
        std::move(done));
}

void StoredDecks::loadDecks(std::optional<QUuid> leavingOut, std::function<void(QList<Project>)> done)
{
    m_jobs.run(
        [leavingOut](LibraryJobs::Worker& worker) {
            QList<Project> decks;
            if (!worker.store)
                return decks;
            for (const ProjectSummary& summary : worker.store->summaries()) {
                // summary.id is compared with an optional, so when leavingOut is empty nothing
                // matches and every deck is read. For summaries A, B, C and leavingOut B, the list
                // is loaded A, a Project holding only B's id, then loaded C.
                if (summary.id == leavingOut) {
                    Project standIn;
                    standIn.id = summary.id;
                    decks.append(std::move(standIn));
                } else if (std::optional<Project> deck = worker.store->load(summary.id)) {
                    decks.append(std::move(*deck));
                }
            }
            return decks;
        },
        std::move(done));
}

void StoredDecks::saveDeck(const Project& deck, std::function<void(std::optional<QString> error)> done)
{
    // Carries both the error and the list, so the GUI-side answer can refresh the list even when
    // the save failed; summaries stays empty only when no store is open.
    struct Saved {
        std::optional<QString> error;
        std::optional<QList<ProjectSummary>> summaries;
    };
    m_jobs.run(
        [deck](LibraryJobs::Worker& worker) {
            Saved saved;
            if (!worker.store) {
                saved.error = QStringLiteral("The library is unavailable.");
                return saved;
            }
            if (const Expected<void, StoreError> written = worker.store->save(deck); !written)
                saved.error = written.error().description();
            // Read after the save attempt, whether it worked or not, so the list matches what the
            // store holds now.
            saved.summaries = worker.store->summaries();
            return saved;
        },
        [this, done = std::move(done)](Saved saved) {
            if (saved.summaries)
                m_listed(std::move(*saved.summaries));
            done(std::move(saved.error));
        });
}

void StoredDecks::clearBuildSnapshots(std::function<void(std::optional<QString> error)> done)
{
    m_jobs.run(
        [](LibraryJobs::Worker& worker) -> std::optional<QString> {
            if (!worker.store)
                return QStringLiteral("The library is unavailable.");
            if (const Expected<void, StoreError> cleared = worker.store->clearBuildSnapshots(); !cleared)
                return cleared.error().description();
            return std::nullopt;
        },
        std::move(done));
}

void StoredDecks::remove(const QUuid& id, bool loadNext, std::function<void(Outcome)> done)
{
    m_jobs.run(
        [id, loadNext](LibraryJobs::Worker& worker) {
            Outcome result;
            const QString couldNot = QStringLiteral("Couldn't delete that deck.");
            if (!worker.store) {
                result.error = couldNot;
                return result;
            }
            // On failure, summaries and deck stay empty; the caller gets only the error.
            if (auto removed = worker.store->remove(id); !removed) {
                result.error = failureText(removed.error().description(), couldNot);
                return result;
            }
            result.summaries = worker.store->summaries();
            // The next deck is the first summary left, wherever the removed one stood; with
            // nothing left, or a load that fails, deck stays empty.
            if (loadNext && !result.summaries.isEmpty())
                result.deck = worker.store->load(result.summaries.first().id);
            return result;
        },
        std::move(done));
}

void StoredDecks::duplicate(const QUuid& id, std::optional<Project> onTable, const QDateTime& now,
    std::function<void(AddedDeck)> done)
{
    m_jobs.run(
        [id, onTable = std::move(onTable), now](LibraryJobs::Worker& worker) {
            const QString couldNot = QStringLiteral("Couldn't duplicate that deck.");
            AddedDeck refused;
            refused.error = couldNot;
            if (!worker.store)
                return refused;
            // A deck the list shows but the library can't give back is a failure the
            // person is told of, not a click that does nothing.
            const std::optional<Project> source = onTable ? onTable : worker.store->load(id);
            if (!source)
                return refused;
            Project copy = Exchange::reidentified(*source);
            // Both dates are set to now, so the copy does not carry the source's creation or edit
            // times.
            copy.name = source->name + QStringLiteral(" copy");
            copy.createdAt = copy.updatedAt = now;
            // AddedDeck::into stores the copy and reports how it went; a blank error from it gets
            // the fallback sentence.
            AddedDeck added = AddedDeck::into(worker.store.get(), std::move(copy));
            if (added.error)
                added.error = failureText(*added.error, couldNot);
            return added;
        },
        std::move(done));
}

void StoredDecks::rename(const QUuid& id, const QString& name, std::function<void(Outcome)> done)
{
    m_jobs.run(
        [id, name](LibraryJobs::Worker& worker) {
            Outcome result;
            const QString couldNot = QStringLiteral("Couldn't rename that deck.");
            if (!worker.store) {
                result.error = couldNot;
                return result;
            }
            if (auto renamed = worker.store->rename(id, name); !renamed)
                result.error = failureText(renamed.error().description(), couldNot);
            // Read even after a failed rename, so the caller gets the current list either way.
            result.summaries = worker.store->summaries();
            // A rename the store accepted but whose id no longer appears is reported with the
            // fallback sentence; a store error keeps its own wording.
            const bool listed = std::any_of(result.summaries.cbegin(), result.summaries.cend(),
                [&](const ProjectSummary& summary) { return summary.id == id; });
            if (!result.error && !listed)
                result.error = couldNot;
            return result;
        },
        std::move(done));
}

} // namespace qh
