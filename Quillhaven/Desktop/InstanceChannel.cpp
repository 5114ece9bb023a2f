#include "Desktop/InstanceChannel.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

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
    m_done = std::move(done);
    m_answered = false;
    m_handOver = new QLocalSocket(this);
    connect(m_handOver, &QLocalSocket::connected, this, [this, message = encode(arguments)] {
        m_answered = true;
        m_handOver->write(message);
    });
    connect(m_handOver, &QLocalSocket::readyRead, this, [this] {
        char answer = 0;
        if (m_handOver->getChar(&answer))
            handedOver(answer == accepted);
    });
    // Nobody there, a dead copy's socket, or a copy that hung up without taking them.
    connect(m_handOver, &QLocalSocket::errorOccurred, this, [this] { handedOver(false); });
    connect(m_handOver, &QLocalSocket::disconnected, this, [this] { handedOver(false); });
    m_handOverLimit.setSingleShot(true);
    connect(&m_handOverLimit, &QTimer::timeout, this, [this] {
        // A connection neither refused nor answered by now is held by a copy.
        m_answered = m_answered || (m_handOver && m_handOver->state() == QLocalSocket::ConnectingState);
        handedOver(false);
    });
    m_handOverLimit.start(timeoutMs);
    // From the event loop: a local socket can connect, or fail, inside the call.
    QTimer::singleShot(
        0, m_handOver, [socket = m_handOver, path = m_path] { socket->connectToServer(path); });
}

void InstanceChannel::handedOver(bool taken)
{
    if (!m_handOver)
        return;
    QLocalSocket* socket = std::exchange(m_handOver, nullptr);
    m_handOverLimit.stop();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    // Qt puts a user-only socket in place by renaming it over whatever is there, so the
    // socket is only taken over when no live copy answered on it: a dead copy's socket
    // refuses at once.
    const Start found = taken     ? Start::HandedOver
        : !m_answered && listen() ? Start::Listening
                                  : Start::WithoutChannel;
    // Not from inside the socket's signal: whoever hears it may end this channel.
    QTimer::singleShot(0, this, [this, found] {
        if (auto done = std::exchange(m_done, {}))
            done(found);
    });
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
