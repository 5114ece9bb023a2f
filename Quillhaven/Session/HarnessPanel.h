#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace qh {

// The pages of the thinking panel, in the order of its sidebar.
enum class HarnessPanel {
    Context, // what a step knows at a card
    Waypoints,
    Compare,
    Goal,
    Memory, // thinking from other decks
    Review, // answers whose context changed
};

namespace HarnessPanels {

// Every page, in sidebar order.
QList<HarnessPanel> all();
// The page's word: "context", "waypoint" (singular), "compare", "goal", "memory", "review".
QString word(HarnessPanel panel);
// The page of a word; any other text gives none.
std::optional<HarnessPanel> fromWord(const QString& word);

} // namespace HarnessPanels
} // namespace qh
