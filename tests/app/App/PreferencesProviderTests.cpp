/*
 * Tests how Preferences chooses and builds the provider for each request. It checks the names and
 * model ids that settings show, when the settings count as configured, and the ProviderConfig for
 * ordinary and deep requests. It also checks when a found agent program takes over from the
 * service, how keys are stored and read through the keychain, and how agent lookups are cached and
 * rechecked. FakeAgents stands in for finding and making agent programs and records both.
 * CountingKeychain records reads and the threads that made them. ProxiedNetworkTest routes all
 * HTTP through a local listening socket, so a test can tell whether a provider sent anything at
 * all.
 */
#include "app/App/SettingsFixture.h"

#include "App/ModelPreset.h"
#include "Providers/ChatCompletionsProvider.h"
#include "support/MockProvider.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <future>

namespace qh {
namespace {

// Agent programs that are "installed" by naming them, and that record every lookup and
// every provider made.
struct FakeAgents {
    // One call of the make function, with its arguments.
    struct Made {
        AgentKind kind;
        QString program;
        QString model;
        QString effort;
        bool operator==(const Made&) const = default;
    };

    // Maps each installed kind to the path find returns. Kinds not in the map are not installed.
    QMap<AgentKind, QString> installed;
    int lookups = 0;
    QList<Made> made;

