/*
 * Exercises the BuildSettings pane against fakes. FakePrograms answers agent lookups from a map
 * the test can fill at any time and counts each search. FakeHistory reports a settable clearable
 * flag and counts clears. The fixture's make wires these into the pane's services, together with a
 * model lister that returns nothing and a set-up hook that records each request and reports a
 * notice at once. Tests read the pane through shown and button, which see only visible texts and
 * labels. Because lookups finish on a worker, tests wait with showsSoon before checking their
 * results.
 */
#include "App/SnapshotHistory.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftText.h"
#include "Design/Theme/ThemeID.h"
#include "Settings/AgentModelPicker.h"
#include "Settings/BuildSettings.h"
#include "app/App/SettingsFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <memory>

namespace qh {
namespace {

// Agent programs installed at fixed paths; counts every search, from any thread.
struct FakePrograms {
    // Shared so that every copy of the finder returned by programs() sees programs installed
    // later, as ProgramsAreLookedForOnceUntilCheckAgain needs.
    std::shared_ptr<QMap<AgentKind, QString>> installed = std::make_shared<QMap<AgentKind, QString>>();
    // Atomic because the finder can run on a worker thread while the test reads the count.
    std::shared_ptr<std::atomic<int>> searches = std::make_shared<std::atomic<int>>(0);
    // Guards the map between install on the test thread and finder calls on a worker.
    std::shared_ptr<QMutex> lock = std::make_shared<QMutex>();

    void install(AgentKind kind, const QString& path)
    {
        QMutexLocker locked(lock.get());
        installed->insert(kind, path);
    }
    AgentPrograms programs() const
    {
        AgentPrograms agents = AgentPrograms::none();
        // Captures the shared pointers by value, so the finder stays valid wherever the pane
        // copies it. Each call counts as a search even when nothing is found.
        agents.find = [installed = installed, searches = searches, lock = lock](AgentKind kind) {
            ++*searches;
            QMutexLocker locked(lock.get());
            return installed->contains(kind) ? std::optional<QString>(installed->value(kind)) : std::nullopt;
        };
        return agents;
    }
};

// canClear follows the test's flag. clear only counts, so a test can tell whether a confirmation
// really cleared.
class FakeHistory final : public SnapshotHistory {
public:
    bool kept() const override { return true; }
    bool canClear() const override { return clearable; }
    void clear() override { ++clears; }
    bool clearable = true;
    int clears = 0;
};

class BuildPaneTest : public SettingsFixture {
protected:
    // home is set so that shownPath can shorten paths under it: "/home/ada/.local/bin/codex" is
    // shown as "~/.local/bin/codex". setUp answers synchronously, so its notice is already on
    // screen when the click returns.
    std::unique_ptr<BuildSettings> make(Preferences& prefs)
    {
        BuildSettings::Services services;
        services.lister = [](AgentKind, const QString&, bool, bool,
                              const CancellationToken&) -> Expected<AgentModelChoice::Entries, QString> {
            return AgentModelChoice::Entries {};
        };
        services.history = &history;
        services.home = QStringLiteral("/home/ada");
        services.setUp = [this](AgentKind agent, AgentSetup::Step step, QObject*, AgentSetup::Told told) {
            setUps.append({ agent, step });
            told(AgentSetup::notice());
        };
        return std::make_unique<BuildSettings>(prefs, theme, services);
    }

