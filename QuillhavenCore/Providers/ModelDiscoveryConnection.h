#pragma once

#include "Providers/AgentModelCatalog.h"
#include "Support/ChildProcess.h"

#include <QByteArray>
#include <QJsonObject>

#include <memory>

namespace qh {

// A short-lived agent program started only to be asked which models it offers, spoken to
// in line-delimited JSON over its standard input and output (its error output is
// discarded). A deadline fixed at the start bounds every wait for output, and the token
// ends a wait at once. The connection belongs to the one worker thread of a discovery;
// `stop()` ends the program and its process group on every path.
class ModelDiscoveryConnection {
public:
    using Error = AgentModelCatalog::DiscoveryError;
    using Clock = ChildProcess::Clock;

    static constexpr qsizetype bufferLimit = 4 * 1024 * 1024;

    // Fails with `NotInstalled`, before anything is started, when `binary` is not an
    // executable file; with `Unavailable` when it cannot be started.
    static Expected<std::unique_ptr<ModelDiscoveryConnection>, Error> start(const QString& binary,
        const QStringList& arguments, const QString& directory, const QMap<QString, QString>& environment,
        std::chrono::milliseconds timeout, const CancellationToken& token);

    ~ModelDiscoveryConnection();

    // Writes one object as one line.
    Expected<void, Error> send(const QJsonObject& message);
    // The next object the program wrote; empty lines are skipped.
    Expected<QJsonObject, Error> receive();
    // The "result" object of the reply that carries this id; other messages are dropped.
    Expected<QJsonObject, Error> response(qint64 id);
    // Ends the program: its input closed, SIGTERM to its group, SIGKILL a second later.
    void stop();

    // Takes the next message out of buffered output: nothing until a whole line is there;
    // a line that is not a JSON object is `InvalidReply`.
    static std::optional<Expected<QJsonObject, Error>> nextMessage(QByteArray& buffer);

private:
    ModelDiscoveryConnection() = default;

    std::unique_ptr<ChildProcess> m_child;
    QByteArray m_buffer;
    Clock::time_point m_deadline;
    CancellationToken m_token;
};

} // namespace qh
