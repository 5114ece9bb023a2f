// The build manager's queue: runs that share folders take turns, and the turns must cost
// little next to runs that never wait. Also the snapshot protection read over a library.

#include "AgentBridge/AgentBridge.h"
#include "BuildMode/BuildManager.h"
#include "support/ManualClock.h"
#include "support/OnDemandRunner.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace qh {
namespace {

// Makes a QCoreApplication only when none exists yet, because the manager, the bridge and the
// sockets below need an event loop. The function-local statics run once, so later calls return the
// same instance. argc and argv are static because QCoreApplication keeps referring to them for its
// whole life.
QCoreApplication& managerBenchApp()
{
    static int argc = 1;
    static char name[] = "quillhaven_bench";
    static char* argv[] = { name, nullptr };
    // If an application already existed on the first call, `app` stays null and the existing
    // instance is returned on every call.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// Decks in memory; the person's side does nothing.
class BenchDeck final : public BuildDeck {
public:
    // Decks keyed by project ID. write and changeProject change these entries in place, so later
    // project() lookups read back what the manager wrote.
    QHash<QUuid, Project> decks;

    // Answers synchronously: `then` runs before this returns, with a copy of the stored deck, or
    // nullopt for an unknown ID.
    void project(const QUuid& projectID, Loaded then) override
    {
        const auto found = decks.constFind(projectID);
        then(found == decks.constEnd() ? std::nullopt : std::optional(found.value()));
    }
    // The two flags are ignored. A write to an unknown project is dropped silently; otherwise the
    // change goes to cards.update for that card ID.
    void write(
        const QUuid& projectID, const QUuid& cardID, bool, bool, std::function<void(Card&)> change) override
    {
        if (decks.contains(projectID))
            decks[projectID].cards.update(cardID, change);
    }
    // An unknown deck gets an error through `then` without `change` being called. Otherwise
    // `change` runs on the stored project and `then` gets an empty success.
    void changeProject(const QUuid& projectID, std::function<void(Project&)> change, Saved then) override
    {
        if (!decks.contains(projectID))
            return then(Unexpected(QStringLiteral("The deck is unavailable.")));
        change(decks[projectID]);
        then({});
    }
    // Hands over every stored deck in one callback.
    void allProjects(std::function<void(QList<Project>)> then) override { then(decks.values()); }
    void clearSnapshotReferences(Saved then) override { then({}); }
    std::optional<QUuid> openProjectID() const override { return std::nullopt; }
    void notify(
        const QString&, std::chrono::seconds, const std::optional<QString>&, std::function<void()>) override
    {
    }
    void buildFinished(const QUuid&) override { }
    void keptWay(const QUuid&, const QString&, const std::optional<QString>&, const std::optional<QString>&,
        const QList<FileChange>&, std::function<void(bool)> then) override
    {
        // Every kept way is accepted.
        then(true);
    }
    void open(const QUuid&, const std::optional<QUuid>&) override { }
    void requestAttention(Attention) override { }
    // Every overwrite question is answered no.
    void confirmOverwrite(qsizetype, bool, std::function<void(bool)> answer) override { answer(false); }
    // Each measured card gets the same height of 240.
    void measure(Card& card) override { card.height = 240; }
};

// Agents that run until the benchmark ends.
class LastingLauncher final : public AgentLauncher {
    // A process that never ends by itself: stop and terminateNow do nothing, so a run started with
    // it stays running for the rest of the benchmark.
    class Lasting final : public Process {
    public:
        void stop() override { }
        void terminateNow() override { }
    };

public:
    // The line and exit handlers are dropped, so the manager never hears an exit for these runs.
    Expected<std::shared_ptr<Process>, BuildError> launch(
        const BuildCommand&, const QString&, BuildProcess::LineHandler, BuildProcess::ExitHandler) override
    {
        return std::shared_ptr<Process>(std::make_shared<Lasting>());
    }
};

// Agents that end the moment they start.
class InstantLauncher final : public AgentLauncher {
    class Ended final : public Process {
    public:
        void stop() override { }
        void terminateNow() override { }
    };

public:
    Expected<std::shared_ptr<Process>, BuildError> launch(const BuildCommand&, const QString&,
        BuildProcess::LineHandler, BuildProcess::ExitHandler onExit) override
    {
        // The exit with code 0 is reported before launch returns, so each run ends inside its own
        // launch call.
        onExit(0, QString());
        return std::shared_ptr<Process>(std::make_shared<Ended>());
    }
};

// Seconds for 100 runs spread over `folders` folders, from enqueueing to the last card
// completed.
double hundredRuns(int folders)
{
    // Makes sure the application exists before the manager is built, since the loop below
    // processes Qt events.
    managerBenchApp();
    BenchDeck deck;
    InstantLauncher launcher;
    ManualClock clock;
    OnDemandRunner runner;
    int completed = 0;
    BuildManager::Services services;
    services.deck = &deck;
    services.launcher = &launcher;
    services.clock = &clock;
    services.runner = &runner;
    // Counts finished runs; the drain loop below ends when this reaches 100.
    services.finished = [&completed](const QUuid&, const BuildRun&) { ++completed; };
    BuildManager manager(std::move(services));

    const QUuid deckID = QUuid::createUuid();
    Project project = Project::create(deckID, QStringLiteral("Bench"), clock.now());
    QList<BuildManager::Job> jobs;
    for (int i = 0; i < 100; ++i) {
        // i % folders picks the folder. With 10 folders, runs 0, 10, 20 … share folder 0, so each
        // folder gets 10 runs that must take turns. With 100 folders, every run has its own
        // folder.
        const QString folder = QStringLiteral("/tmp/quillhaven-bench-%1").arg(i % folders);
        Card card;
        card.id = QUuid::createUuid();
        card.serial = project.allocateSerial();
        card.title = QStringLiteral("Build %1").arg(i);
        card.build = BuildRun::make(AgentKind::ClaudeCode, folder, card.title, BuildRun::Status::Queued,
            clock.now(), std::nullopt, std::nullopt, BuildAccess::Edit);
        project.cards.insert(card.id, card);
        BuildManager::Job job;
        job.cardID = card.id;
        job.projectID = deckID;
        job.label = card.title;
        job.folder = folder;
        job.binary = QStringLiteral("/bin/true");
        job.instruction = card.title;
        job.message = card.title;
        job.templateRun = card.build;
        jobs.append(job);
    }
    // The deck is stored before enqueueing so the manager's project() lookups find every card.
    deck.decks.insert(deckID, project);

    QElapsedTimer timer;
    timer.start();
    // Timing covers enqueueing as well as the draining below.
    for (const BuildManager::Job& job : jobs)
        manager.enqueue(job);
    // Each pass runs the runner's pending work, then delivers posted and other Qt events. The loop
    // has no timeout; it ends only when the finished callback has counted 100 runs.
    while (completed < 100) {
        runner.runAll();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// 100 runs taking turns in 10 folders against 100 runs in 100 folders (the floor,
// measured in the same run). Target: ratio <= 1.5.
void BM_HundredRunsTakingTurns(benchmark::State& state)
{
    // Seconds summed over all rounds. The ratio divides the two totals, so the round count cancels
    // out of it.
    double shared = 0;
    double apart = 0;
    for (auto _ : state) {
        // Each call builds a new manager, deck and queue, so rounds share no state.
        shared += hundredRuns(10);
        apart += hundredRuns(100);
    }
    const double rounds = double(state.iterations());
    // For example, shared 0.30 s against apart 0.25 s gives 1.2, within the 1.5 target.
    state.counters["ratio"] = shared / apart;
    state.counters["sharedMs"] = shared * 1000 / rounds;
    state.counters["apartMs"] = apart * 1000 / rounds;
}
// Five rounds, each running 200 builds across its two calls.
BENCHMARK(BM_HundredRunsTakingTurns)->Unit(benchmark::kMillisecond)->Iterations(5);

// The snapshots 50 stored decks of 200 cards protect in one folder: each deck with goal
// runs whose attempts name the folder, and waypoints.
void BM_ProtectedSnapshots(benchmark::State& state)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Project> decks;
    for (int d = 0; d < 50; ++d) {
        Project project = Project::create(QUuid::createUuid(), QStringLiteral("Deck %1").arg(d), now);
        for (int c = 0; c < 200; ++c) {
            Card card;
            card.id = QUuid::createUuid();
            card.serial = project.allocateSerial();
            // Every fourth card (c = 0, 4, …, 196) gets a finished run, 50 per deck. Since c is
            // then a multiple of 4, c % 8 is 0 or 4, so half of them, 25 per deck and 1,250 in
            // all, name the folder asked about below.
            if (c % 4 == 0) {
                const QString folder = QStringLiteral("/tmp/quillhaven-bench-%1").arg(c % 8);
                BuildRun attempt = BuildRun::make(AgentKind::ClaudeCode, folder, QStringLiteral("x"),
                    BuildRun::Status::Done, now, std::nullopt, std::nullopt, BuildAccess::Edit);
                // before and after are made unique per deck and card from d and c.
                attempt.before = QStringLiteral("b%1-%2").arg(d).arg(c);
                attempt.after = QStringLiteral("a%1-%2").arg(d).arg(c);
                card.build = attempt;
                // The attempt list holds one attempt built from the run itself under a new ID.
                card.build->attempts = QList<BuildAttempt> { BuildAttempt(QUuid::createUuid(), attempt) };
            }
            project.cards.insert(card.id, card);
        }
        decks.append(project);
    }
    qsizetype kept = 0;
    for (auto _ : state) {
        const QSet<QString> found
            = BuildManager::protectedSnapshots(decks, QStringLiteral("/tmp/quillhaven-bench-0"));
        // Keeps the last round's count for the counter after the loop.
        kept = found.size();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["protectedSnapshots"] = double(kept);
}
BENCHMARK(BM_ProtectedSnapshots)->Unit(benchmark::kMillisecond);

// One request per connection from a plain socket: sends it, reads to the end; false on
// any failure.
bool roundTrip(quint16 port, const QByteArray& request, QByteArray& reply)
{
    // Uses a plain blocking socket on the client thread, without Qt, so only the serving side runs
    // on the event loop. Each call opens a new connection.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect leaves ok false, which skips both the send and receive loops.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    qsizetype sent = 0;
    // send may write only part of the request; the loop moves on by the bytes written until
    // everything is sent. Zero or a negative result stops it with ok false.
    while (ok && sent < request.size()) {
        const ssize_t wrote = ::send(fd, request.constData() + sent, size_t(request.size() - sent), 0);
        ok = wrote > 0;
        sent += ok ? wrote : 0;
    }
    reply.clear();
    char buffer[4096];
    // Reads until the peer closes (recv returns 0) or an error occurs. The reply is not parsed for
    // a length, so each call ends only when the server closes the connection.
    while (ok) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        reply.append(buffer, got);
    }
    ::close(fd);
    // A call succeeds only if the whole exchange worked and the status line starts with "HTTP/1.1
    // 200"; any other status counts as a failure.
    return ok && reply.startsWith("HTTP/1.1 200");
}

// Seconds for `calls` requests from a client thread while this thread serves them.
double timedCalls(quint16 port, const QByteArray& request, int calls, bool& allAnswered)
{
    // Atomics, because the client thread writes them while this thread reads them.
    std::atomic<bool> done = false;
    std::atomic<int> answered = 0;
    QElapsedTimer timer;
    timer.start();
    // The client makes its calls one after another. The server answers on this thread's event
    // loop, which must keep running or no call is ever answered.
    std::thread client([&] {
        QByteArray reply;
        for (int i = 0; i < calls; ++i)
            answered += roundTrip(port, request, reply) ? 1 : 0;
        done = true;
    });
    // Serves events for at most 5 ms at a time, then checks again whether the client is done.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    client.join();
    // True only if every call got a 200.
    allAnswered = answered == calls;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Builds a complete HTTP/1.1 POST. Content-Length is the body's byte count, which the fixed server
// below needs to know when the body has fully arrived.
QByteArray postTo(const QByteArray& path, quint16 port, const QByteArray& body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nContent-Type: application/json\r\nAccept: application/json, "
          "text/event-stream\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// read_goal through the tool endpoint, a connection per call, against bare round trips
// to a server on the same event loop that answers a fixed 200 (the floor, measured in
// the same run). Target: ratio <= 2. Also read_canvas on a 1,000-card deck.
void BM_ReadGoalThroughTheEndpoint(benchmark::State& state)
{
    managerBenchApp();
    BenchDeck deck;
    LastingLauncher launcher;
    ManualClock clock;
    OnDemandRunner runner;
    // The bridge and the manager refer to each other: the bridge is the manager's tool service,
    // and setManager gives it the manager back. Both are wired before prepare.
    AgentBridge bridge(clock, &deck);
    BuildManager::Services services;
    services.deck = &deck;
    services.launcher = &launcher;
    services.clock = &clock;
    services.runner = &runner;
    services.tools = &bridge;
    BuildManager manager(std::move(services));
    bridge.setManager(&manager);
    bridge.prepare();

    const QUuid deckID = QUuid::createUuid();
    Project project = Project::create(deckID, QStringLiteral("Bench"), clock.now());
    QUuid parent;
    for (int i = 0; i < 1000; ++i) {
        Card card;
        card.id = QUuid::createUuid();
        card.serial = project.allocateSerial();
        card.title = QStringLiteral("Card %1 about the tide and the shore").arg(i);
        card.body = QStringLiteral("What the tide leaves behind, told again for card %1.").arg(i);
        // Each card after the first takes as parent the last card whose index is a multiple of 10.
        // Cards 1–10 hang under card 0, cards 11–20 under card 10, and so on, so the loop ends
        // with `parent` at card 990.
        if (!parent.isNull())
            card.parentID = parent;
        if (i % 10 == 0)
            parent = card.id;
        project.cards.insert(card.id, card);
    }
    Card build;
    build.id = QUuid::createUuid();
    build.serial = project.allocateSerial();
    // The build card hangs under card 990.
    build.parentID = parent;
    build.build = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/tmp/quillhaven-bench-goal"),
        QStringLiteral("Make it"), BuildRun::Status::Queued, clock.now(), std::nullopt, std::nullopt,
        BuildAccess::Edit);
    build.build->goal = BuildGoal::make(QUuid::createUuid(), { QStringLiteral("The page loads") },
        BuildLimits(600, 2.0, 40, 3), false, clock.now());
    project.cards.insert(build.id, build);
    deck.decks.insert(deckID, project);
    BuildManager::Job job;
    job.cardID = build.id;
    job.projectID = deckID;
    job.label = QStringLiteral("Make it");
    job.folder = build.build->folder;
    job.binary = QStringLiteral("/bin/true");
    job.instruction = job.label;
    job.message = job.label;
    job.templateRun = build.build;
    manager.enqueue(job);
    // Runs queued work and events up to 20 times, until the run reports Running. LastingLauncher
    // then keeps it running during the timed calls.
    for (int i = 0; i < 20 && manager.live(build.id)->run.status != BuildRun::Status::Running; ++i) {
        runner.runAll();
        QCoreApplication::processEvents();
    }
    // The manager's address for the run is replaced by one the benchmark knows.
    const std::optional<QUrl> address
        = bridge.registerRun({ build.id, deckID, job.folder, AgentKind::ClaudeCode, BuildAccess::Edit });
    // Port and path come from the address registerRun returned. Without one they are 0 and empty,
    // and the benchmark is marked as failed after the loop.
    const quint16 port = quint16(address ? address->port() : 0);
    const QByteArray path = address ? address->path().toUtf8() : QByteArray();
    // A JSON-RPC tools/call for read_goal with no arguments.
    const QByteArray call = postTo(path, port,
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"read_goal","arguments":{}}})");

    // The floor: a server on the same event loop that reads each request and answers a fixed 200
    // without other work.
    QTcpServer fixed;
    fixed.listen(QHostAddress::LocalHost);
    QObject::connect(&fixed, &QTcpServer::newConnection, [&fixed] {
        while (QTcpSocket* socket = fixed.nextPendingConnection()) {
            // One buffer per connection, allocated on the heap and freed when that socket
            // disconnects.
            auto* seen = new QByteArray;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, seen] {
                seen->append(socket->readAll());
                // Waits for the end of the headers, then reads the Content-Length value up to the
                // next '\r'. It answers only once the whole body is in. For example, with headers
                // ending at offset 100 and a length of 2, it needs 106 bytes.
                const qsizetype end = seen->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const qsizetype length
                    = seen->mid(seen->indexOf("Content-Length: ") + 16).split('\r').value(0).toLongLong();
                if (seen->size() < end + 4 + length)
                    return;
                // Connection: close together with disconnectFromHost ends the stream, which is
                // what ends roundTrip's receive loop.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                              "2\r\nConnection: close\r\n\r\n{}");
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, seen] {
                delete seen;
                // deleteLater rather than delete, because this slot runs from the socket's own
                // disconnected signal.
                socket->deleteLater();
            });
        }
    });
    // The floor request posts "{}" to "/", so each floor call costs a full HTTP exchange just like
    // a tool call.
    const QByteArray bare = postTo("/", fixed.serverPort(), "{}");

