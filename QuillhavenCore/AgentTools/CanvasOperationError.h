#pragma once

#include <QString>

namespace qh {

// Why an agent's proposed canvas change or drafted card was refused. The description
// goes to the agent unchanged, as the tool's error.
struct CanvasOperationError {
    enum class Kind { Invalid, Stale };
    Kind kind = Kind::Invalid;
    QString sentence; // for Invalid

    static CanvasOperationError invalid(const QString& sentence) { return { Kind::Invalid, sentence }; }
    static CanvasOperationError stale() { return { Kind::Stale, {} }; }

    QString description() const;

    bool operator==(const CanvasOperationError&) const = default;
};

} // namespace qh
