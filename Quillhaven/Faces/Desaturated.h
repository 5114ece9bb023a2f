#pragma once

class QImage;

namespace qh {

// Colours drawn with their saturation set to an amount (1 unchanged, 0 grey); the dimmed
// card's 0.94.
struct Desaturated {
    double amount = 1;
    bool enabled = true;

    void apply(QImage& image) const;
};

} // namespace qh