    const int calls = 200;
    double through = 0;
    double floor = 0;
    bool answered = true;
    // Each round times 200 endpoint calls and then 200 floor calls. Both times are summed, and
    // every round's success is kept in `answered`.
    for (auto _ : state) {
        bool ok = false;
        through += timedCalls(port, call, calls, ok);
        answered &= ok;
        floor += timedCalls(fixed.serverPort(), bare, calls, ok);
        answered &= ok;
    }
    // The error is set only after all rounds, so every timed round still runs even if some call
    // failed.
    if (!answered || !address)
        state.SkipWithError("Not every call was answered.");
    QElapsedTimer canvas;
    canvas.start();
    const int readings = 5;
    // read_canvas is measured over five calls on the 1,000-card deck and averaged below.
    for (int i = 0; i < readings; ++i)
        bridge.perform(AgentTool::ReadCanvas, {},
            { build.id, deckID, job.folder, AgentKind::ClaudeCode, BuildAccess::Edit },
            [](const AgentToolResult& result) { benchmark::DoNotOptimize(result); });
    state.counters["ratio"] = through / floor;
    // For example, 3 rounds × 200 calls = 600 calls in 1.2 s of endpoint time gives 500 calls per
    // second.
    state.counters["callsPerSecond"] = double(calls) * double(state.iterations()) / through;
    state.counters["readCanvasMs"] = double(canvas.nsecsElapsed()) / 1e6 / readings;
}
// Three rounds, 1,200 calls in all.
BENCHMARK(BM_ReadGoalThroughTheEndpoint)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace qh
