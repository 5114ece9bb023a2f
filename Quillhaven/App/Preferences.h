#pragma once

#include "App/AgentPrograms.h"
#include "App/WebSearchMode.h"
#include "Dealing/BridgeScout.h"
#include "Model/BuildAccess.h"
#include "Providers/ProviderConfig.h"
#include "Store/KeychainError.h"
#include "Support/Expected.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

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

    // The theme every view draws with: "paper", "midnight", "index", "print" or "play".
    const QString& theme() const { return m_theme.value; }
    void setTheme(const QString& theme);
    // "system", "light" or "dark".
    const QString& appearance() const { return m_appearance.value; }
    void setAppearance(const QString& appearance);
    // How dealt cards enter: "gentle", "dealer", "pop", "toss", "type" or "instant".
    const QString& dealStyle() const { return m_dealStyle.value; }
    void setDealStyle(const QString& style);
    // How a card opens: "lift", "focus" or "inline".
    const QString& openStyle() const { return m_openStyle.value; }
    void setOpenStyle(const QString& style);
    // How connectors are drawn: "ink", "pencil", "straight", "thread", "minimal" or "none".
    const QString& connectionStyle() const { return m_connectionStyle.value; }
    void setConnectionStyle(const QString& style);
    BridgeScout::Frequency bridgeFrequency() const { return m_bridgeFrequency.value; }
    void setBridgeFrequency(BridgeScout::Frequency frequency);
    // "Think a little longer": ordinary requests ask for medium reasoning effort.
    bool deeperThinking() const { return m_deeperThinking.value; }
    void setDeeperThinking(bool on);
    WebSearchMode webSearch() const { return m_webSearch.value; }
    void setWebSearch(WebSearchMode mode);
    // Walking a door asks for a deep answer unless told otherwise.
    bool deepByDefault() const { return m_deepByDefault.value; }
    void setDeepByDefault(bool on);
    bool showHints() const { return m_showHints.value; }
    void setShowHints(bool on);
    bool canvasKeyMinimized() const { return m_canvasKeyMinimized.value; }
    void setCanvasKeyMinimized(bool on);
    bool echoes() const { return m_echoes.value; }
    void setEchoes(bool on);
    // The global quick-capture hot key. Assigning asks the shell, after the assignment
    // has returned, to register or remove it (`quickCaptureRequested`).
    bool quickCapture() const { return m_quickCapture.value; }
    void setQuickCapture(bool on);
    // The chat-completions service that answers when no agent program is chosen.
    ProviderConfig::Kind providerKind() const { return m_providerKind.value; }
    void setProviderKind(ProviderConfig::Kind kind);
    // The OpenRouter models of ordinary and deep requests.
    const QString& model() const { return m_model.value; }
    void setModel(const QString& model);
    const QString& deepModel() const { return m_deepModel.value; }
    void setDeepModel(const QString& model);
    const QString& customBaseURL() const { return m_customBaseURL.value; }
    void setCustomBaseURL(const QString& url);
    const QString& customModel() const { return m_customModel.value; }
    void setCustomModel(const QString& model);
    // The agent program that writes cards instead of a model service; none for a service.
    // Assigning forgets where the program was found, and a new program brings back the
    // model last chosen for it (`agentModels`).
    std::optional<AgentKind> agentKind() const { return m_agentKind.value; }
    void setAgentKind(std::optional<AgentKind> kind);
    // The model last chosen per agent program, keyed by the program's word.
    const QMap<QString, QString>& agentModels() const { return m_agentModels.value; }
    void setAgentModels(const QMap<QString, QString>& models);
    // The current agent program's model; empty for the program's own default. Assigning
    // also records it in `agentModels` while a program is chosen.
    const QString& agentModel() const { return m_agentModel.value; }
    void setAgentModel(const QString& model);
    // The dealer lens of projects that name none.
    const QString& defaultDealerID() const { return m_defaultDealerID.value; }
    void setDefaultDealerID(const QString& id);
    // The agent program the person chose for build runs; none lets `buildAgent` pick.
    std::optional<AgentKind> buildAgentChoice() const { return m_buildAgentChoice.value; }
    void setBuildAgentChoice(std::optional<AgentKind> kind);
    BuildAccess buildAccess() const { return m_buildAccess.value; }
    void setBuildAccess(BuildAccess access);
    // The build model per agent program, keyed by the program's word.
    const QMap<QString, QString>& buildModels() const { return m_buildModels.value; }
    void setBuildModels(const QMap<QString, QString>& models);
    // The composer starts builds instead of dealing.
    bool composerBuilds() const { return m_composerBuilds.value; }
    void setComposerBuilds(bool on);
    bool buildConsented() const { return m_buildConsented.value; }
    void setBuildConsented(bool on);
    // Permissions build agents may use without asking, per workspace folder path.
    const QMap<QString, QStringList>& buildRules() const { return m_buildRules.value; }
    void setBuildRules(const QMap<QString, QStringList>& rules);
    // The spending limit of one build run in US dollars; 0 sets none.
    double buildBudget() const { return m_buildBudget.value; }
    void setBuildBudget(double dollars);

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

    // Forgets every lookup of the agent programs.
    void recheckAgents();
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
    void lookUpBuildPath(AgentKind kind, QObject* receiver, PathFound done);
    // The person's choice, installed or not; else the card-writing program when it can
    // build and is installed; else the first installed builder.
    std::optional<AgentKind> buildAgent() const;
    // The same choice without waiting, with its program: `done` hears them, or nothing
    // when the chosen program, or every one, is missing; on this thread while `receiver`
    // lives.
    using BuilderFound = std::function<void(const std::optional<std::pair<AgentKind, QString>>&)>;
    void lookUpBuildAgent(QObject* receiver, BuilderFound done);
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
    void themeChanged();
    void appearanceChanged();
    void dealStyleChanged();
    void openStyleChanged();
    void connectionStyleChanged();
    void bridgeFrequencyChanged();
    void deeperThinkingChanged();
    void webSearchChanged();
    void deepByDefaultChanged();
    void showHintsChanged();
    void canvasKeyMinimizedChanged();
    void echoesChanged();
    void quickCaptureChanged();
    void providerKindChanged();
    void modelChanged();
    void deepModelChanged();
    void customBaseURLChanged();
    void customModelChanged();
    void agentKindChanged();
    void agentModelsChanged();
    void agentModelChanged();
    void defaultDealerIDChanged();
    void buildAgentChoiceChanged();
    void buildAccessChanged();
    void buildModelsChanged();
    void composerBuildsChanged();
    void buildConsentedChanged();
    void buildRulesChanged();
    void buildBudgetChanged();
    void agentRevisionChanged();
    void credentialRevisionChanged();
    // The keys in memory changed: the read at creation arrived, or a key was stored.
    void keysChanged();

    // Queued after every assignment of `quickCapture`, with the value it holds when the
    // signal is delivered: the shell registers or removes the hot key.
    void quickCaptureRequested(bool enabled);

