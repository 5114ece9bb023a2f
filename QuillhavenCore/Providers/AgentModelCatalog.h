#pragma once

#include "Model/AgentKind.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

namespace qh {

// The models an agent program offers, asked of the installed program itself: Claude Code
// through its stream-JSON control request, Codex through its app-server's JSON-RPC model
// list. Gemini CLI is never asked. Answers are kept for 600 s per program, path, settings
// choice and modification time of the program file, so the picker does not start a
// program each time it is shown. The cache's lock guards only the cache: a running
// discovery holds nothing, and two callers that both miss run two discoveries.
class AgentModelCatalog {
public:
    struct Entry {
        // What the program is handed as its model.
        QString id;
        QString name;
        std::optional<QString> detail;
        // The program marks this model as its default.
        bool isRecommended = false;

        bool operator==(const Entry&) const = default;
    };

    enum class DiscoveryError {
        // The path is not an executable file.
        NotInstalled,
        TimedOut,
        // The program failed to start, a message to it failed, its output ended early or it
        // answered with an error.
        Unavailable,
        // The answer was not in the expected form, the paging went wrong, or the program is
        // Gemini CLI.
        InvalidReply,
        // The answer listed no usable model.
        Empty,
        // The asking caller cancelled.
        Cancelled,
        // The temporary folder could not be made.
        NoFolder,
    };
    // The sentence the person reads.
    static QString describe(DiscoveryError error);

    using Clock = std::chrono::steady_clock;
    static constexpr auto freshFor = std::chrono::seconds(600);
    static constexpr auto discoveryTimeout = std::chrono::seconds(25);

    // `path` replaces the login shell's PATH of the programs it starts.
    explicit AgentModelCatalog(
        std::function<Clock::time_point()> now = &Clock::now, std::optional<QString> path = std::nullopt);

    // The one catalogue of the program.
    static AgentModelCatalog& shared();

    // The program's models, in its order without repeated ids: from the cache when a fresh
    // answer for the same program file is there and `refresh` is not set, else discovered
    // (and then kept). Blocks the calling worker thread; a failure keeps nothing.
    Expected<QList<Entry>, DiscoveryError> models(AgentKind kind, const QString& binary, bool userSettings,
        bool refresh, const CancellationToken& token = CancellationToken::none());

    // One discovery, without the cache, in a temporary folder of its own. `path` replaces
    // the login shell's PATH in the program's environment, and `extra` adds variables.
    static Expected<QList<Entry>, DiscoveryError> discover(AgentKind kind, const QString& binary,
        bool userSettings, std::chrono::milliseconds timeout, const std::optional<QString>& path,
        const CancellationToken& token = CancellationToken::none(), const QMap<QString, QString>& extra = {});

    // The entries of Claude Code's answer to its initialize request.
    static Expected<QList<Entry>, DiscoveryError> claudeEntries(const QJsonObject& answer);
    // The entries of one page of Codex's model list.
    static Expected<QList<Entry>, DiscoveryError> codexEntries(const QJsonObject& page);

private:
    struct Key {
        AgentKind kind;
        QString binary;
        bool userSettings;
        // The program file's own modification time (of a link, the link's), in nanoseconds.
        std::optional<qint64> modified;

        bool operator<(const Key& other) const
        {
            return std::tie(kind, binary, userSettings, modified)
                < std::tie(other.kind, other.binary, other.userSettings, other.modified);
        }
    };
    struct Stored {
        Clock::time_point at;
        QList<Entry> entries;
    };

    std::function<Clock::time_point()> m_now;
    std::optional<QString> m_path;
    QMutex m_mutex;
    std::map<Key, Stored> m_cache;
};

} // namespace qh
