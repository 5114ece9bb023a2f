#pragma once

#include "Model/Project.h"

namespace qh {

// The older cards of a chosen path compressed to one line each. Summaries are kept in
// one process-wide cache of at most 128 entries (safe from any thread), keyed by every
// summarised card's revision and chosen door, so a stale summary is never returned.
namespace WaypointSummary {

inline constexpr int cacheLimit = 128;
inline constexpr int aiExcerptWords = 35;

QString of(const QList<const Card*>& cards, const Project& project);

// For tests: whether a summary of these cards is cached as they are now.
bool isCached(const QList<const Card*>& cards, const Project& project);

} // namespace WaypointSummary
} // namespace qh
