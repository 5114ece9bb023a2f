#pragma once

#include "App/AgentSetup.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSegmented.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/AgentKind.h"
#include "Model/BuildAccess.h"
#include "Settings/AgentModelChoice.h"
#include "Settings/AgentModelPicker.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>

#include <QMessageBox>

namespace qh {

class BuildAgentLookup;
class Preferences;
class SnapshotHistory;
class SoftText;

// The settings window's Build tab: which coding agent builds and whether its program is
// on this computer, with "Install…" and "Sign in…" through a set-up script in a terminal
// and "Check again"; the model it builds with; what agents may do in a folder; the
// dollar cap of a Claude Code run; the standing "Always allow" rules; and the snapshot
// history with "Clear History…". Every control writes a setting or calls the build side;
// everything shown is read from them. The programs are looked for on a worker: until an
// answer is kept the pane says it is looking, and it never looks while it paints.
class BuildSettings final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        AgentModelChoice::Lister lister = AgentModelChoice::catalogue();
        // The snapshot history; none shows snapshots as off.
        SnapshotHistory* history = nullptr;
        // Writes and opens an agent's set-up script; `AgentSetup::run` when empty.
        using SetUp
            = std::function<void(AgentKind, AgentSetup::Step, QObject* context, AgentSetup::Told told)>;
        SetUp setUp;
        // The home folder, shown as "~" in a program's path.
        QString home;
    };

    BuildSettings(Preferences& prefs, const DeckTheme& theme, Services services, QWidget* parent = nullptr);
    ~BuildSettings() override;

    // The agent the pane shows: the person's choice (whatever it is), else the agent the
    // settings pick once it is known, else Claude Code.
    AgentKind agent() const { return m_agent; }

    // "N thing(s) in M folder(s)" and the first four rules joined by " · ".
    static QString rulesSummary(const QMap<QString, QStringList>& rules);
    static QString rulesDetail(const QMap<QString, QStringList>& rules);
    // The program's path with every occurrence of the home folder's path shown as "~".
    static QString shownPath(const QString& path, const QString& home);
    // The footer of "What agents may do".
    static QString accessFooter(AgentKind agent, BuildAccess access);

    SoftSegmented* agentSegments() const { return m_agentSegments; }
    SoftSegmented* accessSegments() const { return m_accessSegments; }
    SoftSegmented* spendingSegments() const { return m_spendingSegments; }
    QWidget* spendingSection() const;
    QWidget* rulesSection() const;
    SoftButton* clearHistoryButton() const { return m_clearHistory; }
    AgentModelPicker* picker() const { return m_picker; }
    // The confirmation while it is shown.
    QMessageBox* confirmation() const { return m_confirm; }
    // The line that tells of a script that went to the clipboard; empty when none did.
    QString setUpNotice() const { return m_setUpNotice; }

private:
    QWidget* agentSection();
    QWidget* accessSection();
    QWidget* spendingSectionMake();
    QWidget* historySection();
    void refresh();
    void showPresence();
    void showAccess();
    void showRules();
    void followHistory();
    void rebuildPicker();
    void setUp(AgentSetup::Step step);
    void confirmClear();

    Preferences& m_prefs;
    DeckTheme m_theme;
    Services m_services;
    BuildAgentLookup* m_lookup;
    AgentKind m_agent = AgentKind::ClaudeCode;
    std::optional<QString> m_path;
    bool m_known = false;
    // The last state the presence rows were made for.
    std::optional<std::tuple<AgentKind, bool, std::optional<QString>, QString>> m_shownPresence;
    bool m_copied = false;
    QString m_setUpNotice;

    SoftSegmented* m_agentSegments = nullptr;
    QWidget* m_presence = nullptr;
    QWidget* m_pickerHost = nullptr;
    QPointer<AgentModelPicker> m_picker;
    std::optional<AgentKind> m_pickerAgent;
    SoftSection* m_access = nullptr;
    QWidget* m_accessHost = nullptr;
    QPointer<SoftSegmented> m_accessSegments;
    QList<BuildAccess> m_accessOptions;
    SoftSection* m_spending = nullptr;
    SoftSegmented* m_spendingSegments = nullptr;
    QWidget* m_rulesHost = nullptr;
    QPointer<SoftSection> m_rules;
    QPointer<SoftButton> m_clearHistory;
    QPointer<QMessageBox> m_confirm;
};

} // namespace qh
