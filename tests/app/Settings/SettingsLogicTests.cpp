/*
 * Tests the settings logic that needs no window. It covers the order and text of the sidebar tabs,
 * how a backend choice writes the agent and provider kinds, the preset model options and the
 * appearance and about texts. Most of the file drives AgentModelChoice through HeldLister, whose
 * lister blocks each request until the test answers it by index. That lets the test answer
 * requests in any order and watch which answer the choice keeps. Each such test waits for a
 * request to be counted, answers it, then calls settle so the choice stops loading before it
 * checks.
 */
#include "App/LookupPool.h"
#include "App/ModelPreset.h"
#include "Design/Paint/ToolSymbol.h"
#include "Settings/AboutSettings.h"
#include "Settings/AgentModelChoice.h"
#include "Settings/AppearanceSettings.h"
#include "Settings/ModelBackend.h"
#include "Settings/SettingsTabText.h"
#include "app/App/SettingsFixture.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <future>

namespace qh {
namespace {

// Each row gives a tab's expected position in allSettingsTabs, its label, its symbol and its
// subtitle. The size is asserted first so that indexing allSettingsTabs()[i] stays in range.
TEST(SettingsTabTextTest, TabsReadInSidebarOrder)
{
    struct Case {
        SettingsTab tab;
        const char* label;
        const char* symbol;
        const char* subtitle;
    };
    const Case cases[] = {
        { SettingsTab::Model, "Model", "key", "Where your cards come from." },
        { SettingsTab::Dealers, "Dealers", "person.2", "Who deals, and how they think." },
        { SettingsTab::Thinking, "Thinking", "lightbulb", "Web search, echoes, bridges and quick capture." },
        { SettingsTab::Build, "Build", "hammer", "Claude Code or Codex, building in your folders." },
        { SettingsTab::Appearance, "Appearance", "paintpalette",
            "Your deck, its paper, and how cards move." },
        { SettingsTab::About, "About", "info.circle", "Quillhaven for Linux." },
    };
    ASSERT_EQ(allSettingsTabs().size(), std::size(cases));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(allSettingsTabs()[i], cases[i].tab);
        EXPECT_EQ(SettingsTabText::label(cases[i].tab), QString::fromUtf8(cases[i].label));
        EXPECT_EQ(SettingsTabText::symbol(cases[i].tab), QString::fromUtf8(cases[i].symbol));
        // A symbol name that ToolSymbol cannot draw would leave the sidebar row blank, so every
        // tab's symbol must be one it has.
        EXPECT_TRUE(ToolSymbol::has(SettingsTabText::symbol(cases[i].tab))) << "the row draws its symbol";
        EXPECT_EQ(SettingsTabText::subtitle(cases[i].tab), QString::fromUtf8(cases[i].subtitle));
    }
}

using BackendTest = SettingsFixture;

// The steps run in order and depend on each other. Choosing an agent sets agentKind but leaves the
// provider kind as the step before left it. After "custom", claudeCode and gemini still read
// Custom; after "openRouter", codex still reads OpenRouter. Only "custom" and "openRouter" clear
// the agent to nullopt.
TEST_F(BackendTest, AgentsKeepTheServiceAndOpenRouterOrCustomSetIt)
{
    Preferences& prefs = open();
    QStringList titles;
    for (const auto& option : ModelBackend::options())
        titles.append(option.title);
    EXPECT_EQ(titles, QStringList({ "OpenRouter", "Claude Code", "Codex", "Gemini CLI", "Custom" }));

    struct Step {
        const char* choose;
        std::optional<AgentKind> agent;
        ProviderConfig::Kind kind;
        const char* reads;
    };
    const Step steps[] = {
        { "custom", std::nullopt, ProviderConfig::Kind::Custom, "custom" },
        { "claudeCode", AgentKind::ClaudeCode, ProviderConfig::Kind::Custom, "claudeCode" },
        { "gemini", AgentKind::Gemini, ProviderConfig::Kind::Custom, "gemini" },
        { "openRouter", std::nullopt, ProviderConfig::Kind::OpenRouter, "openRouter" },
        { "codex", AgentKind::Codex, ProviderConfig::Kind::OpenRouter, "codex" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.choose);
        ModelBackend::write(prefs, QString::fromLatin1(step.choose));
        EXPECT_EQ(prefs.agentKind(), step.agent);
        EXPECT_EQ(prefs.providerKind(), step.kind);
        EXPECT_EQ(ModelBackend::read(prefs), QString::fromLatin1(step.reads));
    }
}

// When the current identifier is a preset, the options are exactly the presets in order. When it
// is not, as with "x/y", one more option is appended, using the identifier as both value and title
// and noting "Custom model"; presetNote gives nullopt for it.
TEST(ModelOptionsTest, PresetsThenTheCurrentIdentifierWhenNoPresetHasIt)
{
    const auto& presets = ModelPreset::all();
    const SoftOptions preset = ModelBackend::modelOptions(presets[1].id);
    ASSERT_EQ(preset.size(), presets.size());
    EXPECT_EQ(preset[1], (SoftOption { presets[1].id, presets[1].name, presets[1].note }));
    EXPECT_EQ(ModelBackend::presetNote(presets[1].id), presets[1].note);

    const SoftOptions other = ModelBackend::modelOptions(QStringLiteral("x/y"));
    ASSERT_EQ(other.size(), presets.size() + 1);
    EXPECT_EQ(other.last(),
        (SoftOption { QStringLiteral("x/y"), QStringLiteral("x/y"), QStringLiteral("Custom model") }));
    EXPECT_EQ(ModelBackend::presetNote(QStringLiteral("x/y")), std::nullopt);

    EXPECT_EQ(
        ModelBackend::trimmedModelID(QStringLiteral(" \tvendor/model \t")), QStringLiteral("vendor/model"));
    // trimmedModelID strips only spaces and tabs from the ends. The inner space and the trailing
    // newline of " a b\n" survive.
    EXPECT_EQ(ModelBackend::trimmedModelID(QStringLiteral(" a b\n")), QStringLiteral("a b\n"))
        << "only spaces and tabs";
}

// A lister whose answers the test hands out one request at a time.
struct HeldLister {
    // Records the arguments of each call in call order, so a test can check for example that a
    // refresh passed refresh=true.
    struct Asked {
        AgentKind agent;
        QString binary;
        bool userSettings;
        bool refresh;
    };
    // Guards asked and answers. The lister runs on a pool thread while the test reads count and
    // calls answer from the test thread.
    QMutex mutex;
    QList<Asked> asked;
    QList<std::shared_ptr<std::promise<Expected<AgentModelChoice::Entries, QString>>>> answers;

