/*
 * Builds and runs the starting-thought composer: a Think/Build switch, the thought field, a hint
 * paragraph, and a bottom row whose contents depend on the mode. Typing goes through textChanged,
 * which saves the text to the session and calls follow to refresh the key hint, the field font and
 * the "Try 3 ways" button. The mode setting, the agent lookup and project changes all lead to
 * followMode, which swaps Think's dealer and model chips for Build's row. Return and "Try 3 ways"
 * go through submit, which hands the trimmed thought either to the session's root deal or to the
 * startBuild action.
 */
#include "Composer/RootComposer.h"

#include "App/AppModel.h"
#include "App/BuildAgentLookup.h"
#include "App/Preferences.h"
#include "App/SettingsTab.h"
#include "Composer/CardSheet.h"
#include "Composer/ComposerBuildRow.h"
#include "Composer/ComposerDealer.h"
#include "Composer/ComposerModel.h"
#include "Composer/ThoughtFont.h"
#include "Controls/FadeSlide.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftText.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Session/BuildCommands.h"
#include "Session/ProjectSession.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

#include <utility>

namespace qh {

RootComposer::RootComposer(AppModel& app, ProjectSession& session, const DeckTheme& theme,
    std::function<void()> openModelSettings, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_session(session)
    , m_theme(theme)
    , m_lookup(new BuildAgentLookup(app.prefs(), this))
{
    // Default actions, used until setBuildActions replaces them; chooseFolder does nothing until
    // setBuildCommands has supplied a build side.
    m_actions.openBuildSettings = [&app] { app.openSettings(SessionHost::SettingsPage::Build); };
    m_actions.chooseFolder = [this](std::function<void()> then) {
        if (m_builds)
            m_builds->chooseWorkspace(m_session, std::move(then));
    };
    m_actions.startBuild
        = [&session](const QString& thought, int ways) { session.submitBuildRoot(thought, ways); };

    // The widget's rect includes the sheet's shadow, so every margin adds the shadow to the
    // visible padding of 26 across and 16 down.
    const QMarginsF shadow = CardSheet::shadowMargins();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(
        int(shadow.left()) + 26, int(shadow.top()) + 16, int(shadow.right()) + 26, int(shadow.bottom()) + 16);
    stack->setSpacing(10);
    // The composer is as tall as its content: it grows with the thought.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    m_mode = new SoftSegmented(
        { { false, QStringLiteral("Think"), std::nullopt }, { true, QStringLiteral("Build"), std::nullopt } },
        theme, true);
    m_mode->setToolTip(modeTip());
    // Starts on the stored mode, since the mode is a preference and not part of this deck.
    m_mode->setSelection(app.prefs().composerBuilds());
    auto* modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->addStretch();
    modeRow->addWidget(m_mode);
    stack->addLayout(modeRow);

    m_field = new ThoughtField(this);
    ThoughtFont::dress(*m_field, placeholder(), theme.ink, maxLines);
    // The field spans the sheet's inner width: 500 − 2 × 26 = 448.
    m_field->setFixedWidth(width - 2 * 26);
    stack->addWidget(m_field);

    m_hint = new SoftText(hintParagraph(), theme.bodyFont.font(), theme.muted);
    m_hint->setLineSpacing(3.5);
    m_hintFade = new FadeSlide(m_hint);
    m_hintFade->setDuration(hintFadeMs);
    m_hintFade->setEasing(QEasingCurve::OutCubic);
    // The hint fades out once anything is typed and is hidden when fully faded, so it no longer
    // takes up height in the layout.
    m_hintFade->setWhenOut(FadeSlide::WhenOut::Hide);
    stack->addWidget(m_hint);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(14);
    m_bottom = bottom;
    m_dealer = new ComposerDealer(app, session, theme, this);
    m_model = new ComposerModel(app.prefs(), theme, std::move(openModelSettings), this);
    bottom->addWidget(m_dealer);
    bottom->addWidget(m_model);
    bottom->addStretch();
    m_tryWays = new ComposerBuildRow::Item(theme, this);
    m_tryWays->setSemibold(true);
    m_tryWays->setToolTip(tryWaysTip());
    // Hidden at first; follow shows it only in Build while the text holds more than white space.
    m_tryWays->hide();
    bottom->addWidget(m_tryWays);
    m_keyHint = new SoftText(QString(), Chrome::small(), theme.muted, SoftText::Lines::One);
    m_keyHint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bottom->addWidget(m_keyHint);
    stack->addLayout(bottom);

    connect(m_field, &ThoughtField::textEdited, this, &RootComposer::textChanged);
    connect(m_field, &ThoughtField::submitted, this, [this](const QString& text) { submit(text); });
    // The button submits the same field text as Return, but asks for three ways instead of one.
    connect(m_tryWays, &QAbstractButton::clicked, this, [this] { submit(m_field->text(), 3); });
    connect(m_field, &ThoughtField::focusChanged, this, &RootComposer::focusChanged);
    // Connected before the followMode connection below, so on each project change Qt runs
    // followRoot first and followMode second.
    connect(&session, &ProjectSession::projectChanged, this, &RootComposer::followRoot);
    connect(m_mode, &SoftSegmented::chosen, this, [this](const QVariant& value) {
        m_app.prefs().setComposerBuilds(value.toBool());
        // The field takes the keyboard back, so the person goes on typing.
        m_field->setFocus(Qt::OtherFocusReason);
    });
    connect(&app.prefs(), &Preferences::composerBuildsChanged, this, &RootComposer::followMode);
    connect(m_lookup, &BuildAgentLookup::changed, this, &RootComposer::followMode);
    connect(&session, &ProjectSession::projectChanged, this, &RootComposer::followMode);
    followRoot();
    followMode();
    // A thought typed before the program last ended comes back as it was left.
    if (m_text.isEmpty() && !session.composerText().isEmpty()) {
        m_field->setText(session.composerText());
        m_field->document()->clearUndoRedoStacks();
        textChanged(m_field->text());
    }
}

bool RootComposer::builds() const
{
    return m_app.prefs().composerBuilds();
}

QString RootComposer::hintParagraph(bool builds, const std::optional<AgentKind>& agent)
{
    if (!builds)
        return QStringLiteral("An idea, problem, decision, or something you can't quite explain.");
    // Example: in Build with no usable agent this gives "Describe it in a line or a page. The
    // agent works in the folder you choose, and every step shows on its card."
    const QString who = agent ? agentDisplayName(*agent) : QStringLiteral("The agent");
    return QStringLiteral("Describe it in a line or a page. ") + who
        + QStringLiteral(" works in the folder you choose, and every step shows on its card.");
}

void RootComposer::setBuildCommands(BuildCommands* builds)
{
    m_builds = builds;
}

void RootComposer::setBuildActions(BuildActions actions)
{
    // Only non-empty actions replace the current ones, so a caller can override one action and
    // keep the defaults for the others.
    if (actions.openBuildSettings)
        m_actions.openBuildSettings = std::move(actions.openBuildSettings);
    if (actions.chooseFolder)
        m_actions.chooseFolder = std::move(actions.chooseFolder);
    if (actions.startBuild)
        m_actions.startBuild = std::move(actions.startBuild);
    // The row holds the actions it was made with.
    if (m_buildRow) {
        // Dropping the row lets followMode build a new one if Build is on; in Think no row is
        // created.
        m_bottom->removeWidget(m_buildRow);
        delete m_buildRow;
        m_buildRow = nullptr;
    }
    followMode();
}

void RootComposer::followMode()
{
    const bool building = builds();
    m_mode->setSelection(building);
    // The placeholder follows the mode: "What should we build?" in Build, "What's on your mind?"
    // in Think.
    ThoughtFont::dress(*m_field, placeholder(building), m_theme.ink, maxLines);
    std::optional<AgentKind> agent;
    if (building) {
        // A program that can't build, or one still being looked for, isn't named.
        const BuildAgentLookup::Builder builder = m_lookup->builderFor(m_session.project().buildAgent);
        // An agent is named only if the lookup has finished and found one that canBuild accepts;
        // otherwise the hint says "The agent".
        if (builder.state != BuildAgentLookup::Builder::State::Looking && builder.agent
            && BuildAgentLookup::canBuild(*builder.agent))
            agent = builder.agent;
    }
    m_hint->setText(hintParagraph(building, agent));
    // Think's dealer and model chips have no role in Build, so they are hidden rather than deleted
    // and come back unchanged.
    m_dealer->setVisible(!building);
    m_model->setVisible(!building);
    if (building && !m_buildRow) {
        // Made afresh each time Build is chosen, with its picker closed.
        m_buildRow = new ComposerBuildRow(*m_lookup, m_session, m_theme,
            { [this] { m_actions.chooseFolder({}); }, [this] { m_actions.openBuildSettings(); } }, this);
        // Inserted at index 0 so the row sits left of the stretch, where the hidden chips were,
        // with the button and key hint kept on the right.
        m_bottom->insertWidget(0, m_buildRow);
    } else if (!building && m_buildRow) {
        m_bottom->removeWidget(m_buildRow);
        delete m_buildRow;
        m_buildRow = nullptr;
    }
    follow();
}

RootComposer::KeyHint RootComposer::keyHint(const QString& text, bool focused, bool builds)
{
    // Any text at all, even a single space, changes the hint to the Return action; the ink flag
    // always matches the focus in both branches.
    if (!text.isEmpty())
        return { builds ? QStringLiteral("Return to build") : QStringLiteral("Return to deal"), focused };
    return { focused ? QStringLiteral("Ready to type") : QStringLiteral("Click to type"), focused };
}

std::optional<QString> RootComposer::submission(const QString& text)
{
    // Examples: "  hi \n" becomes "hi"; "   " leaves nothing, so the result is nullopt.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

void RootComposer::submit(const QString& text, int ways)
{
    const auto thought = submission(text);
    if (!thought)
        return;
    // In Think, the signal is emitted before the session makes the root card, as the signal's
    // contract requires.
    if (!builds()) {
        Q_EMIT submitted(*thought);
        m_session.submitRoot(*thought);
        return;
    }
    // The build side asks for what is missing (an agent, a folder) before it builds; the
    // composer keeps the text either way.
    Q_EMIT submitted(*thought);
    // ways is 1 for Return and 3 for the "Try 3 ways" button.
    m_actions.startBuild(*thought, ways);
}

void RootComposer::textChanged(const QString& text)
{
    // The emptiness before the update is recorded so the hint fades only when it changes: the
    // first character typed fades it out and deleting the last one fades it back in.
    const bool wasEmpty = m_text.isEmpty();
    m_text = text;
    // The session keeps the draft, which is where the constructor restores it from when the
    // program starts again.
    m_session.setComposerText(text);
    if (wasEmpty != m_text.isEmpty())
        fadeHint(m_text.isEmpty());
    follow();
}

void RootComposer::fadeHint(bool shown)
{
    m_hintFade->fadeTo(shown ? 1.0 : 0.0);
}

void RootComposer::focusChanged(bool focused)
{
    m_inputFocused = focused;
    follow();
    // Repaints because paintEvent gives the card sheet the focus state.
    update();
}

void RootComposer::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    // The field is re-dressed for the current mode so the placeholder and ink follow the new
    // theme.
    ThoughtFont::dress(*m_field, placeholder(builds()), theme.ink, maxLines);
    m_hint->setFont(theme.bodyFont.font());
    m_hint->setColor(theme.muted);
    m_dealer->setTheme(theme);
    m_model->setTheme(theme);
    m_mode->setTheme(theme);
    if (m_buildRow)
        m_buildRow->setTheme(theme);
    m_tryWays->setTheme(theme);
    follow();
    update();
}

void RootComposer::follow()
{
    // The field font comes from the current text, so it is recomputed on every change, not only
    // when the theme changes.
    m_field->setFont(ThoughtFont::composer(m_theme, m_text).editorFont());
    const KeyHint hint = keyHint(m_text, m_inputFocused, builds());
    m_keyHint->setText(hint.text);
    m_keyHint->setColor(hint.ink ? m_theme.ink : m_theme.muted);
    // The button needs Build mode and a non-blank thought; white space alone leaves it hidden.
    const bool ways = builds() && submission(m_text).has_value();
    if (ways)
        m_tryWays->present(ComposerBuildRow::Item::Glyph::None, tryWaysText(),
            m_theme.isDark ? Brand::copperHi : Brand::copperDeep, false);
    m_tryWays->setVisible(ways);
}

void RootComposer::followRoot()
{
    // While the deck has a root card, its title is kept so it can be returned if the card goes
    // away.
    if (const auto root = m_session.project().root()) {
        m_rootThought = root->title;
        return;
    }
    // Nothing is remembered, for example on first launch or after the thought has already been
    // returned.
    if (m_rootThought.isEmpty())
        return;
    // Set as the field's text, not typed, and the typing that once wrote it forgotten: the
    // field holds no edit to undo, so Ctrl+Z reaches the deck and brings the cards back.
    m_field->setText(std::exchange(m_rootThought, QString()));
    m_field->document()->clearUndoRedoStacks();
    // Running textChanged as if the user had typed saves the text to the session, hides the hint
    // and refreshes the key hint.
    textChanged(m_field->text());
}

void RootComposer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The sheet is drawn inside the shadow margins so its shadow stays within the widget's rect;
    // the last argument highlights the sheet while the field has focus.
    CardSheet { m_theme, CardOrigin::Root, 0.5, m_inputFocused }.paint(
        painter, QRectF(rect()).marginsRemoved(CardSheet::shadowMargins()));
}

} // namespace qh
