#pragma once

#include "Session/CommandID.h"

#include <QString>

namespace qh {

// A command of the list that the build side carries out for one build card, with the
// text the person typed for it: the change asked of the page, the answer to the run's
// open question, or the changed file to show (none: the run's folder).
struct BuildAction {
    CommandID command = CommandID::Open;
    QString text {};

    bool operator==(const BuildAction&) const = default;
};

} // namespace qh
