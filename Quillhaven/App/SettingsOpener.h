#pragma once

#include "App/SettingsTab.h"

#include <functional>

namespace qh {

class SettingsRouter;

// Opens the settings window at a tab, from anywhere in the program: a notice's
// "Settings" action, a picker's "Edit dealers…", a menu command. The main window installs
// the action that shows (or raises and activates) the window; a request made before
// that waits and is carried out as soon as an action is installed. Main thread only.
class SettingsOpener {
public:
    explicit SettingsOpener(SettingsRouter& router);

    // Replaces the previous action. An empty action is ignored.
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(m_action); }

    // Selects the tab (observers hear of it only when it changes), then opens the window.
    void open(SettingsTab tab);

    // Whether a request waits for an action.
    bool isWaiting() const { return m_waiting; }

private:
    SettingsRouter& m_router;
    std::function<void()> m_action;
    bool m_waiting = false;
};

} // namespace qh
