#pragma once

#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// The result of one acceptance check run after a build.
struct BuildCheck {
    QString name; // a command check's name from the plan, or "Page"
    bool passed = false;
    std::optional<QString> detail; // what went wrong, in the check runner's words
    std::optional<QList<QString>> criteria; // the exact criterion texts the check covers
    // True when the check could not be made here: neither passed nor failed, it leaves the
    // run unverified.
    std::optional<bool> notChecked = std::nullopt;

    // Made and not passed.
    bool failed() const { return !passed && !notChecked.value_or(false); }

    // The one-line verdict: "Tests pass", "The build fails", "Lint passed" …
    QString line() const;

    bool operator==(const BuildCheck&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("name", name);
        v("passed", passed);
        v("detail", detail);
        v("criteria", criteria);
        v("notChecked", notChecked);
    }
};

} // namespace qh