    // find counts each lookup and answers from installed as it stands at call time, so a later
    // insert shows only when Preferences looks again. make records its arguments and returns a
    // MockProvider. The third member is left default.
    AgentPrograms programs()
    {
        return {
            [this](AgentKind kind) {
                ++lookups;
                return installed.contains(kind) ? std::optional(installed.value(kind)) : std::nullopt;
            },
            [this](AgentKind kind, const QString& program, const QString& model, const QString& effort) {
                made.append({ kind, program, model, effort });
                return std::make_shared<MockProvider>();
            },
            {},
        };
    }
};

// A key store that counts its reads and remembers which threads made them.
class CountingKeychain final : public Keychain {
public:
    int reads() const
    {
        // The mutex guards the counters because readItem may run on a worker thread while the test
        // reads them.
        QMutexLocker lock(&m_mutex);
        return m_reads;
    }
    QList<QThread*> readers() const
    {
        QMutexLocker lock(&m_mutex);
        return m_readers;
    }

protected:
    ItemRead readItem(const QString& account) override
    {
        QMutexLocker lock(&m_mutex);
        ++m_reads;
        // Records the calling thread so a test can check that reads happen off the test's thread.
        m_readers.append(QThread::currentThread());
        // An absent account reads as NotFound with no data, not as a failure.
        if (!m_items.contains(account))
            return { ItemStatus::NotFound, {} };
        return { ItemStatus::Ok, m_items.value(account) };
    }
    // Stores the data under the account, ignores the third argument, and always succeeds.
    ItemStatus writeItem(const QString& account, const QByteArray& data, const QString&) override
    {
        QMutexLocker lock(&m_mutex);
        m_items.insert(account, data);
        return ItemStatus::Ok;
    }
    ItemStatus deleteItem(const QString& account) override
    {
        QMutexLocker lock(&m_mutex);
        m_items.remove(account);
        return ItemStatus::Ok;
    }

private:
    mutable QMutex m_mutex;
    int m_reads = 0;
    QList<QThread*> m_readers;
    QMap<QString, QByteArray> m_items;
};

AIRequest someRequest()
{
    // Carries personal text, for the cases that check nothing is sent anywhere.
    return AIRequest("system", "my private thought", "deal", QJsonObject { { "type", "object" } }, 100, 0.5);
}

using ProviderChoiceTest = SettingsFixture;

// Without a key nothing is configured, yet the default ordinary and deep models are named and web
// search is offered. modelID(false) is the ordinary id and modelID(true) the deep one. nameFor
// returns an id outside the presets unchanged.
TEST_F(ProviderChoiceTest, FreshSettingsNameTheDefaultModelsAndWaitForAKey)
{
    const Preferences& prefs = open();
    EXPECT_FALSE(prefs.isConfigured());
    EXPECT_EQ(prefs.activeModelName(), "Gemini 3.8 Flash");
    EXPECT_EQ(prefs.deepModelName(), "Claude Sonnet 5.5");
    EXPECT_TRUE(prefs.webAvailable());
    EXPECT_EQ(prefs.modelID(false), "google/gemini-3.8-flash");
    EXPECT_EQ(prefs.modelID(true), "anthropic/claude-sonnet-5.5");
    EXPECT_EQ(ModelPreset::all().size(), 5);
    EXPECT_EQ(ModelPreset::nameFor("x/unknown"), "x/unknown");
}

TEST_F(ProviderChoiceTest, NamesAndReadinessFollowTheChoice)
{
    FakeAgents agents;
    // Only AgentKind::Codex is installed, so the AgentKind::Gemini case below finds nothing.
    agents.installed.insert(AgentKind::Codex, "/opt/bin/codex");
    const struct {
        const char* name;
        std::function<void(Preferences&)> setup;
        bool configured;
        QString active;
        QString deep;
        QString modelID;
        bool web;
    } cases[] = {
        { "an OpenRouter key", [](Preferences& p) { storeKey(p, &Preferences::setOpenRouterKey, "sk-or-1"); },
            true, "Gemini 3.8 Flash", "Claude Sonnet 5.5", "google/gemini-3.8-flash", true },
        { "a model that is no preset",
            [](Preferences& p) {
                // An id outside the presets is shown as itself, and web search switched off makes
                // web unavailable.
                storeKey(p, &Preferences::setOpenRouterKey, "sk-or-1");
                p.setModel("mistral/large");
                p.setWebSearch(WebSearchMode::Off);
            },
            true, "mistral/large", "Claude Sonnet 5.5", "mistral/large", false },
        { "a key of spaces removes the key",
            [](Preferences& p) {
                storeKey(p, &Preferences::setOpenRouterKey, "sk-or-1");
                // A key of only spaces trims to nothing and removes the stored key, so the
                // settings wait for a key again.
                storeKey(p, &Preferences::setOpenRouterKey, "   ");
            },
            false, "Gemini 3.8 Flash", "Claude Sonnet 5.5", "google/gemini-3.8-flash", true },
        { "custom endpoint without a model",
            [](Preferences& p) { p.setProviderKind(ProviderConfig::Kind::Custom); }, false, "Custom model",
            "Custom model", "", false },
        { "custom endpoint with a model and no key",
            [](Preferences& p) {
                // A custom endpoint with a model counts as configured without a key. The case
                // before it, with no model, shows "Custom model" and an empty id.
                p.setProviderKind(ProviderConfig::Kind::Custom);
                p.setCustomModel("llama3");
            },
            true, "llama3", "llama3", "llama3", false },
        { "codex found, its own model",
            [](Preferences& p) {
                storeKey(p, &Preferences::setOpenRouterKey, "sk-or-1");
                // A found agent program configures the settings by itself. With no model chosen,
                // its name stands in for the active name, the deep name and the model id.
                p.setAgentKind(AgentKind::Codex);
            },
            true, "Codex", "Codex", "Codex", false },
        { "codex found, a chosen model",
            [](Preferences& p) {
                p.setAgentKind(AgentKind::Codex);
                // A chosen agent model is shown after the program's name and used as the model id.
                p.setAgentModel("o4");
            },
            true, "Codex · o4", "Codex · o4", "o4", false },
        { "gemini missing, although a key is stored",
            [](Preferences& p) {
                storeKey(p, &Preferences::setOpenRouterKey, "sk-or-1");
                // A chosen agent kind that isn't installed leaves the settings unconfigured, even
                // with a service key stored.
                p.setAgentKind(AgentKind::Gemini);
            },
            false, "Gemini CLI", "Gemini CLI", "Gemini CLI", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no settings file and no stored key, so nothing carries over from
        // the case before.
        removeSettingsFile();
        plantKey(keys, "openrouter", std::nullopt);
        Preferences& prefs = open(agents.programs());
        c.setup(prefs);
        EXPECT_EQ(prefs.isConfigured(), c.configured);
        EXPECT_EQ(prefs.activeModelName(), c.active);
        EXPECT_EQ(prefs.deepModelName(), c.deep);
        EXPECT_EQ(prefs.modelID(false), c.modelID);
        EXPECT_EQ(prefs.webAvailable(), c.web);
    }
}

TEST_F(ProviderChoiceTest, TheConnectionOfEachRequest)
{
    // Deep requests fall back to two models and ordinary ones to three, in these orders.
    const QStringList deepFallbacks { "anthropic/claude-opus-5.5", "openai/gpt-5.6-sol" };
    const QStringList ordinaryFallbacks { "openai/gpt-5.6-sol", "anthropic/claude-haiku-4.5",
        "google/gemini-3.8-flash" };
    const auto custom = [](bool deeperThinking) {
        return [=](Preferences& p) {
            p.setProviderKind(ProviderConfig::Kind::Custom);
            p.setCustomBaseURL("https://llm.example/v1");
            p.setCustomModel("llama3");
            storeKey(p, &Preferences::setCustomKey, "sk-custom");
            // Both custom cases share the endpoint, model and key, and differ only in the
            // deeper-thinking flag.
            p.setDeeperThinking(deeperThinking);
        };
    };
    const struct {
        const char* name;
        std::function<void(Preferences&)> setup;
        bool deep;
        ProviderConfig expected;
    } cases[] = {
        { "OpenRouter, ordinary", [](Preferences&) {}, false,
            [&] {
                ProviderConfig c(ProviderConfig::Kind::OpenRouter, ProviderConfig::openRouterBase(),
                    "sk-or-1", "google/gemini-3.8-flash");
                c.fallbackModels = ordinaryFallbacks;
                return c;
            }() },
        { "OpenRouter, ordinary, thinking a little longer", [](Preferences& p) { p.setDeeperThinking(true); },
            false,
            [&] {
                ProviderConfig c(ProviderConfig::Kind::OpenRouter, ProviderConfig::openRouterBase(),
                    "sk-or-1", "google/gemini-3.8-flash");
                // Deeper thinking gives the ordinary OpenRouter request medium effort; the deep
                // request has medium effort either way.
                c.reasoningEffort = "medium";
                c.fallbackModels = ordinaryFallbacks;
                return c;
            }() },
        { "OpenRouter, deep", [](Preferences&) {}, true,
            [&] {
                ProviderConfig c(ProviderConfig::Kind::OpenRouter, ProviderConfig::openRouterBase(),
                    "sk-or-1", "anthropic/claude-sonnet-5.5");
                c.reasoningEffort = "medium";
                c.fallbackModels = deepFallbacks;
                return c;
            }() },
        { "custom, deep", custom(false), true,
            ProviderConfig(
                ProviderConfig::Kind::Custom, QUrl("https://llm.example/v1"), "sk-custom", "llama3") },
        { "custom, ordinary, thinking a little longer", custom(true), false,
            ProviderConfig(
                ProviderConfig::Kind::Custom, QUrl("https://llm.example/v1"), "sk-custom", "llama3") },
    };
    // Planted once for all cases; removing the settings file between cases leaves the key in
    // place.
    plantKey(keys, "openrouter", QStringLiteral("sk-or-1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeSettingsFile();
        Preferences& prefs = open();
        c.setup(prefs);
        // The custom cases expect the plain four-field config whatever the deep and
        // deeper-thinking flags, so neither flag adds effort or fallbacks to a custom endpoint.
        EXPECT_EQ(prefs.providerConfig(c.deep), c.expected);

        const auto provider
            = std::dynamic_pointer_cast<const ChatCompletionsProvider>(prefs.makeProvider(c.deep));
        ASSERT_TRUE(provider);
        EXPECT_EQ(provider->config(), c.expected);
    }
}

TEST_F(ProviderChoiceTest, AFoundAgentProgramWritesTheCardsWithItsEffort)
{
    FakeAgents agents;
    agents.installed.insert(AgentKind::Codex, "/opt/bin/codex");
    // Effort is low only when neither deeper thinking nor a deep request is asked for; either one
    // gives medium.
    const struct {
        bool deeperThinking;
        bool deep;
        QString effort;
    } cases[] = {
        { false, false, "low" },
        { true, false, "medium" },
        { false, true, "medium" },
        { true, true, "medium" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "deeper thinking " << c.deeperThinking << ", deep " << c.deep);
        agents.made.clear();
        Preferences& prefs = open(agents.programs());
        prefs.setAgentKind(AgentKind::Codex);
        prefs.setDeeperThinking(c.deeperThinking);

        EXPECT_TRUE(std::dynamic_pointer_cast<const MockProvider>(prefs.makeProvider(c.deep)));
        // Exactly one program is made, at the found path, with an empty model because none was
        // chosen.
        EXPECT_EQ(
            agents.made, (QList<FakeAgents::Made> { { AgentKind::Codex, "/opt/bin/codex", "", c.effort } }));
    }
}

TEST_F(ProviderChoiceTest, AMissingAgentProgramLeavesTheRequestToTheService)
{
    FakeAgents agents;
    Preferences& prefs = open(agents.programs());
    // ClaudeCode is not installed, so the request goes to the custom endpoint and no agent
    // provider is made.
    prefs.setAgentKind(AgentKind::ClaudeCode);
    prefs.setProviderKind(ProviderConfig::Kind::Custom);
    prefs.setCustomModel("llama3");

    const auto provider = std::dynamic_pointer_cast<const ChatCompletionsProvider>(prefs.makeProvider(false));
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->config().kind, ProviderConfig::Kind::Custom);
    EXPECT_TRUE(agents.made.isEmpty());
}

TEST_F(ProviderChoiceTest, KeysAreStoredTrimmedAndAFailedStoreIsReported)
{
    Preferences& prefs = open();
    // Three store calls are made below; credentialRevision and its signal both end at three.
    QSignalSpy revision(&prefs, &Preferences::credentialRevisionChanged);

    // Leading spaces and the trailing newline are trimmed before the key is stored.
    ASSERT_TRUE(storeKey(prefs, &Preferences::setOpenRouterKey, "  sk-or-1\n"));
    EXPECT_EQ(keys.item("openrouter"), (KeychainInMemory::Item { "sk-or-1", "Quillhaven API key" }));
    EXPECT_TRUE(prefs.isConfigured());

    // The keychain refuses from here on, which surfaces as a KeychainError of kind Refused.
    keys.failWith(Keychain::ItemStatus::Refused);
    const auto failed = storeKey(prefs, &Preferences::setCustomKey, "sk-custom");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, KeychainError::Kind::Refused);
    keys.failWith(std::nullopt);
    EXPECT_EQ(prefs.customKey(), std::nullopt) << "a key that did not save never looks saved";

    // Storing no key deletes the item, and without it the settings are no longer configured.
    ASSERT_TRUE(storeKey(prefs, &Preferences::setOpenRouterKey, std::nullopt));
    EXPECT_FALSE(keys.item("openrouter"));
    EXPECT_FALSE(prefs.isConfigured());
    EXPECT_EQ(prefs.credentialRevision(), 3);
    EXPECT_EQ(revision.count(), 3);
}

TEST(ProviderKeys, AreReadOnAWorkerAtStartAndKeptAsStored)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("Settings.json"), {});
    CountingKeychain keychain;
    plantKey(keychain, "openrouter", QStringLiteral("sk-or-1"));

