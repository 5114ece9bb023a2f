#pragma once

#include "Model/Card.h"

#include <QString>

namespace qh {

// A card of another project offered to the echo step, with that project's name.
struct EchoCandidate {
    QString projectName;
    Card card;
};

} // namespace qh
