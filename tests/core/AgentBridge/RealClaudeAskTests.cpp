// The real Claude Code, started from BuildCommand through BuildProcess with the tool
// endpoint in its MCP configuration, calls mcp__quillhaven__ask_person when its (loopback)
// model asks for it; the call waits on an ask card until the person answers, and the
// answer reaches the model. Skipped without Node.js or the program, except on CI.

#include "AgentBridge/AgentBridge.h"
#include "BuildMode/BuildCommand.h"
#include "BuildMode/BuildProcess.h"

#include "Support/ManualClock.h"

#include "core/AgentBridge/BridgeDeckDouble.h"
#include "core/Model/JsonEdit.h"
#include "core/Providers/LoopbackHttpServer.h"
#include "core/Support/ScriptFolder.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <atomic>

namespace qh {
namespace {

using test::jsonObject;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::ScriptedReply;

const QString askingClaude = QStringLiteral(QH_FIXTURES_DIR "/../../.agents/node_modules/.bin/claude");

QByteArray askEvent(const char* name, const QJsonObject& data)
{
    return "event: " + QByteArray(name) + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact)
        + "\n\n";
}

// The model: first ask the person which colour, then the report, then a closing text.
// Requests without the Bash tool (titles, checks) get the closing text. The
// endpoint's tools may be held back from the request until searched for; Claude Code
// runs a call of one all the same.
ScriptedReply askingModel(const QJsonObject& request)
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
        name = QStringLiteral("StructuredOutput");
        input = { { "title", "A blue page" }, { "summary", "Made it blue, as asked." },
            { "notes", QJsonArray() }, { "next", QJsonArray() }, { "preview", "" } };
    }
    const bool call = !name.isEmpty();
    const QJsonObject block = call ? QJsonObject { { "type", "tool_use" },
        { "id", QStringLiteral("toolu_ask_%1").arg(results) }, { "name", name }, { "input", QJsonObject() } }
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
    const QJsonObject start { { "id", QStringLiteral("msg_ask_%1").arg(results) }, { "type", "message" },
        { "role", "assistant" }, { "content", QJsonArray() }, { "model", "double" },
        { "stop_reason", QJsonValue() }, { "stop_sequence", QJsonValue() }, { "usage", usage } };
    return ScriptedReply::events(
        { askEvent("message_start", { { "type", "message_start" }, { "message", start } }),
            askEvent("content_block_start",
                { { "type", "content_block_start" }, { "index", 0 }, { "content_block", block } }),
            askEvent("content_block_delta",
                { { "type", "content_block_delta" }, { "index", 0 }, { "delta", delta } }),
            askEvent("content_block_stop", { { "type", "content_block_stop" }, { "index", 0 } }),
            askEvent("message_delta",
                { { "type", "message_delta" }, { "delta", QJsonObject { { "stop_reason", stop } } },
                    { "usage", QJsonObject { { "output_tokens", 5 } } } }),
            askEvent("message_stop", { { "type", "message_stop" } }) });
}

TEST(RealClaudeAskTests, AsksThePersonThroughTheEndpointAndHearsTheAnswer)
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
        || !QFileInfo(askingClaude).isExecutable()) {
        if (qEnvironmentVariable("CI") == QLatin1StringView("true"))
            FAIL() << "Claude Code must be installed on CI: run scripts/setup.";
        GTEST_SKIP() << "Claude Code is not installed; scripts/setup installs it.";
    }
    test::ScriptFolder folder;
    test::ScriptFolder home;
    LoopbackHttpServer model;
    model.respondWith([](const RecordedRequest& request) {
        if (request.method == "POST" && request.path.startsWith("/v1/messages"))
            return askingModel(jsonObject(request.body));
        return ScriptedReply::whole(404, R"({"error":{"message":"not here"}})");
    });

    ManualClock clock;
    test::BridgeDeckDouble decks;
    Project deck = test::deckOf({ test::cardAt(0), test::cardAt(1, 0) });
    deck.cards.update(test::testId(1), [&](Card& build) {
        build.build = BuildRun::make(AgentKind::ClaudeCode, folder.path(), QStringLiteral("Make a page"),
            BuildRun::Status::Running, test::testTime(), std::nullopt, std::nullopt, BuildAccess::Edit);
    });
    decks.decks.insert(deck.id, deck);
    decks.openID = deck.id;
    AgentBridge bridge { clock, &decks, &decks };
    bridge.prepare();
    const AgentBridge::Run run { test::testId(1), deck.id, folder.path(), AgentKind::ClaudeCode,
        BuildAccess::Edit };
    const std::optional<QUrl> address = bridge.registerRun(run);
    ASSERT_TRUE(address);
    const auto askCard = [&]() -> std::optional<QUuid> {
        for (const Card& card : decks.decks.value(run.projectID).cards)
            if (card.asks)
                return card.id;
        return std::nullopt;
    };

    const auto command = BuildCommand::make(AgentKind::ClaudeCode, QFileInfo(askingClaude).absoluteFilePath(),
        folder.path(), QStringLiteral("Make a page; ask me its colour."), std::nullopt, std::nullopt,
        BuildAccess::Edit, home.file(QStringLiteral("scratch")), *address, std::nullopt);
    ASSERT_TRUE(command);
    QMap<QString, QString> extra = command->environment;
    extra.insert(QStringLiteral("HOME"), home.path());
    extra.insert(QStringLiteral("ANTHROPIC_BASE_URL"), model.url().toString());
    extra.insert(QStringLiteral("ANTHROPIC_API_KEY"), QStringLiteral("sk-test-double"));
    extra.insert(QStringLiteral("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), QStringLiteral("1"));
    BuildProcess process(command->executable, command->arguments, folder.path(),
        BuildProcess::environment(extra), command->input);
    std::atomic<int> code { -1 };
    std::mutex lock;
    QStringList lines;
    ASSERT_TRUE(process.start(
        [&](const QString& line) {
            std::lock_guard guard(lock);
            lines.append(line);
        },
        [&](int exitCode, const QString&) { code = exitCode; }));
    const auto transcript = [&] {
        std::lock_guard guard(lock);
        return lines.join(QLatin1Char('\n'));
    };

    // The call waits on an ask card until the person answers.
    ASSERT_TRUE(test::waitFor([&] { return askCard() || code >= 0; }, 120000)) << qPrintable(transcript());
    ASSERT_TRUE(askCard()) << qPrintable(transcript());
    EXPECT_TRUE(bridge.isWaiting(*askCard()));
    bridge.resolve(*askCard(), QStringLiteral("Blue"));
    if (!test::waitFor([&] { return code >= 0; }, 120000))
        process.terminateNow();
    ASSERT_EQ(code, 0) << qPrintable(transcript());
    bridge.unregisterRun(run.cardID);

    // The answer came back to the model as the tool's result.
    bool heard = false;
    for (const RecordedRequest& request : model.requests())
        heard |= request.body.contains("They answered: Blue");
    EXPECT_TRUE(heard) << qPrintable(transcript());
    EXPECT_TRUE(transcript().contains(QStringLiteral("A blue page")));
}

} // namespace
} // namespace qh