    // What the pane shows now: its visible texts and button labels.
    static QStringList shown(const QWidget& pane)
    {
        // Texts come first and button labels after. Callers only test membership, so the order
        // does not matter. Visibility is checked relative to the pane, so this works without
        // showing the pane on screen.
        QStringList texts;
        for (const SoftText* text : pane.findChildren<SoftText*>()) {
            if (text->isVisibleTo(&pane))
                texts.append(text->text());
        }
        for (const SoftButton* button : pane.findChildren<SoftButton*>()) {
            if (button->isVisibleTo(&pane))
                texts.append(button->label());
        }
        return texts;
    }
    // Skips hidden buttons with the same label. Returns nullptr when no visible one matches, so a
    // click on the result would crash the test.
    static SoftButton* button(const QWidget& pane, const QString& label)
    {
        for (SoftButton* button : pane.findChildren<SoftButton*>()) {
            if (button->label() == label && button->isVisibleTo(&pane))
                return button;
        }
        return nullptr;
    }
    // Waits up to ten seconds for the worker's lookup result to reach the pane.
    static bool showsSoon(const QWidget& pane, const QString& text)
    {
        return test::waitFor([&] { return shown(pane).contains(text); }, 10000);
    }

    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);
    FakePrograms programs;
    FakeHistory history;
    // One (agent, step) pair per set-up request, in the order they were made.
    QList<std::pair<AgentKind, AgentSetup::Step>> setUps;
};

TEST_F(BuildPaneTest, NothingInstalledOffersClaudeCodesInstallAfterLooking)
{
    Preferences& prefs = open(programs.programs());
    auto pane = make(prefs);
    // The look-up is on a worker: the first drawing says it is looking.
    EXPECT_TRUE(shown(*pane).contains(QStringLiteral("Looking for Claude Code…")));
    ASSERT_TRUE(showsSoon(*pane, QStringLiteral("Claude Code isn't installed")));
    const QStringList texts = shown(*pane);
    EXPECT_TRUE(texts.contains(QStringLiteral("Install…")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Check again")));
    EXPECT_TRUE(texts.contains(QStringLiteral("npm install -g @anthropic-ai/claude-code")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Sign in…")));
    // By default Claude Code is chosen, access offers three levels with the second chosen, and
    // spending is shown.
    EXPECT_EQ(pane->agentSegments()->chosenIndex(), 0);
    ASSERT_EQ(pane->accessSegments()->options().size(), 3);
    EXPECT_EQ(pane->accessSegments()->options().at(1).title, QStringLiteral("Edit and run commands"));
    EXPECT_EQ(pane->accessSegments()->chosenIndex(), 1);
    EXPECT_TRUE(pane->spendingSection()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->spendingSegments()->chosenIndex(), 0);
    EXPECT_FALSE(texts.contains(QStringLiteral("Always allowed")));

    // Copying keeps saying so; the clipboard holds the command alone.
    button(*pane, QStringLiteral("Copy"))->click();
    // Only the command itself reaches the clipboard, without the surrounding text.
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(), QStringLiteral("npm install -g @anthropic-ai/claude-code"));
    EXPECT_TRUE(shown(*pane).contains(QStringLiteral("Copied")));

    // Install hands the pane's agent to the set-up script, and a script that went to the
    // clipboard is said so in the pane.
    button(*pane, QStringLiteral("Install…"))->click();
    ASSERT_EQ(setUps.size(), 1);
    EXPECT_EQ(setUps.first(), std::pair(AgentKind::ClaudeCode, AgentSetup::Step::Install));
    EXPECT_TRUE(shown(*pane).contains(AgentSetup::notice()));

    // The notice is Claude Code's: the other agent's pane doesn't carry it.
    const QPoint codexAt = pane->agentSegments()->segmentRect(1).center();
    QWidget* codexSegment = pane->agentSegments()->childAt(codexAt);
    ASSERT_TRUE(codexSegment);
    QTest::mouseClick(
        codexSegment, Qt::LeftButton, {}, codexSegment->mapFrom(pane->agentSegments(), codexAt));
    ASSERT_TRUE(showsSoon(*pane, QStringLiteral("Codex isn't installed")));
    EXPECT_FALSE(shown(*pane).contains(AgentSetup::notice()));
}

TEST_F(BuildPaneTest, OnlyCodexInstalledShowsCodexFoundWithoutSpending)
{
    programs.install(AgentKind::Codex, QStringLiteral("/home/ada/.local/bin/codex"));
    Preferences& prefs = open(programs.programs());
    prefs.setBuildAccess(BuildAccess::Edit);
    auto pane = make(prefs);
    ASSERT_TRUE(showsSoon(*pane, QStringLiteral("Found Codex")));
    const QStringList texts = shown(*pane);
    EXPECT_TRUE(texts.contains(QStringLiteral("~/.local/bin/codex")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Run codex login once in a terminal.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Sign in…")));
    EXPECT_EQ(pane->agent(), AgentKind::Codex);
    EXPECT_EQ(pane->agentSegments()->chosenIndex(), 1);
    // Codex can't keep to editing alone: neither level it offers matches the stored one.
    ASSERT_EQ(pane->accessSegments()->options().size(), 2);
    // The stored Edit level is not among Codex's two levels, so none is chosen and a warning is
    // shown instead.
    EXPECT_EQ(pane->accessSegments()->chosenIndex(), -1);
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "Codex cannot enforce editing without commands. Choose command access before building.")));
    EXPECT_FALSE(pane->spendingSection()->isVisibleTo(pane.get()));
    // The outer optional being set means a binary was chosen, here the found path.
    EXPECT_EQ(pane->picker()->choice().binary(),
        std::optional<std::optional<QString>>(QStringLiteral("/home/ada/.local/bin/codex")));

    button(*pane, QStringLiteral("Sign in…"))->click();
    // value(0) gives a default pair when nothing was recorded, so the test fails instead of
    // crashing.
    EXPECT_EQ(setUps.value(0), std::pair(AgentKind::Codex, AgentSetup::Step::SignIn));

    // Choosing Claude Code is stored at once and the pane follows it, with spending.
    const QPoint claudeAt = pane->agentSegments()->segmentRect(0).center();
    QWidget* claudeSegment = pane->agentSegments()->childAt(claudeAt);
    ASSERT_TRUE(claudeSegment);
    QTest::mouseClick(
        claudeSegment, Qt::LeftButton, {}, claudeSegment->mapFrom(pane->agentSegments(), claudeAt));
    // The choice is stored at the click itself, before the new lookup has finished.
    EXPECT_EQ(prefs.buildAgentChoice(), AgentKind::ClaudeCode);
    ASSERT_TRUE(showsSoon(*pane, QStringLiteral("Claude Code isn't installed")));
    EXPECT_TRUE(pane->spendingSection()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->accessSegments()->options().size(), 3);
}

TEST_F(BuildPaneTest, AStoredGeminiChoiceIsShownAsItIsWithNeitherSegment)
{
    plant(QJsonObject { { "buildAgent", "gemini" } });
    Preferences& prefs = open(programs.programs());
    auto pane = make(prefs);
    ASSERT_TRUE(showsSoon(*pane, QStringLiteral("Gemini CLI isn't installed")));
    // Gemini has no segment, so none is chosen, yet its own install command is shown.
    EXPECT_EQ(pane->agentSegments()->chosenIndex(), -1);
    EXPECT_TRUE(shown(*pane).contains(QStringLiteral("npm install -g @google/gemini-cli")));
    EXPECT_EQ(pane->accessSegments()->options().size(), 2);
    EXPECT_FALSE(pane->spendingSection()->isVisibleTo(pane.get()));
    // The stored value stays until the person picks a segment.
    EXPECT_EQ(prefs.buildAgentChoice(), AgentKind::Gemini);
}

TEST_F(BuildPaneTest, ProgramsAreLookedForOnceUntilCheckAgain)
{
    Preferences& prefs = open(programs.programs());
    prefs.setBuildAgentChoice(AgentKind::ClaudeCode);
    auto pane = make(prefs);
    ASSERT_TRUE(showsSoon(*pane, QStringLiteral("Claude Code isn't installed")));
    // Records the count after the first lookup. Any later search would raise it.
    const int searched = *programs.searches;
    // Installed meanwhile: nothing changes however often the pane redraws.
    programs.install(AgentKind::ClaudeCode, QStringLiteral("/usr/local/bin/claude"));
    // Changes to preferences and a forced paint must not trigger another lookup, even though a
    // program has since been installed.
    for (const double cap : { 1.0, 2.0, 0.0 })
        prefs.setBuildBudget(cap);
    pane->grab();
    QTest::qWait(50);
    EXPECT_EQ(*programs.searches, searched);
    EXPECT_TRUE(shown(*pane).contains(QStringLiteral("Claude Code isn't installed")));

    // Only Check again searches again, and that search now finds the program.
    button(*pane, QStringLiteral("Check again"))->click();
    ASSERT_TRUE(showsSoon(*pane, QStringLiteral("Found Claude Code")));
    EXPECT_TRUE(shown(*pane).contains(QStringLiteral("/usr/local/bin/claude")));
    EXPECT_TRUE(shown(*pane).contains(
        QStringLiteral("Run claude once in a terminal and sign in with your Claude account.")));
}

TEST_F(BuildPaneTest, ClearHistoryWaitsForTheBuildsAndAsksFirst)
{
    Preferences& prefs = open(programs.programs());
    history.clearable = false; // a build is running
    auto pane = make(prefs);
    ASSERT_TRUE(pane->clearHistoryButton());
    EXPECT_FALSE(pane->clearHistoryButton()->isEnabled());
    history.clearable = true;
    // The pane re-reads canClear when changed is emitted, which enables the button.
    Q_EMIT history.changed(); // the last build ended
    EXPECT_TRUE(pane->clearHistoryButton()->isEnabled());

    // First Cancel, then Clear History. clears is cumulative, so it stays 0 after cancelling and
    // becomes 1 after confirming.
    for (const bool confirm : { false, true }) {
        pane->clearHistoryButton()->click();
        QMessageBox* box = pane->confirmation();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("Clear Build Undo history?"));
        const QString answer = confirm ? QStringLiteral("Clear History") : QStringLiteral("Cancel");
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == answer)
                chosen = candidate;
        }
        ASSERT_TRUE(chosen);
        chosen->click();
        EXPECT_EQ(history.clears, confirm ? 1 : 0);
        // Waits for the dialog to go before the next round opens a new one.
        ASSERT_TRUE(test::waitFor([&] { return !pane->confirmation(); }));
    }
}