private:
    // One stored setting: the key it is written under, and its value.
    template<class T>
    struct Stored {
        const char* key;
        T value;
    };

    // Reads the key: a missing or unrecognised value gives the fallback.
    template<class T>
    Stored<T> load(const char* key, const T& fallback) const;
    // Reads a key the setting keeps as its stored word: anything but exactly a word of
    // the enumeration gives the fallback's word.
    template<class E>
    Stored<QString> loadWord(const char* key, E fallback) const;
    template<class T>
    void assign(Stored<T>& setting, T value, void (Preferences::*changed)());
    template<class T>
    void write(const Stored<T>& setting);

    void readKeys();
    void keysRead(const QMap<QString, std::optional<QString>>& keys);
    void setKey(const QString& account, const std::optional<QString>& key, KeyStored done);
    void keyStored(const QString& account, const std::optional<QString>& key,
        const Expected<void, KeychainError>& stored, const KeyStored& done);
    void raise(int& revision, void (Preferences::*changed)());

    SettingsStore& m_store;
    Keychain& m_keychain;
    AgentPrograms m_agents;

    Stored<QString> m_theme;
    Stored<QString> m_appearance;
    Stored<QString> m_dealStyle;
    Stored<QString> m_openStyle;
    Stored<QString> m_connectionStyle;
    Stored<BridgeScout::Frequency> m_bridgeFrequency;
    Stored<bool> m_deeperThinking;
    Stored<WebSearchMode> m_webSearch;
    Stored<bool> m_deepByDefault;
    Stored<bool> m_showHints;
    Stored<bool> m_canvasKeyMinimized;
    Stored<bool> m_echoes;
    Stored<bool> m_quickCapture;
    Stored<ProviderConfig::Kind> m_providerKind;
    Stored<QString> m_model;
    Stored<QString> m_deepModel;
    Stored<QString> m_customBaseURL;
    Stored<QString> m_customModel;
    Stored<std::optional<AgentKind>> m_agentKind;
    Stored<QMap<QString, QString>> m_agentModels;
    Stored<QString> m_agentModel;
    Stored<QString> m_defaultDealerID;
    Stored<std::optional<AgentKind>> m_buildAgentChoice;
    Stored<BuildAccess> m_buildAccess;
    Stored<QMap<QString, QString>> m_buildModels;
    Stored<bool> m_composerBuilds;
    Stored<bool> m_buildConsented;
    Stored<QMap<QString, QStringList>> m_buildRules;
    Stored<double> m_buildBudget;

    int m_agentRevision = 0;
    int m_credentialRevision = 0;

    // The card-writing program's path: absent until looked up, then the path or none.
    mutable std::optional<std::optional<QString>> m_agentPathCache;
    mutable QMap<AgentKind, std::optional<QString>> m_buildPaths;

    // The keys as read at creation or stored since, by account.
    QMap<QString, std::optional<QString>> m_keys;
    bool m_keysKnown = false;
    // The key store's one thread. Declared last, so it is waited for first.
    QThreadPool m_keyStore;
};

} // namespace qh
