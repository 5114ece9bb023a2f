/*
 * Decides whether a finished build card's page is drawn from the snapshot its run left or from the
 * live folder. It compares the run's start with the latest other start among running and done runs
 * in the same resolved folder. Resolved paths are cached per written path. The per-folder index of
 * the two latest starts is rebuilt inside version() only when the deck's card contents differ from
 * the last indexed ones.
 */
#include "Build/PageVersions.h"

#include <QDir>
#include <QFileInfo>

namespace qh {

QString PageVersions::canonicalOnDisk(const QString& folder)
{
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    // A path that can't be resolved, such as a deleted folder, falls back to its cleaned form, so
    // "a/../b" and "b" still match.
    return resolved.isEmpty() ? QDir::cleanPath(folder) : resolved;
}

PageVersions::PageVersions(Canonical canonical)
    : m_canonical(std::move(canonical))
{
}

QString PageVersions::canonical(const QString& folder)
{
    const auto found = m_resolved.constFind(folder);
    if (found != m_resolved.cend())
        return *found;
    // The cache is never cleared, so each written path keeps its first resolution for this
    // object's life.
    return *m_resolved.insert(folder, m_canonical(folder));
}

void PageVersions::index(const Project& deck)
{
    m_latest.clear();
    for (const Card& card : deck.cards) {
        if (!card.build)
            continue;
        const BuildRun& run = *card.build;
        if (run.status != BuildRun::Status::Running && run.status != BuildRun::Status::Done)
            continue;
        Latest& latest = m_latest[canonical(run.folder)];
        // Keeping the runner-up lets version() skip a card's own start. With A started at 10 and B
        // at 12 in one folder, first is B's 12 and second is 10. For B the other start is 10,
        // which is not later, so B stays live.
        if (!latest.first.isValid() || run.startedAt > latest.first) {
            latest.second = latest.first;
            latest.first = run.startedAt;
            latest.firstCard = card.id;
        } else if (!latest.second.isValid() || run.startedAt > latest.second) {
            latest.second = run.startedAt;
        }
    }
}

std::optional<QString> PageVersions::version(const Project& deck, const QUuid& cardID)
{
    const Card* card = deck.cards.find(cardID);
    if (!card || !card->build)
        return std::nullopt;
    const BuildRun& run = *card->build;
    if (run.status != BuildRun::Status::Done || run.undone || !run.after)
        return std::nullopt;
    if (m_indexed != deck.cards.contents()) {
        index(deck);
        m_indexed = deck.cards.contents();
    }
    const auto found = m_latest.constFind(canonical(run.folder));
    if (found == m_latest.cend())
        return std::nullopt;
    // The latest start other than this run's own.
    const QDateTime later = found->firstCard == cardID ? found->second : found->first;
    if (later.isValid() && later > run.startedAt)
        return run.after;
    return std::nullopt;
}

} // namespace qh
