#pragma once

#include "Support/JsonCodec.h"

#include <QStringList>

#include <optional>

namespace qh {

// A run's place among side-by-side ways (the same request tried several ways, each in
// its own copy of the folder), or the mark of a path that builds in its own copy.
struct BuildVariant {
    QUuid group;
    qint64 index = 0; // from 0
    qint64 count = 1;
    QString base; // the folder the copy was made from
    QString direction; // the approach this way takes; empty for an own copy
    std::optional<bool> kept; // set on every way of the group once the person keeps one
    std::optional<bool> path; // true for a path's own copy

    // A way of a group; the path flag is stored only when true.
    static BuildVariant make(const QUuid& group, qint64 index, qint64 count, const QString& base,
        const QString& direction, bool path);
    // The own copy of a path, in a group of its own.
    static BuildVariant ownCopy(const QString& base);
    // The approaches of the ways, in the order the ways take them.
    static const QStringList& directions();

    bool isPath() const { return path.value_or(false); }
    // "Own copy", or "Way 2 of 3".
    QString label() const;
    // The sentence that tells the agent which way it is and what approach to take.
    QString briefLine() const;

    bool operator==(const BuildVariant&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("group", group);
        v("index", index);
        v("count", count);
        v("base", base);
        v("direction", direction);
        v("kept", kept);
        v("path", path);
    }
};

} // namespace qh
