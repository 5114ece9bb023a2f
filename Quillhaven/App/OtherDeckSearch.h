#pragma once

#include "Store/CardSearchHit.h"
#include "Support/CancellationToken.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>

namespace qh {

class LibraryJobs;

// Searches the cards of the library's other decks on the library's worker. A newer search
// supersedes an older one: its query stops and its answer is dropped.
class OtherDeckSearch {
public:
    explicit OtherDeckSearch(LibraryJobs& jobs);

    // The cards of decks other than `excluding` whose text matches `query`, best first, at
    // most `limit`; `done` runs while `receiver` lives. For a query blank once trimmed it
    // never runs.
    void search(const QString& query, const QUuid& excluding, int limit, QObject* receiver,
        std::function<void(const QList<CardSearchHit>&)> done);
    // Stops the search on its way, if any; its answer is dropped.
    void cancel();

private:
    LibraryJobs& m_jobs;
    // The search on its way, and the count of searches asked, which tells an answer
    // whether a newer search superseded it.
    CancellationToken m_searching;
    quint64 m_count = 0;
};

} // namespace qh
