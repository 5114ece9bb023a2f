#pragma once

#include "App/AgentPrograms.h"
#include "App/WebSearchMode.h"
#include "Dealing/BridgeScout.h"
#include "Model/BuildAccess.h"
#include "Providers/ProviderConfig.h"
#include "Store/KeychainError.h"
#include "Support/Expected.h"
#include "Support/ThreadPoolRunner.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace qh {

// The model chosen per agent program, keyed by the program's word.
using ModelsByAgent = QMap<QString, QString>;
// Permissions granted per workspace folder path.
using RulesByFolder = QMap<QString, QStringList>;

// Every stored setting, declared once: its type, its name (the getter; the setter is
// `set<Name>`, the signal `<name>Changed`), the key of its member in the settings file,
// its default, and whether its setter does more than store (`own`, written by hand) or
// not (`plain`). A word setting's default names the enumeration whose words it takes.
#define QH_PREFERENCES(X)                                                                                    \
    /* The theme every view draws with: "paper", "midnight", "index", "print" or "play". */                  \
    X(QString, theme, Theme, "theme", word(ThemeID::Paper), plain)                                           \
    /* "system", "light" or "dark". */                                                                       \
    X(QString, appearance, Appearance, "appearance", word(AppearanceMode::System), plain)                    \
    /* How dealt cards enter: "gentle", "dealer", "pop", "toss", "type" or "instant". */                     \
    X(QString, dealStyle, DealStyle, "dealStyle", word(DealStyle::Dealer), plain)                            \
    /* How a card opens: "lift", "focus" or "inline". */                                                     \
    X(QString, openStyle, OpenStyle, "openStyle", word(OpenStyle::Lift), plain)                              \
    /* How connectors are drawn: "ink", "pencil", "straight", "thread", "minimal" or "none". */              \
    X(QString, connectionStyle, ConnectionStyle, "connectionStyle", word(ConnectionStyle::Ink), plain)       \
    X(BridgeScout::Frequency, bridgeFrequency, BridgeFrequency, "bridgeFrequency",                           \
        BridgeScout::Frequency::Rare, plain)                                                                 \
    /* "Think a little longer": ordinary requests ask for medium reasoning effort. */                        \
    X(bool, deeperThinking, DeeperThinking, "deeperThinking", false, plain)                                  \
    X(WebSearchMode, webSearch, WebSearch, "webSearch", WebSearchMode::OnDemand, plain)                      \
    /* Walking a door asks for a deep answer unless told otherwise. */                                       \
    X(bool, deepByDefault, DeepByDefault, "deepByDefault", false, plain)                                     \
    X(bool, showHints, ShowHints, "showHints", true, plain)                                                  \
    X(bool, canvasKeyMinimized, CanvasKeyMinimized, "canvasKeyMinimized", false, plain)                      \
    X(bool, echoes, Echoes, "echoes", false, plain)                                                          \
    /* The global quick-capture hot key. Assigning asks the shell, after the assignment has                  \
       returned, to register or remove it (`quickCaptureRequested`). */                                      \
    X(bool, quickCapture, QuickCapture, "quickCapture", true, own)                                           \
    /* The chat-completions service that answers when no agent program is chosen. */                         \
    X(ProviderConfig::Kind, providerKind, ProviderKind, "providerKind", ProviderConfig::Kind::OpenRouter,    \
        plain)                                                                                               \
    /* The OpenRouter models of ordinary and deep requests. */                                               \
    X(QString, model, Model, "model", ModelPreset::all().at(0).id, plain)                                    \
    X(QString, deepModel, DeepModel, "deepModel", ModelPreset::all().at(1).id, plain)                        \
    X(QString, customBaseURL, CustomBaseURL, "customBaseURL", QStringLiteral("http://localhost:11434/v1"),   \
        plain)                                                                                               \
    X(QString, customModel, CustomModel, "customModel", {}, plain)                                           \
    /* The agent program that writes cards instead of a model service; none for a service.                   \
       Assigning forgets where the program was found, and a new program brings back the                      \
       model last chosen for it (`agentModels`). */                                                          \
    X(std::optional<AgentKind>, agentKind, AgentKind, "agentKind", {}, own)                                  \
    /* The model last chosen per agent program. */                                                           \
    X(ModelsByAgent, agentModels, AgentModels, "agentModels", {}, plain)                                     \
    /* The current agent program's model; empty for the program's own default. Assigning                     \
       also records it in `agentModels` while a program is chosen. */                                        \
    X(QString, agentModel, AgentModel, "agentModel", {}, own)                                                \
    /* The dealer lens of projects that name none. */                                                        \
    X(QString, defaultDealerID, DefaultDealerID, "defaultDealerID", DealerProfile::quill().id, plain)        \
    /* The agent program the person chose for build runs; none lets `buildAgent` pick. */                    \
    X(std::optional<AgentKind>, buildAgentChoice, BuildAgentChoice, "buildAgent", {}, plain)                 \
    X(BuildAccess, buildAccess, BuildAccess, "buildAccess", BuildAccess::Commands, plain)                    \
    /* The build model per agent program. */                                                                 \
    X(ModelsByAgent, buildModels, BuildModels, "buildModels", {}, plain)                                     \
    /* The composer starts builds instead of dealing. */                                                     \
    X(bool, composerBuilds, ComposerBuilds, "composerBuilds", false, plain)                                  \
    X(bool, buildConsented, BuildConsented, "buildConsented", false, plain)                                  \
    /* Permissions build agents may use without asking, per workspace folder path. */                        \
    X(RulesByFolder, buildRules, BuildRules, "buildRules", {}, plain)                                        \
    /* The spending limit of one build run in US dollars; 0 sets none. */                                    \
    X(double, buildBudget, BuildBudget, "buildBudget", 0.0, plain)

