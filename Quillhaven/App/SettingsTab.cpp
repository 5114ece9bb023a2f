/*
 * Lists the settings tabs in sidebar order and converts tabs to and from their words through the
 * enumCodec table declared for SettingsTab.
 */
#include "App/SettingsTab.h"

namespace qh {

QList<SettingsTab> allSettingsTabs()
{
    return { SettingsTab::Model, SettingsTab::Dealers, SettingsTab::Thinking, SettingsTab::Build,
        SettingsTab::Appearance, SettingsTab::About };
}

QString settingsTabWord(SettingsTab tab)
{
    return enumCodec<SettingsTab>.encode(tab);
}

std::optional<SettingsTab> settingsTabFromWord(QStringView word)
{
    return enumCodec<SettingsTab>.exact(word);
}

} // namespace qh
