#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace qh {

// What measuring a card's face gives: its height in every theme and the height the
// layout uses (the largest of them).
struct CardHeights {
    // Keyed by theme identifier; none from a measurer that has no figures per theme.
    std::optional<QMap<QString, double>> themeHeights;
    double height = 0;
    // The version of the measuring rules; none for an estimate, which the next opening
    // of the deck measures again.
    std::optional<qint64> metrics;

    bool operator==(const CardHeights&) const = default;
};

} // namespace qh
