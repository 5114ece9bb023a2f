#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace qh {

// The two-line hover tip of a dock control: a bold title ("Zoom in") and a detail, a key
// or a short explanation ("Ctrl+="). Equality is what lets a control tell its own tip
// from the one a neighbour wrote.
struct DockTip {
    QString title;
    QString detail;

    bool operator==(const DockTip&) const = default;

    // The dock layer's tip state as the controls see it: read it, write it.
    struct Binding {
        std::function<std::optional<DockTip>()> get;
        std::function<void(std::optional<DockTip>)> set;
    };
};

} // namespace qh
