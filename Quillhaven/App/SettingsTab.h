#pragma once

#include "Support/EnumCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace qh {

// The panes of the settings window, in the order of its sidebar.
enum class SettingsTab {
    Model,
    Dealers,
    Thinking,
    Build,
    Appearance,
    About,
};

inline constexpr std::pair<SettingsTab, const char*> settingsTabWords[] = {
    { SettingsTab::Model, "model" },
    { SettingsTab::Dealers, "dealers" },
    { SettingsTab::Thinking, "thinking" },
    { SettingsTab::Build, "build" },
    { SettingsTab::Appearance, "appearance" },
    { SettingsTab::About, "about" },
};

template<>
inline constexpr EnumCodec<SettingsTab> enumCodec<SettingsTab> { settingsTabWords };

// Every tab, in sidebar order.
QList<SettingsTab> allSettingsTabs();

// The tab's word ("model"), also its identity.
QString settingsTabWord(SettingsTab tab);

// The tab whose word is exactly the text (letter case counts), or nothing.
std::optional<SettingsTab> settingsTabFromWord(QStringView word);

} // namespace qh
