#pragma once

#include "Model/Project.h"

#include <QHash>
#include <QUuid>

#include <optional>

// The steps of giving a deck fresh identities. They belong to Exchange::reidentified and
// Exchange::removingBuildAuthority and are declared here so each can be tested alone.
namespace qh::Exchange {

using IdMap = QHash<QUuid, QUuid>;

std::optional<ContextScope> remapped(const std::optional<ContextScope>& scope, const IdMap& cards);
std::optional<ContextReceipt> remapped(const std::optional<ContextReceipt>& receipt, const IdMap& cards);
BuildRun remapped(const BuildRun& run, const IdMap& cards, const IdMap& goals);

// A run with no folder, session, preview or snapshot left, and stopped when it was
// still going, at every depth of its attempts.
BuildRun stripped(const BuildRun& run);

// Carries the freshness of a receipt across the change of ids: a dependency that
// matched its card in `from` gets the revision of the same card in `in`, and the policy
// revision is renewed when it still held in `from`. Everything out of date stays so.
std::optional<ContextReceipt> rebased(const std::optional<ContextReceipt>& receipt,
    const std::optional<ContextReceipt>& original, const Project& from, const Project& in);
BuildRun rebaseRun(const BuildRun& run, const BuildRun* original, const Project& from, const Project& in);
Card rebaseCard(const Card& card, const Card* original, const Project& from, const Project& in);

// Every card rebased against its original, found in `from` through the map from new to
// old ids; and the receipts of landings against the landings at the same positions.
UuidMap<Card> rebaseCards(
    const UuidMap<Card>& cards, const IdMap& originals, const Project& from, const Project& in);
void rebaseLandings(std::optional<QList<Landing>>& landings, const std::optional<QList<Landing>>& originals,
    const Project& from, const Project& in);

// A throwaway deck holding a waypoint's saved thinking, to rebase it against.
Project thinking(const WaypointState& state);
Waypoint rebaseWaypoint(
    const Waypoint& waypoint, qsizetype position, const Project& from, const IdMap& originals);

} // namespace qh::Exchange
