#pragma once

#include "Model/BuildQuestion.h"
#include "Model/BuildRun.h"

#include <QString>

#include <optional>

namespace qh {

// What a build card's face shows of its run: its status, the page it made and the
// question its agent waits on.
struct BuildFace {
    BuildRun::Status status = BuildRun::Status::Queued;
    std::optional<QString> page; // the page's address or path
    QString folder;
    std::optional<QString> version; // the snapshot the page shows; none: the live folder
    std::optional<BuildQuestion> question;
    bool pageHidden = false;

    BuildFace() = default;
    explicit BuildFace(const BuildRun& run);

    bool finished() const;
    bool showsPage() const { return page.has_value() && !page->isEmpty() && !pageHidden; }

    bool operator==(const BuildFace&) const = default;
};

} // namespace qh
