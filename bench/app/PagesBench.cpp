/*
 * Benchmarks the web engine's page loading and capture, running each side five times and keeping
 * the fastest, then reporting the times and their ratio as counters. The first benchmark loads a
 * generated 200-file page through the page scheme and through a loopback HTTP server. The second
 * loads it from the disk and from a snapshot. The third compares a PageTools capture with loading
 * a shown view and grabbing it, and also measures the memory one view adds. loadSeconds drives a
 * nested event loop until a load ends, and residentMegabytes sums VmRSS from /proc for this
 * process and its helper processes.
 */
#include "BuildMode/Snapshots.h"
#include "Pages/FolderScheme.h"
#include "Pages/PageAddress.h"
#include "Pages/PageCamera.h"
#include "Pages/PageProfile.h"
#include "Pages/PageTools.h"
#include "Pages/PageWebView.h"
#include "Support/ThreadPoolRunner.h"
#include "Support/TimerClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <limits>

namespace qh {
namespace {

// A page of 200 files, 5 MB in all: the HTML and 199 scripts of about 25 KB.
struct BigPage {
    QTemporaryDir dir;
    QString folder;

    BigPage()
    {
        // The canonical path resolves symlinks in the temporary path, and the same string is then
        // used both as the scheme's root and inside the page address.
        folder = QFileInfo(dir.path()).canonicalFilePath();
        QByteArray html = "<!doctype html><title>big</title><body style='margin:0;background:#2a9d8f'>\n";
        // Each script is this 25,000-byte padding wrapped in a block comment plus one statement,
        // so 199 of them come to about 5 MB.
        const QByteArray padding(25'000, 'x');
        QDir().mkpath(folder + "/js");
        for (int i = 0; i < 199; ++i) {
            QFile file(folder + QStringLiteral("/js/%1.js").arg(i));
            (void)file.open(QIODevice::WriteOnly);
            file.write("/*" + padding + "*/ window.n = (window.n || 0) + 1;\n");
            html += QStringLiteral("<script src=\"js/%1.js\"></script>\n").arg(i).toUtf8();
        }
        QFile index(folder + "/index.html");
        (void)index.open(QIODevice::WriteOnly);
        index.write(html);
    }
};

// A plain HTTP/1.1 file server on 127.0.0.1 with a thread of its own, keeping
// connections alive, as a dev server does.
class FileServer {
public:
    // m_server lives on m_thread, so it is closed there through a blocking queued call before that
    // thread is stopped and joined.
    ~FileServer()
    {
        QMetaObject::invokeMethod(
            &m_server, [this] { m_server.close(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path));
    }

    // Moves the server to its thread before starting it, then connects and listens on that thread.
    // The blocking call returns only after m_port is set, so url() is usable at once. The caller
    // owns the returned object.
    static FileServer* make(const QString& root)
    {
        auto* server = new FileServer();
        server->m_server.moveToThread(&server->m_thread);
        server->m_thread.start();
        QMetaObject::invokeMethod(
            &server->m_server,
            [server, root] {
                QObject::connect(
                    &server->m_server, &QTcpServer::newConnection, &server->m_server, [server, root] {
                        while (QTcpSocket* socket = server->m_server.nextPendingConnection())
                            serve(socket, root);
                    });
                // Listening on port 0, the default, lets the system pick a free port, which
                // serverPort() then reports.
                server->m_server.listen(QHostAddress::LocalHost);
                server->m_port = server->m_server.serverPort();
            },
            Qt::BlockingQueuedConnection);
        return server;
    }

private:
    FileServer() = default;

    // Each socket keeps its own buffer across readyRead calls. The loop answers every complete
    // head in it, so several pipelined requests in one read all get a reply. The server never
    // closes the socket; it is deleted only when the client disconnects.
    static void serve(QTcpSocket* socket, const QString& root)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, root, buffer] {
            buffer->append(socket->readAll());
            qsizetype end;
            while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = buffer->left(end);
                buffer->remove(0, end + 4);
                // For "GET /js/3.js?x=1 HTTP/1.1", the second space-separated field is
                // "/js/3.js?x=1". The query is cut, the rest is percent-decoded, and the result is
                // appended to root.
                const QByteArray path = head.split(' ').value(1);
                QFile file(
                    root + QString::fromUtf8(QByteArray::fromPercentEncoding(path.split('?').first())));
                const QByteArray name = path.split('?').first();
                if (!file.open(QIODevice::ReadOnly)) {
                    // A missing file gets an empty 404, and the loop moves on to the next buffered
                    // request on the same connection.
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                    continue;
                }
                const QByteArray body = file.readAll();
                // The type comes from the text after the last dot, so "index.html" yields "html".
                const QString extension = QString::fromUtf8(name.mid(name.lastIndexOf('.') + 1));
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: " + PageAddress::contentType(extension).toUtf8()
                    + "\r\nCache-Control: no-store\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\n\r\n" + body);
            }
        });
    }

    QThread m_thread;
    QTcpServer m_server;
    quint16 m_port = 0;
};

