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

} // namespace qh::Exchange
