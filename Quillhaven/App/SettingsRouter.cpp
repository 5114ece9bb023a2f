/*
 * Keeps the settings window's current tab and emits tabChanged only when setTab receives a
 * different tab.
 */
#include "App/SettingsRouter.h"

namespace qh {

SettingsRouter::SettingsRouter(QObject* parent)
    : QObject(parent)
{
}

void SettingsRouter::setTab(SettingsTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged(tab);
}

} // namespace qh
