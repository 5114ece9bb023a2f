// The tool endpoint under load: a crowd of idle connections must not keep a run's calls
// waiting, and a huge batch must be refused without the endpoint's memory growing.

#include "AgentBridge/ToolEndpoint.h"
#include "support/ManualClock.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

namespace qh {
namespace {

QCoreApplication& endpointBenchApp()
{
    static int argc = 1;
    static char name[] = "quillhaven_bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

const QString benchToken = QStringLiteral("0123abcd");

// An endpoint whose one run answers read_goal with a fixed goal at once.
class GoalEndpoint {
public:
    GoalEndpoint()
        : m_endpoint(
            m_clock, [](const QString& token) { return token == benchToken; },
            [](const QString&, const QByteArray& body, ToolEndpoint::Reply reply) {
                AgentToolServer::handle(
                    body,
                    [](AgentTool, const QJsonObject&, AgentToolServer::Answer answer) {
                        answer(AgentToolResult::text(QStringLiteral("Make the page load within a second.")));
                    },
                    reply);
            })
    {
        m_endpoint.prepare();
    }

    quint16 port() const { return m_endpoint.port().value_or(0); }
    int openConnections() const { return m_endpoint.openConnections(); }

    QByteArray post(const QByteArray& body) const
    {
        return "POST /mcp/" + benchToken.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:"
            + QByteArray::number(port()) + "\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

private:
    ManualClock m_clock; // no time limit ever passes: idle connections stay until pushed out
    ToolEndpoint m_endpoint;
};

int connectedSocket(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends one request on its own connection and reads to the end; the reply, empty on any
// failure.
QByteArray endpointRoundTrip(quint16 port, const QByteArray& request)
{
    const int fd = connectedSocket(port);
    if (fd < 0)
        return {};
    bool ok = true;
    for (qsizetype sent = 0; ok && sent < request.size();) {
        const ssize_t wrote
            = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        ok = wrote > 0;
        sent += ok ? wrote : 0;
    }
    QByteArray reply;
    char buffer[16384];
    for (ssize_t got = 1; ok && got > 0;) {
        got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0)
            reply.append(buffer, got);
    }
    ::close(fd);
    return ok ? reply : QByteArray();
}

// What the serving thread tells the client thread: the endpoint's open connections, and
// how many passes of the event loop have ended.
struct Served {
    std::atomic<int> open = 0;
    std::atomic<long> passes = 0;

    QAbstractEventDispatcher* dispatcher = nullptr;

    // Returns once the endpoint has taken in every connection made before the call: the
    // pass after the next one began after them.
    void settle() const
    {
        const long from = passes;
        while (passes < from + 3) {
            dispatcher->wakeUp();
            std::this_thread::yield();
        }
    }
};

// Runs `client` on a thread of its own while this thread serves the endpoint, waiting for
// events between passes as the program's event loop does.
void serveWhile(GoalEndpoint& endpoint, Served& served, const std::function<void()>& client)
{
    served.dispatcher = QAbstractEventDispatcher::instance();
    std::atomic<bool> done = false;
    std::thread thread([&] {
        client();
        done = true;
        served.dispatcher->wakeUp();
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        served.open = endpoint.openConnections();
        ++served.passes;
    }
    thread.join();
}

// The seconds of `calls` read_goal calls, each timed alone. With a crowd, 200 connections
// that never send a byte are opened first, and one more after each call, so that every
// call finds the endpoint full of idle connections.
std::vector<double> timedGoalCalls(GoalEndpoint& endpoint, int calls, bool crowd, bool& allAnswered)
{
    const QByteArray call
        = endpoint.post(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"read_goal"}})");
    Served served;
    std::vector<double> seconds;
    int answered = 0;
    bool full = true;
    serveWhile(endpoint, served, [&] {
        std::vector<int> idle;
        for (int i = 0; crowd && i < 200; ++i)
            idle.push_back(connectedSocket(endpoint.port()));
        served.settle();
        for (int i = 0; i < calls; ++i) {
            full &= !crowd || served.open == ToolEndpoint::maximumConnections;
            QElapsedTimer timer;
            timer.start();
            const QByteArray reply = endpointRoundTrip(endpoint.port(), call);
            seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
            answered += reply.startsWith("HTTP/1.1 200") && reply.contains("Make the page load") ? 1 : 0;
            if (crowd) {
                idle.push_back(connectedSocket(endpoint.port()));
                served.settle();
            }
        }
        for (const int fd : idle)
            if (fd >= 0)
                ::close(fd);
    });
    // The crowd's connections close; the endpoint lets go of them.
    for (int i = 0; i < 100 && endpoint.openConnections() > 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    allAnswered = answered == calls && full;
    return seconds;
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

double meanOf(const std::vector<double>& values)
{
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// A valid read_goal while the endpoint is full of idle connections (200 open from the
// crowd's side), against the same call on a quiet endpoint (the floor, measured in the
// same run). `ratio` compares the median calls, which the other work of a shared machine
// sways least. Target: ratio <= 2.
void BM_ReadGoalAmongIdleConnections(benchmark::State& state)
{
    endpointBenchApp();
    GoalEndpoint endpoint;
    const int calls = 200;
    std::vector<double> crowded;
    std::vector<double> quiet;
    bool answered = true;
    for (auto _ : state) {
        bool ok = false;
        const std::vector<double> alone = timedGoalCalls(endpoint, calls, false, ok);
        quiet.insert(quiet.end(), alone.begin(), alone.end());
        answered &= ok;
        const std::vector<double> among = timedGoalCalls(endpoint, calls, true, ok);
        crowded.insert(crowded.end(), among.begin(), among.end());
        answered &= ok;
    }
    if (!answered)
        state.SkipWithError("Not every call was answered, or the crowd didn't fill the endpoint.");
    state.counters["quiet_median_us"] = medianOf(quiet) * 1e6;
    state.counters["crowded_median_us"] = medianOf(crowded) * 1e6;
    state.counters["quiet_mean_us"] = meanOf(quiet) * 1e6;
    state.counters["crowded_mean_us"] = meanOf(crowded) * 1e6;
    state.counters["ratio"] = medianOf(crowded) / medianOf(quiet);
}
BENCHMARK(BM_ReadGoalAmongIdleConnections)->Unit(benchmark::kMillisecond)->Iterations(5);

// A figure of /proc/self/status in KiB, such as "VmHWM:" or "VmRSS:"; -1 when unreadable.
double statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble();
    return -1;
}

// Starts the peak resident size over from the present one.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A batch of 10,000 tools/list calls posted to the endpoint: the reply's time and how far
// the process's resident memory rose over where it stood before the post, at its peak
// (the most of any round) and once the reply was written (the last round); beside it the
// longest batch taken, 100 calls. Reported, no floor: the 10,000 calls are refused at once.
void BM_TenThousandCallBatch(benchmark::State& state)
{
    endpointBenchApp();
    GoalEndpoint endpoint;
    const auto listCalls = [](int count) {
        QByteArray batch = "[";
        for (int i = 0; i < count; ++i)
            batch += (i ? "," : "") + QByteArray(R"({"jsonrpc":"2.0","id":)") + QByteArray::number(i)
                + R"(,"method":"tools/list"})";
        return batch + "]";
    };
    const QByteArray request = endpoint.post(listCalls(10'000));
    const QByteArray fullBatch = endpoint.post(listCalls(int(AgentToolServer::maximumBatch)));
    Served served;
    double seconds = 0;
    double peakKiB = 0;
    double keptKiB = 0;
    qsizetype replyBytes = 0;
    double fullSeconds = 0;
    qsizetype fullBytes = 0;
    bool refused = true;
    for (auto _ : state) {
        const double before = statusKiB("VmRSS:");
        const bool peakKnown = resetPeakMemory();
        serveWhile(endpoint, served, [&] {
            QElapsedTimer timer;
            timer.start();
            const QByteArray reply = endpointRoundTrip(endpoint.port(), request);
            seconds += double(timer.nsecsElapsed()) / 1e9;
            replyBytes = reply.size();
            refused &= reply.startsWith("HTTP/1.1 400") && reply.contains("-32600");
        });
        serveWhile(endpoint, served, [&] {
            QElapsedTimer timer;
            timer.start();
            const QByteArray reply = endpointRoundTrip(endpoint.port(), fullBatch);
            fullSeconds += double(timer.nsecsElapsed()) / 1e9;
            fullBytes = reply.size();
            refused &= reply.startsWith("HTTP/1.1 200");
        });
        peakKiB = std::max(peakKiB, peakKnown ? statusKiB("VmHWM:") - before : -1);
        keptKiB
            = statusKiB("VmRSS:") - before; // the last round's: the first one's may be the allocator's own
    }
    if (!refused)
        state.SkipWithError("The long batch was not refused, or the longest taken was.");
    state.counters["reply_ms"] = seconds / double(state.iterations()) * 1e3;
    state.counters["reply_bytes"] = double(replyBytes);
    state.counters["peak_growth_MiB"] = peakKiB / 1024;
    state.counters["kept_growth_MiB"] = keptKiB / 1024;
    state.counters["full_batch_ms"] = fullSeconds / double(state.iterations()) * 1e3;
    state.counters["full_batch_bytes"] = double(fullBytes);
}
BENCHMARK(BM_TenThousandCallBatch)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace qh
