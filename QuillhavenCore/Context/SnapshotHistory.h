#pragma once

#include "Model/Project.h"

namespace qh {

// Once the person clears the history of workspace snapshots, no deck may refer to one:
// these remove every snapshot reference and change nothing else.
namespace SnapshotHistory {

// The run, with its earlier attempts at any depth, without before and after snapshots.
BuildRun cleared(const BuildRun& run);

// Every card's build run cleared; no card added or removed.
UuidMap<Card> cardsWithoutSnapshots(const UuidMap<Card>& cards);

// The deck with its build runs cleared and its waypoints without snapshot ids (their
// folders stay). The update time is the caller's to stamp.
Project clearing(const Project& project);

} // namespace SnapshotHistory
} // namespace qh
