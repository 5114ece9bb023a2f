#include "App/SettingsOpener.h"

#include "App/SettingsRouter.h"

namespace qh {

SettingsOpener::SettingsOpener(SettingsRouter& router)
    : m_router(router)
{
}

void SettingsOpener::setAction(std::function<void()> action)
{
    if (!action)
        return;
    m_action = std::move(action);
    if (m_waiting) {
        m_waiting = false;
        m_action();
    }
}

void SettingsOpener::open(SettingsTab tab)
{
    m_router.setTab(tab);
    if (!m_action) {
        // Several requests before the window can open still open it once, at the tab
        // asked for last.
        m_waiting = true;
        return;
    }
    m_action();
}

} // namespace qh
