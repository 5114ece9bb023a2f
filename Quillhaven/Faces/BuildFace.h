#pragma once

#include "Faces/BuildLive.h"
#include "Model/AgentKind.h"
#include "Model/BuildCheck.h"
#include "Model/BuildQuestion.h"
#include "Model/BuildRun.h"
#include "Model/BuildVariant.h"
#include "Model/FileChange.h"
#include "Model/VerificationOutcome.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// What a build card's face shows of its run: a small value made from the card's stored
// run, with counts in place of the run's notes, refusals, steps, attempts and criteria.
// The live part is filled in by the table from the build's live copy while it works.
// Faces compare equal exactly when they show the same thing.
struct BuildFace {
    BuildRun::Status status = BuildRun::Status::Queued;
    AgentKind agent = AgentKind::ClaudeCode;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    QList<FileChange> changes;
    bool undone = false;
    int notes = 0;
    std::optional<QString> preview; // what the agent named as its page
    int denied = 0; // things it was not allowed to do
    bool hasSnapshot = false; // both a before and an after snapshot
    int steps = 0; // neither messages nor plan updates
    std::optional<QString> page; // the page's address, made loadable
    QString folder;
    bool pageHidden = false;
    std::optional<QString> version; // the snapshot the page shows; none: the live folder
    std::optional<BuildQuestion> question; // only while the run is queued or running
    QList<BuildCheck> checks;
    std::optional<BuildVariant> variant;
    VerificationOutcome verification = VerificationOutcome::Finished;
    int criteriaCount = 0;
    int attemptCount = 1; // the current attempt counted
    BuildLive live;

    BuildFace() = default;
    explicit BuildFace(const BuildRun& run);

    bool isActive() const { return !finished(); }
    bool finished() const;
    bool showsPage() const { return page.has_value() && !page->isEmpty() && !pageHidden; }
    // The line counts of the changes that carry one.
    qint64 added() const;
    qint64 removed() const;

    bool operator==(const BuildFace&) const = default;
};

size_t qHash(const BuildFace& face, size_t seed = 0) noexcept;

} // namespace qh
