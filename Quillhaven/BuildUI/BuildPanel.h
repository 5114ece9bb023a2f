#pragma once

#include "BuildUI/RunRow.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/AgentKind.h"
#include "Model/Card.h"
#include "Model/Project.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLayout;
class QVBoxLayout;

namespace qh {

class BuildState;
class ElidedLabel;
class Preferences;
class ProjectSession;
class RunList;
class SoftButton;
class SoftSegmented;
class SoftTextField;

// The dock's build popover: hands the coding agent a goal without going through a card.
// Under "BUILD" it shows the folder the agent works in and which agent works there, an
// instruction field with "Build", "Try 3 ways at once" once something is typed, what the
// build continues from, a "Build “<title>”" for the focused card (else the starting
// card), and, while any deck builds, "WORKING NOW". Without an installed agent that can
// build, the folder, agent and field give way to "Set up in Settings". The agent is the
// one a build would start with (the same look-up as the start of a build); choosing
// another writes it into the deck alone. It keeps nothing but the typed text: the rest
// is read from the deck, the settings and the live builds, and every action goes to the
// session or the build side.
class BuildPanel final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // The folder panel for the deck's builds.
        std::function<void()> chooseWorkspace;
        std::function<void(const QString& folder)> revealFolder;
        // The typed instruction, aimed at the card a build continues from (none on a deck
        // without a starting card), once or as that many ways: the build side decides what
        // it starts.
        std::function<void(const QString& instruction, const std::optional<QUuid>& aim, int ways)> submit;
        std::function<void()> openBuildSettings;
    };

    // `done` closes the popover that shows the panel.
    BuildPanel(ProjectSession& session, Preferences& prefs, const BuildState& builds, RunTick& tick,
        const DeckTheme& theme, Actions actions, RunRow::Actions rowActions, std::function<void()> done,
        QWidget* parent = nullptr);
    ~BuildPanel() override;

    void setTheme(const DeckTheme& theme);

    // ---- Decisions

    // The card a build started here continues from: the focused card when the deck holds
    // it, else the starting card, else none.
    static std::optional<Card> target(const Project& deck, const std::optional<QUuid>& focus);
    // The same with the deck's starting card already found.
    static std::optional<Card> target(
        const Project& deck, const std::optional<QUuid>& focus, const std::optional<Card>& root);
    static QString placeholder(const std::optional<Card>& target);
    static QString caption(const std::optional<Card>& target, bool hasRoot);
    // "Build “<title>”" for a target that is no build card on a deck with a starting card.
    static std::optional<QString> buildThisTitle(const std::optional<Card>& target, bool hasRoot);
    static QString folderName(const std::optional<QString>& workspace);
    // The folder with the home folder written "~", or where the agent is to work.
    static QString folderLine(const std::optional<QString>& workspace, const QString& home, AgentKind agent);
    static QString setUpText();
    static QString waysHelp();

    // Sends the typed instruction as `ways` builds (1 for "Build" and Return).
    void send(int ways);

    // ---- What shows now
    enum class Form { Looking, Build, SetUp };
    Form form() const { return m_form; }
    std::optional<AgentKind> agent() const { return m_agent; }
    SoftTextField* field() const { return m_field; }
    SoftButton* buildButton() const { return m_build; }
    SoftButton* waysButton() const { return m_ways; }
    SoftButton* buildThisButton() const { return m_buildThis; }
    SoftButton* folderButton() const { return m_change; }
    SoftButton* revealButton() const { return m_reveal; }
    SoftButton* setUpButton() const { return m_setUp; }
    SoftSegmented* picker() const { return m_picker; }
    RunList* runList() const { return m_runs; }
    QString captionText() const;
    QString folderNameText() const;
    QString folderLineText() const;
    ElidedLabel* folderLineLabel() const { return m_folderLine; }
    QString explanationText() const;

    static constexpr int panelWidth = 340;
    static constexpr int padding = 14;
    static constexpr int spacing = 10;

private:
    void makeBuildGroup(const DeckTheme& theme);
    QLayout* makeFolderRow(const DeckTheme& theme);
    QLayout* makeInstruction(const DeckTheme& theme);
    void makeSetUpGroup(const DeckTheme& theme);
    void makeRunList(
        const BuildState& builds, RunTick& tick, RunRow::Actions rowActions, const DeckTheme& theme);
    void connectControls();
    void followSources(ProjectSession& session, Preferences& prefs);
    // "Build “<title>”": the focused card (else the starting card) builds.
    void buildTarget();
    void refresh();
    void lookUpAgent();
    void refreshPicker();
    void followText();
    void chooseAgent(AgentKind agent);
    QString home() const;

    QPointer<ProjectSession> m_session;
    Preferences& m_prefs;
    DeckTheme m_theme;
    Actions m_actions;
    std::function<void()> m_done;
    Form m_form = Form::Looking;
    std::optional<AgentKind> m_agent;
    // The deck's own agent the last look-up was for, and which look-up is the latest.
    std::optional<std::optional<AgentKind>> m_lookedUpFor;
    quint64 m_lookup = 0;
    QList<AgentKind> m_options;

    QVBoxLayout* m_column;
    QLabel* m_heading;
    QWidget* m_buildGroup;
    QLabel* m_folderIcon;
    QLabel* m_folderName;
    ElidedLabel* m_folderLine;
    SoftButton* m_change;
    SoftButton* m_reveal;
    QVBoxLayout* m_pickerRow;
    SoftSegmented* m_picker = nullptr;
    SoftTextField* m_field;
    SoftButton* m_build;
    SoftButton* m_ways;
    QLabel* m_caption;
    SoftButton* m_buildThis;
    QWidget* m_setUpGroup;
    QLabel* m_explanation;
    SoftButton* m_setUp;
    QWidget* m_hairline;
    QWidget* m_rule;
    RunList* m_runs;
};

} // namespace qh
