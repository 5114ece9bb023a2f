#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

#include <functional>

namespace qh {

class ProjectSession;

// The parts of the top chrome that come from the tiers above or beside it: the pill of
// running builds in the right-hand controls and the band of the dock along the bottom.
// A maker left empty shows nothing in its place.
struct ChromeServices {
    using Maker = std::function<QWidget*(ProjectSession& session, const DeckTheme& theme)>;
    Maker buildingPill;
    Maker dock;
};

} // namespace qh
