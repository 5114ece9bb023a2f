#pragma once

#include "Model/BuildRun.h"
#include "Model/BuildStep.h"
#include "Model/PlanItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

struct Card;
struct LiveBuild;
struct Project;
class BuildState;

// What a working build card shows of its live run, and nothing more: the headline, the
// last three working steps (their id, kind, title and state only), the plan, the number
// of working steps, whether it waits behind another card's run and whether a stop is
// under way. A streamed step that changes none of these gives an equal value, so the
// card's image stands.
struct BuildLive {
    QString headline;
    QList<BuildStep> recent; // oldest first, at most three
    QList<PlanItem> plan; // the latest plan's items
    int steps = 0; // neither messages nor plan updates
    bool waiting = false; // queued behind another card's run
    bool ownCopy = false; // that run is on another path: this one may run in its own copy
    bool stopping = false;
    std::optional<QDateTime> startedAt; // the live run's start, which the clock counts from
    bool hours = false; // the clock has run an hour: it shows hours, and needs their room

    BuildLive() = default;
    // From the card's live build, when the build manager holds one; `queued` is the
    // card's status as its face has it.
    BuildLive(const LiveBuild* live, bool queued);

    // What the card shows of its live build at `now` while its face's `status` is queued
    // or running, as `builds` hold it (the headline alone while they hold no live build
    // for it); none once the run has ended. The table's cards and the opened card both
    // read it here, so both tell the same.
    static std::optional<BuildLive> of(const Card& card, BuildRun::Status status, const Project& deck,
        const BuildState* builds, const QDateTime& now);
    // Whether a clock counting from `since` shows hours at `now`.
    static bool showsHours(const QDateTime& since, const QDateTime& now);

    // The sentence over the live steps.
    static QString headlineOf(const LiveBuild* live, bool queued);

    bool operator==(const BuildLive&) const = default;
};

} // namespace qh
