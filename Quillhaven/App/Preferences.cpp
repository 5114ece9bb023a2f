#include "App/Preferences.h"

#include "App/LookupPool.h"
#include "App/ModelPreset.h"
#include "App/RefusingProvider.h"
#include "App/SettingsStore.h"
#include "Dealing/DealerProfile.h"
#include "Design/AppearanceMode.h"
#include "Design/ConnectionStyle.h"
#include "Design/DealStyle.h"
#include "Design/OpenStyle.h"
#include "Design/ThemeID.h"
#include "Providers/ChatCompletionsProvider.h"
#include "Store/Keychain.h"
#include "Support/Json.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace qh {

namespace {

const QString openRouterAccount = QStringLiteral("openrouter");
const QString customAccount = QStringLiteral("custom-endpoint");
const QString keyLabel = QStringLiteral("Quillhaven API key");

using KeyReads = QMap<QString, std::optional<QString>>;

template<class T>
struct IsOptional : std::false_type {
};
template<class T>
struct IsOptional<std::optional<T>> : std::true_type {
};

// Only a stored word that is exactly one of the cases counts; a tolerant codec's own
// fallback must not stand in for the fallback of the key.
template<class E>
std::optional<E> exactCase(const QJsonValue& json)
{
    if (!json.isString())
        return std::nullopt;
    return enumCodec<E>.exact(json.toString());
}

template<class T>
T readStored(const QJsonValue& json, const T& fallback)
{
    if constexpr (std::is_enum_v<T>) {
        return exactCase<T>(json).value_or(fallback);
    } else if constexpr (IsOptional<T>::value) {
        const auto decoded = exactCase<typename T::value_type>(json);
        return decoded ? T(*decoded) : fallback;
    } else {
        const auto decoded = Json::decodeValue<T>(json);
        return decoded ? *decoded : fallback;
    }
}

QString effortFor(bool medium)
{
    return medium ? QStringLiteral("medium") : QStringLiteral("low");
}

AIError unusableAddress(const QString& text)
{
    const QString address = text.trimmed();
    if (address.isEmpty())
        return AIError::modelUnavailable(QStringLiteral("The custom endpoint, which has no address,"));
    return AIError::modelUnavailable(QStringLiteral("The custom endpoint address “%1”").arg(address));
}

} // namespace

