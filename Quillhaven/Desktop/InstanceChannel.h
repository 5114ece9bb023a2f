#pragma once

#include "Desktop/LaunchArguments.h"

#include <QObject>
#include <QString>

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

    // Hands `arguments` to a running copy, or else starts listening. The socket's waits
    // run on a worker; `done` gets the outcome back on the GUI thread while this lives.
    void start(const LaunchArguments& arguments, std::function<void(Start)> done, int timeoutMs = 2000);

    // Gives the arguments to a running copy; true when one took them. Waits up to
    // `timeoutMs` in all: never on the GUI thread.
    bool handOver(const LaunchArguments& arguments, int timeoutMs = 2000) const;
    // Whether a live copy answers on the socket. Waits: never on the GUI thread.
    bool anotherListens(int timeoutMs = 500) const;

    // Starts listening; a socket left behind by a copy that died is replaced, so only once
    // `anotherListens` said no. False when the socket can't be made.
    bool listen();

    // The bytes of a message and back; a message that doesn't parse gives nothing.
    static QByteArray encode(const LaunchArguments& arguments);
    static std::optional<LaunchArguments> decode(const QByteArray& bytes);

    static constexpr qint64 maxMessageBytes = 1 << 20;

Q_SIGNALS:
    // A later launch's arguments.
    void received(const qh::LaunchArguments& arguments);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString m_path;
    QLocalServer* m_server = nullptr;
};

} // namespace qh
