/*
 * Checks that Preferences reads each setting from the settings file, falls back to that key's own
 * default when a value is absent or unreadable, and writes each setting's stored JSON form back on
 * assignment. A table of Field records drives the generic tests, and field() finds one record by
 * its key. The fixture's plant writes a file as an earlier run left it, and open builds a fresh
 * SettingsStore and Preferences from it. onDisk and bytesOnDisk wait for pending writes before
 * they read. Further tests cover the agent-model bookkeeping, the deferred quick-capture request
 * and a full round trip of an earlier run's file.
 */
#include "app/App/SettingsFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace qh {
namespace {

// One stored setting as the tests see it: its value in its stored JSON form (undefined
// for an agent program that is not chosen), its default, and a change of it.
struct Field {
    // Settings-file member name; field() looks entries up with qstrcmp, so the test keys must
    // match it exactly.
    const char* key;
    // Reads the value through the Preferences getter and turns it into the JSON the file should
    // hold, via json() or word().
    std::function<QJsonValue(const Preferences&)> stored;
    // What stored() must give when the key is absent or unreadable; Undefined for the two agent
    // choices, which have no stored form while unset.
    QJsonValue fallback;
    // Pointer-to-member signal that a QSignalSpy counts to check change notifications.
    void (Preferences::*changed)();
    // Applies one assignment that differs from the fallback, so the first call is always a real
    // change.
    std::function<void(Preferences&)> change;
    // The member that assignment must leave in the file, in its JSON type: a bool stays a bool,
    // and 2.5 stays a double rather than text.
    QJsonValue changedTo;
};

// Turns an enum into its word via enumCodec<E>; the table's expected values are such words, e.g.
// BridgeScout::Frequency::Off is expected as "off".
template<class E>
QJsonValue word(E value)
{
    return enumCodec<E>.encode(value);
}

// An unset agent choice maps to an undefined value to match the Undefined fallback; a chosen one
// maps to agentKindWord's word.
QJsonValue word(std::optional<AgentKind> kind)
{
    return kind ? QJsonValue(agentKindWord(*kind)) : QJsonValue(QJsonValue::Undefined);
}

// Encodes plain values with Json::encodeValue and dereferences the result unchecked, so every
// table type must encode.
template<class T>
QJsonValue json(const T& value)
{
    return *Json::encodeValue(value);
}

const QList<Field>& fields()
{
    using P = Preferences;
    // Function-local static, built on the first call and reused by every test that walks the
    // table.
    static const QList<Field> list {
        { "theme", [](const P& p) { return json(p.theme()); }, "paper", &P::themeChanged,
            [](P& p) { p.setTheme("midnight"); }, "midnight" },
        { "appearance", [](const P& p) { return json(p.appearance()); }, "system", &P::appearanceChanged,
            [](P& p) { p.setAppearance("dark"); }, "dark" },
        { "dealStyle", [](const P& p) { return json(p.dealStyle()); }, "dealer", &P::dealStyleChanged,
            [](P& p) { p.setDealStyle("gentle"); }, "gentle" },
        { "openStyle", [](const P& p) { return json(p.openStyle()); }, "lift", &P::openStyleChanged,
            [](P& p) { p.setOpenStyle("inline"); }, "inline" },
        { "connectionStyle", [](const P& p) { return json(p.connectionStyle()); }, "ink",
            &P::connectionStyleChanged, [](P& p) { p.setConnectionStyle("none"); }, "none" },
        { "bridgeFrequency", [](const P& p) { return word(p.bridgeFrequency()); }, "rare",
            &P::bridgeFrequencyChanged, [](P& p) { p.setBridgeFrequency(BridgeScout::Frequency::Off); },
            "off" },
        { "deeperThinking", [](const P& p) { return json(p.deeperThinking()); }, false,
            &P::deeperThinkingChanged, [](P& p) { p.setDeeperThinking(true); }, true },
        { "webSearch", [](const P& p) { return word(p.webSearch()); }, "onDemand", &P::webSearchChanged,
            [](P& p) { p.setWebSearch(WebSearchMode::Always); }, "always" },
        { "deepByDefault", [](const P& p) { return json(p.deepByDefault()); }, false,
            &P::deepByDefaultChanged, [](P& p) { p.setDeepByDefault(true); }, true },
        { "showHints", [](const P& p) { return json(p.showHints()); }, true, &P::showHintsChanged,
            [](P& p) { p.setShowHints(false); }, false },
        { "canvasKeyMinimized", [](const P& p) { return json(p.canvasKeyMinimized()); }, false,
            &P::canvasKeyMinimizedChanged, [](P& p) { p.setCanvasKeyMinimized(true); }, true },
        { "echoes", [](const P& p) { return json(p.echoes()); }, false, &P::echoesChanged,
            [](P& p) { p.setEchoes(true); }, true },
        { "quickCapture", [](const P& p) { return json(p.quickCapture()); }, true, &P::quickCaptureChanged,
            [](P& p) { p.setQuickCapture(false); }, false },
        { "providerKind", [](const P& p) { return word(p.providerKind()); }, "openRouter",
            &P::providerKindChanged, [](P& p) { p.setProviderKind(ProviderConfig::Kind::Custom); },
            "custom" },
        { "model", [](const P& p) { return json(p.model()); }, "google/gemini-3.8-flash", &P::modelChanged,
            [](P& p) { p.setModel("x/other"); }, "x/other" },
        { "deepModel", [](const P& p) { return json(p.deepModel()); }, "anthropic/claude-sonnet-5.5",
            &P::deepModelChanged, [](P& p) { p.setDeepModel("x/deep"); }, "x/deep" },
        { "customBaseURL", [](const P& p) { return json(p.customBaseURL()); }, "http://localhost:11434/v1",
            &P::customBaseURLChanged, [](P& p) { p.setCustomBaseURL("https://llm.example/v1"); },
            "https://llm.example/v1" },
        { "customModel", [](const P& p) { return json(p.customModel()); }, "", &P::customModelChanged,
            [](P& p) { p.setCustomModel("llama"); }, "llama" },
        { "agentKind", [](const P& p) { return word(p.agentKind()); }, QJsonValue::Undefined,
            &P::agentKindChanged, [](P& p) { p.setAgentKind(AgentKind::Gemini); }, "gemini" },
        { "agentModels", [](const P& p) { return json(p.agentModels()); }, QJsonObject(),
            &P::agentModelsChanged,
            [](P& p) {
                // The map goes from agent word to model name, and its stored form is a JSON object
                // of the same pairs.
                p.setAgentModels({ { "codex", "o4" } });
            },
            QJsonObject { { "codex", "o4" } } },
        { "agentModel", [](const P& p) { return json(p.agentModel()); }, "", &P::agentModelChanged,
            [](P& p) { p.setAgentModel("o4"); }, "o4" },
        { "defaultDealerID", [](const P& p) { return json(p.defaultDealerID()); }, "quill",
            &P::defaultDealerIDChanged, [](P& p) { p.setDefaultDealerID("custom-0a1b2c3d"); },
            "custom-0a1b2c3d" },
        { "buildAgent", [](const P& p) { return word(p.buildAgentChoice()); }, QJsonValue::Undefined,
            &P::buildAgentChoiceChanged, [](P& p) { p.setBuildAgentChoice(AgentKind::Codex); }, "codex" },
        { "buildAccess", [](const P& p) { return word(p.buildAccess()); }, "commands", &P::buildAccessChanged,
            [](P& p) { p.setBuildAccess(BuildAccess::Edit); }, "edit" },
        { "buildModels", [](const P& p) { return json(p.buildModels()); }, QJsonObject(),
            &P::buildModelsChanged,
            [](P& p) {
                p.setBuildModels({ { "claudeCode", "opus" } });
            },
            QJsonObject { { "claudeCode", "opus" } } },
        { "composerBuilds", [](const P& p) { return json(p.composerBuilds()); }, false,
            &P::composerBuildsChanged, [](P& p) { p.setComposerBuilds(true); }, true },
        { "buildConsented", [](const P& p) { return json(p.buildConsented()); }, false,
            &P::buildConsentedChanged, [](P& p) { p.setBuildConsented(true); }, true },
        { "buildRules", [](const P& p) { return json(p.buildRules()); }, QJsonObject(), &P::buildRulesChanged,
            [](P& p) {
                // Each folder maps to a list of rule strings, stored as a JSON array under the
                // folder's path.
                p.setBuildRules({ { "/work/site", { "Bash(npm test)" } } });
            },
            QJsonObject { { "/work/site", QJsonArray { "Bash(npm test)" } } } },
        { "buildBudget", [](const P& p) { return json(p.buildBudget()); }, 0.0, &P::buildBudgetChanged,
            [](P& p) { p.setBuildBudget(2.5); }, 2.5 },
    };
    return list;
}

// Linear search by exact key; an unknown key is an error in the test itself, so it throws instead
// of returning a default.
const Field& field(const char* key)
{
    for (const Field& f : fields()) {
        if (qstrcmp(f.key, key) == 0)
            return f;
    }
    throw std::logic_error("no such field");
}

using PreferencesTest = SettingsFixture;

// An empty temporary folder has no settings file; opening must give every fallback and, with
// nothing changed, must not create the file.
TEST_F(PreferencesTest, EmptySettingsGiveEachKeyItsOwnDefaultAndWriteNothing)
{
    const Preferences& prefs = open();
    for (const Field& f : fields()) {
        SCOPED_TRACE(f.key);
        // Compares JSON forms, so a getter that returns the right text as the wrong JSON type
        // still fails.
        EXPECT_EQ(f.stored(prefs), f.fallback);
    }
    EXPECT_FALSE(QFile::exists(settingsPath()));
}

// Each case plants a file with one bad member and reopens it; the key must read as its own table
// fallback. Cases cover wrong types, wrong case or spacing ("Paper", "openrouter "), unknown
// words, and maps or rule lists with one bad entry, which reject the whole member instead of
// keeping the good entries.
TEST_F(PreferencesTest, AnUnrecognisedStoredValueReadsAsThatKeysOwnDefault)
{
    const struct {
        const char* key;
        QJsonValue stored;
    } cases[] = {
        { "theme", 3 },
        { "theme", "Paper" },
        { "appearance", "auto" },
        { "dealStyle", "sparkle" },
        { "openStyle", true },
        { "connectionStyle", "" },
        { "bridgeFrequency", "gentle" },
        { "bridgeFrequency", "Occasional" },
        { "webSearch", "never" },
        // The core reads an unknown access word as edit; the setting's own default is
        // commands.
        { "buildAccess", "none" },
        { "providerKind", "openrouter " },
        { "agentKind", "Codex" },
        { "buildAgent", 1 },
        { "deeperThinking", "yes" },
        { "showHints", "no" },
        { "quickCapture", 0 },
        { "model", QJsonArray { "a" } },
        { "customModel", QJsonValue::Null },
        { "agentModels", QJsonObject { { "codex", "o4" }, { "gemini", 5 } } },
        { "agentModels", "codex" },
        { "buildModels", QJsonObject { { "codex", QJsonValue::Null } } },
        { "buildRules", QJsonObject { { "/a", QJsonArray { "ok" } }, { "/b", QJsonArray { "ok", 2 } } } },
        { "buildRules", QJsonObject { { "/a", "ok" } } },
        { "buildBudget", "10" },
    };
    for (const auto& c : cases) {
        // The value is wrapped in an array because QJsonDocument serialises only an object or an
        // array, not a bare scalar.
        SCOPED_TRACE(testing::Message()
            << c.key << " = " << QJsonDocument(QJsonArray { c.stored }).toJson().toStdString());
        // plant waits for the previous store's pending writes before it replaces the file, so an
        // earlier write can't overwrite the planted case.
        plant({ { c.key, c.stored } });
        const Field& f = field(c.key);
        // open() discards the previous Preferences and store and reads the planted file afresh.
        EXPECT_EQ(f.stored(open()), f.fallback);
    }
}

// A stored false must count as a real value, not as absence, for keys whose default is true; a
// stored non-default buildAccess word is kept too.
TEST_F(PreferencesTest, AStoredBooleanFalseTurnsOffTheSettingsThatDefaultToOn)
{
    plant({ { "showHints", false }, { "quickCapture", false }, { "buildAccess", "edit" } });
    const Preferences& prefs = open();
    EXPECT_FALSE(prefs.showHints());
    EXPECT_FALSE(prefs.quickCapture());
    EXPECT_EQ(prefs.buildAccess(), BuildAccess::Edit);
}

// For each field, starting with no file: the assignment writes changedTo in its JSON type and
// emits one signal; repeating it with the file deleted writes the file again but emits nothing; a
// fresh open reads the value back.
TEST_F(PreferencesTest, EveryAssignmentWritesItsStoredFormAndOnlyAChangeNotifies)
{
    for (const Field& f : fields()) {
        SCOPED_TRACE(f.key);
        // removeSettingsFile waits for earlier writes first, so the previous field's file can't
        // reappear during this iteration.
        removeSettingsFile();
        Preferences& prefs = open();
        // The spy watches this iteration's object; open() replaces it on each pass.
        QSignalSpy changed(&prefs, f.changed);

        f.change(prefs);
        EXPECT_EQ(onDisk().value(QLatin1StringView(f.key)), f.changedTo) << "JSON keeps the stored type";
        EXPECT_EQ(changed.count(), 1);

        // The same value again is written again, and nobody hears of it.
        removeSettingsFile();
        f.change(prefs);
        EXPECT_EQ(onDisk().value(QLatin1StringView(f.key)), f.changedTo);
        EXPECT_EQ(changed.count(), 1);

        // This open() destroys prefs, so nothing later in the iteration may use it.
        EXPECT_EQ(f.stored(open()), f.changedTo) << "read back at the next start";
    }
}

// Clearing an agent choice removes its member instead of writing null or an empty word, which is
// why those keys' fallback is Undefined.
TEST_F(PreferencesTest, ChoosingNoAgentRemovesItsKey)
{
    plant({ { "agentKind", "codex" }, { "buildAgent", "claudeCode" },
        { "agentModels", QJsonObject { { "codex", "" } } } });
    Preferences& prefs = open();
    prefs.setAgentKind(std::nullopt);
    prefs.setBuildAgentChoice(std::nullopt);
    EXPECT_FALSE(onDisk().contains("agentKind"));
    EXPECT_FALSE(onDisk().contains("buildAgent"));
}

// Loading writes only for one migration. A chosen agent whose map lacks an entry gets one from
// agentModel. The unreadable theme shows that the write keeps the other members exactly as they
// were.
TEST_F(PreferencesTest, LoadingWritesOnlyToRecordTheChosenAgentsModel)
{
    // A model stored before agentModels had an entry for the chosen program becomes its
    // entry, and that is written at once.
    plant({ { "agentKind", "codex" }, { "agentModel", "o4-mini" }, { "theme", "nonsense" } });
    EXPECT_EQ(open().agentModel(), "o4-mini");
    // The planted members come back unchanged, the bad theme included, and agentModels gains an
    // entry keyed by the chosen kind's word.
    EXPECT_EQ(onDisk(),
        QJsonObject({ { "agentKind", "codex" }, { "agentModel", "o4-mini" }, { "theme", "nonsense" },
            { "agentModels", QJsonObject { { "codex", "o4-mini" } } } }));

    // With an entry, the entry wins and nothing is written.
    const QJsonObject withEntry { { "agentKind", "codex" }, { "agentModel", "stale" },
        { "agentModels", QJsonObject { { "codex", "o3" } } } };
    plant(withEntry);
    // Compared as raw bytes, so even a rewrite that only reformats the file would fail.
    const QByteArray before = bytesOnDisk();
    EXPECT_EQ(open().agentModel(), "o3");
    EXPECT_EQ(bytesOnDisk(), before);

    // Without a chosen program the stored model is read as it is.
    plant({ { "agentModel", "loose" } });
    const QByteArray loose = bytesOnDisk();
    EXPECT_EQ(open().agentModel(), "loose");
    EXPECT_EQ(bytesOnDisk(), loose);
}

// agentModel follows the entry of the chosen kind. Switching to a kind with no entry gives it an
// empty one, so the map becomes two entries and the model reads "". A later setAgentModel updates
// only that kind's entry, and switching back restores "o4".
TEST_F(PreferencesTest, ChangingTheAgentBringsBackItsModelAndRecordsTheNewOnesEntry)
{
    plant({ { "agentKind", "codex" }, { "agentModels", QJsonObject { { "codex", "o4" } } } });
    Preferences& prefs = open();
    EXPECT_EQ(prefs.agentModel(), "o4");
    QSignalSpy modelChanged(&prefs, &Preferences::agentModelChanged);
    QSignalSpy modelsChanged(&prefs, &Preferences::agentModelsChanged);

    prefs.setAgentKind(AgentKind::ClaudeCode);
    EXPECT_EQ(prefs.agentModel(), "");
    EXPECT_EQ(prefs.agentModels(), (QMap<QString, QString> { { "codex", "o4" }, { "claudeCode", "" } }));
    EXPECT_EQ(onDisk().value("agentModel"), "");
    EXPECT_EQ(onDisk().value("agentKind"), "claudeCode");
    // One notification for each signal, although the model and the map both change in a single
    // assignment.
    EXPECT_EQ(modelChanged.count(), 1);
    EXPECT_EQ(modelsChanged.count(), 1);

    prefs.setAgentModel("sonnet");
    // Setting the model writes through to the chosen kind's entry in the map.
    EXPECT_EQ(prefs.agentModels().value("claudeCode"), "sonnet");

    prefs.setAgentKind(AgentKind::Codex);
    EXPECT_EQ(prefs.agentModel(), "o4");

    // Assigning the same program again leaves the model alone.
    prefs.setAgentModel("o4-pro");
    prefs.setAgentKind(AgentKind::Codex);
    EXPECT_EQ(prefs.agentModel(), "o4-pro");
}

// With no kind chosen, agentModel reads the map entry under the empty-string key. Setting it
// writes only the agentModel member and leaves the map and its signal untouched.
TEST_F(PreferencesTest, WithoutAnAgentTheModelIsTheEntryUnderTheEmptyWordAndIsNotRecorded)
{
    plant({ { "agentKind", "gemini" },
        { "agentModels", QJsonObject { { "gemini", "pro" }, { "", "spare" } } } });
    Preferences& prefs = open();
    prefs.setAgentKind(std::nullopt);
    EXPECT_EQ(prefs.agentModel(), "spare");

    QSignalSpy modelsChanged(&prefs, &Preferences::agentModelsChanged);
    prefs.setAgentModel("free");
    EXPECT_EQ(onDisk().value("agentModel"), "free");
    // The "" entry keeps "spare"; the new model is not copied into it.
    EXPECT_EQ(prefs.agentModels(), (QMap<QString, QString> { { "gemini", "pro" }, { "", "spare" } }));
    EXPECT_EQ(modelsChanged.count(), 0);
}

// quickCaptureRequested is delivered later, not inside the setter, and carries the value held at
// delivery. So the request from setting false and the one from setting true both arrive as true
// after processEvents.
TEST_F(PreferencesTest, QuickCaptureIsAskedForAfterTheAssignmentWithTheValueItHoldsThen)
{
    Preferences& prefs = open();
    QSignalSpy requested(&prefs, &Preferences::quickCaptureRequested);

    prefs.setQuickCapture(false);
    EXPECT_EQ(requested.count(), 0) << "not during the assignment";

    prefs.setQuickCapture(true);
    // Runs the event loop so the deferred requests are delivered before they are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(requested.count(), 2);
    EXPECT_EQ(requested.at(0).at(0), true);
    EXPECT_EQ(requested.at(1).at(0), true);
    // The file follows off the GUI thread (the wait for it runs the event loop, so it
    // comes after the requests are counted).
    EXPECT_EQ(onDisk().value("quickCapture"), true);
}

// Round trip of a file from an earlier run: reading must not write, and assigning every setting
// the value it read must give exactly the file's members back, including one member Preferences
// doesn't own.
TEST_F(PreferencesTest, ASettingsFileOfAnEarlierRunIsReadAndWrittenBackMemberForMember)
{
    // Every setting off its default, with a member the settings don't own beside them.
    const QByteArray earlier = fileBytes(QStringLiteral(QH_FIXTURES_DIR "/settings/Settings.json"));
    const QJsonObject members = Json::parseObject(earlier).valueOr({});
    // Stops early if the fixture isn't an object of the expected size, since the final comparison
    // relies on every member being there.
    ASSERT_EQ(members.size(), 30);
    // plantFile rather than plant, so the exact bytes, formatting included, are on disk for the
    // byte comparison below.
    plantFile(settingsPath(), earlier);
    Preferences& prefs = open();
    EXPECT_EQ(prefs.theme(), "midnight");
    EXPECT_EQ(prefs.agentKind(), AgentKind::Codex);
    EXPECT_EQ(prefs.buildRules().value("/work/site"), (QStringList { "Bash(npm test)", "Edit" }));
    EXPECT_EQ(bytesOnDisk(), earlier) << "loading writes nothing";

    // Each setting assigned what it read writes it again: a member read wrongly would come
    // back as its default, a key of its own would add one.
    removeSettingsFile();
// QH_PREFERENCES calls this once per setting, and each expansion calls set##Name with the getter's
// value converted back to Type.
#define QH_ASSIGN_AGAIN(Type, name, Name, key, fallback, setter) prefs.set##Name(Type(prefs.name()));
    QH_PREFERENCES(QH_ASSIGN_AGAIN)
#undef QH_ASSIGN_AGAIN
    EXPECT_EQ(onDisk(), members);
}

} // namespace
} // namespace qh
