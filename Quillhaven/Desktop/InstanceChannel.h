#pragma once

#include "Desktop/LaunchArguments.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace qh {

// Keeps the program to one running copy per user. The first copy listens on a local
// socket in the user's runtime folder, which only the user can reach; a later launch
// hands its deck files (or its wish for the quick-capture prompt) over and ends.
// Connections from another user are dropped, whatever the socket's permissions.
class InstanceChannel final : public QObject {
    Q_OBJECT

public:
    explicit InstanceChannel(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~InstanceChannel() override;

    // "quillhaven.socket" in the user's runtime folder.
    static QString defaultSocketPath();

    // What a launch found: a running copy took its arguments; or this copy now listens
    // for later ones; or another copy holds the socket without taking them, or the socket
    // can't be made, and the program goes on without the channel.
    enum class Start { HandedOver, Listening, WithoutChannel };

    // Hands `arguments` to a running copy, or else starts listening. Nothing waits: the
    // socket's answers come as events, and `done` gets the outcome later, on this thread,
    // while this lives. A copy that answers the connection but doesn't take the arguments
    // within `timeoutMs` keeps its socket.
    void start(const LaunchArguments& arguments, std::function<void(Start)> done, int timeoutMs = 2000);

    // Starts listening; a socket left behind by a copy that died is replaced, so only once
    // no copy answered on it. False when the socket can't be made.
    bool listen();

    // The bytes of a message and back; a message that doesn't parse gives nothing.
    static QByteArray encode(const LaunchArguments& arguments);
    static std::optional<LaunchArguments> decode(const QByteArray& bytes);

    static constexpr qint64 maxMessageBytes = 1 << 20;

Q_SIGNALS:
    // A later launch's arguments.
    void received(const qh::LaunchArguments& arguments);

private:
    // The launch's outcome once its hand-over ended.
    void handedOver(bool taken);
    void accept();
    void read(QLocalSocket* socket);

    QString m_path;
    QLocalServer* m_server = nullptr;
    // The hand-over under way: its socket, its time limit, whether a copy answered the
    // connection, and who hears the outcome.
    QLocalSocket* m_handOver = nullptr;
    QTimer m_handOverLimit;
    bool m_answered = false;
    std::function<void(Start)> m_done;
};

} // namespace qh
