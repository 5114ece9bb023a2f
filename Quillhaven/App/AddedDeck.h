#pragma once

#include "Model/Project.h"
#include "Store/ProjectSummary.h"

#include <QList>
#include <QString>

#include <optional>

namespace qh {

class ProjectStore;

// A deck written to the library with the list that now holds it, or why it wasn't.
struct AddedDeck {
    std::optional<Project> project;
    std::optional<QString> error;
    QList<ProjectSummary> summaries;

    // Saves `project` in `store`; without a store the deck is only handed back.
    static AddedDeck into(ProjectStore* store, Project project);
};

} // namespace qh
