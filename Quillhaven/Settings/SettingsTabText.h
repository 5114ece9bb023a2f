#pragma once

#include "App/SettingsTab.h"

#include <QString>

namespace qh {

// What the settings window shows of a tab: the sidebar row's label (also the header's
// title), its symbol and the header's one line.
struct SettingsTabText {
    static QString label(SettingsTab tab);
    static QString symbol(SettingsTab tab);
    static QString subtitle(SettingsTab tab);
};

} // namespace qh
