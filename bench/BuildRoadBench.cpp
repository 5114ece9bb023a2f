// The whole Build-mode road as a person meets it against the agent program alone. The
// road is the end-to-end test run as it is (the program under Xvfb, the pinned Claude
// Code, the model double), which writes the time of each of its steps; the floor is the
// same Claude Code driven from the command line with the same command line the program
// builds, against the same double and the same scripts, for the same runs: the first
// page with its held step, the follow-up, and three ways side by side. `ratio` is the
// road's time over the floor's (target: 2 at most); each step of the road is a counter
// too. Skipped without Node.js, the pinned program, xvfb-run or the end-to-end test.

#include "BuildMode/BuildCommand.h"
#include "Support/Json.h"

#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using RoadClock = std::chrono::steady_clock;

QCoreApplication& roadBenchApp()
{
    static int argc = 1;
    static char name[] = "quillhaven_bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

QJsonObject roadReport(const QString& title)
{
    return { { "title", title }, { "summary", "Wrote index.html." }, { "preview", "index.html" },
        { "notes", QJsonArray() }, { "next", QJsonArray() } };
}

qh::test::ModelStep roadWrite(const QString& colour, const QString& size)
{
    return qh::test::ModelStep::call(QStringLiteral("Bash"),
        { { "command",
              QStringLiteral("printf '%s' '<!doctype html><body style=\"background:%1\"><h1 "
                             "style=\"font-size:%2\">The tide is in</h1></body>' > index.html")
                  .arg(colour, size) },
            { "description", "Write the page" } });
}

// The road's runs as the end-to-end test scripts them, less the canvas's own tool, which
// the program alone serves.
void scriptRoad(qh::test::AgentModelDouble& model)
{
    using qh::test::ModelStep;
    model.script(QStringLiteral("tide"),
        { ModelStep::call(
              QStringLiteral("Bash"), { { "command", "sleep 4" }, { "description", "Wait for the tide" } }),
            roadWrite(QStringLiteral("#6a2c91"), QStringLiteral("32px")),
            ModelStep::report(roadReport(QStringLiteral("A page about the tide"))) });
    model.script(QStringLiteral("larger"),
        { roadWrite(QStringLiteral("#6a2c91"), QStringLiteral("64px")),
            ModelStep::report(roadReport(QStringLiteral("A larger heading"))) });
    const QString colours[]
        = { QStringLiteral("#1d6f42"), QStringLiteral("#b83280"), QStringLiteral("#2b4c9b") };
    for (int way = 0; way < 3; ++way)
        model.script(QStringLiteral("way %1 of 3").arg(way + 1),
            { roadWrite(colours[way], QStringLiteral("32px")),
                ModelStep::report(roadReport(QStringLiteral("A darker way %1").arg(way + 1))) });
}

// Starts Claude Code in `folder` with the program's own command line for `message`.
std::unique_ptr<QProcess> startAgent(const QString& home, const QString& folder, const QString& message,
    const qh::test::AgentModelDouble& model, QString& error)
{
    auto command = qh::BuildCommand::make(qh::AgentKind::ClaudeCode,
        qh::test::pinnedAgent(QStringLiteral("claude")), folder, message, std::nullopt, std::nullopt,
        qh::BuildAccess::Commands, folder + QStringLiteral(".work"), std::nullopt, std::nullopt);
    if (!command) {
        error = QStringLiteral("no command line");
        return nullptr;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("PATH"),
        qh::test::pinnedAgentsFolder() + u':' + qh::test::nodeFolder() + u':' + environment.value("PATH"));
    const QMap<QString, QString> variables = model.claudeEnvironment();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());
    for (auto it = command->environment.cbegin(); it != command->environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(folder);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(command->executable, command->arguments);
    if (!process->waitForStarted(30000)) {
        error = QStringLiteral("Claude Code didn't start");
        return nullptr;
    }
    process->write(command->input);
    process->closeWriteChannel();
    return process;
}

bool finished(QProcess& process, QString& error)
{
    if (process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return true;
    error = QStringLiteral("Claude Code failed: ") + QString::fromUtf8(process.readAll().right(2000));
    return false;
}

// The command line's runs, one after another as on the road, the ways side by side; the
// wall time of all of them, or nothing with `error` set.
std::optional<RoadClock::duration> commandLineRoad(QString& error)
{
    qh::test::AgentModelDouble model;
    scriptRoad(model);
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    {
        QFile first(home + QStringLiteral("/.claude.json"));
        if (first.open(QIODevice::WriteOnly))
            first.write(
                qh::Json::serialize(QJsonObject { { "hasCompletedOnboarding", true }, { "numStartups", 1 },
                    { "customApiKeyResponses",
                        QJsonObject { { "approved",
                                          QJsonArray { model.claudeEnvironment()
                                                           .value(QStringLiteral("ANTHROPIC_API_KEY"))
                                                           .right(20) } },
                            { "rejected", QJsonArray() } } } }));
    }
    const auto folder = [&](const QString& name) {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        return path;
    };
    const RoadClock::time_point start = RoadClock::now();
    for (const QString& message : { QStringLiteral("Make a one-page site about the tide"),
             QStringLiteral("Make the heading larger") }) {
        auto agent = startAgent(home, folder(QStringLiteral("main")), message, model, error);
        if (!agent || !finished(*agent, error))
            return std::nullopt;
    }
    std::vector<std::unique_ptr<QProcess>> ways;
    for (int way = 1; way <= 3; ++way) {
        ways.push_back(startAgent(home, folder(QStringLiteral("way%1").arg(way)),
            QStringLiteral("Try a darker theme. This is way %1 of 3.").arg(way), model, error));
        if (!ways.back())
            return std::nullopt;
    }
    for (auto& way : ways)
        if (!finished(*way, error))
            return std::nullopt;
    const RoadClock::duration took = RoadClock::now() - start;
    if (!model.problems().isEmpty()) {
        error = model.problems().join(u'\n');
        return std::nullopt;
    }
    return took;
}

void BM_BuildRoadAgainstTheCommandLine(benchmark::State& state)
{
    roadBenchApp();
    const QString e2e = QStringLiteral(QH_ROAD_E2E);
    const QString program = QStringLiteral(QH_ROAD_PROGRAM);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (!qh::test::missingAgentPrograms({ QStringLiteral("claude") }).isEmpty() || xvfb.isEmpty()
        || !QFile::exists(e2e) || !QFile::exists(program)) {
        state.SkipWithError("needs Node.js, the pinned Claude Code, xvfb-run and the end-to-end test");
        return;
    }
    for (auto _ : state) {
        QString error;
        const auto floor = commandLineRoad(error);
        if (!floor) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        QTemporaryDir scratch;
        const QString times = scratch.filePath(QStringLiteral("road.json"));
        QProcess road;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QH_QUILLHAVEN"), program);
        environment.insert(QStringLiteral("QH_ROAD_TIMES"), times);
        road.setProcessEnvironment(environment);
        road.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        road.start(xvfb,
            { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1400x900x24"), e2e,
                QStringLiteral("--gtest_filter=BuildRoadEndToEnd.*") });
        road.waitForFinished(900000);
        const QByteArray said = road.readAllStandardOutput();
        QFile file(times);
        const auto recorded = file.open(QIODevice::ReadOnly) ? qh::Json::parseObject(file.readAll())
                                                             : qh::Json::parseObject(QByteArray());
        if (!recorded || !recorded->value(QStringLiteral("complete")).toBool()) {
            // What failed, from the test's own report.
            std::fprintf(stderr, "%s\n", said.right(4000).constData());
            state.SkipWithError("the road didn't pass");
            return;
        }
        const double floorSeconds = std::chrono::duration<double>(*floor).count();
        const double roadSeconds = recorded->value(QStringLiteral("totalMs")).toDouble() / 1000;
        state.SetIterationTime(roadSeconds);
        state.counters["command_line_s"] = floorSeconds;
        state.counters["road_s"] = roadSeconds;
        state.counters["ratio"] = roadSeconds / floorSeconds;
        // Each step's time, and the part of it the road spent in its own pauses and settling.
        for (const QJsonValue& step : recorded->value(QStringLiteral("steps")).toArray()) {
            const std::string name
                = step[QLatin1StringView("step")].toString().replace(u' ', u'_').toStdString();
            state.counters[name + "_s"] = step[QLatin1StringView("ms")].toDouble() / 1000;
            state.counters[name + "_own_s"] = step[QLatin1StringView("ownWaitMs")].toDouble() / 1000;
        }
    }
}

} // namespace

BENCHMARK(BM_BuildRoadAgainstTheCommandLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