// Loads an address into a page of the profile; seconds until it loaded.
double loadSeconds(QWebEnginePage& page, const QUrl& address)
{
    // The handler is connected before load() so that a result delivered during the call is not
    // missed. In that case done is already true and the loop is skipped.
    QEventLoop loop;
    bool done = false;
    const auto connection = QObject::connect(
        &page, &QWebEnginePage::loadingChanged, &loop, [&](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
                || info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
                done = true;
                loop.quit();
            }
        });
    QElapsedTimer clock;
    clock.start();
    page.load(address);
    // Caps the wait at 60 s. A failed or timed-out load still returns the elapsed time, so a
    // failure shows up as a number rather than an error.
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    QObject::disconnect(connection);
    return clock.nsecsElapsed() / 1e9;
}

// Runs the event loop for ms milliseconds so pending engine work can proceed.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The 200-file page through the page scheme against the same files from a loopback HTTP
// server, each in a fresh page of its own profile, in the same run (`ratio`, floor 1.5).
void BM_PageSchemeAgainstLoopbackHttp(benchmark::State& state)
{
    BigPage site;
    // One server serves every iteration. Its files carry Cache-Control: no-store, and each load
    // uses a fresh profile.
    std::unique_ptr<FileServer> server(FileServer::make(site.folder));
    ThreadPoolRunner runner(4);
    double scheme = std::numeric_limits<double>::max();
    double http = std::numeric_limits<double>::max();
    for (auto _ : state) {
        {
            // Each side has its own scope. The page is declared after the profile, so it is
            // destroyed before the profile it uses.
            PageProfile profile(runner);
            profile.scheme().setRoot(site.folder);
            QWebEnginePage page(profile.profile());
            scheme = std::min(
                scheme, loadSeconds(page, PageAddress::address(site.folder + "/index.html", site.folder)));
        }
        {
            PageProfile profile(runner);
            QWebEnginePage page(profile.profile());
            http = std::min(http, loadSeconds(page, server->url(QStringLiteral("index.html"))));
        }
    }
    state.counters["scheme_ms"] = scheme * 1000;
    state.counters["http_ms"] = http * 1000;
    // For example, 120 ms through the scheme against 80 ms over HTTP gives a ratio of 1.5.
    state.counters["ratio"] = scheme / http;
}
BENCHMARK(BM_PageSchemeAgainstLoopbackHttp)->Iterations(5)->Unit(benchmark::kMillisecond);

// The same page from a snapshot (one git reader for all 200 files) against the disk
// (`ratio`, floor 3).
void BM_SnapshotAgainstDisk(benchmark::State& state)
{
    BigPage site;
    QTemporaryDir store;
    auto snapshots = std::make_shared<Snapshots>(store.filePath(QStringLiteral("Snapshots")));
    // An empty optional means the snapshot failed, and the benchmark is skipped rather than
    // measuring the disk alone.
    const auto id = snapshots->snapshot(site.folder);
    if (!id) {
        state.SkipWithError("no snapshot could be taken");
        return;
    }
    ThreadPoolRunner runner(4);
    double disk = std::numeric_limits<double>::max();
    double snapshot = std::numeric_limits<double>::max();
    const QUrl address = PageAddress::address(site.folder + "/index.html", site.folder);
    for (auto _ : state) {
        {
            PageProfile profile(runner);
            profile.scheme().setRoot(site.folder);
            QWebEnginePage page(profile.profile());
            disk = std::min(disk, loadSeconds(page, address));
        }
        {
            PageProfile profile(runner);
            profile.scheme().setRoot(site.folder);
            // The only difference from the disk side is this Version, which points the scheme at
            // the snapshot id in the shared store.
            profile.scheme().setVersion(FolderScheme::Version { snapshots, site.folder, *id });
            QWebEnginePage page(profile.profile());
            snapshot = std::min(snapshot, loadSeconds(page, address));
        }
    }
    state.counters["disk_ms"] = disk * 1000;
    state.counters["snapshot_ms"] = snapshot * 1000;
    state.counters["ratio"] = snapshot / disk;
}
BENCHMARK(BM_SnapshotAgainstDisk)->Iterations(5)->Unit(benchmark::kMillisecond);

