#pragma once

#include "AgentTools/CanvasOperationError.h"
#include "Model/CanvasProposal.h"
#include "Model/Project.h"
#include "Support/Expected.h"

#include <QJsonObject>
#include <QUuid>

namespace qh {

// An agent's proposed canvas changes: read and checked against the deck, worded for the
// person's review, and applied all at once or not at all.
namespace CanvasProposals {

// A summary of 1–600 characters and 1–12 changes of the four kinds, with every card
// reference ("c4" or a card's id) resolved in the deck. The deck is only read.
Expected<CanvasProposal, CanvasOperationError> parse(
    const QJsonObject& arguments, const Project& project, const QUuid& runID);

// One numbered entry per change, blank lines between them.
QString reviewText(const CanvasProposal& proposal);

// Carries the changes out on the deck and returns the cards made by branches and merges,
// in order. A refusal leaves the deck exactly as it was, its serial counter included.
Expected<QList<QUuid>, CanvasOperationError> apply(const CanvasProposal& proposal, Project& project);

} // namespace CanvasProposals
} // namespace qh
