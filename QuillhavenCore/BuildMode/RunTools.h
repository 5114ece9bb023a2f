#pragma once

#include "Model/AgentKind.h"
#include "Model/BuildAccess.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace qh {

// The local tool endpoint as the build manager sees it: a run is given an address of its
// own for the length of one launch, and loses it when the run stops or ends. The
// program's endpoint implements it; tests give a double.
class RunTools {
public:
    // A run as the endpoint knows it.
    struct Run {
        QUuid cardID;
        QUuid projectID;
        QString folder;
        AgentKind agent = AgentKind::ClaudeCode;
        BuildAccess access = BuildAccess::Edit;

        bool operator==(const Run&) const = default;
    };

    virtual ~RunTools() = default;

    // Starts listening when the endpoint isn't yet; returns at once.
    virtual void prepare() = 0;

    // The run's tool address, with a fresh token that replaces the card's earlier ones;
    // nothing while the endpoint has no port yet (it starts listening then), and the run
    // goes without tools.
    virtual std::optional<QUrl> registerRun(const Run& run) = 0;

    // Drops every token of the card's run and ends its pending questions unanswered.
    virtual void unregisterRun(const QUuid& cardID) = 0;
};

} // namespace qh