Preferences::Preferences(SettingsStore& store, Keychain& keychain, AgentPrograms agents, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_keychain(keychain)
    , m_agents(std::move(agents))
    , m_theme(loadWord("theme", ThemeID::Paper))
    , m_appearance(loadWord("appearance", AppearanceMode::System))
    , m_dealStyle(loadWord("dealStyle", DealStyle::Dealer))
    , m_openStyle(loadWord("openStyle", OpenStyle::Lift))
    , m_connectionStyle(loadWord("connectionStyle", ConnectionStyle::Ink))
    , m_bridgeFrequency(load("bridgeFrequency", BridgeScout::Frequency::Rare))
    , m_deeperThinking(load("deeperThinking", false))
    , m_webSearch(load("webSearch", WebSearchMode::OnDemand))
    , m_deepByDefault(load("deepByDefault", false))
    , m_showHints(load("showHints", true))
    , m_canvasKeyMinimized(load("canvasKeyMinimized", false))
    , m_echoes(load("echoes", false))
    , m_quickCapture(load("quickCapture", true))
    , m_providerKind(load("providerKind", ProviderConfig::Kind::OpenRouter))
    , m_model(load("model", ModelPreset::all().at(0).id))
    , m_deepModel(load("deepModel", ModelPreset::all().at(1).id))
    , m_customBaseURL(load("customBaseURL", QStringLiteral("http://localhost:11434/v1")))
    , m_customModel(load("customModel", QString()))
    , m_agentKind(load("agentKind", std::optional<AgentKind>()))
    , m_agentModels(load("agentModels", QMap<QString, QString>()))
    , m_agentModel(load("agentModel", QString()))
    , m_defaultDealerID(load("defaultDealerID", DealerProfile::quill().id))
    , m_buildAgentChoice(load("buildAgent", std::optional<AgentKind>()))
    , m_buildAccess(load("buildAccess", BuildAccess::Commands))
    , m_buildModels(load("buildModels", QMap<QString, QString>()))
    , m_composerBuilds(load("composerBuilds", false))
    , m_buildConsented(load("buildConsented", false))
    , m_buildRules(load("buildRules", QMap<QString, QStringList>()))
    , m_buildBudget(load("buildBudget", 0.0))
{
    // One thread for the key store, so reads and writes reach it in the order asked.
    m_keyStore.setMaxThreadCount(1);
    readKeys();
    if (!m_agents.find || !m_agents.makeProvider)
        m_agents = AgentPrograms::none();

    // The chosen program's model comes from its entry in agentModels; a model stored
    // before that entry existed becomes its entry. This is the only write while loading.
    if (const auto kind = m_agentKind.value) {
        const QString word = agentKindWord(*kind);
        if (const auto entry = m_agentModels.value.constFind(word); entry != m_agentModels.value.constEnd()) {
            m_agentModel.value = *entry;
        } else {
            m_agentModels.value.insert(word, m_agentModel.value);
            write(m_agentModels);
        }
    }
}

Preferences::~Preferences()
{
    // Key reads and writes still running answer no one; a write still finishes.
    m_keyStore.waitForDone();
}

template<class T>
Preferences::Stored<T> Preferences::load(const char* key, const T& fallback) const
{
    return { key, readStored(m_store.value(QLatin1StringView(key)), fallback) };
}

template<class E>
Preferences::Stored<QString> Preferences::loadWord(const char* key, E fallback) const
{
    return { key, enumCodec<E>.encode(load(key, fallback).value) };
}

template<class T>
void Preferences::assign(Stored<T>& setting, T value, void (Preferences::*changed)())
{
    const bool differs = !(setting.value == value);
    setting.value = std::move(value);
    write(setting);
    if (differs)
        Q_EMIT(this->*changed)();
}

template<class T>
void Preferences::write(const Stored<T>& setting)
{
    const QString key = QLatin1StringView(setting.key);
    if constexpr (IsOptional<T>::value) {
        if (!setting.value) {
            m_store.remove(key);
            return;
        }
        m_store.set(key, enumCodec<typename T::value_type>.encode(*setting.value));
    } else if (const auto encoded = Json::encodeValue(setting.value)) {
        m_store.set(key, *encoded);
    }
}

void Preferences::setTheme(const QString& theme)
{
    assign(m_theme, theme, &Preferences::themeChanged);
}

void Preferences::setAppearance(const QString& appearance)
{
    assign(m_appearance, appearance, &Preferences::appearanceChanged);
}

void Preferences::setDealStyle(const QString& style)
{
    assign(m_dealStyle, style, &Preferences::dealStyleChanged);
}

void Preferences::setOpenStyle(const QString& style)
{
    assign(m_openStyle, style, &Preferences::openStyleChanged);
}

void Preferences::setConnectionStyle(const QString& style)
{
    assign(m_connectionStyle, style, &Preferences::connectionStyleChanged);
}

void Preferences::setBridgeFrequency(BridgeScout::Frequency frequency)
{
    assign(m_bridgeFrequency, frequency, &Preferences::bridgeFrequencyChanged);
}

void Preferences::setDeeperThinking(bool on)
{
    assign(m_deeperThinking, on, &Preferences::deeperThinkingChanged);
}

void Preferences::setWebSearch(WebSearchMode mode)
{
    assign(m_webSearch, mode, &Preferences::webSearchChanged);
}

void Preferences::setDeepByDefault(bool on)
{
    assign(m_deepByDefault, on, &Preferences::deepByDefaultChanged);
}

void Preferences::setShowHints(bool on)
{
    assign(m_showHints, on, &Preferences::showHintsChanged);
}

void Preferences::setCanvasKeyMinimized(bool on)
{
    assign(m_canvasKeyMinimized, on, &Preferences::canvasKeyMinimizedChanged);
}

void Preferences::setEchoes(bool on)
{
    assign(m_echoes, on, &Preferences::echoesChanged);
}

void Preferences::setQuickCapture(bool on)
{
    assign(m_quickCapture, on, &Preferences::quickCaptureChanged);
    // The hot key changes after this assignment has returned, with whatever the setting
    // holds by then.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT quickCaptureRequested(m_quickCapture.value); }, Qt::QueuedConnection);
}

void Preferences::setProviderKind(ProviderConfig::Kind kind)
{
    assign(m_providerKind, kind, &Preferences::providerKindChanged);
}

void Preferences::setModel(const QString& model)
{
    assign(m_model, model, &Preferences::modelChanged);
}

void Preferences::setDeepModel(const QString& model)
{
    assign(m_deepModel, model, &Preferences::deepModelChanged);
}

void Preferences::setCustomBaseURL(const QString& url)
{
    assign(m_customBaseURL, url, &Preferences::customBaseURLChanged);
}

void Preferences::setCustomModel(const QString& model)
{
    assign(m_customModel, model, &Preferences::customModelChanged);
}

void Preferences::setAgentKind(std::optional<AgentKind> kind)
{
    const auto previous = m_agentKind.value;
    assign(m_agentKind, kind, &Preferences::agentKindChanged);
    m_agentPathCache.reset();
    if (kind != previous)
        setAgentModel(m_agentModels.value.value(kind ? agentKindWord(*kind) : QString()));
}

void Preferences::setAgentModels(const QMap<QString, QString>& models)
{
    assign(m_agentModels, models, &Preferences::agentModelsChanged);
}

void Preferences::setAgentModel(const QString& model)
{
    assign(m_agentModel, model, &Preferences::agentModelChanged);
    if (const auto kind = m_agentKind.value) {
        auto models = m_agentModels.value;
        models.insert(agentKindWord(*kind), m_agentModel.value);
        setAgentModels(models);
    }
}

void Preferences::setDefaultDealerID(const QString& id)
{
    assign(m_defaultDealerID, id, &Preferences::defaultDealerIDChanged);
}

void Preferences::setBuildAgentChoice(std::optional<AgentKind> kind)
{
    assign(m_buildAgentChoice, kind, &Preferences::buildAgentChoiceChanged);
}

void Preferences::setBuildAccess(BuildAccess access)
{
    assign(m_buildAccess, access, &Preferences::buildAccessChanged);
}

void Preferences::setBuildModels(const QMap<QString, QString>& models)
{
    assign(m_buildModels, models, &Preferences::buildModelsChanged);
}

void Preferences::setComposerBuilds(bool on)
{
    assign(m_composerBuilds, on, &Preferences::composerBuildsChanged);
}

void Preferences::setBuildConsented(bool on)
{
    assign(m_buildConsented, on, &Preferences::buildConsentedChanged);
}

void Preferences::setBuildRules(const QMap<QString, QStringList>& rules)
{
    assign(m_buildRules, rules, &Preferences::buildRulesChanged);
}

void Preferences::setBuildBudget(double dollars)
{
    assign(m_buildBudget, dollars, &Preferences::buildBudgetChanged);
}

const QList<AgentKind>& Preferences::builders()
{
    static const QList<AgentKind> kinds { AgentKind::ClaudeCode, AgentKind::Codex };
    return kinds;
}

const QStringList& Preferences::deepFallbacks()
{
    static const QStringList models { QStringLiteral("anthropic/claude-opus-5.5"),
        QStringLiteral("openai/gpt-5.6-sol") };
    return models;
}

const QStringList& Preferences::ordinaryFallbacks()
{
    static const QStringList models { QStringLiteral("openai/gpt-5.6-sol"),
        QStringLiteral("anthropic/claude-haiku-4.5"), QStringLiteral("google/gemini-3.8-flash") };
    return models;
}

bool Preferences::isUsableBaseURL(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

void Preferences::raise(int& revision, void (Preferences::*changed)())
{
    ++revision;
    Q_EMIT(this->*changed)();
}

void Preferences::readKeys()
{
    Keychain* keychain = &m_keychain;
    const QPointer<Preferences> self(this);
    m_keyStore.start([keychain, self] {
        KeyReads keys {
            { openRouterAccount, keychain->get(openRouterAccount) },
            { customAccount, keychain->get(customAccount) },
        };
        // The pool is waited for before this object goes, so the pointer is sound here.
        QMetaObject::invokeMethod(
            self.data(),
            [self, keys = std::move(keys)] {
                if (self)
                    self->keysRead(keys);
            },
            Qt::QueuedConnection);
    });
}

void Preferences::keysRead(const QMap<QString, std::optional<QString>>& keys)
{
    // A key stored before the read came back is newer than what the read found.
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        if (!m_keys.contains(it.key()))
            m_keys.insert(it.key(), it.value());
    }
    m_keysKnown = true;
    Q_EMIT keysChanged();
}

void Preferences::setKey(const QString& account, const std::optional<QString>& key, KeyStored done)
{
    std::optional<QString> trimmed = key ? std::optional(key->trimmed()) : std::nullopt;
    if (trimmed && trimmed->isEmpty())
        trimmed.reset();
    Keychain* keychain = &m_keychain;
    const QPointer<Preferences> self(this);
    m_keyStore.start([keychain, self, account, trimmed, done = std::move(done)] {
        Expected<void, KeychainError> stored = keychain->set(trimmed, account, keyLabel);
        QMetaObject::invokeMethod(
            self.data(),
            [self, account, trimmed, stored, done] {
                if (self)
                    self->keyStored(account, trimmed, stored, done);
            },
            Qt::QueuedConnection);
    });
}

void Preferences::keyStored(const QString& account, const std::optional<QString>& key,
    const Expected<void, KeychainError>& stored, const KeyStored& done)
{
    // A key that did not save never looks saved: the one in memory stays as it was.
    if (stored) {
        m_keys.insert(account, key);
        Q_EMIT keysChanged();
    }
    raise(m_credentialRevision, &Preferences::credentialRevisionChanged);
    if (done)
        done(stored);
}

void Preferences::setOpenRouterKey(const std::optional<QString>& key, KeyStored done)
{
    setKey(openRouterAccount, key, std::move(done));
}

void Preferences::setCustomKey(const std::optional<QString>& key, KeyStored done)
{
    setKey(customAccount, key, std::move(done));
}

std::optional<QString> Preferences::openRouterKey() const
{
    return m_keys.value(openRouterAccount);
}

std::optional<QString> Preferences::customKey() const
{
    return m_keys.value(customAccount);
}

void Preferences::recheckAgents()
{
    m_buildPaths.clear();
    m_agentPathCache.reset();
    raise(m_agentRevision, &Preferences::agentRevisionChanged);
}

std::optional<QString> Preferences::agentPath() const
{
    const auto kind = m_agentKind.value;
    if (!kind)
        return std::nullopt;
    if (!m_agentPathCache)
        m_agentPathCache = m_agents.find(*kind);
    return *m_agentPathCache;
}

void Preferences::lookUpAgentPath(QObject* receiver, PathFound done)
{
    const auto kind = m_agentKind.value;
    if (!kind) {
        done(std::nullopt);
        return;
    }
    if (m_agentPathCache) {
        done(*m_agentPathCache);
        return;
    }
    const QPointer<Preferences> self(this);
    const QPointer<QObject> target(receiver);
    const int revision = m_agentRevision;
    LookupPool::instance()->start(
        [self, target, revision, kind = *kind, find = m_agents.find, done = std::move(done)] {
            auto path = find(kind);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, target, revision, kind, path, done] {
                    if (!self)
                        return;
                    if (self->m_agentRevision == revision && self->m_agentKind.value == kind
                        && !self->m_agentPathCache)
                        self->m_agentPathCache = path;
                    if (target)
                        done(path);
                },
                Qt::QueuedConnection);
        });
}

