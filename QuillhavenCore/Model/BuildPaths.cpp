/*
 * Decides which line of a folder a run builds on, from each build card's status, undone flag and
 * variant. mainRuns gathers the live main-line runs by start time; splits and forkPoint compare
 * that list with the ids on the path to a card to tell whether another path's work sits in the
 * main folder, and which snapshot a separate copy starts from.
 */
#include "Model/BuildPaths.h"

#include <algorithm>

namespace qh::BuildPaths {

namespace {

QSet<QUuid> pathIds(const Project& project, const QUuid& from)
{
    // from is added itself so that a card always counts as lying on its own path.
    QSet<QUuid> ids { from };
    for (const Card& card : project.path(from))
        ids.insert(card.id);
    return ids;
}

bool onMainLine(const BuildRun& run)
{
    const bool live = run.status == BuildRun::Status::Queued || run.status == BuildRun::Status::Running
        || run.status == BuildRun::Status::Done;
    // Failed and stopped runs, undone runs and runs in an unkept way's lane are left out.
    return live && !run.undone && !lane(run.variant);
}

} // namespace

std::optional<BuildVariant> lane(const std::optional<BuildVariant>& variant)
{
    if (!variant || variant->kept.value_or(false))
        return std::nullopt;
    return variant;
}

bool sameLane(const std::optional<BuildVariant>& a, const std::optional<BuildVariant>& b)
{
    const auto first = lane(a);
    const auto second = lane(b);
    // When either one is on the main line, they match only if both are.
    if (!first || !second)
        return !first && !second;
    return first->group == second->group && first->index == second->index;
}

QList<Card> mainRuns(const Project& project)
{
    QList<Card> runs;
    for (const Card& card : project.cards) {
        if (card.build && onMainLine(*card.build))
            runs.append(card);
    }
    // A stable sort keeps the deck's order among runs with equal start times.
    std::stable_sort(runs.begin(), runs.end(),
        [](const Card& a, const Card& b) { return a.build->startedAt < b.build->startedAt; });
    return runs;
}

std::optional<Card> splits(const Project& project, const QUuid& from)
{
    const QList<Card> runs = mainRuns(project);
    if (runs.isEmpty())
        return std::nullopt;
    const Card& newest = runs.last();
    if (pathIds(project, from).contains(newest.id))
        return std::nullopt;
    return newest;
}

std::optional<QString> forkPoint(const Project& project, const QUuid& from)
{
    const QSet<QUuid> path = pathIds(project, from);
    const QList<Card> runs = mainRuns(project);
    // Newest first, so the latest done run on the path gives its after-snapshot, which may itself
    // be absent.
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        if (path.contains(it->id) && it->build->status == BuildRun::Status::Done)
            return it->build->after;
    }
    // Otherwise the oldest run that has a before-snapshot gives the folder as it stood before the
    // main line.
    for (const Card& card : runs) {
        if (card.build->before)
            return card.build->before;
    }
    return std::nullopt;
}

} // namespace qh::BuildPaths
