/*
 * Maps each SettingsTab to what the settings window shows for it: the sidebar label, the name of
 * its symbol and the header's subtitle. Each function is a switch over the six tabs. A value
 * outside them falls past the switch and returns an empty string.
 */
#include "Settings/SettingsTabText.h"

namespace qh {

QString SettingsTabText::label(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::Model:
        return QStringLiteral("Model");
    case SettingsTab::Dealers:
        return QStringLiteral("Dealers");
    case SettingsTab::Thinking:
        return QStringLiteral("Thinking");
    case SettingsTab::Build:
        return QStringLiteral("Build");
    case SettingsTab::Appearance:
        return QStringLiteral("Appearance");
    case SettingsTab::About:
        return QStringLiteral("About");
    }
    return {};
}

QString SettingsTabText::symbol(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::Model:
        // These six names also appear in TabSymbol's list of known names, so TabSymbol::paint
        // would draw each of them. A name outside that list draws nothing there.
        return QStringLiteral("key");
    case SettingsTab::Dealers:
        return QStringLiteral("person.2");
    case SettingsTab::Thinking:
        return QStringLiteral("lightbulb");
    case SettingsTab::Build:
        return QStringLiteral("hammer");
    case SettingsTab::Appearance:
        return QStringLiteral("paintpalette");
    case SettingsTab::About:
        return QStringLiteral("info.circle");
    }
    return {};
}

QString SettingsTabText::subtitle(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::Model:
        // The subtitle appears under the title in SettingsView's header, and it changes whenever
        // the pane changes.
        return QStringLiteral("Where your cards come from.");
    case SettingsTab::Dealers:
        return QStringLiteral("Who deals, and how they think.");
    case SettingsTab::Thinking:
        return QStringLiteral("Web search, echoes, bridges and quick capture.");
    case SettingsTab::Build:
        return QStringLiteral("Claude Code or Codex, building in your folders.");
    case SettingsTab::Appearance:
        return QStringLiteral("Your deck, its paper, and how cards move.");
    case SettingsTab::About:
        return QStringLiteral("Quillhaven for Linux.");
    }
    return {};
}

} // namespace qh