    // Built by hand over a counting keychain so the start-up reads can be observed.
    Preferences prefs(store, keychain);
    QSignalSpy arrived(&prefs, &Preferences::keysChanged);
    // The constructor returns before any key has been read.
    EXPECT_EQ(prefs.openRouterKey(), std::nullopt) << "nothing waits for the key store";
    ASSERT_TRUE(arrived.wait(test::patient(10000)));
    EXPECT_EQ(prefs.openRouterKey(), "sk-or-1");
    EXPECT_EQ(prefs.customKey(), std::nullopt);
    EXPECT_TRUE(prefs.isConfigured());
    EXPECT_EQ(prefs.providerConfig(true).apiKey, "sk-or-1");
    // Two reads at start, one for each key Preferences holds, and none of them on this thread.
    EXPECT_EQ(keychain.reads(), 2);
    for (QThread* reader : keychain.readers())
        EXPECT_NE(reader, QThread::currentThread()) << "the start-up reads run on a worker";

    ASSERT_TRUE(storeKey(prefs, &Preferences::setCustomKey, "sk-custom"));
    EXPECT_EQ(prefs.customKey(), "sk-custom");
    EXPECT_EQ(prefs.openRouterKey(), "sk-or-1");
    // Storing a key updates the kept value directly instead of reading it back.
    EXPECT_EQ(keychain.reads(), 2) << "a stored key is kept, not read back";
}