#define QH_PREFERENCE_ACCESSORS(Type, name, Name, key, fallback, setter)                                     \
    std::conditional_t<std::is_scalar_v<Type>, Type, const Type&> name() const                               \
    {                                                                                                        \
        return m_##name;                                                                                     \
    }                                                                                                        \
    void set##Name(In<Type> value);
#define QH_PREFERENCE_SIGNAL(Type, name, Name, key, fallback, setter) void name##Changed();
#define QH_PREFERENCE_FIELD(Type, name, Name, key, fallback, setter) Type m_##name {};

class Keychain;
class SettingsStore;

// Every setting the person can change, each kept in the settings store under a key of its
// own, and the model choice made from them: which service or agent program answers a
// request, with which model, and the provider that carries it.
//
// Loading never fails: a missing, mistyped or unknown stored value reads as that key's
// own default, silently. Every assignment writes its key at once, also when the value is
// unchanged; observers hear only of real changes. The API keys live in the key store
// only and are kept in memory: both are read on a worker thread at creation and stored
// on that thread too, so nothing on the GUI thread waits for the key store; until the
// read arrives (`keysChanged`) no key is known. Main thread only.
class Preferences final : public QObject {
    Q_OBJECT
public:
    Preferences(SettingsStore& store, Keychain& keychain, AgentPrograms agents = AgentPrograms::none(),
        QObject* parent = nullptr);
    ~Preferences() override;

    // A setter's argument: small values by value, the others by reference.
    template<class T>
    using In = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

    // A getter, a setter and a change signal for each setting of the list.
    QH_PREFERENCES(QH_PREFERENCE_ACCESSORS)

    // Rise each time the agent programs are looked for again, and each time a key is
    // stored; never stored.
    int agentRevision() const { return m_agentRevision; }
    int credentialRevision() const { return m_credentialRevision; }

    // The agent programs that can do build runs, in order of preference.
    static const QList<AgentKind>& builders();
    // The fallback models offered to OpenRouter after the asked one.
    static const QStringList& deepFallbacks();
    static const QStringList& ordinaryFallbacks();

    // Whether a text names a place a request can go: a valid http or https address with a
    // host (white space around it aside).
    static bool isUsableBaseURL(const QString& text);

    // Told, back on this thread, whether the key store took a key.
    using KeyStored = std::function<void(const Expected<void, KeychainError>&)>;
    // Stores the key trimmed, or removes it when nothing is left, on the key store's
    // worker. Back on this thread the key in memory follows what the store took,
    // `credentialRevision` rises (also after a failure), and then `done` runs; nothing
    // runs once this object is gone.
    void setOpenRouterKey(const std::optional<QString>& key, KeyStored done = {});
    void setCustomKey(const std::optional<QString>& key, KeyStored done = {});
    // The keys in memory: none until the read at creation has arrived.
    std::optional<QString> openRouterKey() const;
    std::optional<QString> customKey() const;
    // Whether the read at creation has arrived.
    bool keysKnown() const { return m_keysKnown; }