void Preferences::lookUpBuildPath(AgentKind kind, QObject* receiver, PathFound done)
{
    if (const auto known = m_buildPaths.constFind(kind); known != m_buildPaths.constEnd()) {
        done(*known);
        return;
    }
    const QPointer<Preferences> self(this);
    const QPointer<QObject> target(receiver);
    const int revision = m_agentRevision;
    LookupPool::instance()->start(
        [self, target, revision, kind, find = m_agents.find, done = std::move(done)] {
            auto path = find(kind);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, target, revision, kind, path, done] {
                    if (!self)
                        return;
                    if (self->m_agentRevision == revision)
                        self->m_buildPaths.insert(kind, path);
                    if (target)
                        done(path);
                },
                Qt::QueuedConnection);
        });
}

std::optional<QString> Preferences::buildPath(AgentKind kind) const
{
    if (const auto known = m_buildPaths.constFind(kind); known != m_buildPaths.constEnd())
        return *known;
    auto path = m_agents.find(kind);
    m_buildPaths.insert(kind, path);
    return path;
}

std::optional<AgentKind> Preferences::buildAgent() const
{
    if (m_buildAgentChoice.value)
        return m_buildAgentChoice.value;
    if (const auto kind = m_agentKind.value; kind && builders().contains(*kind) && buildPath(*kind))
        return kind;
    for (const AgentKind kind : builders()) {
        if (buildPath(kind))
            return kind;
    }
    return std::nullopt;
}

