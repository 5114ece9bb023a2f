// The real Claude Code, launched by the build manager with the tool endpoint as its tools,
// against a loopback model: it asks the person through ask_person, is refused a command
// through approve, writes index.html and reports. The card ends done with that page as its
// preview, the change listed and the folder snapshotted after the run. Skipped without
// Node.js or the program, except on CI.

#include "AgentBridge/AgentBridge.h"
#include "BuildMode/GitRunner.h"
#include "BuildMode/ProcessAgentLauncher.h"
#include "Support/ThreadPoolRunner.h"
#include "Support/TimerClock.h"

#include "core/BuildMode/BuildManagerFixture.h"
#include "core/Model/JsonEdit.h"
#include "core/Providers/LoopbackHttpServer.h"
#include "core/Support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

namespace qh::test {
namespace {

const QString buildingClaude = QStringLiteral(QH_FIXTURES_DIR "/../../.agents/node_modules/.bin/claude");

QByteArray buildEvent(const char* name, const QJsonObject& data)
{
    return "event: " + QByteArray(name) + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact)
        + "\n\n";
}

// The model, one step per tool result so far: ask the person, run a command (which the
// person refuses), write the page, report. Requests without Bash (titles) get a text.
ScriptedReply buildingModel(const QJsonObject& request, const QString& folder)
{
    int results = 0;
    bool offered = false;
    for (const QJsonValue& message : request.value(QLatin1StringView("messages")).toArray())
        for (const QJsonValue& part : message[QLatin1StringView("content")].toArray())
            results += part[QLatin1StringView("type")] == QJsonValue(QStringLiteral("tool_result"));
    for (const QJsonValue& tool : request.value(QLatin1StringView("tools")).toArray())
        offered |= tool[QLatin1StringView("name")] == QJsonValue(QStringLiteral("Bash"));
    QString name;
    QJsonObject input;
    if (offered && results == 0) {
        name = QStringLiteral("mcp__quillhaven__ask_person");
        input = { { "question", "Which colour should the page be?" },
            { "choices", QJsonArray { "Blue", "Green" } } };
    } else if (offered && results == 1) {
        name = QStringLiteral("Bash");
        input = { { "command", "curl https://example.com/theme.css -o theme.css" },
            { "description", "Fetch a theme" } };
    } else if (offered && results == 2) {
        name = QStringLiteral("Write");
        input = { { "file_path", folder + QStringLiteral("/index.html") },
            { "content", "<h1 style=\"color: blue\">The tide</h1>\n" } };
    } else if (offered && results == 3) {
        name = QStringLiteral("StructuredOutput");
        input = { { "title", "A blue page" }, { "summary", "Wrote index.html in blue." },
            { "notes", QJsonArray() }, { "next", QJsonArray() }, { "preview", "index.html" } };
    }
    const bool call = !name.isEmpty();
    const QJsonObject block = call
        ? QJsonObject { { "type", "tool_use" }, { "id", QStringLiteral("toolu_build_%1").arg(results) },
              { "name", name }, { "input", QJsonObject() } }
        : QJsonObject { { "type", "text" }, { "text", "" } };
    const QJsonObject delta = call ? QJsonObject { { "type", "input_json_delta" },
        { "partial_json", QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact)) } }
                                   : QJsonObject { { "type", "text_delta" }, { "text", "Done." } };
    const QString stop = call ? QStringLiteral("tool_use") : QStringLiteral("end_turn");
    const QJsonObject usage { { "input_tokens", 10 }, { "output_tokens", 1 } };
    if (!request.value(QLatin1StringView("stream")).toBool()) {
        QJsonObject whole = block;
        whole.insert(call ? QStringLiteral("input") : QStringLiteral("text"),
            call ? QJsonValue(input) : QJsonValue(QStringLiteral("Done.")));
        return ScriptedReply::whole(200,
            QJsonDocument(
                QJsonObject { { "id", "msg_whole" }, { "type", "message" }, { "role", "assistant" },
                    { "model", "double" }, { "content", QJsonArray { whole } }, { "stop_reason", stop },
                    { "stop_sequence", QJsonValue() }, { "usage", usage } })
                .toJson(QJsonDocument::Compact));
    }
    const QJsonObject start { { "id", QStringLiteral("msg_build_%1").arg(results) }, { "type", "message" },
        { "role", "assistant" }, { "content", QJsonArray() }, { "model", "double" },
        { "stop_reason", QJsonValue() }, { "stop_sequence", QJsonValue() }, { "usage", usage } };
    return ScriptedReply::events(
        { buildEvent("message_start", { { "type", "message_start" }, { "message", start } }),
            buildEvent("content_block_start",
                { { "type", "content_block_start" }, { "index", 0 }, { "content_block", block } }),
            buildEvent("content_block_delta",
                { { "type", "content_block_delta" }, { "index", 0 }, { "delta", delta } }),
            buildEvent("content_block_stop", { { "type", "content_block_stop" }, { "index", 0 } }),
            buildEvent("message_delta",
                { { "type", "message_delta" }, { "delta", QJsonObject { { "stop_reason", stop } } },
                    { "usage", QJsonObject { { "output_tokens", 5 } } } }),
            buildEvent("message_stop", { { "type", "message_stop" } }) });
}

