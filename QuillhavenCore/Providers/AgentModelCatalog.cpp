/*
 * Asks an installed agent program for its model list and keeps the answers. `models` looks in the
 * cache under `m_mutex`; otherwise it calls `discover` without the lock and stores only a
 * successful result, stamped by `m_now`. `discover` makes a scratch folder, starts the program
 * through `ModelDiscoveryConnection` with an environment from `AgentLocator`, runs `askClaude` or
 * `askCodex`, then stops it. Claude Code gets one control request. Codex gets an initialize
 * handshake, then pages of "model/list" until no cursor comes back. `claudeEntries` and
 * `codexEntries` turn JSON into entries, dropping repeated ids.
 */
#include "Providers/AgentModelCatalog.h"

#include "Providers/AgentLocator.h"
#include "Providers/ModelDiscoveryConnection.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMutexLocker>
#include <QSet>
#include <QUuid>

#include <sys/stat.h>

namespace qh {

namespace {

using Entry = AgentModelCatalog::Entry;
using Error = AgentModelCatalog::DiscoveryError;

// The largest Codex paging cursor accepted, in UTF-8 bytes; a longer one is an invalid reply.
constexpr qsizetype cursorLimit = 4096;

// Keeps the first entry of each id, in order. Ids a, b, a give a, b, and a later entry with the
// same id but another name is dropped.
QList<Entry> unique(const QList<Entry>& entries)
{
    QList<Entry> kept;
    QSet<QString> seen;
    for (const Entry& entry : entries)
        if (!seen.contains(entry.id)) {
            seen.insert(entry.id);
            kept.append(entry);
        }
    return kept;
}

// Only a JSON string counts; a number, null, object or missing value gives nothing.
std::optional<QString> textOf(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<qint64> modificationTime(const QString& binary)
{
    struct stat info { };
    // lstat reads a symbolic link itself, so replacing the link changes the key but rewriting its
    // target file does not. A missing file gives nothing, which is still a usable key.
    if (::lstat(QFile::encodeName(binary).constData(), &info) != 0)
        return std::nullopt;
    // Seconds and nanoseconds in one count, e.g. 2 s and 5 ns give 2000000005.
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// A temporary folder of the discovery, removed when it goes.
class ScratchFolder {
public:
    // The name carries a random UUID. mkdir with mode 0700 fails on an existing folder, so such a
    // folder is never taken over or later removed.
    ScratchFolder()
        : m_path(QDir::tempPath() + QStringLiteral("/quillhaven-models-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
        , m_made(::mkdir(QFile::encodeName(m_path).constData(), 0700) == 0)
    {
    }
    ~ScratchFolder()
    {
        if (m_made)
            QDir(m_path).removeRecursively();
    }
    bool made() const { return m_made; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    bool m_made;
};

// Codex gets only "app-server", and `userSettings` does not matter for it. For Claude Code an
// empty argument follows "--tools", and also "--setting-sources" unless `userSettings` is set.
QStringList argumentsFor(AgentKind kind, bool userSettings)
{
    if (kind == AgentKind::Codex)
        return { QStringLiteral("app-server") };
    return { QStringLiteral("-p"), QStringLiteral("--input-format"), QStringLiteral("stream-json"),
        QStringLiteral("--output-format"), QStringLiteral("stream-json"), QStringLiteral("--verbose"),
        QStringLiteral("--tools"), QString(), QStringLiteral("--no-session-persistence"),
        QStringLiteral("--strict-mcp-config"), QStringLiteral("--setting-sources"),
        userSettings ? QStringLiteral("user") : QString(), QStringLiteral("--settings"),
        QStringLiteral("{\"disableAllHooks\":true}") };
}

// Sends one initialize control request tagged "models". It skips every message that is not a
// control response carrying that tag, and returns at the first one that is.
Expected<QList<Entry>, Error> askClaude(ModelDiscoveryConnection& connection)
{
    const QJsonObject request { { QStringLiteral("type"), QStringLiteral("control_request") },
        { QStringLiteral("request_id"), QStringLiteral("models") },
        { QStringLiteral("request"),
            QJsonObject { { QStringLiteral("subtype"), QStringLiteral("initialize") } } } };
    if (auto sent = connection.send(request); !sent)
        return Unexpected(sent.error());
    while (true) {
        auto message = connection.receive();
        if (!message)
            return Unexpected(message.error());
        const QJsonValue response = message->value(QLatin1StringView("response"));
        if (message->value(QLatin1StringView("type")) != QJsonValue(QStringLiteral("control_response"))
            || !response.isObject()
            || response[QLatin1StringView("request_id")] != QJsonValue(QStringLiteral("models")))
            continue;
        const QJsonValue inner = response[QLatin1StringView("response")];
        if (response[QLatin1StringView("subtype")] != QJsonValue(QStringLiteral("success"))
            || !inner.isObject())
            return Unexpected(Error::Unavailable);
        return AgentModelCatalog::claudeEntries(inner.toObject());
    }
}

// JSON-RPC order: initialize with id 1, wait for its answer, send the "initialized" notification
// without an id, and only then list models.
Expected<QList<Entry>, Error> askCodex(ModelDiscoveryConnection& connection)
{
    const QJsonObject initialize { { QStringLiteral("method"), QStringLiteral("initialize") },
        { QStringLiteral("id"), 1 },
        { QStringLiteral("params"),
            QJsonObject { { QStringLiteral("clientInfo"),
                QJsonObject { { QStringLiteral("name"), QStringLiteral("quillhaven_model_picker") },
                    { QStringLiteral("version"), QStringLiteral("1.0") } } } } } };
    if (auto sent = connection.send(initialize); !sent)
        return Unexpected(sent.error());
    if (auto answered = connection.response(1); !answered)
        return Unexpected(answered.error());
    if (auto sent = connection.send({ { QStringLiteral("method"), QStringLiteral("initialized") } }); !sent)
        return Unexpected(sent.error());

    QList<Entry> entries;
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    // Each page gets a new id, starting at 2, so every answer is matched to its own request; each
    // page asks for up to 100 models without hidden ones.
    for (qint64 id = 2;; ++id) {
        QJsonObject params { { QStringLiteral("limit"), 100 }, { QStringLiteral("includeHidden"), false } };
        if (cursor)
            params.insert(QStringLiteral("cursor"), *cursor);
        const QJsonObject request { { QStringLiteral("method"), QStringLiteral("model/list") },
            { QStringLiteral("id"), id }, { QStringLiteral("params"), params } };
        if (auto sent = connection.send(request); !sent)
            return Unexpected(sent.error());
        auto page = connection.response(id);
        if (!page)
            return Unexpected(page.error());
        auto listed = AgentModelCatalog::codexEntries(*page);
        if (!listed)
            return Unexpected(listed.error());
        entries += *listed;
        // A missing or non-string "nextCursor" ends the paging normally.
        const std::optional<QString> next = textOf(page->value(QLatin1StringView("nextCursor")));
        if (!next)
            break;
        // A cursor that comes round again would page for ever.
        if (next->toUtf8().size() > cursorLimit || seenCursors.contains(*next))
            return Unexpected(Error::InvalidReply);
        seenCursors.insert(*next);
        cursor = next;
    }
    // Pages are joined before repeated ids are dropped, so an id on two pages is kept once, from
    // the earlier page.
    return unique(entries);
}

} // namespace

QString AgentModelCatalog::describe(DiscoveryError error)
{
    switch (error) {
    case DiscoveryError::NotInstalled:
        return QStringLiteral("Install the CLI, then refresh models.");
    case DiscoveryError::TimedOut:
        return QStringLiteral("Loading models took too long. Try Refresh again.");
    case DiscoveryError::Unavailable:
        return QStringLiteral("Couldn't load models. Check your CLI sign-in and version, then refresh.");
    case DiscoveryError::InvalidReply:
        return QStringLiteral("This CLI couldn't provide a model list. Update it, then refresh.");
    case DiscoveryError::Empty:
        return QStringLiteral("No models were listed. Check your CLI sign-in, then refresh.");
    case DiscoveryError::Cancelled:
        return QStringLiteral("Cancelled.");
    case DiscoveryError::NoFolder:
        return QStringLiteral(
            "Couldn't make a temporary folder for the CLI. Check free space, then refresh.");
    }
    // Reached only for a value outside the declared ones.
    return QString();
}

AgentModelCatalog::AgentModelCatalog(std::function<Clock::time_point()> now, std::optional<QString> path)
    : m_now(std::move(now))
    , m_path(std::move(path))
{
}

AgentModelCatalog& AgentModelCatalog::shared()
{
    // Built on first use with the steady clock and the login shell's PATH.
    static AgentModelCatalog catalog;
    return catalog;
}

Expected<QList<Entry>, Error> AgentModelCatalog::models(
    AgentKind kind, const QString& binary, bool userSettings, bool refresh, const CancellationToken& token)
{
    // The modification time is read on every call, so a replaced program file misses the cache
    // even within 600 s.
    const Key key { kind, binary, userSettings, modificationTime(binary) };
    if (!refresh) {
        QMutexLocker lock(&m_mutex);
        const auto found = m_cache.find(key);
        // A strict comparison: an answer stored at t is used at t+599 s but not at t+600 s. A
        // cancelled token fails even on a hit.
        if (found != m_cache.end() && m_now() - found->second.at < freshFor) {
            if (token.isCancelled())
                return Unexpected(Error::Cancelled);
            return found->second.entries;
        }
    }
    // Runs without the lock. A failure returns here, so nothing is stored and an older cached
    // answer stays as it was.
    auto entries = discover(kind, binary, userSettings, discoveryTimeout, m_path, token);
    if (!entries)
        return entries;
    // A discovery that succeeded after cancellation is dropped without being kept.
    if (token.isCancelled())
        return Unexpected(Error::Cancelled);
    QMutexLocker lock(&m_mutex);
    // Replaces any earlier answer under the same key, as a refresh does.
    m_cache[key] = Stored { m_now(), *entries };
    return entries;
}

Expected<QList<Entry>, Error> AgentModelCatalog::discover(AgentKind kind, const QString& binary,
    bool userSettings, std::chrono::milliseconds timeout, const std::optional<QString>& path,
    const CancellationToken& token, const QMap<QString, QString>& extra)
{
    if (token.isCancelled())
        return Unexpected(Error::Cancelled);
    // Gemini CLI fails here, before any folder or program is made.
    if (kind == AgentKind::Gemini)
        return Unexpected(Error::InvalidReply);
    // Declared before the connection, so the program is stopped before its folder goes.
    const ScratchFolder folder;
    if (!folder.made())
        return Unexpected(Error::NoFolder);
    // A given `path` avoids `loginPath` and so any wait on the login shell.
    const QMap<QString, QString> environment
        = path ? AgentLocator::childEnvironment(extra, *path) : AgentLocator::childEnvironment(extra);
    auto connection = ModelDiscoveryConnection::start(
        binary, argumentsFor(kind, userSettings), folder.path(), environment, timeout, token);
    if (!connection)
        return Unexpected(connection.error());
    // The program is stopped right after asking, whether asking succeeded or not, and before the
    // result is judged.
    auto entries = kind == AgentKind::Codex ? askCodex(**connection) : askClaude(**connection);
    (*connection)->stop();
    if (!entries)
        return entries;
    if (entries->isEmpty())
        return Unexpected(Error::Empty);
    if (token.isCancelled())
        return Unexpected(Error::Cancelled);
    return entries;
}

// One non-object item fails the whole answer. Items without a string "value", with an empty one or
// with "default" are skipped. The name falls back to the value, e.g. {"value":"x"} gives id "x",
// name "x", no detail. No entry is marked recommended.
Expected<QList<Entry>, Error> AgentModelCatalog::claudeEntries(const QJsonObject& answer)
{
    const QJsonValue models = answer.value(QLatin1StringView("models"));
    if (!models.isArray())
        return Unexpected(Error::InvalidReply);
    QList<Entry> entries;
    for (const QJsonValue& item : models.toArray()) {
        if (!item.isObject())
            return Unexpected(Error::InvalidReply);
        const QJsonObject model = item.toObject();
        const std::optional<QString> value = textOf(model.value(QLatin1StringView("value")));
        if (!value || value->isEmpty() || *value == QLatin1StringView("default"))
            continue;
        entries.append(Entry { *value, textOf(model.value(QLatin1StringView("displayName"))).value_or(*value),
            textOf(model.value(QLatin1StringView("description"))), false });
    }
    return unique(entries);
}

// Only a JSON true in "hidden" skips a model. "id" is used only when "model" is not a string, so
// an empty "model" string skips the entry instead of falling back. Only a JSON true in "isDefault"
// marks it recommended.
Expected<QList<Entry>, Error> AgentModelCatalog::codexEntries(const QJsonObject& page)
{
    const QJsonValue data = page.value(QLatin1StringView("data"));
    if (!data.isArray())
        return Unexpected(Error::InvalidReply);
    QList<Entry> entries;
    for (const QJsonValue& item : data.toArray()) {
        if (!item.isObject())
            return Unexpected(Error::InvalidReply);
        const QJsonObject model = item.toObject();
        if (model.value(QLatin1StringView("hidden")) == QJsonValue(true))
            continue;
        std::optional<QString> id = textOf(model.value(QLatin1StringView("model")));
        if (!id)
            id = textOf(model.value(QLatin1StringView("id")));
        if (!id || id->isEmpty())
            continue;
        const QJsonValue isDefault = model.value(QLatin1StringView("isDefault"));
        entries.append(Entry { *id, textOf(model.value(QLatin1StringView("displayName"))).value_or(*id),
            textOf(model.value(QLatin1StringView("description"))),
            isDefault.isBool() && isDefault.toBool() });
    }
    return unique(entries);
}

} // namespace qh
