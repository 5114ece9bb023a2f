#pragma once

#include "Desktop/LaunchArguments.h"

#include <QObject>
#include <QString>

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

    // Gives the arguments to a running copy; true when one took them.
    bool handOver(const LaunchArguments& arguments, int timeoutMs = 2000) const;

    // Starts listening; a socket left behind by a copy that died is replaced. False when
    // another copy listens or the socket can't be made.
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