// Sets environment variables for the test's length; the agents inherit them.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const QMap<QString, QString>& values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            m_saved.insert(it.key(),
                qEnvironmentVariableIsSet(qPrintable(it.key()))
                    ? std::optional(qEnvironmentVariable(qPrintable(it.key())))
                    : std::nullopt);
            qputenv(qPrintable(it.key()), it.value().toUtf8());
        }
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(qPrintable(it.key()), it.value()->toUtf8());
            else
                qunsetenv(qPrintable(it.key()));
        }
    }

private:
    QMap<QString, std::optional<QString>> m_saved;
};

TEST(RealClaudeBuildTests, ARunThroughTheManagerAsksWritesThePageAndEndsOnItsCard)
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
        || !QFileInfo(buildingClaude).isExecutable() || !GitRunner::located()) {
        if (qEnvironmentVariable("CI") == QLatin1StringView("true"))
            FAIL() << "Claude Code and git must be installed on CI: run scripts/setup.";
        GTEST_SKIP() << "Claude Code or git is not installed; scripts/setup installs them.";
    }
    ScriptFolder folder;
    ScriptFolder home;
    QTemporaryDir store;
    const QString workFolder = QFileInfo(folder.path()).canonicalFilePath();
    LoopbackHttpServer model;
    model.respondWith([workFolder](const RecordedRequest& request) {
        if (request.method == "POST" && request.path.startsWith("/v1/messages"))
            return buildingModel(jsonObject(request.body), workFolder);
        return ScriptedReply::whole(404, R"({"error":{"message":"not here"}})");
    });
    const ScopedEnvironment environment(
        { { "HOME", home.path() }, { "ANTHROPIC_BASE_URL", model.url().toString() },
            { "ANTHROPIC_API_KEY", "sk-test-double" }, { "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1" } });

    MemoryDeck decks;
    ProcessAgentLauncher launcher;
    TimerClock clock;
    ThreadPoolRunner runner(2);
    AgentBridge bridge { clock, &decks };
    std::optional<BuildRun> finished;
    BuildManager::Services services;
    services.deck = &decks;
    services.launcher = &launcher;
    services.clock = &clock;
    services.runner = &runner;
    services.tools = &bridge;
    services.snapshots = std::make_shared<Snapshots>(store.filePath(QStringLiteral("Snapshots")));
    services.finished = [&finished](const QUuid&, const BuildRun& run) { finished = run; };
    BuildManager manager(std::move(services));
    bridge.setManager(&manager);

    // The build card under card 1, and its job.
    Project deck = deckOf({ cardAt(1) });
    Card card = cardAt(2, 1);
    card.origin = CardOrigin::Build;
    card.build = BuildRun::make(AgentKind::ClaudeCode, workFolder, "Make a page about the tide",
        BuildRun::Status::Queued, clock.now(), std::nullopt, std::nullopt, BuildAccess::Edit);
    deck.cards.insert(card.id, card);
    deck.nextSerial = 3;
    decks.decks.insert(deck.id, deck);
    decks.openDeck = deck.id;
    BuildManager::Job job;
    job.cardID = card.id;
    job.projectID = deck.id;
    job.deckName = deck.name;
    job.label = card.build->instruction;
    job.folder = workFolder;
    job.binary = QFileInfo(buildingClaude).absoluteFilePath();
    job.instruction = card.build->instruction;
    job.message = job.instruction;
    job.access = BuildAccess::Edit;
    job.templateRun = card.build;
    manager.enqueue(job);

    // Each ask card that turns up is answered: the question with Blue, the command refused.
    QStringList asked;
    const auto answerAsks = [&] {
        for (const Card& dealt : decks.decks.value(deck.id).cards) {
            if (!dealt.asks || !bridge.isWaiting(dealt.id))
                continue;
            asked.append(dealt.title);
            bridge.resolve(dealt.id,
                dealt.asks->kind == AgentAsk::Kind::Permission ? QStringLiteral("Don't allow")
                                                               : QStringLiteral("Blue"));
        }
        return finished.has_value();
    };
    const auto transcript = [&] {
        QStringList bodies;
        for (const RecordedRequest& request : model.requests())
            bodies.append(QString::fromUtf8(request.body.left(400)));
        return bodies.join(u'\n') + u'\n' + decks.notices.join(u'\n');
    };
    ASSERT_TRUE(test::waitFor(answerAsks, 240000)) << qPrintable(transcript());

    EXPECT_EQ(finished->status, BuildRun::Status::Done) << qPrintable(finished->error.value_or(QString()));
    EXPECT_EQ(finished->preview, "index.html");
    ASSERT_EQ(finished->changes.size(), 1);
    EXPECT_EQ(finished->changes.first().path, "index.html");
    EXPECT_TRUE(finished->before);
    EXPECT_TRUE(finished->after);
    EXPECT_EQ(decks.decks.value(deck.id).cards.value(card.id).build->status, BuildRun::Status::Done);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("theme.css"))));

    bool heardAnswer = false;
    bool heardRefusal = false;
    for (const RecordedRequest& request : model.requests()) {
        heardAnswer |= request.body.contains("They answered: Blue");
        heardRefusal |= request.body.contains("The person didn't allow this.");
    }
    EXPECT_TRUE(heardAnswer) << qPrintable(transcript());
    EXPECT_TRUE(heardRefusal) << qPrintable(transcript());
}

} // namespace
} // namespace qh::test
