/*
 * Builds the Build tab from five stacked sections: the agent and whether it is present, what
 * agents may do, spending, always-allowed rules, and snapshot history. refresh() settles the
 * current agent from the stored choice or the lookup's pick, then updates the presence rows, the
 * model picker, the access controls and the spending section's visibility. It runs at start and
 * whenever BuildAgentLookup reports a change. Sections that hold changing rows rebuild them only
 * when what they show has changed, and clear old widgets with clearLayout().
 */
#include "Settings/BuildSettings.h"

#include "App/BuildAgentLookup.h"
#include "App/Preferences.h"
#include "App/SnapshotHistory.h"
#include "Controls/CommandWell.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftStatus.h"
#include "Controls/SoftText.h"
#include "Controls/SoftWell.h"
#include "Design/Brand/Brand.h"
#include "Design/Theme/InstalledFaces.h"
#include "Settings/AgentModelPicker.h"
#include "Settings/PaneLayout.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qh {

namespace {

QString accessTitle(BuildAccess access)
{
    // A value not listed here gets an empty title.
    switch (access) {
    case BuildAccess::Edit:
        return QStringLiteral("Edit files");
    case BuildAccess::Commands:
        return QStringLiteral("Edit and run commands");
    case BuildAccess::Full:
        return QStringLiteral("Full access");
    }
    return {};
}

void clearLayout(QWidget* host)
{
    // Items are taken from the front until the layout is empty, and each layout item is deleted.
    while (QLayoutItem* item = host->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // The widget is hidden at once, but deletion waits for the event loop. A button whose
            // own click led here can then finish its handler before it goes.
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

BuildSettings::BuildSettings(Preferences& prefs, const DeckTheme& theme, Services services, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_theme(theme)
    , m_services(std::move(services))
    , m_lookup(new BuildAgentLookup(prefs, this))
{
    // Missing services get defaults: the user's home folder, and AgentSetup::run for installing
    // and signing in.
    if (m_services.home.isEmpty())
        m_services.home = QDir::homePath();
    if (!m_services.setUp)
        m_services.setUp
            = [](AgentKind agent, AgentSetup::Step step, QObject* context, AgentSetup::Told told) {
                  AgentSetup::run(agent, step, context, std::move(told));
              };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    // The sections are made before refresh() below, because refresh() writes to their controls.
    layout->addWidget(agentSection());
    layout->addWidget(accessSection());
    layout->addWidget(spendingSectionMake());
    // The rules section lives in its own host so showRules() can swap it or hide it without
    // touching the other sections.
    m_rulesHost = new QWidget;
    m_rulesHost->setLayout(new QVBoxLayout);
    m_rulesHost->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rulesHost);
    layout->addWidget(historySection());

    connect(m_lookup, &BuildAgentLookup::changed, this, &BuildSettings::refresh);
    connect(&prefs, &Preferences::buildAccessChanged, this, &BuildSettings::showAccess);
    // The spending control follows budget changes made elsewhere.
    connect(&prefs, &Preferences::buildBudgetChanged, this,
        [this] { m_spendingSegments->setSelection(m_prefs.buildBudget()); });
    connect(&prefs, &Preferences::buildRulesChanged, this, &BuildSettings::showRules);
    // Without a history service there is nothing to follow, and the history section shows the
    // Needs git row.
    if (m_services.history)
        connect(m_services.history, &SnapshotHistory::changed, this, &BuildSettings::followHistory);
    // These first calls fill the presence rows, picker, access controls, rules and clear button.
    refresh();
    showRules();
    followHistory();
}

BuildSettings::~BuildSettings()
{
    // The confirmation dialog is a child of the window, not of this pane, so it is deleted here
    // explicitly.
    delete m_confirm;
}

QWidget* BuildSettings::agentSection()
{
    auto* section = new SoftSection(QStringLiteral("Builds with"), m_theme,
        QStringLiteral(
            "A coding agent on this computer does the work, using the account you're already signed "
            "in with. Each run becomes a card you can watch, open, undo, and continue."));
    SoftOptions agents;
    for (const AgentKind kind : Preferences::builders())
        agents.append({ agentKindWord(kind), agentDisplayName(kind), std::nullopt });
    m_agentSegments = new SoftSegmented(agents, m_theme, false);
    connect(m_agentSegments, &SoftSegmented::chosen, this, [this](const QVariant& value) {
        // A word that names no agent is ignored.
        if (const auto kind = agentKindFromWord(value.toString()))
            m_prefs.setBuildAgentChoice(*kind);
    });
    section->addRow(PaneLayout::line({ m_agentSegments, nullptr }, 0, QMargins(14, 12, 14, 12)));
    section->addRow(PaneLayout::hairline(m_theme));
    // The presence and picker hosts start empty; showPresence() and rebuildPicker() fill them.
    m_presence = new QWidget;
    auto* presence = new QVBoxLayout(m_presence);
    presence->setContentsMargins(0, 0, 0, 0);
    presence->setSpacing(0);
    section->addRow(m_presence);
    m_pickerHost = new QWidget;
    auto* host = new QVBoxLayout(m_pickerHost);
    host->setContentsMargins(0, 0, 0, 0);
    section->addRow(m_pickerHost);
    return section;
}

QWidget* BuildSettings::accessSection()
{
    m_access = new SoftSection(QStringLiteral("What agents may do"), m_theme, QString());
    m_accessHost = new QWidget;
    auto* host = new QVBoxLayout(m_accessHost);
    host->setContentsMargins(0, 0, 0, 0);
    m_access->addRow(m_accessHost);
    return m_access;
}

QWidget* BuildSettings::spendingSectionMake()
{
    m_spending = new SoftSection(QStringLiteral("Spending"), m_theme,
        QStringLiteral(
            "Claude Code stops a run once it has spent this much through the API. On a Claude plan, "
            "usage counts against the plan instead."));
    // Each value is a dollar cap stored as a double, and 0 is the No limit option.
    const SoftOptions caps {
        { 0.0, QStringLiteral("No limit"), std::nullopt },
        { 0.5, QStringLiteral("$0.50"), std::nullopt },
        { 1.0, QStringLiteral("$1"), std::nullopt },
        { 2.0, QStringLiteral("$2"), std::nullopt },
        { 5.0, QStringLiteral("$5"), std::nullopt },
    };
    m_spendingSegments = new SoftSegmented(caps, m_theme, false);
    m_spendingSegments->setSelection(m_prefs.buildBudget());
    connect(m_spendingSegments, &SoftSegmented::chosen, this,
        [this](const QVariant& value) { m_prefs.setBuildBudget(value.toDouble()); });
    m_spending->addRow(PaneLayout::line({ m_spendingSegments, nullptr }, 0, QMargins(14, 12, 14, 12)));
    return m_spending;
}

QWidget* BuildSettings::historySection()
{
    auto* section = new SoftSection(QStringLiteral("Seeing and undoing changes"), m_theme,
        QStringLiteral(
            "Quillhaven keeps up to 80 recent snapshots per folder (about 40 runs). Older Undo history "
            "expires. Generated folders and common secret files are excluded; custom secrets in other "
            "files may still be recorded. Your folder’s own git is never touched."));
    // Only when a history service exists and kept() holds is a Clear History button made.
    // followHistory() checks for that button before using it.
    if (m_services.history && m_services.history->kept()) {
        section->addRow(new SoftRow(QStringLiteral("On for every run"),
            QStringLiteral("Folders over 20,000 files or 600 MB run without snapshots."), m_theme, false,
            new SoftStatus(true, QStringLiteral("Ready"), m_theme)));
        m_clearHistory
            = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Clear History…"), m_theme);
        connect(m_clearHistory, &QAbstractButton::clicked, this, &BuildSettings::confirmClear);
        section->addRow(new SoftRow(QStringLiteral("Build Undo history"),
            QStringLiteral("Clear stored snapshots to free disk space. Workspace files stay as they are."),
            m_theme, false, m_clearHistory));
    } else {
        section->addRow(new SoftRow(QStringLiteral("Needs git"),
            QStringLiteral("Install git with your system's package manager to turn on changes and undo."),
            m_theme, false));
    }
    return section;
}

QWidget* BuildSettings::spendingSection() const
{
    return m_spending;
}

QWidget* BuildSettings::rulesSection() const
{
    return m_rules;
}

void BuildSettings::refresh()
{
    const AgentKind before = m_agent;
    // The agent is the stored choice, else the lookup's builder, else Claude Code.
    if (const auto chosen = m_prefs.buildAgentChoice()) {
        m_agent = *chosen;
    } else {
        const BuildAgentLookup::Builder builder = m_lookup->builder();
        m_agent = builder.agent.value_or(AgentKind::ClaudeCode);
    }
    // A set-up notice speaks of the agent it was for.
    if (m_agent != before)
        m_setUpNotice.clear();
    const BuildAgentLookup::Presence presence = m_lookup->presence(m_agent);
    m_known = presence.known;
    m_path = presence.path;
    m_agentSegments->setSelection(agentKindWord(m_agent));
    showPresence();
    rebuildPicker();
    showAccess();
    // The spending cap is offered only for Claude Code.
    m_spending->setVisible(m_agent == AgentKind::ClaudeCode);
}

void BuildSettings::showPresence()
{
    // The rows are rebuilt only when the agent, the known flag, the path or the notice differs
    // from what was last drawn.
    const auto shown = std::make_tuple(m_agent, m_known, m_path, m_setUpNotice);
    if (m_shownPresence == shown)
        return;
    m_shownPresence = shown;
    clearLayout(m_presence);
    auto* layout = static_cast<QVBoxLayout*>(m_presence->layout());
    const QString name = agentDisplayName(m_agent);
    // There are three states. Not yet known shows Looking for. A found path shows Found with Check
    // again and Sign in. Otherwise Install, Check again and the install command are shown.
    if (!m_known) {
        layout->addWidget(new SoftRow(QStringLiteral("Looking for ") + name + QStringLiteral("…"),
            QStringLiteral("Checking where programs are installed on this computer."), m_theme, true));
    } else if (m_path) {
        auto* again = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Check again"), m_theme);
        connect(again, &QAbstractButton::clicked, &m_prefs, &Preferences::recheckAgents);
        layout->addWidget(new SoftRow(
            QStringLiteral("Found ") + name, shownPath(*m_path, m_services.home), m_theme, true, again));
        auto* signIn = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Sign in…"), m_theme);
        connect(signIn, &QAbstractButton::clicked, this, [this] { setUp(AgentSetup::Step::SignIn); });
        layout->addWidget(new SoftRow(QStringLiteral("Signed in?"),
            agentSignInHint(m_agent).remove(QLatin1Char('`')), m_theme, true, signIn));
    } else {
        auto* install = new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Install…"), m_theme);
        connect(install, &QAbstractButton::clicked, this, [this] { setUp(AgentSetup::Step::Install); });
        auto* again = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Check again"), m_theme);
        connect(again, &QAbstractButton::clicked, &m_prefs, &Preferences::recheckAgents);
        layout->addWidget(new SoftRow(name + QStringLiteral(" isn't installed"),
            QStringLiteral("Install it in a terminal, sign in once, then check again."), m_theme, true,
            PaneLayout::line({ install, again }, 8)));
        const QString command = agentInstallCommand(m_agent);
        // The copied flag outlives rebuilds of these rows, so a rebuilt Copy button still reads
        // Copied.
        auto* copy = new SoftButton(SoftButton::Kind::Secondary,
            m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"), m_theme);
        connect(copy, &QAbstractButton::clicked, this, [this, copy, command] {
            QGuiApplication::clipboard()->setText(command, QClipboard::Clipboard);
            m_copied = true;
            copy->setLabel(QStringLiteral("Copied"));
        });
        layout->addWidget(PaneLayout::line(
            { new CommandWell(command, m_theme, true), copy }, 10, QMargins(16, 10, 16, 10)));
        layout->addWidget(PaneLayout::hairline(m_theme));
    }
    // A set-up notice comes after whichever state was drawn, in the problem colour.
    if (!m_setUpNotice.isEmpty()) {
        auto* notice = PaneLayout::text(m_setUpNotice, 12.5, FontWeight::Medium, m_theme.problem());
        layout->addWidget(PaneLayout::column(QList<QWidget*> { notice }, 0, QMargins(16, 10, 16, 10)));
        layout->addWidget(PaneLayout::hairline(m_theme));
    }
}

void BuildSettings::rebuildPicker()
{
    // For the same agent the picker is kept and only given the path, once the lookup knows it.
    // Until then the choice's path stays unset and Refresh stays disabled.
    if (m_picker && m_pickerAgent == m_agent) {
        if (m_known)
            m_picker->choice().setBinary(m_path);
        return;
    }
    // A new agent replaces the picker. Deleting the old one deletes its choice, and the new choice
    // keys its model by the new agent's word.
    delete m_picker;
    const AgentKind agent = m_agent;
    m_pickerAgent = agent;
    Preferences* prefs = &m_prefs;
    auto* choice = new AgentModelChoice(
        agent, true, [prefs, agent] { return prefs->buildModels().value(agentKindWord(agent)); },
        [prefs, agent](const QString& model) { prefs->setBuildModel(agent, model); }, m_services.lister);
    m_picker = new AgentModelPicker(choice, m_theme);
    connect(&m_prefs, &Preferences::buildModelsChanged, m_picker, [choice] { Q_EMIT choice->changed(); });
    m_pickerHost->layout()->addWidget(m_picker);
    if (m_known)
        choice->setBinary(m_path);
}

void BuildSettings::showAccess()
{
    const QList<BuildAccess> options = buildAccessOptions(m_agent);
    // The segments are rebuilt only the first time or when the agent allows a different set of
    // access levels. The selection below is re-set every time.
    if (!m_accessSegments || options != m_accessOptions) {
        m_accessOptions = options;
        clearLayout(m_accessHost);
        SoftOptions titled;
        for (const BuildAccess access : options)
            titled.append({ QVariant::fromValue(int(access)), accessTitle(access), std::nullopt });
        m_accessSegments = new SoftSegmented(titled, m_theme, false);
        connect(m_accessSegments, &SoftSegmented::chosen, this,
            [this](const QVariant& value) { m_prefs.setBuildAccess(BuildAccess(value.toInt())); });
        m_accessHost->layout()->addWidget(
            PaneLayout::line({ m_accessSegments, nullptr }, 0, QMargins(14, 12, 14, 12)));
    }
    m_accessSegments->setSelection(QVariant::fromValue(int(m_prefs.buildAccess())));
    // The footer text depends on both the agent and the access level, and is set only when the
    // section has a footer widget.
    if (m_access->footer())
        m_access->footer()->setText(accessFooter(m_agent, m_prefs.buildAccess()));
}

void BuildSettings::showRules()
{
    const RulesByFolder& rules = m_prefs.buildRules();
    // The old rules section is taken out of the layout and deleted later, then rebuilt from the
    // current rules.
    if (m_rules) {
        m_rulesHost->layout()->removeWidget(m_rules);
        m_rules->hide();
        m_rules->deleteLater();
    }
    qsizetype count = 0;
    for (const QStringList& list : rules)
        count += list.size();
    // The host is hidden when no folder holds a rule, including when every folder's list is empty.
    m_rulesHost->setVisible(count > 0);
    if (count == 0)
        return;
    m_rules = new SoftSection(QStringLiteral("Always allowed"), m_theme,
        QStringLiteral(
            "From “Always allow” on a permission card: agents do these without asking, in that folder."));
    auto* forget = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Forget All"), m_theme);
    // Forget All stores an empty map, and the buildRulesChanged signal then hides the section.
    connect(forget, &QAbstractButton::clicked, this, [this] { m_prefs.setBuildRules({}); });
    m_rules->addRow(new SoftRow(rulesSummary(rules), rulesDetail(rules), m_theme, false, forget));
    m_rulesHost->layout()->addWidget(m_rules);
}

void BuildSettings::followHistory()
{
    // Clearing is possible only with a history service that reports canClear().
    if (m_clearHistory)
        m_clearHistory->setEnabled(m_services.history && m_services.history->canClear());
}

void BuildSettings::confirmClear()
{
    // Only one confirmation is open at a time.
    if (m_confirm)
        return;
    m_confirm = new QMessageBox(QMessageBox::Warning, QStringLiteral("Clear Build Undo history?"),
        QStringLiteral("Clear Build Undo history?"), QMessageBox::NoButton, window());
    m_confirm->setInformativeText(
        QStringLiteral("You will no longer be able to Undo or Redo previous builds. This "
                       "removes only Quillhaven’s snapshots, not your workspace files."));
    QPushButton* clear = m_confirm->addButton(QStringLiteral("Clear History"), QMessageBox::DestructiveRole);
    m_confirm->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // The dialog deletes itself on close, and open() shows it window-modal without blocking.
    m_confirm->setAttribute(Qt::WA_DeleteOnClose);
    // The QPointer lets a click after the history object is gone do nothing.
    const QPointer<SnapshotHistory> history(m_services.history);
    connect(m_confirm, &QMessageBox::buttonClicked, this, [history, clear](QAbstractButton* button) {
        // The build side says how the clearing ended, as a notice on the open deck.
        if (button == clear && history)
            history->clear();
    });
    m_confirm->open();
}

void BuildSettings::setUp(AgentSetup::Step step)
{
    const QPointer<BuildSettings> self(this);
    const AgentKind agent = m_agent;
    // The notice is dropped if the pane is gone, or if the agent changed while set-up ran.
    m_services.setUp(m_agent, step, this, [self, agent](const QString& notice) {
        if (!self || self->m_agent != agent)
            return;
        self->m_setUpNotice = notice;
        self->showPresence();
    });
}

QString BuildSettings::rulesSummary(const QMap<QString, QStringList>& rules)
{
    // {A: [x, y], B: [z], C: []} gives "3 things in 2 folders"; an empty list counts as no folder.
    // One rule in one folder gives "1 thing in 1 folder".
    qsizetype things = 0;
    qsizetype folders = 0;
    for (const QStringList& list : rules) {
        things += list.size();
        if (!list.isEmpty())
            ++folders;
    }
    return QStringLiteral("%1 thing%2 in %3 folder%4")
        .arg(things)
        .arg(things == 1 ? QString() : QStringLiteral("s"))
        .arg(folders)
        .arg(folders == 1 ? QString() : QStringLiteral("s"));
}

QString BuildSettings::rulesDetail(const QMap<QString, QStringList>& rules)
{
    // Collects at most the first four rules in map order, folder by folder. Six rules show only
    // the first four joined by " · ".
    QStringList first;
    for (const QStringList& list : rules) {
        for (const QString& rule : list) {
            if (first.size() == 4)
                return first.join(QStringLiteral(" · "));
            first.append(rule);
        }
    }
    return first.join(QStringLiteral(" · "));
}

QString BuildSettings::shownPath(const QString& path, const QString& home)
{
    // An empty home leaves the path as it is.
    if (home.isEmpty())
        return path;
    // Every occurrence of home is replaced. With home /home/a, /home/a/.local/bin/claude shows as
    // ~/.local/bin/claude.
    return QString(path).replace(home, QStringLiteral("~"), Qt::CaseSensitive);
}

QString BuildSettings::accessFooter(AgentKind agent, BuildAccess access)
{
    switch (access) {
    case BuildAccess::Edit:
        if (agent == AgentKind::Codex)
            return QStringLiteral(
                "Codex cannot enforce editing without commands. Choose command access before "
                "building.");
        return QStringLiteral(
            "Changes files in the folder. Before it runs a command or uses the web, it asks you on a card.");
    case BuildAccess::Commands:
        return QStringLiteral(
            "Changes files and runs commands like installs, builds and tests, inside the folder.");
    case BuildAccess::Full:
        return QStringLiteral("No sandbox and no limits. Only for folders and agents you trust completely.");
    }
    return {};
}

} // namespace qh
