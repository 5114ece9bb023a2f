// Tiny stand-ins for a project's dev server, and a program that runs one, for the dev
// server tests and benchmark:
//   serve <port>        listens on 127.0.0.1 (0 for any free port), prints where the way
//                       a dev server does ("Local: http://localhost:PORT/", in colour),
//                       and answers every request with 200
//   quiet <port>        the same without printing the address
//   mute <port>         takes connections and never answers them
//   hold <folder> <cmd> starts <cmd> as the folder's dev server, prints "group <pid>"
//                       once it runs, and waits to be killed
#include "BuildMode/DevServers.h"

#include <QCoreApplication>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

int serve(QCoreApplication& app, quint16 port, bool print, bool answer)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "can't listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QList<QTcpSocket*> held;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &held, answer] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            if (!answer) {
                held.append(socket);
                continue;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n"
                              "Connection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    if (print) {
        std::printf("\n  \x1b[32m\x1b[1mVITE\x1b[22m v5.0.0\x1b[39m  ready in 12 ms\n\n"
                    "  \x1b[32m➜\x1b[39m  \x1b[1mLocal\x1b[22m:   \x1b[36mhttp://localhost:%u/\x1b[39m\n",
            unsigned(server.serverPort()));
        std::fflush(stdout);
    }
    return app.exec();
}

int hold(QCoreApplication& app, const QString& folder, const QString& command)
{
    qh::DevServers servers;
    servers.start(folder, qh::DevServers::Launch { command, false, std::nullopt, {} }, std::nullopt);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (const qint64 group = servers.groupOf(folder); group > 0) {
            std::printf("group %lld\n", static_cast<long long>(group));
            std::fflush(stdout);
            poll.stop();
        }
    });
    poll.start(10);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    if (arguments.size() == 3
        && (mode == QLatin1String("serve") || mode == QLatin1String("quiet")
            || mode == QLatin1String("mute")))
        return serve(app, quint16(arguments.at(2).toUInt()), mode == QLatin1String("serve"),
            mode != QLatin1String("mute"));
    if (arguments.size() == 4 && mode == QLatin1String("hold"))
        return hold(app, arguments.at(2), arguments.at(3));
    std::fprintf(stderr, "usage: %s serve|quiet|mute <port> | hold <folder> <command>\n", argv[0]);
    return 2;
}
