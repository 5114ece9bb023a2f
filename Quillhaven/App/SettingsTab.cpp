#include "App/SettingsTab.h"

namespace qh {

QList<SettingsTab> allSettingsTabs()
{
    return { SettingsTab::Model, SettingsTab::Dealers, SettingsTab::Thinking, SettingsTab::Build,
        SettingsTab::Appearance, SettingsTab::About };
}

QString settingsTabWord(SettingsTab tab)
{
    return enumWord<SettingsTab>(settingsTabWords, tab);
}

std::optional<SettingsTab> settingsTabFromWord(QStringView word)
{
    return enumFromWord<SettingsTab>(settingsTabWords, word);
}

} // namespace qh
