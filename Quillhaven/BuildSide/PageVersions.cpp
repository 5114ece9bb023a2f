/*
 * Decides which cards' finished runs show a stored snapshot rather than the live folder.
 * folderNumber maps each folder path to a dense number through the injected canonical function.
 * index groups the deck's runs by those numbers and fills m_shown. version rebuilds that index
 * only when the deck's cards have changed, then looks the card up.
 */
#include "BuildSide/PageVersions.h"

#include <QDir>
#include <QFileInfo>

namespace qh {

QString PageVersions::canonicalOnDisk(const QString& folder)
{
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that doesn't exist, so a missing folder is compared by
    // its cleaned path instead.
    return resolved.isEmpty() ? QDir::cleanPath(folder) : resolved;
}

PageVersions::PageVersions(Canonical canonical)
    : m_canonical(std::move(canonical))
{
}

int PageVersions::folderNumber(const QString& folder)
{
    const auto found = m_folders.constFind(folder);
    if (found != m_folders.cend())
        return *found;
    const QString resolved = m_canonical(folder);
    auto number = m_resolvedNumbers.constFind(resolved);
    // Numbers count up from 0 in the order paths are first resolved, so they can index the Latest
    // list; two spellings of one folder get the same number.
    if (number == m_resolvedNumbers.cend())
        number = m_resolvedNumbers.insert(resolved, int(m_resolvedNumbers.size()));
    m_folders.insert(folder, *number);
    return *number;
}

void PageVersions::index(const Project& deck)
{
    struct Run {
        QUuid card;
        int folder;
        qint64 started;
        const BuildRun* run;
    };
    QList<Run> runs;
    for (const Card& card : deck.cards) {
        if (!card.build)
            continue;
        const BuildRun& run = *card.build;
        if (run.status == BuildRun::Status::Running || run.status == BuildRun::Status::Done)
            runs.append(Run { card.id, folderNumber(run.folder), run.startedAt.toMSecsSinceEpoch(), &run });
    }
    // The list is sized after the loop above has numbered every folder, so each run's number is in
    // range.
    QList<Latest> latest(m_resolvedNumbers.size());
    for (const Run& each : runs) {
        Latest& folder = latest[each.folder];
        // Keeps the two highest starts: starts of 10, 30 and 20 leave first at 30 and second at
        // 20.
        if (each.started > folder.first) {
            folder.second = folder.first;
            folder.first = each.started;
            folder.firstCard = each.card;
        } else if (each.started > folder.second) {
            folder.second = each.started;
        }
    }
    m_shown.clear();
    for (const Run& each : runs) {
        const BuildRun& run = *each.run;
        if (run.status != BuildRun::Status::Done || run.undone || !run.after)
            continue;
        // The latest start other than this run's own.
        const Latest& folder = latest.at(each.folder);
        // Example: runs A at 10 and B at 30 in one folder. A sees 30 and shows its snapshot, while
        // B sees 10 and shows the live folder. An equal start never counts as later, so tied runs
        // both show the live folder.
        const qint64 later = folder.firstCard == each.card ? folder.second : folder.first;
        if (later > each.started)
            m_shown.insert(each.card, *run.after);
    }
}

std::optional<QString> PageVersions::version(const Project& deck, const QUuid& cardID)
{
    if (m_indexed != deck.cards.contents()) {
        index(deck);
        m_indexed = deck.cards.contents();
    }
    const auto found = m_shown.constFind(cardID);
    if (found == m_shown.cend())
        return std::nullopt;
    return *found;
}

} // namespace qh