    // "Check again": forgets every lookup of the agent programs and has the login shell's
    // PATH read again; once it is read, the lookups are forgotten once more, so a program
    // installed meanwhile is found.
    void recheckAgents();
    // Forgets every lookup of the agent programs, where they are looked for unchanged.
    void forgetAgentLookups();
    // Where the chosen card-writing program is; looked up once until `agentKind` is
    // assigned or `recheckAgents` runs.
    std::optional<QString> agentPath() const;
    // Where a program for build runs is; looked up once until `recheckAgents` runs.
    std::optional<QString> buildPath(AgentKind kind) const;
    // The same lookups without waiting: what is known already is answered at once,
    // anything else is looked for on a worker and answered back on this thread while
    // `receiver` lives. An answer outdated meanwhile (another program chosen, or looked
    // for again) is not kept; the answer still reaches `done`, which checks `agentKind`.
    using PathFound = std::function<void(const std::optional<QString>&)>;
    void lookUpAgentPath(QObject* receiver, PathFound done);
    // How a build program's remembered path is taken: as it was kept, or, before a run
    // starts, only while it still names an executable file. One that no longer does is
    // looked for again as if it had never been looked up, and what is found then is kept,
    // so a program moved to another folder that is searched is started from there instead
    // of failing as not installed. A program remembered as missing stays missing.
    enum class Remembered {
        AsKept,
        Checked,
    };
    void lookUpBuildPath(
        AgentKind kind, QObject* receiver, PathFound done, Remembered remembered = Remembered::AsKept);
    // What is known of a build program without looking: none until it has been looked for
    // since the last `recheckAgents`, else its path or none when it is missing.
    std::optional<std::optional<QString>> knownBuildPath(AgentKind kind) const;
    // Starts looking for a build program on a worker unless it is known or being looked
    // for already; `buildPathFound` tells when the answer is kept.
    void seekBuildPath(AgentKind kind);
    // The person's choice, installed or not; else the card-writing program when it can
    // build and is installed; else the first installed builder.
    std::optional<AgentKind> buildAgent() const;
    // The same choice without waiting, with its program: `done` hears them, or nothing
    // when the chosen program, or every one, is missing; on this thread while `receiver`
    // lives.
    using BuilderFound = std::function<void(const std::optional<std::pair<AgentKind, QString>>&)>;
    void lookUpBuildAgent(QObject* receiver, BuilderFound done, Remembered remembered = Remembered::AsKept);
    // Records the trimmed model (empty too) as the build model of the program.
    void setBuildModel(AgentKind kind, const QString& model);

    bool webAvailable() const;
    // Whether a model request can be made at all.
    bool isConfigured() const;
    QString activeModelName() const;
    QString deepModelName() const;
    // The model identifier recorded with what a request makes.
    QString modelID(bool deep) const;
    // The chat-completions connection of a request. A custom address that is not usable
    // gives an empty base address, never another service's.
    ProviderConfig providerConfig(bool deep) const;
    // A new provider for one request. With a custom address that is not usable, it sends
    // nothing and answers every request with an error that names the address.
    std::shared_ptr<const AIProvider> makeProvider(bool deep) const;

Q_SIGNALS:
    QH_PREFERENCES(QH_PREFERENCE_SIGNAL)
    void agentRevisionChanged();
    // A build program's look-up was answered and kept (`knownBuildPath`).
    void buildPathFound(AgentKind kind);
    void credentialRevisionChanged();
    // The keys in memory changed: the read at creation arrived, or a key was stored.
    void keysChanged();

    // Queued after every assignment of `quickCapture`, with the value it holds when the
    // signal is delivered: the shell registers or removes the hot key.
    void quickCaptureRequested(bool enabled);

private:
    // Reads every setting of the list; a missing or unrecognised value gives its default.
    void load();
    // f(key, field) for each setting of the list.
    template<class F>
    void forEachSetting(F&& f);
    // Stores the value and writes its key; listeners hear `changed` if it really changed.
    template<class T>
    void assign(T& field, T value, void (Preferences::*changed)());
    // Writes the setting's key from its field.
    template<class T>
    void write(const T& field);

    void readKeys();
    void keysRead(const QMap<QString, std::optional<QString>>& keys);
    void setKey(const QString& account, const std::optional<QString>& key, KeyStored done);
    void keyStored(const QString& account, const std::optional<QString>& key,
        const Expected<void, KeychainError>& stored, const KeyStored& done);
    void raise(int& revision, void (Preferences::*changed)());

    SettingsStore& m_store;
    Keychain& m_keychain;
    AgentPrograms m_agents;

    QH_PREFERENCES(QH_PREFERENCE_FIELD)

    int m_agentRevision = 0;
    int m_credentialRevision = 0;

    // The card-writing program's path: absent until looked up, then the path or none.
    mutable std::optional<std::optional<QString>> m_agentPathCache;
    mutable QMap<AgentKind, std::optional<QString>> m_buildPaths;
    // The build programs `seekBuildPath` is looking for now.
    QSet<AgentKind> m_buildPathsSought;

    // The keys as read at creation or stored since, by account.
    QMap<QString, std::optional<QString>> m_keys;
    bool m_keysKnown = false;
    // The key store's one thread. Declared last, so it is waited for first.
    ThreadPoolRunner m_keyStore { 1 };
};

} // namespace qh