TEST_F(BuildPaneTest, AlwaysAllowedCountsTheRulesAndForgetsThemAll)
{
    Preferences& prefs = open(programs.programs());
    auto pane = make(prefs);
    // There is no rules section until rules exist. It appears on the preference change without
    // rebuilding the pane.
    EXPECT_EQ(pane->rulesSection(), nullptr);
    prefs.setBuildRules({ { "/work/a", { "npm test" } } });
    ASSERT_TRUE(pane->rulesSection());
    EXPECT_TRUE(shown(*pane).contains(QStringLiteral("1 thing in 1 folder")));
    button(*pane, QStringLiteral("Forget All"))->click();
    EXPECT_TRUE(prefs.buildRules().isEmpty());
    EXPECT_FALSE(shown(*pane).contains(QStringLiteral("Always allowed")));

    struct Case {
        RulesByFolder rules;
        QString summary;
        QString detail;
    };
    // The summary counts commands and only the folders that hold some: the empty "/a" in the last
    // case counts as no folder. The detail joins commands with " · " and stops at four, so both
    // the five-command and six-command cases show a1 to b2.
    const QList<Case> cases {
        { { { "/a", { "npm test" } } }, "1 thing in 1 folder", "npm test" },
        { { { "/a", { "a1", "a2" } }, { "/b", { "b1", "b2", "b3" } } }, "5 things in 2 folders",
            "a1 · a2 · b1 · b2" },
        { { { "/a", { "a1", "a2" } }, { "/b", { "b1", "b2" } }, { "/c", { "c1", "c2" } } },
            "6 things in 3 folders", "a1 · a2 · b1 · b2" },
        { { { "/a", {} }, { "/b", { "b1" } } }, "1 thing in 1 folder", "b1" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildSettings::rulesSummary(c.rules), c.summary);
        EXPECT_EQ(BuildSettings::rulesDetail(c.rules), c.detail);
    }
    // Home is replaced by "~" only on an exact, case-sensitive prefix match.
    EXPECT_EQ(BuildSettings::shownPath("/home/ada/bin/claude", "/home/ada"), "~/bin/claude");
    EXPECT_EQ(BuildSettings::shownPath("/usr/bin/claude", "/home/ada"), "/usr/bin/claude");
    EXPECT_EQ(BuildSettings::shownPath("/HOME/ADA/claude", "/home/ada"), "/HOME/ADA/claude");
}

} // namespace
} // namespace qh