// Resident memory of this process and of the engine's helpers (its children), in MB.
double residentMegabytes()
{
    const auto rss = [](const QString& status) {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            return 0.0;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        return 0.0;
    };
    double total = rss(QStringLiteral("/proc/self/status"));
    const QString self = QString::number(QCoreApplication::applicationPid());
    // The helpers: every process whose parent chain reaches this one.
    QHash<QString, QString> parents;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name in stat may contain spaces or parentheses, so the fields are split
        // after the last ')'. The +2 skips ") ", leaving fields[0] as the state and fields[1] as
        // the parent pid.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, QString::fromLatin1(fields[1]));
    }
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        QString up = it.value();
        // Walks at most four parents up. A process deeper than that under this one is not counted,
        // and an unknown parent ends the walk early.
        for (int depth = 0; depth < 4 && !up.isEmpty(); ++depth) {
            if (up == self) {
                total += rss(QStringLiteral("/proc/%1/status").arg(it.key()));
                break;
            }
            up = parents.value(up);
        }
    }
    return total;
}

// A look_at_page capture of a 1280×800 page (its own profile, window and view, out of
// sight) against loading the page into a shown view and grabbing it (`ratio`, floor 1.3);
// also a 4,000-pixel full-page capture's time and JPEG bytes, and the memory one view adds.
void BM_CaptureAgainstShownView(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    QFile index(folder + "/index.html");
    (void)index.open(QIODevice::WriteOnly);
    index.write("<!doctype html><title>bench</title><body style='margin:0'><h1>Tide tables</h1>"
                "<div style='height:10000px;background:linear-gradient(#2a9d8f,#e76f51)'></div>");
    index.close();
    ThreadPoolRunner runner(4);
    PageCamera::Limits limits;
    // A zero wait after scripts keeps the capture time down to loading and rendering.
    limits.afterScript = std::chrono::milliseconds(0);
    TimerClock clock;
    PageTools tools(runner, clock, limits);
    const auto capture = [&](bool fullPage) {
        PageCapture::Request request;
        request.page = QUrl::fromLocalFile(folder + "/index.html");
        request.folder = folder;
        request.fullPage = fullPage;
        request.cancelled = [] { return false; };
        std::optional<PageCapture::Shot> shot;
        QElapsedTimer clock;
        clock.start();
        tools.capture(request, [&shot](PageCapture::Shot taken) { shot = std::move(taken); });
        // Waits up to 50 ms at a time for events until the callback has stored the shot.
        while (!shot)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // A shot without an image counts as 0 bytes.
        return std::pair { clock.nsecsElapsed() / 1e9, shot->image.value_or(QByteArray()).size() };
    };
    // The timed span covers creating the profile, page and view, loading, and grabbing. The view
    // is deleted before the page, and both before the profile leaves scope.
    const auto shown = [&] {
        QElapsedTimer clock;
        clock.start();
        PageProfile profile(runner);
        profile.scheme().setRoot(folder);
        auto* page = new QWebEnginePage(profile.profile());
        auto* view = new QWebEngineView();
        view->setPage(page);
        view->resize(1280, 800);
        view->show();
        loadSeconds(*page, PageAddress::address(folder + "/index.html", folder));
        const QImage image = view->grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
        const double seconds = clock.nsecsElapsed() / 1e9;
        delete view;
        delete page;
        return seconds;
    };
    capture(false); // the engine's start is in neither figure
    double captured = std::numeric_limits<double>::max();
    double grabbed = std::numeric_limits<double>::max();
    for (auto _ : state) {
        captured = std::min(captured, capture(false).first);
        grabbed = std::min(grabbed, shown());
    }
    // Runs once, after the loop, so the 4,000-pixel full-page capture is outside the minimum.
    const auto [fullSeconds, fullBytes] = capture(true);
    // One shown view's memory, with its renderer: with it, then once it and its renderer
    // are gone.
    PageProfile profile(runner);
    profile.scheme().setRoot(folder);
    auto* page = new QWebEnginePage(profile.profile());
    auto* view = new QWebEngineView();
    view->setPage(page);
    view->resize(1280, 800);
    view->show();
    loadSeconds(*page, PageAddress::address(folder + "/index.html", folder));
    // The 500 ms spin lets the renderer settle before the first reading. After deletion, 1500 ms
    // gives the renderer time to exit, and the difference between the two readings is counted as
    // one view.
    spin(500);
    const double after = residentMegabytes();
    delete view;
    delete page;
    spin(1500);
    const double before = residentMegabytes();
    state.counters["capture_ms"] = captured * 1000;
    state.counters["shown_view_ms"] = grabbed * 1000;
    state.counters["ratio"] = captured / grabbed;
    state.counters["full_page_4000_ms"] = fullSeconds * 1000;
    state.counters["full_page_4000_jpeg_kb"] = fullBytes / 1024.0;
    state.counters["one_view_mb"] = after - before;
}
BENCHMARK(BM_CaptureAgainstShownView)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
