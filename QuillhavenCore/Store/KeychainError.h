#pragma once

#include <QString>

namespace qh {

// Why a key could not be stored or removed. The sentence is what the person reads.
struct KeychainError {
    enum class Kind {
        // No secret store answered: none is running, or the session has no bus.
        Unavailable,
        // The secret store is locked or refused this program.
        Refused,
        // The secret store answered with a failure of its own.
        Failed,
    };

    Kind kind = Kind::Failed;

    QString description() const;

    bool operator==(const KeychainError&) const = default;
};

} // namespace qh
