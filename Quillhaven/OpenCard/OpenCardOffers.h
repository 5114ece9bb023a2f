#pragma once

#include <QString>

namespace qh {

// What the person's settings offer on an open card's front: "Look it up" while cards are
// written through OpenRouter, and the deeper model's name for "Think harder".
struct OpenCardOffers {
    bool lookUp = false;
    QString deepModelName;
    bool operator==(const OpenCardOffers&) const = default;
};

} // namespace qh