    AgentModelChoice::Lister lister()
    {
        return [this](AgentKind agent, const QString& binary, bool userSettings, bool refresh,
                   const CancellationToken&) {
            // The promise is shared so it stays in answers after this call returns its value. Its
            // index in answers equals the call's order, starting from 0.
            auto answer = std::make_shared<std::promise<Expected<AgentModelChoice::Entries, QString>>>();
            auto future = answer->get_future();
            {
                QMutexLocker lock(&mutex);
                asked.append({ agent, binary, userSettings, refresh });
                answers.append(answer);
            }
            // Blocks the calling pool thread until the test calls answer with this request's
            // index, so the test alone decides when and in what order loads finish.
            return future.get();
        };
    }
    int count()
    {
        QMutexLocker lock(&mutex);
        return int(answers.size());
    }
    void answer(int index, Expected<AgentModelChoice::Entries, QString> value)
    {
        QMutexLocker lock(&mutex);
        answers[index]->set_value(std::move(value));
    }
};

class AgentModelChoiceTest : public ::testing::Test {
protected:
    // The getter and setter close over stored. Assigning stored stands for a saved model, and
    // every save the choice makes lands in stored for the test to read.
    std::unique_ptr<AgentModelChoice> make(AgentKind agent = AgentKind::ClaudeCode)
    {
        return std::make_unique<AgentModelChoice>(
            agent, false, [this] { return stored; }, [this](const QString& model) { stored = model; },
            held.lister());
    }
    static QStringList titles(const SoftOptions& options)
    {
        QStringList titles;
        for (const auto& option : options)
            titles.append(option.title);
        return titles;
    }
    // Waits until the list answered and came back.
    static void settle(AgentModelChoice& choice)
    {
        // Allows up to ten seconds for the answered list to reach the choice and clear loading.
        EXPECT_TRUE(test::waitFor([&] { return !choice.loading(); }, 10000));
    }