void Preferences::lookUpBuildAgent(QObject* receiver, BuilderFound done)
{
    QList<AgentKind> candidates;
    if (m_buildAgentChoice.value)
        candidates = { *m_buildAgentChoice.value };
    else {
        if (const auto kind = m_agentKind.value; kind && builders().contains(*kind))
            candidates.append(*kind);
        candidates.append(builders());
    }
    // Each candidate in turn, until one is installed.
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    *next = [this, receiver, candidates, done = std::move(done), weak = std::weak_ptr(next)](qsizetype at) {
        if (at >= candidates.size()) {
            done(std::nullopt);
            return;
        }
        const AgentKind kind = candidates[at];
        lookUpBuildPath(
            kind, receiver, [kind, at, done, next = weak.lock()](const std::optional<QString>& path) {
                if (path)
                    done(std::pair(kind, *path));
                else if (next)
                    (*next)(at + 1);
            });
    };
    (*next)(0);
}

void Preferences::setBuildModel(AgentKind kind, const QString& model)
{
    auto models = m_buildModels.value;
    models.insert(agentKindWord(kind), model.trimmed());
    setBuildModels(models);
}

bool Preferences::webAvailable() const
{
    return !m_agentKind.value && m_providerKind.value == ProviderConfig::Kind::OpenRouter
        && m_webSearch.value != WebSearchMode::Off;
}

