#pragma once

#include "Model/BuildStep.h"

#include <QList>
#include <QString>

#include <optional>

namespace qh {

// A run's steps grouped into a few facts for the person: the problems that still stand,
// questions, edits, commands, looks, reads, searches, lookups online, helpers and the
// rest, with the latest plan beside them.
struct BuildActivity {
    struct Fact {
        QString id; // "problem-…", "ask-…", or the group: "edits", "commands", "reads"…
        BuildStep::Kind kind = BuildStep::Kind::Other;
        QString title;
        QList<BuildStep> steps; // in run order
        QList<QString> names; // files edited or read, first appearance first
        QList<BuildStep> failures; // failed steps not made good later

        bool isRunning() const;
        bool operator==(const Fact&) const = default;
    };

    QList<Fact> facts;
    std::optional<QList<PlanItem>> plan;

    explicit BuildActivity(const QList<BuildStep>& steps);

    bool isEmpty() const { return facts.isEmpty() && (!plan || plan->isEmpty()); }
    bool operator==(const BuildActivity&) const = default;
};

} // namespace qh
