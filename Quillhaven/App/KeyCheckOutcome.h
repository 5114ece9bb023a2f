#pragma once

#include "Providers/AIError.h"
#include "Store/KeychainError.h"

#include <QString>

#include <optional>

namespace qh {

// How a check of an OpenRouter key ended: accepted and stored, refused on the way (the
// check's error), or accepted but not stored (the key store's error). Only an accepted
// and stored key changes a setting.
struct KeyCheckOutcome {
    std::optional<AIError> refusal;
    std::optional<KeychainError> storeFailure;

    bool succeeded() const { return !refusal && !storeFailure; }

    // The sentence shown under the key; empty on success. A refused key reads "OpenRouter
    // didn't accept that key."; another failure of the check is its headline, ". " and its
    // detail; a key store that failed says so in its own words.
    QString sentence() const;

    bool operator==(const KeyCheckOutcome&) const = default;
};

} // namespace qh