// A key still being stored when the settings go answers no one, and nothing crashes.
TEST(ProviderKeys, AStoreStillUnderWayWhenTheSettingsGoIsDropped)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("Settings.json"), {});
    KeychainInMemory keychain;
    bool answered = false;
    {
        // prefs is destroyed before the event loop runs, so the callback of its key write must
        // never fire; the write itself still lands in the keychain.
        Preferences prefs(store, keychain);
        prefs.setOpenRouterKey(QStringLiteral("sk-or-1"), [&](const auto&) { answered = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_EQ(keychain.item("openrouter"), (KeychainInMemory::Item { "sk-or-1", "Quillhaven API key" }))
        << "the write itself still finishes";
}

TEST_F(ProviderChoiceTest, AgentLookupsAreKeptUntilTheProgramIsChosenAgainOrRechecked)
{
    // Lookups are cached: one for the card writer and one for the build path. Installing the
    // program afterwards changes neither result.
    FakeAgents agents;
    Preferences& prefs = open(agents.programs());
    prefs.setAgentKind(AgentKind::Codex);
    EXPECT_EQ(prefs.agentPath(), std::nullopt);
    EXPECT_EQ(prefs.buildPath(AgentKind::Codex), std::nullopt);

    agents.installed.insert(AgentKind::Codex, "/opt/bin/codex");
    EXPECT_EQ(prefs.agentPath(), std::nullopt);
    EXPECT_FALSE(prefs.isConfigured());
    EXPECT_EQ(agents.lookups, 2) << "one lookup per cache";

    // Choosing the program again, even the same one, looks the card writer up again; the
    // build lookups stay.
    prefs.setAgentKind(AgentKind::Codex);
    // Choosing the kind again looked the card writer up anew. The build path still answers from
    // its own cache.
    EXPECT_EQ(prefs.agentPath(), "/opt/bin/codex");
    EXPECT_EQ(prefs.buildPath(AgentKind::Codex), std::nullopt);

    QSignalSpy revision(&prefs, &Preferences::agentRevisionChanged);
    // recheckAgents refreshes both caches and bumps agentRevision once; the two new lookups bring
    // the count to four.
    prefs.recheckAgents();
    EXPECT_EQ(prefs.buildPath(AgentKind::Codex), "/opt/bin/codex");
    EXPECT_EQ(prefs.agentRevision(), 1);
    EXPECT_EQ(revision.count(), 1);
    EXPECT_EQ(agents.lookups, 4);
}

// "Check again" after an install that put its program in a folder only the login shell's
// files name: the PATH is read again, and once it is, the program is looked for anew.
TEST_F(ProviderChoiceTest, CheckAgainReadsTheLoginPathAgainAndFindsWhatItNamesNow)
{
    // searched is the PATH currently known; readPath is what the login shell's files name after
    // the install.
    QStringList searched { "/usr/bin" };
    QStringList readPath { "/usr/bin", "/home/me/.npm-global/bin" }; // the shell's files, as edited
    std::function<void()> relearned;
    int relearns = 0;
    AgentPrograms programs = AgentPrograms::none();
    programs.find = [&searched](AgentKind kind) -> std::optional<QString> {
        if (kind == AgentKind::ClaudeCode && searched.contains("/home/me/.npm-global/bin"))
            return QStringLiteral("/home/me/.npm-global/bin/claude");
        return std::nullopt;
    };
    // relearn doesn't finish at once. It keeps a closure the test calls later, the way a PATH read
    // ends asynchronously.
    programs.relearn = [&](QObject* context, std::function<void()> done) {
        EXPECT_TRUE(context);
        ++relearns;
        relearned = [&searched, readPath, done] {
            searched = readPath;
            done();
        };
    };
    Preferences& prefs = open(programs);
    EXPECT_EQ(prefs.buildPath(AgentKind::ClaudeCode), std::nullopt);

    QSignalSpy revision(&prefs, &Preferences::agentRevisionChanged);
    prefs.recheckAgents();
    EXPECT_EQ(relearns, 1);
    // Before the closure runs, lookups still use the old PATH and find nothing.
    EXPECT_EQ(prefs.buildPath(AgentKind::ClaudeCode), std::nullopt) << "the old PATH until the read ends";
    ASSERT_TRUE(relearned);
    relearned();
    // The revision has changed twice by the time the new PATH is in use.
    EXPECT_EQ(revision.count(), 2);
    EXPECT_EQ(prefs.buildPath(AgentKind::ClaudeCode), "/home/me/.npm-global/bin/claude");

    // Lookups forgotten for a PATH that is known already read nothing again.
    prefs.forgetAgentLookups();
    EXPECT_EQ(relearns, 1);
    EXPECT_EQ(revision.count(), 3);
}

TEST_F(ProviderChoiceTest, TheBuildAgentIsTheChoiceElseAnInstalledBuilder)
{
    // Expected rule: a chosen kind wins even if it isn't installed. Otherwise the card writer is
    // used if installed and not AgentKind::Gemini, then ClaudeCode before Codex. Gemini is never
    // picked on its own.
    const struct {
        const char* name;
        std::optional<AgentKind> choice;
        std::optional<AgentKind> cardWriter;
        QList<AgentKind> installed;
        std::optional<AgentKind> expected;
    } cases[] = {
        { "a choice that is not installed", AgentKind::ClaudeCode, std::nullopt, {}, AgentKind::ClaudeCode },
        { "gemini writes cards, only codex installed", std::nullopt, AgentKind::Gemini, { AgentKind::Codex },
            AgentKind::Codex },
        { "gemini is never picked by itself", std::nullopt, AgentKind::Gemini, { AgentKind::Gemini },
            std::nullopt },
        { "the card writer first", std::nullopt, AgentKind::Codex,
            { AgentKind::ClaudeCode, AgentKind::Codex }, AgentKind::Codex },
        { "claude code before codex", std::nullopt, std::nullopt, { AgentKind::Codex, AgentKind::ClaudeCode },
            AgentKind::ClaudeCode },
        { "nothing installed", std::nullopt, std::nullopt, {}, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAgents agents;
        for (AgentKind kind : c.installed)
            agents.installed.insert(kind, "/bin/" + agentBinaryName(kind));
        removeSettingsFile();
        Preferences& prefs = open(agents.programs());
        prefs.setBuildAgentChoice(c.choice);
        prefs.setAgentKind(c.cardWriter);
        EXPECT_EQ(prefs.buildAgent(), c.expected);
    }
}

TEST_F(ProviderChoiceTest, ABuildModelIsStoredTrimmedEvenWhenNothingIsLeft)
{
    Preferences& prefs = open();
    // A blank model is kept as an empty string rather than dropped, under the keys codex and
    // claudeCode.
    prefs.setBuildModel(AgentKind::Codex, "   ");
    prefs.setBuildModel(AgentKind::ClaudeCode, " opus\n");
    EXPECT_EQ(onDisk().value("buildModels"), (QJsonObject { { "codex", "" }, { "claudeCode", "opus" } }));
}

// The custom key and the person's text must never travel to OpenRouter, nor anywhere
// else, when the custom address is unusable.
TEST_F(ProviderChoiceTest, AnUnusableCustomAddressSendsNothingAndNamesTheAddress)
{
    plantKey(keys, "openrouter", QStringLiteral("sk-or-1"));
    // Each address is unusable: empty, no scheme, a misspelt scheme, a scheme other than http or
    // https, no host, or a space in the host.
    const QString addresses[] = {
        "",
        "localhost:11434/v1",
        "http//localhost:11434/v1",
        "ftp://llm.example/v1",
        "file:///tmp/v1",
        "http://",
        "https:///v1",
        "http://exa mple.com/v1",
    };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        Preferences& prefs = open();
        prefs.setProviderKind(ProviderConfig::Kind::Custom);
        prefs.setCustomBaseURL(address);
        prefs.setCustomModel("llama3");
        storeKey(prefs, &Preferences::setCustomKey, "sk-custom");

        EXPECT_FALSE(prefs.isConfigured());
        // An unusable address leaves baseURL empty instead of falling back to another service.
        EXPECT_TRUE(prefs.providerConfig(false).baseURL.isEmpty());
        // complete() fails at once with an error that points to the settings.
        const auto reply = prefs.makeProvider(false)->complete(someRequest());
        ASSERT_FALSE(reply);
        EXPECT_TRUE(reply.error().needsSettings());
        // The empty address has nothing to quote, so only non-empty ones are looked for in the
        // detail.
        if (!address.isEmpty()) {
            EXPECT_TRUE(reply.error().detail().contains(address)) << reply.error().detail().toStdString();
        }
    }
}

// Every HTTP request of the process goes through a proxy on this computer, so whether
// anything was sent at all, and to whom, can be seen.
class ProxiedNetworkTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        // Listens on a free local port and makes that port the process-wide HTTP proxy.
        ASSERT_TRUE(m_proxy.listen(QHostAddress::LocalHost));
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_proxy.serverPort()));
    }
    // Removes the proxy so later tests connect directly again.
    void TearDown() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // Runs the request on a worker as the dealing does; returns whether anything reached
    // the network, and stops the request when it did.
    bool reachesTheNetwork(const std::shared_ptr<const AIProvider>& provider)
    {
        // The request runs on another thread while this one polls the proxy every 20 ms. Polling
        // stops when a connection arrives, the request ends, or the deadline of 5 s, scaled by
        // test::patient, passes.
        CancellationToken token;
        auto reply = std::async(std::launch::async, [&] { return provider->complete(someRequest(), token); });
        const QDeadlineTimer deadline(test::patient(std::chrono::seconds(5)));
        bool connected = false;
        while (!connected && reply.wait_for(std::chrono::seconds(0)) != std::future_status::ready
            && !deadline.hasExpired())
            connected = m_proxy.waitForNewConnection(20);
        // One last 50 ms look catches a connection that lands just as the reply finishes.
        connected = connected || m_proxy.waitForNewConnection(50);
        // Cancelling lets a request that is still waiting on the proxy return, so reply.wait()
        // doesn't block for its full timeout.
        token.cancel();
        reply.wait();
        // Deletes every accepted socket, closing the connections before the next check.
        while (QTcpSocket* socket = m_proxy.nextPendingConnection())
            delete socket;
        return connected;
    }

    QTcpServer m_proxy;
};

TEST_F(ProxiedNetworkTest, AnUnusableCustomAddressReachesNoServer)
{
    plantKey(keys, "openrouter", QStringLiteral("sk-or-1"));
    Preferences& prefs = open();
    prefs.setProviderKind(ProviderConfig::Kind::Custom);
    prefs.setCustomModel("llama3");

    // The proxy sees a request to a usable address, so it would see one to OpenRouter.
    prefs.setCustomBaseURL("http://llm.invalid/v1");
    EXPECT_TRUE(reachesTheNetwork(prefs.makeProvider(false)));

    storeKey(prefs, &Preferences::setCustomKey, "sk-custom");
    // Without a scheme the address is unusable, so neither the ordinary nor the deep provider
    // sends anything, even with a custom key and an OpenRouter key both stored.
    prefs.setCustomBaseURL("llm.invalid/v1");
    EXPECT_FALSE(reachesTheNetwork(prefs.makeProvider(false)));
    EXPECT_FALSE(reachesTheNetwork(prefs.makeProvider(true)));
}

} // namespace
} // namespace qh