    QString stored;
    HeldLister held;
};

// Before any list arrives, the options hold only the CLI default and the custom row. After the
// answer, the listed models come in list order after the default. A saved model that is not
// listed, here "opus-old", follows with the note "Saved model", and the custom row stays last.
TEST_F(AgentModelChoiceTest, OptionsHoldTheDefaultTheListTheSavedModelAndCustom)
{
    auto choice = make();
    EXPECT_EQ(titles(choice->options()), QStringList({ "Use CLI default", "Custom model…" }));
    EXPECT_EQ(choice->options()[0].note, QStringLiteral("Uses your Claude Code settings."));
    EXPECT_EQ(choice->selection(), QString());

    // The saved model is set before the binary so that the options built after this load include
    // it.
    stored = QStringLiteral("opus-old");
    choice->setBinary(QStringLiteral("/bin/claude"));
    ASSERT_TRUE(test::waitFor([&] { return held.count() == 1; }, 5000));
    EXPECT_EQ(choice->status(), QStringLiteral("Loading models from Claude Code…"));
    held.answer(0,
        AgentModelChoice::Entries { { "sonnet", "Sonnet", QStringLiteral("Fast"), true },
            { "opus", "Opus", std::nullopt, true }, { "haiku", "Haiku", std::nullopt, false } });
    settle(*choice);
    const SoftOptions options = choice->options();
    EXPECT_EQ(titles(options),
        QStringList({ "Use CLI default", "Sonnet", "Opus", "Haiku", "opus-old", "Custom model…" }));
    // Notes follow a precedence. A detail shows as given, a recommended entry with no detail reads
    // "Recommended", and an entry with neither has no note.
    EXPECT_EQ(options[1].note, QStringLiteral("Fast")) << "a detail wins over the recommended mark";
    EXPECT_EQ(options[2].note, QStringLiteral("Recommended"));
    EXPECT_EQ(options[3].note, std::nullopt);
    EXPECT_EQ(options[4].note, QStringLiteral("Saved model"));
    EXPECT_EQ(choice->status(),
        QStringLiteral("Models listed by your installed CLI. Refresh after changing accounts."));

    // options reads the saved model anew on each call. A saved model that is also listed therefore
    // adds no extra row.
    stored = QStringLiteral("opus");
    EXPECT_EQ(titles(choice->options()).count(QStringLiteral("opus")), 0)
        << "a listed model shows by its name";
}

// Opening the custom row emits customOpened once and seeds the field with the saved model, but it
// does not store anything. Only useCustom stores, and only after trimming, which here also drops
// the newline. A text that trims to empty keeps the row open, and cancelCustom leaves the saved
// value unchanged.
TEST_F(AgentModelChoiceTest, CustomRowTakesTheTrimmedIdentifierAndNeverStoresItsOwnValue)
{
    auto choice = make();
    stored = QStringLiteral("alias");
    QSignalSpy opened(choice.get(), &AgentModelChoice::customOpened);
    choice->select(AgentModelChoice::customValue());
    EXPECT_TRUE(choice->custom());
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(choice->customID(), QStringLiteral("alias"));
    EXPECT_EQ(choice->selection(), AgentModelChoice::customValue());
    EXPECT_EQ(stored, QStringLiteral("alias"));

    choice->setCustomID(QStringLiteral("   "));
    EXPECT_FALSE(choice->canUseCustom());
    choice->useCustom();
    EXPECT_TRUE(choice->custom()) << "a blank identifier keeps the row open";

    choice->setCustomID(QStringLiteral("  my-model \n"));
    choice->useCustom();
    EXPECT_FALSE(choice->custom());
    EXPECT_EQ(stored, QStringLiteral("my-model"));

    choice->select(AgentModelChoice::customValue());
    choice->cancelCustom();
    EXPECT_EQ(stored, QStringLiteral("my-model"));
    choice->select(QString());
    EXPECT_EQ(stored, QString()) << "the CLI default stores empty text";
}

// With no binary, no request is made and the status points to installing. A change of the settings
// flag reloads but keeps the list and the open custom row. A new path empties the list and closes
// the custom row. Requests 1 and 2 are then answered newest first, and the stale answer 1 must be
// dropped.
TEST_F(AgentModelChoiceTest, OnlyTheNewestLoadIsTakenAndANewPathEmptiesTheList)
{
    auto choice = make();
    choice->setBinary(std::nullopt);
    EXPECT_EQ(held.count(), 0) << "no program, no listing";
    EXPECT_EQ(choice->status(),
        QStringLiteral("Install Claude Code, then choose Check again. You can still use the CLI default or a "
                       "custom model."));

    choice->setBinary(QStringLiteral("/a/claude"));
    ASSERT_TRUE(test::waitFor([&] { return held.count() == 1; }, 5000));
    held.answer(0, AgentModelChoice::Entries { { "one", "One", std::nullopt, false } });
    settle(*choice);

    choice->select(AgentModelChoice::customValue());
    choice->setUserSettings(true);
    ASSERT_TRUE(test::waitFor([&] { return held.count() == 2; }, 5000));
    EXPECT_EQ(choice->entries().size(), 1) << "a change of the settings flag keeps the list";
    EXPECT_TRUE(choice->custom()) << "and the open custom row";

    choice->setBinary(QStringLiteral("/b/claude"));
    ASSERT_TRUE(test::waitFor([&] { return held.count() == 3; }, 5000));
    EXPECT_TRUE(choice->entries().isEmpty()) << "a new path empties the list";
    EXPECT_FALSE(choice->custom());

    held.answer(2, AgentModelChoice::Entries { { "new", "New", std::nullopt, false } });
    settle(*choice);
    held.answer(1, AgentModelChoice::Entries { { "old", "Old", std::nullopt, false } });
    // Waiting for the pool and then draining events delivers the late answer to request 1. The
    // check below would then see it if it had been taken.
    LookupPool::instance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_EQ(choice->entries().size(), 1);
    EXPECT_EQ(choice->entries()[0].id, QStringLiteral("new")) << "an older answer never replaces a newer";

    choice->refresh();
    ASSERT_TRUE(test::waitFor([&] { return held.count() == 4; }, 5000));
    EXPECT_TRUE(held.asked[3].refresh);
    EXPECT_EQ(choice->refreshCount(), 1);
    // A failed refresh sets the timed-out status but leaves the earlier list in place.
    held.answer(3, Unexpected(AgentModelCatalog::describe(AgentModelCatalog::DiscoveryError::TimedOut)));
    settle(*choice);
    EXPECT_EQ(choice->status(),
        QStringLiteral(
            "Loading models took too long. Try Refresh again. You can still use the CLI default or a "
            "custom model."));
    EXPECT_EQ(choice->entries().size(), 1) << "a failure keeps the list";
}

// The deal styles come in a fixed order with "Instant" last, and label capitalises each word. An
// unknown theme id gets the same fallback description rather than an empty one.
TEST(AppearanceTextTest, LabelsNotesAndFooters)
{
    QStringList labels;
    for (const auto& option : AppearanceSettings::dealStyleOptions())
        labels.append(option.title);
    EXPECT_EQ(labels, QStringList({ "Gentle", "Dealer", "Pop", "Toss", "Type", "Instant" }));
    EXPECT_EQ(AppearanceSettings::dealStyleOptions().last().note, QStringLiteral("No motion"));
    EXPECT_EQ(AppearanceSettings::appearanceOptions()[0].title, QStringLiteral("System"));
    EXPECT_EQ(AppearanceSettings::connectionOptions().last().title, QStringLiteral("None"));
    EXPECT_EQ(AppearanceSettings::label(QStringLiteral("two words")), QStringLiteral("Two Words"));
    EXPECT_EQ(AppearanceSettings::themeDescription(QStringLiteral("midnight")),
        QStringLiteral("Deep roast, cards that glow copper"));
    EXPECT_EQ(AppearanceSettings::themeDescription(QStringLiteral("nonsense")),
        QStringLiteral("Oat paper in light, espresso in dark"));
}

TEST(AboutTextTest, VersionLine)
{
    // The version line reads "Version <version> (<build>)". Empty inputs fall back to 1.0 and 1.
    EXPECT_EQ(AboutSettings::versionLine(QStringLiteral("2.1"), QStringLiteral("57")),
        QStringLiteral("Version 2.1 (57)"));
    EXPECT_EQ(AboutSettings::versionLine(QString(), QString()), QStringLiteral("Version 1.0 (1)"));
}

} // namespace
} // namespace qh
