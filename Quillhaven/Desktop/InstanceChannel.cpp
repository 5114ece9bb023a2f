#include "Desktop/InstanceChannel.h"

#include "Support/ThreadGuard.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

#include <sys/socket.h>
#include <unistd.h>

namespace qh {

namespace {

constexpr quint32 magic = 0x51484c31; // "QHL1"
constexpr char accepted = 1;

// The user on the other end of a connected local socket, from the kernel.
std::optional<uid_t> peerUser(const QLocalSocket& socket)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

} // namespace

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
{
}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::defaultSocketPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("quillhaven.socket"));
}

QByteArray InstanceChannel::encode(const LaunchArguments& arguments)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << magic << arguments.capture << arguments.decks;
    QByteArray framed;
    QDataStream frame(&framed, QIODevice::WriteOnly);
    frame << quint32(body.size());
    return framed + body;
}

std::optional<LaunchArguments> InstanceChannel::decode(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 size = 0;
    quint32 mark = 0;
    LaunchArguments arguments;
    in >> size;
    if (in.status() != QDataStream::Ok || size != quint32(bytes.size() - 4))
        return std::nullopt;
    in >> mark >> arguments.capture >> arguments.decks;
    if (in.status() != QDataStream::Ok || mark != magic || !in.atEnd())
        return std::nullopt;
    return arguments;
}

void InstanceChannel::start(const LaunchArguments& arguments, std::function<void(Start)> done, int timeoutMs)
{
    const QPointer<InstanceChannel> self(this);
    const QString path = m_path;
    QThreadPool::globalInstance()->start([self, path, arguments, done = std::move(done), timeoutMs] {
        const InstanceChannel other(path);
        const bool handedOver = other.handOver(arguments, timeoutMs);
        // Qt puts a user-only socket in place by renaming it over whatever is there, so a
        // live copy must be found before: it answers a connection, a dead one's socket
        // doesn't.
        const bool taken = !handedOver && other.anotherListens();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, handedOver, taken] {
                if (!self)
                    return;
                if (handedOver)
                    done(Start::HandedOver);
                else
                    done(!taken && self->listen() ? Start::Listening : Start::WithoutChannel);
            },
            Qt::QueuedConnection);
    });
}

bool InstanceChannel::handOver(const LaunchArguments& arguments, int timeoutMs) const
{
    ThreadGuard::offGuiThread("InstanceChannel::handOver");
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(encode(arguments));
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == accepted;
}

bool InstanceChannel::anotherListens(int timeoutMs) const
{
    ThreadGuard::offGuiThread("InstanceChannel::anotherListens");
    QLocalSocket probe;
    probe.connectToServer(m_path);
    return probe.waitForConnected(timeoutMs);
}

bool InstanceChannel::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    }
    QLocalServer::removeServer(m_path);
    return m_server->listen(m_path);
}

void InstanceChannel::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUser(*socket) != getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void InstanceChannel::read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    QByteArray head = socket->peek(4);
    QDataStream in(head);
    quint32 size = 0;
    in >> size;
    if (size > maxMessageBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(size))
        return;
    const auto arguments = decode(socket->read(4 + qint64(size)));
    if (!arguments) {
        socket->abort();
        return;
    }
    socket->putChar(accepted);
    socket->flush();
    Q_EMIT received(*arguments);
}

} // namespace qh
