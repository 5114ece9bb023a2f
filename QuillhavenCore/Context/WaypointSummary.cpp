/*
 * Compresses a path's older cards into one labelled line each and keeps the result in a shared,
 * locked least-recently-used cache. The key is built from every card's revision and chosen route,
 * so any edit or different door choice misses the cache.
 */
#include "Context/WaypointSummary.h"

#include "Context/CardRevision.h"
#include "Context/ContextRoutes.h"
#include "Support/Text.h"

#include <QCache>
#include <QMutex>
#include <QMutexLocker>

namespace qh::WaypointSummary {

namespace {

struct SummaryCache {
    QMutex lock;
    // Each insert costs one, so the limit caps the cache at cacheLimit summaries, and QCache drops
    // the least recently used when full.
    QCache<QString, QString> summaries { cacheLimit };
};

SummaryCache& summaryCache()
{
    static SummaryCache shared;
    return shared;
}

// Joins each card's revision with its chosen route in path order, so the same cards in another
// order form a different key.
QString key(const QList<const Card*>& cards, const Project& project)
{
    QStringList parts;
    parts.reserve(cards.size());
    for (const Card* card : cards)
        parts.append(CardRevision::of(*card) + ContextRoutes::chosenRoute(*card, project));
    return parts.join(QLatin1Char('|'));
}

QString line(const Card& card, const Project& project)
{
    // Root and user cards keep their whole body; other cards are clipped to aiExcerptWords words
    // and marked as excerpts.
    const bool written = card.origin == CardOrigin::Root || card.origin == CardOrigin::User;
    const QString label = written
        ? QStringLiteral("Earlier user-written material (not automatically confirmed)")
        : QStringLiteral("Earlier AI excerpt (may omit qualifications; not evidence or agreement)");
    const QString text = written ? card.body : Text::clipSentence(card.body, aiExcerptWords);
    return ContextRoutes::chosenRoute(card, project) + QLatin1Char('[') + card.ref() + QLatin1String("] ")
        + card.title + QStringLiteral(" \u2014 ") + label + QLatin1String(": ") + text;
}

} // namespace

QString of(const QList<const Card*>& cards, const Project& project)
{
    const QString cacheKey = key(cards, project);
    SummaryCache& cache = summaryCache();
    {
        // The lock is released before the summary is built, so two threads may build the same one;
        // the later insert replaces the earlier.
        QMutexLocker locker(&cache.lock);
        if (const QString* known = cache.summaries.object(cacheKey))
            return *known;
    }
    QStringList lines;
    lines.reserve(cards.size());
    for (const Card* card : cards)
        lines.append(line(*card, project));
    const QString summary = lines.join(QLatin1Char('\n'));
    QMutexLocker locker(&cache.lock);
    // QCache takes ownership of the new string and deletes it on eviction.
    cache.summaries.insert(cacheKey, new QString(summary));
    return summary;
}

bool isCached(const QList<const Card*>& cards, const Project& project)
{
    const QString cacheKey = key(cards, project);
    SummaryCache& cache = summaryCache();
    QMutexLocker locker(&cache.lock);
    return cache.summaries.contains(cacheKey);
}

} // namespace qh::WaypointSummary
