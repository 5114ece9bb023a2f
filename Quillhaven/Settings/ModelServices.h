#pragma once

#include "Providers/ModelCatalog.h"
#include "Settings/AgentModelChoice.h"

#include <QList>

#include <functional>

namespace qh {

// Where the Model and Build panes' slow answers come from, each asked on a worker: the
// OpenRouter catalogue and an agent program's model list. Tests hand in their own.
struct ModelServices {
    std::function<Expected<QList<ModelCatalog::Entry>, QString>(const CancellationToken&)> fetchCatalog
        = [](const CancellationToken& token) { return ModelCatalog::fetch(token); };
    AgentModelChoice::Lister listModels = AgentModelChoice::catalogue();
};

} // namespace qh
