/*
 * Tests the build panel in two layers. First, its static decision helpers (target, placeholder,
 * caption, buildThisTitle, folderName, folderLine) are checked against fixed decks and paths. Then
 * a fixture builds a live BuildPanel over the app model's session and drives it by typing,
 * clicking and editing the deck. Every action callback appends a tagged string to `calls`, so each
 * test asserts both which actions fired and in what order. Tests assign fake agent programs to
 * `agents` before `make()`, then wait for `settled()` before reading the panel's form.
 */
#include "BuildUI/BuildPanel.h"

#include "App/Preferences.h"
#include "BuildSide/BuildState.h"
#include "BuildUI/RunList.h"
#include "BuildUI/RunTick.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftTextField.h"
#include "Session/ProjectSession.h"
#include "app/Session/SessionStage.h"
#include "app/Session/SessionTestDeck.h"

#include "TestEnvironment.h"
#include "app/App/AppTestSupport.h"
#include "app/Design/WidgetShot.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qh {
namespace {

using session_test::cardId;
using session_test::TestDeck;

// Builds a bare card with the id from cardId(n). It gets an empty BuildRun only when `build` is
// true, which is what makes it a build card for the panel.
Card titledCard(int n, const QString& title, bool build)
{
    Card card;
    card.id = cardId(n);
    card.title = title;
    if (build)
        card.build = BuildRun {};
    return card;
}

// What the panel says and offers for a deck and a focus: its target, placeholder,
// caption and "Build “…”".
TEST(BuildPanelDecisions, CaptionsAndTargetsFollowTheFocusAndTheStartingCard)
{
    // Card 1 is the root; cards 2 and 3 hang under card 1 through the last argument to add.
    TestDeck deck;
    deck.root(1, QRectF(0, 0, 300, 200));
    deck.add(2, QRectF(0, 300, 300, 200), 1);
    deck.add(3, QRectF(0, 600, 300, 200), 1);
    // The root's title is what the panel quotes when there is no focus or the focus is stale.
    deck.change(1, [](Card& card) { card.title = QStringLiteral("A tide table for the harbour"); });
    deck.change(2, [](Card& card) {
        card.title = QStringLiteral("Build: a page of tides");
        // The empty BuildRun marks card 2 as a build card, so focusing it turns the panel to "What
        // next?" and continuing.
        card.build = BuildRun {};
    });
    deck.change(
        3, [](Card& card) { card.title = QStringLiteral("  One two  three four five six seven eight"); });
    // An empty Project has no root, so no card can be a target whatever the focus names.
    const Project empty;
    const QString builds = QStringLiteral("What should it build?");
    // Each case fixes a deck and a focus and gives the expected target id, placeholder, caption
    // and "Build …" title. A nullopt buildThis means no such button title is offered.
    const struct Case {
        const char* name;
        const Project* deck;
        std::optional<QUuid> focus;
        std::optional<QUuid> target;
        QString placeholder;
        QString caption;
        std::optional<QString> buildThis;
    } cases[] = {
        { "empty deck", &empty, std::nullopt, std::nullopt, builds, "Starts this deck with a build.",
            std::nullopt },
        { "stale focus on an empty deck", &empty, cardId(9), std::nullopt, builds,
            "Starts this deck with a build.", std::nullopt },
        { "no focus", &deck.project, std::nullopt, cardId(1), builds,
            "Builds from “A tide table for the harbour”, with its path as context.",
            "Build “A tide table for the harbour”" },
        { "focus on a build card", &deck.project, cardId(2), cardId(2), "What next?",
            "Continues from “Build: a page of tides”.", std::nullopt },
        { "stale focus", &deck.project, cardId(9), cardId(1), builds,
            "Builds from “A tide table for the harbour”, with its path as context.",
            "Build “A tide table for the harbour”" },
        { "a title over six words", &deck.project, cardId(3), cardId(3), builds,
            "Builds from “One two three four five six”, with its path as context.",
            "Build “One two three four five six”" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target resolves the focus against the deck. A focus on a card that isn't there falls
        // back to the root, as the "stale focus" case expects card 1.
        const std::optional<Card> target = BuildPanel::target(*c.deck, c.focus);
        // Compares ids rather than whole cards, mapping a missing target to nullopt on both sides.
        EXPECT_EQ(target ? std::optional(target->id) : std::nullopt, c.target);
        // Whether the deck has a root is passed in separately, so caption and buildThisTitle can
        // tell a card with a starting card above it from one without.
        const bool hasRoot = c.deck->root().has_value();
        EXPECT_EQ(BuildPanel::placeholder(target), c.placeholder);
        EXPECT_EQ(BuildPanel::caption(target, hasRoot), c.caption);
        EXPECT_EQ(BuildPanel::buildThisTitle(target, hasRoot), c.buildThis);
    }
    // A card without a starting card above it (the deck lost it) starts the deck again.
    EXPECT_EQ(BuildPanel::caption(titledCard(4, "Loose", false), false), "Starts this deck with a build.");
    // The same loose card also offers no "Build …" title.
    EXPECT_EQ(BuildPanel::buildThisTitle(titledCard(4, "Loose", false), false), std::nullopt);
}

// folderName keeps only the last path component, ignoring a trailing slash. folderLine shortens a
// path under the given home to "~" and leaves a path outside it absolute; with no folder it names
// the agent kind instead.
TEST(BuildPanelDecisions, TheFolderReadsShortWithTheHomeFolderAsTilde)
{
    EXPECT_EQ(BuildPanel::folderName(std::nullopt), "No folder yet");
    EXPECT_EQ(BuildPanel::folderName(QStringLiteral("/home/ada/sites/bakery/")), "bakery");
    EXPECT_EQ(
        BuildPanel::folderLine(std::nullopt, "/home/ada", AgentKind::Codex), "Choose where Codex works");
    EXPECT_EQ(
        BuildPanel::folderLine(QStringLiteral("/home/ada/sites/bakery"), "/home/ada", AgentKind::ClaudeCode),
        "~/sites/bakery");
    EXPECT_EQ(BuildPanel::folderLine(QStringLiteral("/srv/bakery"), "/home/ada", AgentKind::ClaudeCode),
        "/srv/bakery");
}

// Programs at fixed paths, found on whatever thread looks.
AgentPrograms panelAgents(const QMap<AgentKind, QString>& paths)
{
    // Starts from `none()` and replaces only `find`. The lambda captures the map by value, so the
    // returned programs don't depend on the caller's map outliving them.
    AgentPrograms agents = AgentPrograms::none();
    agents.find = [paths](AgentKind kind) {
        return paths.contains(kind) ? std::optional<QString>(paths.value(kind)) : std::nullopt;
    };
    return agents;
}

class BuildPanelTest : public apptest::AppTest {
protected:
    // The panel goes before the model it reads.
    void TearDown() override
    {
        stage.reset();
        AppTest::TearDown();
    }
    // Starts the app model, keeps its session and wires each action to record a tagged string in
    // `calls`.
    BuildPanel* make(const DeckTheme& theme = DeckTheme::paperLight())
    {
        AppModel& model = start();
        session = model.session();
        BuildPanel::Actions actions;
        actions.chooseWorkspace = [this] { calls << "choose"; };
        actions.revealFolder = [this](const QString& folder) { calls << "reveal " + folder; };
        // Any aim other than card 1 is logged as "2"; the tests that use it only aim at cards 1
        // and 2.
        actions.submit = [this](const QString& text, const std::optional<QUuid>& aim, int ways) {
            const QString from = !aim ? QStringLiteral("none")
                : *aim == cardId(1)   ? QStringLiteral("1")
                                      : QStringLiteral("2");
            calls << QStringLiteral("build %1 from %2 ×%3").arg(text, from).arg(ways);
        };
        actions.openBuildSettings = [this] { calls << "settings"; };
        // The last callback logs "done". The expected lists show "done" ahead of the submit and
        // settings actions, so the panel calls it before those actions. The reveal click logs no
        // "done".
        panel = new BuildPanel(
            *session, model.prefs(), builds, tick, theme, actions, {}, [this] { calls << "done"; });
        // The stage hosts the panel in a themed window and owns it from here on.
        stage = std::make_unique<test::Stage>(theme, panel);
        return panel;
    }
    bool settled() const
    {
        // Waits up to 10000 ms for the panel to leave the Looking form. It returns false on
        // timeout, which is why every test ASSERTs it before checking the form.
        return test::waitFor([this] { return panel->form() != BuildPanel::Form::Looking; }, 10000);
    }
    // Edits the session's project outside the undo history, as if the deck had changed on its own.
    void setDeck(std::function<void(Project&)> edit) { SessionStage::changeWithoutUndo(*session, edit); }
    // Types through real key clicks on the editor, so the panel reacts to the text as it would to
    // a person.
    void type(const QString& text) { QTest::keyClicks(panel->field()->editor(), text); }

    // The manual clock only moves when a test advances it, and it drives the panel's RunTick.
    ManualClock ticks;
    RunTick tick { ticks };
    // The published builds that the panel's run list reads; tests set them with setRuns.
    BuildState builds;
    ProjectSession* session = nullptr;
    BuildPanel* panel = nullptr;
    std::unique_ptr<test::Stage> stage;
    QStringList calls;
};

TEST_F(BuildPanelTest, WithoutAnInstalledBuilderItOffersSetUpInSettings)
{
    make();
    ASSERT_TRUE(settled());
    EXPECT_EQ(panel->form(), BuildPanel::Form::SetUp);
    EXPECT_FALSE(panel->field()->isVisible());
    EXPECT_TRUE(panel->setUpButton()->isVisible());
    EXPECT_EQ(panel->explanationText(),
        "Building needs Claude Code or Codex on this computer. They use the account you already have, so "
        "there's no key to add.");
    // Clicking the set-up button logs "done" and then opens build settings.
    panel->setUpButton()->click();
    EXPECT_EQ(calls, QStringList({ "done", "settings" }));
}

TEST_F(BuildPanelTest, ADeckThatNamesAMissingAgentSetsUpEvenWithTheOtherInstalled)
{
    // Only the other agent's program is found.
    agents = panelAgents({ { AgentKind::Codex, "/usr/local/bin/codex" } });
    make();
    ASSERT_TRUE(settled());
    // The panel first offers building with the one program it found.
    EXPECT_EQ(panel->form(), BuildPanel::Form::Build);
    // Naming an agent whose program wasn't found sends the panel back to set-up.
    setDeck([](Project& deck) { deck.buildAgent = AgentKind::ClaudeCode; });
    // The form follows the deck edit after it, so the test waits rather than checking at once.
    EXPECT_TRUE(test::waitFor([&] { return panel->form() == BuildPanel::Form::SetUp; }));
}

TEST_F(BuildPanelTest, OnlyCodexInstalledNamesCodexAndAnEmptyDeckStartsWithABuild)
{
    agents = panelAgents({ { AgentKind::Codex, "/usr/local/bin/codex" } });
    make();
    ASSERT_TRUE(settled());
    EXPECT_EQ(panel->form(), BuildPanel::Form::Build);
    EXPECT_EQ(panel->agent(), AgentKind::Codex);
    // The agent picker may appear only after the panel settles, hence the wait.
    ASSERT_TRUE(test::waitFor([&] { return panel->picker() != nullptr; }));
    // With one program found, the picker offers just that one agent.
    EXPECT_EQ(panel->picker()->options().size(), 1);
    EXPECT_EQ(panel->picker()->options().front().title, "Codex");
    EXPECT_EQ(panel->folderNameText(), "No folder yet");
    EXPECT_EQ(panel->folderLineText(), "Choose where Codex works");
    EXPECT_EQ(panel->folderButton()->label(), "Choose…");
    EXPECT_FALSE(panel->revealButton()->isVisible());
    EXPECT_EQ(panel->field()->placeholder(), "What should it build?");
    EXPECT_EQ(panel->captionText(), "Starts this deck with a build.");
    EXPECT_FALSE(panel->buildThisButton()->isVisible());
    EXPECT_FALSE(panel->runList()->isVisible());

    // The popover's focus lands in the field: typing right away writes the instruction.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->host()));
    panel->setFocus(Qt::PopupFocusReason);
    EXPECT_TRUE(test::waitFor([&] { return panel->field()->editor()->hasFocus(); }));

    // Spaces alone send nothing.
    type(QStringLiteral("   "));
    EXPECT_FALSE(panel->buildButton()->isEnabled());
    EXPECT_FALSE(panel->waysButton()->isVisible());
    QTest::keyClick(panel->field()->editor(), Qt::Key_Return);
    EXPECT_TRUE(calls.isEmpty());

    // The trailing space is dropped from the submitted text, as the logged "a tide page" shows.
    type(QStringLiteral("a tide page "));
    EXPECT_TRUE(panel->buildButton()->isEnabled());
    EXPECT_TRUE(panel->waysButton()->isVisible());
    EXPECT_EQ(panel->waysButton()->toolTip(),
        "Three runs side by side, each in its own copy of the folder. You keep one.");
    panel->buildButton()->click();
    EXPECT_EQ(calls, QStringList({ "done", "build a tide page from none ×1" }));
    // The field clears after a submit, ready for the next instruction.
    EXPECT_EQ(panel->field()->text(), QString());
    calls.clear();
    type(QStringLiteral("three tides"));
    // The ways button submits the same way with three runs instead of one.
    panel->waysButton()->click();
    EXPECT_EQ(calls, QStringList({ "done", "build three tides from none ×3" }));
}

TEST_F(BuildPanelTest, SendsFromTheTargetAsABuildADoorOrThreeWays)
{
    agents = panelAgents({ { AgentKind::ClaudeCode, "/usr/local/bin/claude" } });
    make();
    // A folder under the home path, so the folder line reads with "~".
    const QString folder = QDir::homePath() + QStringLiteral("/sites/harbour");
    // Replaces the deck's cards with a root and a build card under it, and sets the workspace in
    // the same undo-free edit.
    setDeck([&](Project& deck) {
        TestDeck cards;
        cards.root(1, QRectF(0, 0, 300, 200));
        cards.add(2, QRectF(0, 300, 300, 200), 1);
        cards.change(1, [](Card& card) { card.title = QStringLiteral("Harbour tides"); });
        cards.change(2, [](Card& card) {
            card.title = QStringLiteral("Build: tide page");
            card.build = BuildRun {};
        });
        deck.cards = cards.project.cards;
        deck.workspace = folder;
    });
    ASSERT_TRUE(settled());
    EXPECT_EQ(panel->folderNameText(), "harbour");
    EXPECT_EQ(panel->folderLineText(), "~/sites/harbour");
    EXPECT_EQ(panel->folderButton()->label(), "Change…");
    EXPECT_TRUE(panel->revealButton()->isVisible());
    panel->revealButton()->click();
    // Reveal passes the full folder path and logs no "done" before it.
    EXPECT_EQ(calls, QStringList({ "reveal " + folder }));
    calls.clear();

    // No focus: from the starting card.
    EXPECT_EQ(panel->buildThisButton()->label(), "Build “Harbour tides”");
    type(QStringLiteral("add a chart"));
    // Return in the field submits like the build button, aimed at the root when nothing is
    // focused.
    QTest::keyClick(panel->field()->editor(), Qt::Key_Return);
    EXPECT_EQ(calls, QStringList({ "done", "build add a chart from 1 ×1" }));
    calls.clear();

    // Focus on a build card: the instruction becomes the person's door on it.
    SessionStage::view(*session).setFocusID(cardId(2));
    EXPECT_EQ(panel->field()->placeholder(), "What next?");
    EXPECT_EQ(panel->captionText(), "Continues from “Build: tide page”.");
    EXPECT_FALSE(panel->buildThisButton()->isVisible());
    type(QStringLiteral("make it blue"));
    panel->buildButton()->click();
    EXPECT_EQ(calls, QStringList({ "done", "build make it blue from 2 ×1" }));
    calls.clear();
    type(QStringLiteral("make it green"));
    panel->waysButton()->click();
    EXPECT_EQ(calls, QStringList({ "done", "build make it green from 2 ×3" }));
}

TEST_F(BuildPanelTest, ChoosingAnAgentWritesTheDeckAloneAndWorkingNowFollowsTheBuilds)
{
    agents = panelAgents(
        { { AgentKind::ClaudeCode, "/usr/local/bin/claude" }, { AgentKind::Codex, "/usr/local/bin/codex" } });
    make();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(test::waitFor([&] { return panel->picker() && panel->picker()->options().size() == 2; }));
    // With both programs found and no choice made, the panel uses AgentKind::ClaudeCode.
    EXPECT_EQ(panel->agent(), AgentKind::ClaudeCode);
    // Emits the picker's choice directly, wrapping the kind as an int in a QVariant the way the
    // options carry it.
    Q_EMIT panel->picker()->chosen(QVariant::fromValue(int(AgentKind::Codex)));
    EXPECT_EQ(session->project().buildAgent, AgentKind::Codex);
    // The choice is written only to the deck; the app-wide preference stays unset.
    EXPECT_EQ(app->prefs().buildAgentChoice(), std::nullopt);
    EXPECT_TRUE(test::waitFor([&] { return panel->agent() == AgentKind::Codex; }));
    EXPECT_EQ(panel->folderLineText(), "Choose where Codex works");

    // A live build of another deck: the run list shows builds from every deck, not just this one.
    LiveBuild other;
    other.id = QUuid::createUuid();
    other.projectID = QUuid::createUuid();
    other.deckName = QStringLiteral("Another deck");
    other.label = QStringLiteral("Tide chart");
    other.run.status = BuildRun::Status::Queued;
    builds.setRuns({ other });
    // The run list shows while there is any published build and hides once the list is empty.
    EXPECT_TRUE(panel->runList()->isVisible());
    ASSERT_EQ(panel->runList()->rows().size(), 1);
    EXPECT_EQ(panel->runList()->rows().front()->build().deckName, "Another deck");
    builds.setRuns({});
    EXPECT_FALSE(panel->runList()->isVisible());
}

TEST_F(BuildPanelTest, PaintsItsPartsInLightAndDark)
{
    for (const DeckTheme& theme : { DeckTheme::paperLight(), DeckTheme::paperDark() }) {
        SCOPED_TRACE(theme.isDark ? "dark" : "light");
        agents = panelAgents({ { AgentKind::ClaudeCode, "/usr/local/bin/claude" } });
        // Builds a fresh panel in each theme.
        make(theme);
        ASSERT_TRUE(settled());
        QApplication::processEvents();
        // Grabs the whole host window in RGB32 so each control's drawn region can be checked on
        // the same pixels.
        const QImage shot = stage->host().grab().toImage().convertToFormat(QImage::Format_RGB32);
        test::expectDrawn(shot, stage->host(), *panel->buildButton(), "Build");
        test::expectDrawn(shot, stage->host(), *panel->field(), "the field", 0.01);
        test::expectDrawn(shot, stage->host(), *panel->folderButton(), "Choose…");
        // Saves the shot under a per-theme name.
        test::saveSpecimen(shot, theme.isDark ? "build-panel-dark" : "build-panel-light");
        // Destroys the panel before the next theme's make builds a new one.
        stage.reset();
    }
}

} // namespace
} // namespace qh
