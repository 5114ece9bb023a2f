/*
 * Runs an agent program as a child process and talks to it one JSON object per line: start checks
 * and launches the program, send writes a line to its input, receive splits buffered output into
 * objects, and response keeps receiving until the reply with a given id. Every wait ends at the
 * one deadline set in start, or at once when the token is cancelled. The connection owns the child
 * and its destructor stops it, so dropping the connection on any return path ends the program.
 */
#include "Providers/ModelDiscoveryConnection.h"

#include "Providers/AgentLocator.h"
#include "Support/Json.h"

#include <QJsonDocument>

namespace qh {

Expected<std::unique_ptr<ModelDiscoveryConnection>, ModelDiscoveryConnection::Error>
ModelDiscoveryConnection::start(const QString& binary, const QStringList& arguments, const QString& directory,
    const QMap<QString, QString>& environment, std::chrono::milliseconds timeout,
    const CancellationToken& token)
{
    std::unique_ptr<ModelDiscoveryConnection> connection(new ModelDiscoveryConnection());
    // The deadline is fixed before the program starts, so starting counts against the same timeout
    // as every later wait.
    connection->m_deadline = Clock::now() + timeout;
    connection->m_token = token;
    if (!AgentLocator::isExecutableFile(binary))
        return Unexpected(Error::NotInstalled);
    ChildProcess::Spec spec;
    spec.program = binary;
    spec.arguments = arguments;
    spec.directory = directory;
    spec.environment = environment;
    // Input is a pipe so that send can write requests to the program.
    spec.input = ChildProcess::Input::Pipe;
    auto child = ChildProcess::start(spec, token);
    if (!child)
        return Unexpected(Error::Unavailable);
    connection->m_child = std::move(*child);
    return connection;
}

ModelDiscoveryConnection::~ModelDiscoveryConnection()
{
    stop();
}

Expected<void, ModelDiscoveryConnection::Error> ModelDiscoveryConnection::send(const QJsonObject& message)
{
    if (m_token.isCancelled())
        return Unexpected(Error::Cancelled);
    // Fails as Unavailable once the program's input is closed, as it is after stop.
    if (!m_child || !m_child->inputOpen())
        return Unexpected(Error::Unavailable);
    // Compact JSON never holds a line break, so the message stays one line.
    m_child->send(Json::serialize(message) + '\n');
    return {};
}

std::optional<Expected<QJsonObject, ModelDiscoveryConnection::Error>> ModelDiscoveryConnection::nextMessage(
    QByteArray& buffer)
{
    qsizetype newline;
    while ((newline = buffer.indexOf('\n')) >= 0) {
        const QByteArray line = buffer.first(newline);
        // The line and its newline leave the buffer before the line is parsed, so a bad line is
        // reported once and the next call starts after it.
        buffer.remove(0, newline + 1);
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject())
            return Expected<QJsonObject, Error>(Unexpected(Error::InvalidReply));
        return Expected<QJsonObject, Error>(document.object());
    }
    return std::nullopt;
}

Expected<QJsonObject, ModelDiscoveryConnection::Error> ModelDiscoveryConnection::receive()
{
    if (m_token.isCancelled())
        return Unexpected(Error::Cancelled);
    if (!m_child)
        return Unexpected(Error::Unavailable);
    while (true) {
        // Checked on every pass, so output that keeps arriving without ever finishing a line still
        // ends at the deadline.
        if (Clock::now() >= m_deadline)
            return Unexpected(Error::TimedOut);
        // Whole lines already buffered are returned before end of output is checked, so messages
        // written just before the program exits are still read.
        if (auto message = nextMessage(m_buffer))
            return *message;
        if (m_child->outputEnded())
            return Unexpected(Error::Unavailable);
        switch (m_child->waitForOutput(m_deadline)) {
        case ChildProcess::Wait::TimedOut:
            return Unexpected(Error::TimedOut);
        case ChildProcess::Wait::Cancelled:
            return Unexpected(Error::Cancelled);
        case ChildProcess::Wait::Output:
            m_buffer += m_child->takeOutput();
            // Output that passes the limit without yielding a message fails as InvalidReply
            // instead of growing without bound.
            if (m_buffer.size() > bufferLimit)
                return Unexpected(Error::InvalidReply);
            break;
        }
    }
}

Expected<QJsonObject, ModelDiscoveryConnection::Error> ModelDiscoveryConnection::response(qint64 id)
{
    while (true) {
        auto message = receive();
        if (!message)
            return message;
        // Messages with another id, such as notifications, are skipped; the loop ends only with
        // the matching reply or a failure from receive, so the deadline bounds it too.
        if (Json::integer(message->value(QLatin1StringView("id"))) != id)
            continue;
        // A reply with an "error" member fails as Unavailable whatever its result holds.
        if (message->contains(QLatin1StringView("error")))
            return Unexpected(Error::Unavailable);
        const QJsonValue result = message->value(QLatin1StringView("result"));
        if (!result.isObject())
            return Unexpected(Error::Unavailable);
        return result.toObject();
    }
}

void ModelDiscoveryConnection::stop()
{
    // Does nothing when start never got as far as creating a child.
    if (m_child)
        m_child->stop();
}

} // namespace qh