bool Preferences::isConfigured() const
{
    if (m_agentKind.value)
        return agentPath().has_value();
    if (m_providerKind.value == ProviderConfig::Kind::Custom)
        return isUsableBaseURL(m_customBaseURL.value) && !m_customModel.value.isEmpty();
    const auto key = openRouterKey();
    return key && !key->isEmpty();
}

QString Preferences::activeModelName() const
{
    if (const auto kind = m_agentKind.value) {
        const QString name = agentDisplayName(*kind);
        return m_agentModel.value.isEmpty() ? name : name + QStringLiteral(" · ") + m_agentModel.value;
    }
    if (m_providerKind.value == ProviderConfig::Kind::Custom)
        return m_customModel.value.isEmpty() ? QStringLiteral("Custom model") : m_customModel.value;
    return ModelPreset::nameFor(m_model.value);
}

QString Preferences::deepModelName() const
{
    if (!m_agentKind.value && m_providerKind.value == ProviderConfig::Kind::OpenRouter)
        return ModelPreset::nameFor(m_deepModel.value);
    return activeModelName();
}

QString Preferences::modelID(bool deep) const
{
    if (const auto kind = m_agentKind.value)
        return m_agentModel.value.isEmpty() ? agentDisplayName(*kind) : m_agentModel.value;
    if (m_providerKind.value == ProviderConfig::Kind::Custom)
        return m_customModel.value;
    return deep ? m_deepModel.value : m_model.value;
}

ProviderConfig Preferences::providerConfig(bool deep) const
{
    if (m_providerKind.value == ProviderConfig::Kind::Custom) {
        const QString& address = m_customBaseURL.value;
        const QUrl base = isUsableBaseURL(address) ? QUrl(address.trimmed()) : QUrl();
        return ProviderConfig(ProviderConfig::Kind::Custom, base, customKey(), m_customModel.value);
    }
    ProviderConfig config(ProviderConfig::Kind::OpenRouter, ProviderConfig::openRouterBase(), openRouterKey(),
        deep ? m_deepModel.value : m_model.value);
    config.reasoningEffort = effortFor(deep || m_deeperThinking.value);
    config.fallbackModels = deep ? deepFallbacks() : ordinaryFallbacks();
    return config;
}

std::shared_ptr<const AIProvider> Preferences::makeProvider(bool deep) const
{
    if (const auto kind = m_agentKind.value) {
        if (const auto path = agentPath()) {
            auto agent = m_agents.makeProvider(
                *kind, *path, m_agentModel.value, effortFor(deep || m_deeperThinking.value));
            if (agent)
                return agent;
        }
    }
    if (m_providerKind.value == ProviderConfig::Kind::Custom && !isUsableBaseURL(m_customBaseURL.value))
        return std::make_shared<RefusingProvider>(unusableAddress(m_customBaseURL.value));
    return std::make_shared<ChatCompletionsProvider>(providerConfig(deep));
}

} // namespace qh
