/*
 * Builds the popover panel that starts builds. The panel has a build group (folder row, agent
 * picker, instruction field, caption, a "Build “…”" button), a set-up group shown when no building
 * agent is found, and the list of runs now working. It follows the session's project and focus and
 * the preferences. lookUpAgent resolves the deck's agent and chooses which group shows, and
 * refresh fills the labels from the deck and the target card. The target is the focused card, else
 * the deck's root. Controls that leave the panel call the done callback to close the popover
 * before handing on their work.
 */
#include "BuildUI/BuildPanel.h"

#include "App/Preferences.h"
#include "BuildSide/BuildAgentChoice.h"
#include "BuildSide/BuildState.h"
#include "BuildUI/ElidedLabel.h"
#include "BuildUI/RunList.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftTextField.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/ToolSymbol.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

// Plain-text format so that titles and paths containing markup are shown literally.
QLabel* panelText(const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void inkLabel(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Draws at the device pixel ratio so the 16-point icon stays sharp: a ratio of 2 gives a 32×32
// pixmap that lays out as 16×16.
QPixmap folderPicture(const QColor& color, qreal ratio)
{
    const qreal side = 16;
    QPixmap picture(QSize(int(side * ratio), int(side * ratio)));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    ToolSymbol::paint(painter, QStringLiteral("folder"), QRectF(0, 0, side, side), 12, color, 1.4);
    return picture;
}

// Only spaces and tabs count as blanks here.
QString trimmedOfBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace

// Widgets are made before they are connected, themed and filled. The field must exist before it
// becomes the focus proxy, and setTheme and refresh touch every widget. The first refresh finds no
// lookup yet and starts one.
BuildPanel::BuildPanel(ProjectSession& session, Preferences& prefs, const BuildState& builds, RunTick& tick,
    const DeckTheme& theme, Actions actions, RunRow::Actions rowActions, std::function<void()> done,
    QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_prefs(prefs)
    , m_theme(theme)
    , m_actions(std::move(actions))
    , m_done(std::move(done))
    , m_column(new QVBoxLayout(this))
{
    setFixedWidth(panelWidth);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(spacing);
    // Min-and-max size lets the popover follow the panel's height as groups and runs show and
    // hide.
    m_column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_heading = RunList::heading(QStringLiteral("BUILD"), theme, this);
    m_column->addWidget(m_heading);
    makeBuildGroup(theme);
    makeSetUpGroup(theme);
    makeRunList(builds, tick, std::move(rowActions), theme);

    // The popover that shows the panel gives it the keyboard: it goes to the instruction.
    setFocusProxy(m_field);
    connectControls();
    followSources(session, prefs);
    setTheme(theme);
    followText();
    refresh();
}

// The build group: folder, agent, instruction, caption, "Build “…”".
void BuildPanel::makeBuildGroup(const DeckTheme& theme)
{
    m_buildGroup = new QWidget(this);
    auto* group = new QVBoxLayout(m_buildGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(spacing);
    group->addLayout(makeFolderRow(theme));
    // The picker row starts empty; refreshPicker puts the segmented control into it once any
    // installed agent is known.
    m_pickerRow = new QVBoxLayout;
    m_pickerRow->setContentsMargins(0, 0, 0, 0);
    group->addLayout(m_pickerRow);
    group->addLayout(makeInstruction(theme));
    m_buildThis = new SoftButton(SoftButton::Kind::Secondary, QString(), theme, m_buildGroup);
    group->addWidget(m_buildThis, 0, Qt::AlignLeft);
    m_column->addWidget(m_buildGroup);
}

QLayout* BuildPanel::makeFolderRow(const DeckTheme& theme)
{
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    // The icon's pixmap is set by setTheme, which draws it in the theme's muted colour.
    m_folderIcon = new QLabel(m_buildGroup);
    m_folderIcon->setFixedSize(16, 16);
    folderRow->addWidget(m_folderIcon);
    auto* folderText = new QVBoxLayout;
    folderText->setSpacing(1);
    m_folderName = panelText(Brand::text(13, FontWeight::Semibold, false), m_buildGroup);
    m_folderLine = new ElidedLabel(m_buildGroup);
    m_folderLine->setFont(Brand::text(11, FontWeight::Regular, false));
    folderText->addWidget(m_folderName);
    folderText->addWidget(m_folderLine);
    folderRow->addLayout(folderText, 1);
    folderRow->addSpacing(6);
    m_change = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Choose…"), theme, m_buildGroup);
    folderRow->addWidget(m_change);
    m_reveal = new SoftButton(SoftButton::Kind::Quiet, QString(), theme, m_buildGroup);
    m_reveal->setSymbol(QStringLiteral("arrow.up.forward.square"));
    m_reveal->setToolTip(QStringLiteral("Show in File Manager"));
    m_reveal->setAccessibleName(QStringLiteral("Show in File Manager"));
    folderRow->addWidget(m_reveal);
    return folderRow;
}

QLayout* BuildPanel::makeInstruction(const DeckTheme& theme)
{
    auto* instruction = new QVBoxLayout;
    instruction->setSpacing(6);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    m_field = new SoftTextField(QString(), theme, m_buildGroup);
    fieldRow->addWidget(m_field, 1);
    m_build = new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Build"), theme, m_buildGroup);
    fieldRow->addWidget(m_build);
    instruction->addLayout(fieldRow);
    m_ways = new SoftButton(
        SoftButton::Kind::Secondary, QStringLiteral("Try 3 ways at once"), theme, m_buildGroup);
    // The "ways" button stays hidden until text is typed, as followText decides.
    m_ways->setToolTip(waysHelp());
    instruction->addWidget(m_ways, 0, Qt::AlignLeft);
    m_caption = panelText(Brand::text(11, FontWeight::Regular, false), m_buildGroup);
    m_caption->setWordWrap(true);
    instruction->addWidget(m_caption);
    return instruction;
}

// The set-up group, when no agent that can build is installed.
void BuildPanel::makeSetUpGroup(const DeckTheme& theme)
{
    m_setUpGroup = new QWidget(this);
    auto* setUp = new QVBoxLayout(m_setUpGroup);
    setUp->setContentsMargins(0, 0, 0, 0);
    setUp->setSpacing(spacing);
    m_explanation = panelText(Brand::text(12.5, FontWeight::Regular, false), m_setUpGroup);
    m_explanation->setWordWrap(true);
    m_explanation->setText(setUpText());
    setUp->addWidget(m_explanation);
    m_setUp = new SoftButton(
        SoftButton::Kind::Primary, QStringLiteral("Set up in Settings"), theme, m_setUpGroup);
    setUp->addWidget(m_setUp, 0, Qt::AlignLeft);
    m_column->addWidget(m_setUpGroup);
}

// What works now, in every deck, under a hairline.
void BuildPanel::makeRunList(
    const BuildState& builds, RunTick& tick, RunRow::Actions rowActions, const DeckTheme& theme)
{
    m_hairline = new QWidget(this);
    auto* ruleBox = new QVBoxLayout(m_hairline);
    ruleBox->setContentsMargins(0, 2, 0, 2);
    m_rule = new QWidget(m_hairline);
    m_rule->setFixedHeight(1);
    m_rule->setAutoFillBackground(true);
    ruleBox->addWidget(m_rule);
    m_column->addWidget(m_hairline);
    m_runs = new RunList(builds, theme, tick, std::move(rowActions), m_done, this);
    m_column->addWidget(m_runs);
    // A change in the run rows re-runs refresh, which shows or hides the hairline and list.
    connect(m_runs, &RunList::rowsChanged, this, &BuildPanel::refresh);
}

// A control that leaves the panel closes the popover before it hands on its work.
void BuildPanel::connectControls()
{
    connect(m_field, &SoftTextField::textEdited, this, &BuildPanel::followText);
    connect(m_field, &SoftTextField::submitted, this, [this] { send(1); });
    connect(m_build, &QAbstractButton::clicked, this, [this] { send(1); });
    connect(m_ways, &QAbstractButton::clicked, this, [this] { send(3); });
    // The callback is copied into a local before the done callback closes the popover, and the
    // call then uses the copy rather than reading the member again.
    connect(m_change, &QAbstractButton::clicked, this, [this] {
        const auto choose = m_actions.chooseWorkspace;
        if (m_done)
            m_done();
        if (choose)
            choose();
    });
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        // Reveal needs a session, a workspace and a callback; missing any one does nothing.
        if (m_session && m_session->project().workspace && m_actions.revealFolder)
            m_actions.revealFolder(*m_session->project().workspace);
    });
    connect(m_buildThis, &QAbstractButton::clicked, this, &BuildPanel::buildTarget);
    connect(m_setUp, &QAbstractButton::clicked, this, [this] {
        const auto open = m_actions.openBuildSettings;
        if (m_done)
            m_done();
        if (open)
            open();
    });
}

void BuildPanel::followSources(ProjectSession& session, Preferences& prefs)
{
    connect(&session, &ProjectSession::projectChanged, this, &BuildPanel::refresh);
    connect(&session.view(), &SessionViewState::focusIDChanged, this, &BuildPanel::refresh);
    // A change of the agent choice, the agent kind or the agent revision re-runs the lookup; a
    // newly found agent path only rebuilds the picker.
    for (const auto signal : { &Preferences::buildAgentChoiceChanged, &Preferences::agentKindChanged })
        connect(&prefs, signal, this, &BuildPanel::lookUpAgent);
    connect(&prefs, &Preferences::agentRevisionChanged, this, &BuildPanel::lookUpAgent);
    connect(&prefs, &Preferences::buildPathFound, this, &BuildPanel::refreshPicker);
}

// The target is resolved before the popover closes. The session is held by a QPointer so that a
// session destroyed while closing is not used.
void BuildPanel::buildTarget()
{
    if (!m_session)
        return;
    const std::optional<Card> aim = target(m_session->project(), m_session->view().focusID());
    if (!aim)
        return;
    const QPointer<ProjectSession> session = m_session;
    if (m_done)
        m_done();
    if (session)
        session->buildThis(aim->id);
}

BuildPanel::~BuildPanel() = default;

// With no focus, or a focus id no longer in the deck, this falls back to the deck's root, which
// may itself be absent.
std::optional<Card> BuildPanel::target(const Project& deck, const std::optional<QUuid>& focus)
{
    if (focus)
        if (const Card* card = deck.cards.find(*focus))
            return *card;
    return deck.root();
}

// Same rule, with a root the caller already computed so the deck's cards are not walked twice.
std::optional<Card> BuildPanel::target(
    const Project& deck, const std::optional<QUuid>& focus, const std::optional<Card>& root)
{
    if (focus)
        if (const Card* card = deck.cards.find(*focus))
            return *card;
    return root;
}

QString BuildPanel::placeholder(const std::optional<Card>& target)
{
    return target && target->isBuild() ? QStringLiteral("What next?")
                                       : QStringLiteral("What should it build?");
}

// With no target or no root, the deck has nothing to build on yet. A build card continues its run,
// and any other card starts a build that takes the card's path as context.
QString BuildPanel::caption(const std::optional<Card>& target, bool hasRoot)
{
    if (!target || !hasRoot)
        return QStringLiteral("Starts this deck with a build.");
    const QString title = Text::clip(target->title, 6);
    if (target->isBuild())
        return QStringLiteral("Continues from “") + title + QStringLiteral("”.");
    return QStringLiteral("Builds from “") + title + QStringLiteral("”, with its path as context.");
}

// Only a non-build target in a deck with a root gets the "Build “…”" button.
std::optional<QString> BuildPanel::buildThisTitle(const std::optional<Card>& target, bool hasRoot)
{
    if (!target || target->isBuild() || !hasRoot)
        return std::nullopt;
    return QStringLiteral("Build “") + Text::clip(target->title, 6) + QStringLiteral("”");
}

// cleanPath drops a trailing slash, so "/a/site/" names "site". A path whose file name is empty,
// such as "/", is shown whole.
QString BuildPanel::folderName(const std::optional<QString>& workspace)
{
    if (!workspace)
        return QStringLiteral("No folder yet");
    const QString name = QFileInfo(QDir::cleanPath(*workspace)).fileName();
    return name.isEmpty() ? *workspace : name;
}

// Every occurrence of home is turned into "~", so "/home/a/site" with home "/home/a" reads
// "~/site". Home "/" is skipped because it would replace every slash.
QString BuildPanel::folderLine(const std::optional<QString>& workspace, const QString& home, AgentKind agent)
{
    if (!workspace)
        return QStringLiteral("Choose where ") + agentDisplayName(agent) + QStringLiteral(" works");
    QString line = *workspace;
    if (!home.isEmpty() && home != u"/")
        line.replace(home, QStringLiteral("~"));
    return line;
}

QString BuildPanel::setUpText()
{
    return QStringLiteral("Building needs Claude Code or Codex on this computer. They use the account you "
                          "already have, so there's no key to add.");
}

QString BuildPanel::waysHelp()
{
    return QStringLiteral("Three runs side by side, each in its own copy of the folder. You keep one.");
}

QString BuildPanel::captionText() const
{
    return m_caption->text();
}

QString BuildPanel::folderNameText() const
{
    return m_folderName->text();
}

QString BuildPanel::folderLineText() const
{
    return m_folderLine->fullText();
}

QString BuildPanel::explanationText() const
{
    return m_explanation->text();
}

QString BuildPanel::home() const
{
    return QDir::homePath();
}

void BuildPanel::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    RunList::colourHeading(m_heading, theme);
    inkLabel(m_folderName, theme.ink);
    inkLabel(m_folderLine, theme.muted);
    inkLabel(m_caption, theme.muted);
    inkLabel(m_explanation, theme.body);
    m_folderIcon->setPixmap(folderPicture(theme.muted, devicePixelRatioF()));
    // Every button is re-themed. The picker may not exist yet, so it is checked first.
    for (SoftButton* button : { m_change, m_reveal, m_build, m_ways, m_buildThis, m_setUp })
        button->setTheme(theme);
    m_field->setTheme(theme);
    if (m_picker)
        m_picker->setTheme(theme);
    m_runs->setTheme(theme);
    QPalette rule = m_rule->palette();
    rule.setColor(QPalette::Window, theme.rule);
    m_rule->setPalette(rule);
    update();
}

void BuildPanel::lookUpAgent()
{
    if (!m_session)
        return;
    // m_lookedUpFor records which deck choice this lookup serves, so refresh can tell when the
    // deck's choice has moved on.
    const std::optional<AgentKind> own = m_session->project().buildAgent;
    m_lookedUpFor = own;
    // Each lookup takes a new number. A result is used only while this panel still exists and its
    // number is still the latest, so an older result can't overwrite a newer choice.
    const quint64 lookup = ++m_lookup;
    const QPointer<BuildPanel> self(this);
    // The same choice the start of a build makes, so what shows is what would build.
    BuildAgentChoice::find(m_prefs, own, std::nullopt, this,
        [self, lookup](const std::optional<std::pair<AgentKind, QString>>& found, bool) {
            if (!self || self->m_lookup != lookup)
                return;
            self->m_agent = found ? std::optional(found->first) : std::nullopt;
            // A found agent shows the build group; finding none shows the set-up group.
            self->m_form = found ? Form::Build : Form::SetUp;
            self->refresh();
        });
    refreshPicker();
}

void BuildPanel::refreshPicker()
{
    QList<AgentKind> options;
    // A builder whose path isn't known yet is sought and left out for now; the buildPathFound
    // signal calls this again once it is known. A known-missing path is left out.
    for (const AgentKind kind : Preferences::builders()) {
        const auto known = m_prefs.knownBuildPath(kind);
        if (!known)
            m_prefs.seekBuildPath(kind);
        else if (*known)
            options.append(kind);
    }
    // The picker is rebuilt only when the available agents change, or when no picker exists yet.
    // It is deleted before rebuilding, and with no available agent none is made.
    const bool rebuild = options != m_options || !m_picker;
    m_options = options;
    if (rebuild) {
        delete m_picker;
        m_picker = nullptr;
        if (!options.isEmpty()) {
            SoftOptions choices;
            for (const AgentKind kind : std::as_const(options))
                choices.append({ QVariant::fromValue(int(kind)), agentDisplayName(kind), std::nullopt });
            m_picker = new SoftSegmented(choices, m_theme, true, m_buildGroup);
            connect(m_picker, &SoftSegmented::chosen, this,
                [this](const QVariant& value) { chooseAgent(AgentKind(value.toInt())); });
            m_pickerRow->addWidget(m_picker, 0, Qt::AlignLeft);
        }
    }
    // With no resolved agent, nothing is selected.
    if (m_picker)
        m_picker->setSelection(m_agent ? QVariant::fromValue(int(*m_agent)) : QVariant());
}

void BuildPanel::chooseAgent(AgentKind agent)
{
    // Choosing the agent already set is a no-op, which avoids an edit that changes nothing.
    if (!m_session || m_session->project().buildAgent == agent)
        return;
    // The deck's own choice; the settings stay as they are.
    m_session->edits().setBuildAgent(agent);
}

void BuildPanel::refresh()
{
    if (!m_session)
        return;
    const Project& deck = m_session->project();
    // When the deck's agent differs from the one last looked up, refresh stops here. The lookup's
    // result calls refresh again with the group and agent settled.
    if (!m_lookedUpFor || *m_lookedUpFor != deck.buildAgent) {
        lookUpAgent();
        return;
    }
    // The deck's cards are walked once, for its root: the focus is looked up by its id.
    const std::optional<Card> root = deck.root();
    const std::optional<Card> aim = target(deck, m_session->view().focusID(), root);
    const bool hasRoot = root.has_value();
    m_buildGroup->setVisible(m_form == Form::Build);
    m_setUpGroup->setVisible(m_form == Form::SetUp);
    // Build-group labels are filled only once an agent is resolved, since the folder line names
    // it.
    if (m_form == Form::Build && m_agent) {
        m_folderName->setText(folderName(deck.workspace));
        m_change->setLabel(deck.workspace ? QStringLiteral("Change…") : QStringLiteral("Choose…"));
        m_reveal->setVisible(deck.workspace.has_value());
        // Shortened in its middle to the width the row leaves it.
        const QString line = folderLine(deck.workspace, home(), *m_agent);
        m_folderLine->setFullText(line);
        m_folderLine->setToolTip(line);
        m_field->setPlaceholder(placeholder(aim));
        m_caption->setText(caption(aim, hasRoot));
        const std::optional<QString> buildThis = buildThisTitle(aim, hasRoot);
        m_buildThis->setVisible(buildThis.has_value());
        if (buildThis)
            m_buildThis->setLabel(*buildThis);
        if (m_picker)
            m_picker->setSelection(QVariant::fromValue(int(*m_agent)));
    }
    // The hairline and run list show only while some run is listed.
    const bool working = !m_runs->isEmpty();
    m_hairline->setVisible(working);
    m_runs->setVisible(working);
}

void BuildPanel::followText()
{
    // Text made only of spaces and tabs leaves Build disabled and hides the three-ways button.
    const bool typed = !trimmedOfBlanks(m_field->text()).isEmpty();
    m_build->setEnabled(typed);
    m_ways->setVisible(typed);
}

void BuildPanel::send(int ways)
{
    if (!m_session)
        return;
    // ways is 1 for Build or Enter, and 3 for "Try 3 ways at once"; blank text sends nothing.
    const QString instruction = m_field->text().trimmed();
    if (instruction.isEmpty())
        return;
    // The field is cleared and followText re-run, so Build is disabled again and the three-ways
    // button is hidden before the popover closes.
    m_field->setText(QString());
    followText();
    const QPointer<ProjectSession> session = m_session;
    // The actions, target id and session pointer are captured before the done callback runs, and
    // the session is checked again afterwards before submitting.
    const Actions actions = m_actions;
    const std::optional<Card> aim = target(session->project(), session->view().focusID());
    const std::optional<QUuid> aimID = aim ? std::optional(aim->id) : std::nullopt;
    // The popover closes before the build starts, so its card shows uncovered.
    if (m_done)
        m_done();
    if (session && actions.submit)
        actions.submit(instruction, aimID, ways);
}

} // namespace qh
