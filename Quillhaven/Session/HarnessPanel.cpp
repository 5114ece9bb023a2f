/*
 * Maps the thinking panel's pages to their words and back. fromWord tries each page of all() in
 * sidebar order and compares words exactly, so a capitalised word matches nothing.
 */
#include "Session/HarnessPanel.h"

namespace qh::HarnessPanels {

QList<HarnessPanel> all()
{
    return { HarnessPanel::Context, HarnessPanel::Waypoints, HarnessPanel::Compare, HarnessPanel::Goal,
        HarnessPanel::Memory, HarnessPanel::Review };
}

QString word(HarnessPanel panel)
{
    switch (panel) {
    case HarnessPanel::Context:
        return QStringLiteral("context");
    case HarnessPanel::Waypoints:
        return QStringLiteral("waypoint");
    case HarnessPanel::Compare:
        return QStringLiteral("compare");
    case HarnessPanel::Goal:
        return QStringLiteral("goal");
    case HarnessPanel::Memory:
        return QStringLiteral("memory");
    case HarnessPanel::Review:
        return QStringLiteral("review");
    }
    // Reached only for a value outside the six enumerators, which gets an empty word.
    return {};
}

std::optional<HarnessPanel> fromWord(const QString& text)
{
    // A linear search over all six pages; the first page whose word matches wins.
    for (const HarnessPanel panel : all()) {
        if (word(panel) == text)
            return panel;
    }
    return std::nullopt;
}

} // namespace qh::HarnessPanels
