#pragma once

#include "Model/AgentKind.h"

#include <QString>
#include <QUuid>

#include <functional>

namespace qh {

// The question a build request leaves on the open deck before the first build, or when
// the stored access isn't offered for the agent about to run: what may the agent do in
// the folder? The consent card shows it; only the build requests call `proceed`, which
// asks for the same build again, or `dropped` when it goes unanswered.
struct BuildConsentRequest {
    QUuid id = QUuid::createUuid();
    QUuid projectID; // the deck that asked
    AgentKind agent = AgentKind::ClaudeCode;
    QString folder; // absolute
    std::function<void()> proceed;
    std::function<void()> dropped;
};

} // namespace qh
