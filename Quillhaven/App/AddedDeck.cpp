/*
 * Saves a deck when a store is given and reports either the error text alone or the deck together
 * with the store's refreshed list.
 */
#include "App/AddedDeck.h"

#include "Store/ProjectStore.h"

namespace qh {

AddedDeck AddedDeck::into(ProjectStore* store, Project project)
{
    AddedDeck result;
    if (store) {
        if (auto saved = store->save(project); !saved) {
            result.error = saved.error().description();
            return result;
        }
        result.summaries = store->summaries();
    }
    // Reached only after a successful save or with no store, so a result carrying an error never
    // carries the deck.
    result.project = std::move(project);
    return result;
}

} // namespace qh
