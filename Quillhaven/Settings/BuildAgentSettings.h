#pragma once

#include "Design/DeckTheme.h"
#include "Settings/AgentModelChoice.h"

#include <QPointer>
#include <QWidget>

namespace qh {

class AgentModelPicker;
class Preferences;
class SoftSegmented;

// What the Build tab holds until Build mode's own settings arrive: the program that
// builds (Claude Code or Codex) and its model, chosen with the shared agent model picker.
class BuildAgentSettings final : public QWidget {
    Q_OBJECT
public:
    BuildAgentSettings(Preferences& prefs, const DeckTheme& theme,
        AgentModelChoice::Lister lister = AgentModelChoice::catalogue(), QWidget* parent = nullptr);

    // The build agent: the person's choice, else the one the settings pick, else Claude Code.
    static AgentKind agentOf(const Preferences& prefs);

    AgentModelPicker* picker() const { return m_picker; }

private:
    void rebuildPicker();

    Preferences& m_prefs;
    DeckTheme m_theme;
    AgentModelChoice::Lister m_lister;
    QWidget* m_pickerHost;
    QPointer<AgentModelPicker> m_picker;
};

} // namespace qh
