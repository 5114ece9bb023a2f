/*
 * Keeps every setting as a field loaded from and written to the settings store through one list of
 * settings, with generated setters that write on each call and signal only on change. The two API
 * keys live apart: they are read and written on a single key-store thread, and the answers update
 * the in-memory keys on this object. Agent program paths are found on the lookup pool and cached,
 * and an agent revision number lets answers to look-ups made before a recheck be dropped.
 * Provider, model name and configuration are derived from the agent choice first, then from the
 * provider kind.
 */
#include "App/Preferences.h"

#include "App/LookupPool.h"
#include "App/ModelPreset.h"
#include "App/RefusingProvider.h"
#include "App/SettingsStore.h"
#include "Dealing/DealerProfile.h"
#include "Design/Theme/AppearanceMode.h"
#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/DealStyle.h"
#include "Design/Theme/OpenStyle.h"
#include "Design/Theme/ThemeID.h"
#include "Providers/AgentLocator.h"
#include "Providers/ChatCompletionsProvider.h"
#include "Store/Keychain.h"
#include "Support/Json.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <type_traits>

namespace qh {

namespace {

const QString openRouterAccount = QStringLiteral("openrouter");
const QString customAccount = QStringLiteral("custom-endpoint");
const QString keyLabel = QStringLiteral("Quillhaven API key");

using KeyReads = QMap<QString, std::optional<QString>>;

// Tells std::optional types apart, so an optional setting is stored as the word of its enumeration
// and is removed from the store when empty.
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

// Three ways to read: an enumeration by its exact word, an optional enumeration the same way, and
// anything else through the JSON decoder. Each falls back to `fallback` when the stored value does
// not read.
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

// A word setting's default: the enumeration whose words it takes, and its own word.
template<class E>
struct Word {
    E fallback;
};
template<class E>
Word<E> word(E fallback)
{
    return { fallback };
}

// The fallback's type is not deduced, so the setting's declared type picks this overload, and a
// convertible fallback still fits.
template<class T>
T loadSetting(const QJsonValue& json, const std::type_identity_t<T>& fallback)
{
    return readStored(json, fallback);
}

// Anything but exactly a word of the enumeration gives the default's word.
template<class T, class E>
T loadSetting(const QJsonValue& json, Word<E> fallback)
{
    // The setting's type is the encoded word's type, not E; the enumeration only checks the stored
    // word and encodes the default.
    return enumCodec<E>.encode(readStored(json, fallback.fallback));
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
{
    // The key store has one thread, so reads and writes reach it in the order asked.
    readKeys();
    // Loads after the key read is queued; that read answers later through keysRead, so the keys
    // are unknown until then.
    load();
    // Agent hooks missing either the finder or the provider maker are replaced whole, so later
    // code may call both without checks.
    if (!m_agents.find || !m_agents.makeProvider)
        m_agents = AgentPrograms::none();

    // The chosen program's model comes from its entry in agentModels; a model stored
    // before that entry existed becomes its entry. This is the only write while loading.
    if (const auto kind = m_agentKind) {
        const QString word = agentKindWord(*kind);
        if (const auto entry = m_agentModels.constFind(word); entry != m_agentModels.constEnd()) {
            m_agentModel = *entry;
        } else {
            m_agentModels.insert(word, m_agentModel);
            write(m_agentModels);
        }
    }
}

Preferences::~Preferences()
{
    // Key reads and writes still running answer no one; a write still finishes.
    m_keyStore.waitForDone();
}

template<class F>
void Preferences::forEachSetting(F&& f)
{
#define QH_PREFERENCE_VISIT(Type, name, Name, key, fallback, setter) f(key, m_##name);
    QH_PREFERENCES(QH_PREFERENCE_VISIT)
#undef QH_PREFERENCE_VISIT
}

void Preferences::load()
{
// Each field takes its stored value, or its fallback when the stored value does not read as the
// field's type.
#define QH_PREFERENCE_LOAD(Type, name, Name, key, fallback, setter)                                          \
    m_##name = loadSetting<Type>(m_store.value(QStringLiteral(key)), fallback);
    QH_PREFERENCES(QH_PREFERENCE_LOAD)
#undef QH_PREFERENCE_LOAD
}

// The setters that only store; those marked `own` are written out below.
#define QH_PREFERENCE_SETTER_plain(Type, name, Name)                                                         \
    void Preferences::set##Name(In<Type> value)                                                              \
    {                                                                                                        \
        assign(m_##name, Type(value), &Preferences::name##Changed);                                          \
    }
#define QH_PREFERENCE_SETTER_own(Type, name, Name)
#define QH_PREFERENCE_SETTER(Type, name, Name, key, fallback, setter)                                        \
    QH_PREFERENCE_SETTER_##setter(Type, name, Name)
QH_PREFERENCES(QH_PREFERENCE_SETTER)
#undef QH_PREFERENCE_SETTER
#undef QH_PREFERENCE_SETTER_own
#undef QH_PREFERENCE_SETTER_plain

template<class T>
void Preferences::assign(T& field, T value, void (Preferences::*changed)())
{
    const bool differs = !(field == value);
    field = std::move(value);
    // Written even when unchanged, so the store holds the field's current value after every setter
    // call; only the signal waits for a change.
    write(field);
    if (differs)
        Q_EMIT(this->*changed)();
}

template<class T>
void Preferences::write(const T& field)
{
    // The field's key, found by its place in the list.
    QString key;
    // Only fields of exactly type T are compared, and by address, so two settings of the same type
    // and value are still told apart.
    forEachSetting([&](const char* name, const auto& candidate) {
        if constexpr (std::is_same_v<std::decay_t<decltype(candidate)>, T>) {
            if (&candidate == &field)
                key = QLatin1StringView(name);
        }
    });
    Q_ASSERT(!key.isEmpty());
    // An empty optional removes the key, so the next load falls back to the default; a value is
    // stored as its enumeration word.
    if constexpr (IsOptional<T>::value) {
        if (!field) {
            m_store.remove(key);
            return;
        }
        m_store.set(key, enumCodec<typename T::value_type>.encode(*field));
    } else if (const auto encoded = Json::encodeValue(field)) {
        m_store.set(key, *encoded);
    }
}

void Preferences::setQuickCapture(bool on)
{
    assign(m_quickCapture, on, &Preferences::quickCaptureChanged);
    // The hot key changes after this assignment has returned, with whatever the setting
    // holds by then.
    QTimer::singleShot(0, this, [this] { Q_EMIT quickCaptureRequested(m_quickCapture); });
}

void Preferences::setAgentKind(const std::optional<AgentKind>& kind)
{
    // Copied first: the argument may be this setting itself.
    const auto previous = m_agentKind;
    const auto chosen = kind;
    assign(m_agentKind, chosen, &Preferences::agentKindChanged);
    // The cached path belonged to the previous program, so it is dropped even when the choice did
    // not change.
    m_agentPathCache.reset();
    // A switch brings back the model last used with the new program, or whatever the map gives for
    // a missing entry.
    if (chosen != previous)
        setAgentModel(m_agentModels.value(chosen ? agentKindWord(*chosen) : QString()));
}

void Preferences::setAgentModel(const QString& model)
{
    assign(m_agentModel, model, &Preferences::agentModelChanged);
    if (const auto kind = m_agentKind) {
        auto models = m_agentModels;
        models.insert(agentKindWord(*kind), m_agentModel);
        setAgentModels(models);
    }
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
    // Parses the trimmed text strictly. Only http and https, in any letter case, pass, and only
    // with a host, so an address with an empty host or a bare path is refused.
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
    // Reads both accounts on the key-store thread in one job; the answer comes back on this object
    // through keysRead.
    m_keyStore.runFor(
        this,
        [keychain] {
            return KeyReads {
                { openRouterAccount, keychain->get(openRouterAccount) },
                { customAccount, keychain->get(customAccount) },
            };
        },
        [this](const KeyReads& keys) { keysRead(keys); });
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
    // Trims the key, and a blank key becomes absent: '  abc ' is stored as 'abc', and '   ' is
    // passed on as no key.
    std::optional<QString> trimmed = key ? std::optional(key->trimmed()) : std::nullopt;
    if (trimmed && trimmed->isEmpty())
        trimmed.reset();
    Keychain* keychain = &m_keychain;
    m_keyStore.runFor(
        this, [keychain, account, trimmed] { return keychain->set(trimmed, account, keyLabel); },
        [this, account, trimmed, done = std::move(done)](
            const Expected<void, KeychainError>& stored) { keyStored(account, trimmed, stored, done); });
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
    forgetAgentLookups();
    // The lookups are forgotten now and again once relearn answers, so look-ups made during the
    // relearning are dropped as well.
    if (m_agents.relearn)
        m_agents.relearn(this, [this] { forgetAgentLookups(); });
}

void Preferences::forgetAgentLookups()
{
    m_buildPaths.clear();
    m_buildPathsSought.clear();
    m_agentPathCache.reset();
    raise(m_agentRevision, &Preferences::agentRevisionChanged);
}

std::optional<QString> Preferences::agentPath() const
{
    const auto kind = m_agentKind;
    if (!kind)
        return std::nullopt;
    // The first time, finds the path synchronously on the calling thread, then caches the answer,
    // a missing one included, until the choice changes or the agents are rechecked.
    if (!m_agentPathCache)
        m_agentPathCache = m_agents.find(*kind);
    return *m_agentPathCache;
}

void Preferences::lookUpAgentPath(QObject* receiver, PathFound done)
{
    const auto kind = m_agentKind;
    if (!kind) {
        done(std::nullopt);
        return;
    }
    // A cached answer, found or not, is given at once, whether or not `receiver` still lives.
    if (m_agentPathCache) {
        done(*m_agentPathCache);
        return;
    }
    const QPointer<QObject> target(receiver);
    const int revision = m_agentRevision;
    LookupPool::runner().runFor(
        this, [kind = *kind, find = m_agents.find] { return find(kind); },
        [this, target, revision, kind = *kind, done = std::move(done)](const std::optional<QString>& path) {
            // The answer is cached only if no recheck or program change came in between and no
            // other look-up cached first.
            if (m_agentRevision == revision && m_agentKind == kind && !m_agentPathCache)
                m_agentPathCache = path;
            if (target)
                done(path);
        });
}

void Preferences::lookUpBuildPath(AgentKind kind, QObject* receiver, PathFound done, Remembered remembered)
{
    const auto known = m_buildPaths.constFind(kind);
    const bool kept = known != m_buildPaths.constEnd();
    // A remembered path is checked again unless AsKept is asked, but a remembered absence is
    // always answered as it is.
    if (kept && (remembered == Remembered::AsKept || !*known)) {
        done(*known);
        return;
    }
    // A remembered path is looked at on the worker too: it is a trip to the disk.
    const std::optional<QString> remembers = kept ? *known : std::nullopt;
    const QPointer<QObject> target(receiver);
    const int revision = m_agentRevision;
    LookupPool::runner().runFor(
        this,
        [kind, find = m_agents.find, remembers]() -> std::optional<QString> {
            // A remembered path that is still an executable file is kept; otherwise the program is
            // sought afresh.
            if (remembers && AgentLocator::isExecutableFile(*remembers))
                return remembers;
            return find(kind);
        },
        [this, target, revision, kind, remembers, done = std::move(done)](
            const std::optional<QString>& path) {
            // Answers from before a recheck leave the cache alone but still reach `done`.
            if (m_agentRevision == revision) {
                const auto now = m_buildPaths.constFind(kind);
                if (!remembers) {
                    // An answer found meanwhile by a waiting look-up stays.
                    if (now == m_buildPaths.constEnd())
                        m_buildPaths.insert(kind, path);
                    Q_EMIT buildPathFound(kind);
                } else if (path != remembers && now != m_buildPaths.constEnd() && *now == remembers) {
                    m_buildPaths.insert(kind, path);
                    Q_EMIT buildPathFound(kind);
                }
            }
            if (target)
                done(path);
        });
}

std::optional<std::optional<QString>> Preferences::knownBuildPath(AgentKind kind) const
{
    if (const auto known = m_buildPaths.constFind(kind); known != m_buildPaths.constEnd())
        return *known;
    return std::nullopt;
}

void Preferences::seekBuildPath(AgentKind kind)
{
    // At most one background look-up per program: a known path, or one already being sought,
    // starts nothing.
    if (m_buildPaths.contains(kind) || m_buildPathsSought.contains(kind))
        return;
    m_buildPathsSought.insert(kind);
    const int revision = m_agentRevision;
    lookUpBuildPath(kind, this, [this, kind, revision](const std::optional<QString>&) {
        // A look-up from before a recheck does not clear the mark, since forgetAgentLookups
        // already cleared the set and a newer seek may own it.
        if (m_agentRevision == revision)
            m_buildPathsSought.remove(kind);
    });
}

std::optional<QString> Preferences::buildPath(AgentKind kind) const
{
    if (const auto known = m_buildPaths.constFind(kind); known != m_buildPaths.constEnd())
        return *known;
    // Unlike the look-ups, finds the path on the calling thread and caches the answer, missing
    // ones included.
    auto path = m_agents.find(kind);
    m_buildPaths.insert(kind, path);
    return path;
}

std::optional<AgentKind> Preferences::buildAgent() const
{
    // A program chosen for building wins even if it is not found. Otherwise the chosen agent
    // program wins when it can build and is found, and failing that the first builder found in
    // list order.
    if (m_buildAgentChoice)
        return m_buildAgentChoice;
    if (const auto kind = m_agentKind; kind && builders().contains(*kind) && buildPath(*kind))
        return kind;
    for (const AgentKind kind : builders()) {
        if (buildPath(kind))
            return kind;
    }
    return std::nullopt;
}

void Preferences::lookUpBuildAgent(QObject* receiver, BuilderFound done, Remembered remembered)
{
    QList<AgentKind> candidates;
    if (m_buildAgentChoice)
        candidates = { *m_buildAgentChoice };
    else {
        if (const auto kind = m_agentKind; kind && builders().contains(*kind))
            candidates.append(*kind);
        candidates.append(builders());
    }
    // Each candidate in turn, until one is installed.
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    *next = [this, receiver, candidates, remembered, done = std::move(done), weak = std::weak_ptr(next)](
                qsizetype at) {
        if (at >= candidates.size()) {
            done(std::nullopt);
            return;
        }
        const AgentKind kind = candidates[at];
        lookUpBuildPath(
            kind, receiver,
            [kind, at, done, next = weak.lock()](const std::optional<QString>& path) {
                // Stops at the first candidate with a path. If a look-up's receiver is gone when
                // it answers, the chain ends without calling `done`.
                if (path)
                    done(std::pair(kind, *path));
                else if (next)
                    (*next)(at + 1);
            },
            remembered);
    };
    (*next)(0);
}

void Preferences::setBuildModel(AgentKind kind, const QString& model)
{
    auto models = m_buildModels;
    // The model is trimmed and stored under the program's word in a copy of the map, then saved
    // through the map's own setter.
    models.insert(agentKindWord(kind), model.trimmed());
    setBuildModels(models);
}

bool Preferences::webAvailable() const
{
    return !m_agentKind && m_providerKind == ProviderConfig::Kind::OpenRouter
        && m_webSearch != WebSearchMode::Off;
}

bool Preferences::isConfigured() const
{
    // With an agent program chosen, only whether its path is found counts, and that may search on
    // the calling thread when nothing is cached.
    if (m_agentKind)
        return agentPath().has_value();
    if (m_providerKind == ProviderConfig::Kind::Custom)
        return isUsableBaseURL(m_customBaseURL) && !m_customModel.isEmpty();
    // Until the key store's read answers there is no key in memory, so OpenRouter reads as not
    // configured.
    const auto key = openRouterKey();
    return key && !key->isEmpty();
}

QString Preferences::activeModelName() const
{
    if (const auto kind = m_agentKind) {
        const QString name = agentDisplayName(*kind);
        return m_agentModel.isEmpty() ? name : name + QStringLiteral(" · ") + m_agentModel;
    }
    if (m_providerKind == ProviderConfig::Kind::Custom)
        return m_customModel.isEmpty() ? QStringLiteral("Custom model") : m_customModel;
    return ModelPreset::nameFor(m_model);
}

QString Preferences::deepModelName() const
{
    // Only OpenRouter keeps a separate deep model; agents and custom endpoints use the same name
    // for both.
    if (!m_agentKind && m_providerKind == ProviderConfig::Kind::OpenRouter)
        return ModelPreset::nameFor(m_deepModel);
    return activeModelName();
}

QString Preferences::modelID(bool deep) const
{
    if (const auto kind = m_agentKind)
        return m_agentModel.isEmpty() ? agentDisplayName(*kind) : m_agentModel;
    if (m_providerKind == ProviderConfig::Kind::Custom)
        return m_customModel;
    return deep ? m_deepModel : m_model;
}

ProviderConfig Preferences::providerConfig(bool deep) const
{
    if (m_providerKind == ProviderConfig::Kind::Custom) {
        const QString& address = m_customBaseURL;
        const QUrl base = isUsableBaseURL(address) ? QUrl(address.trimmed()) : QUrl();
        return ProviderConfig(ProviderConfig::Kind::Custom, base, customKey(), m_customModel);
    }
    ProviderConfig config(ProviderConfig::Kind::OpenRouter, ProviderConfig::openRouterBase(), openRouterKey(),
        deep ? m_deepModel : m_model);
    // For example, an ordinary request with deeper thinking off asks for low effort; deeper
    // thinking or a deep request asks for medium.
    config.reasoningEffort = effortFor(deep || m_deeperThinking);
    config.fallbackModels = deep ? deepFallbacks() : ordinaryFallbacks();
    return config;
}

std::shared_ptr<const AIProvider> Preferences::makeProvider(bool deep) const
{
    // An agent program is used when its path is found and its maker gives a provider; failing
    // either, the choice falls through to the configured API provider.
    if (const auto kind = m_agentKind) {
        if (const auto path = agentPath()) {
            auto agent
                = m_agents.makeProvider(*kind, *path, m_agentModel, effortFor(deep || m_deeperThinking));
            if (agent)
                return agent;
        }
    }
    // An unusable custom address yields a RefusingProvider carrying the unusableAddress error.
    if (m_providerKind == ProviderConfig::Kind::Custom && !isUsableBaseURL(m_customBaseURL))
        return std::make_shared<RefusingProvider>(unusableAddress(m_customBaseURL));
    return std::make_shared<ChatCompletionsProvider>(providerConfig(deep));
}

} // namespace qh
