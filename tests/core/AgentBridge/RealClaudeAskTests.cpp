// The real Claude Code, started from BuildCommand through BuildProcess with the tool
// endpoint in its MCP configuration, calls mcp__quillhaven__ask_person when its (loopback)
// model asks for it; the call waits on an ask card until the person answers, and the
// answer reaches the model. Skipped without Node.js or the program, except on CI.

#include "AgentBridge/AgentBridge.h"
#include "BuildMode/BuildCommand.h"
#include "BuildMode/BuildProcess.h"

#include "support/ManualClock.h"

#include "core/AgentBridge/BridgeDeckDouble.h"
#include "core/Model/JsonEdit.h"
#include "core/Support/ScriptFolder.h"
#include "core/TestDecks.h"
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <atomic>

namespace qh {
namespace {

using test::AgentModelDouble;
using test::ModelExchange;
using test::ModelStep;

// The model: first ask the person which colour, then the report.
const QList<ModelStep> askingRun {
    ModelStep::call(QStringLiteral("mcp__quillhaven__ask_person"),
        { { "question", "Which colour should the page be?" },
            { "choices", QJsonArray { "Blue", "Green" } } }),
    ModelStep::report({ { "title", "A blue page" }, { "summary", "Made it blue, as asked." },
        { "notes", QJsonArray() }, { "next", QJsonArray() }, { "preview", "" } }),
};

TEST(RealClaudeAskTests, AsksThePersonThroughTheEndpointAndHearsTheAnswer)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    test::ScriptFolder folder;
    test::ScriptFolder home;
    AgentModelDouble model;
    model.script(QString(), askingRun);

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

    const auto command
        = BuildCommand::make(AgentKind::ClaudeCode, test::pinnedAgent(QStringLiteral("claude")),
            folder.path(), QStringLiteral("Make a page; ask me its colour."), std::nullopt, std::nullopt,
            BuildAccess::Edit, home.file(QStringLiteral("scratch")), *address, std::nullopt);
    ASSERT_TRUE(command);
    QMap<QString, QString> extra = command->environment;
    extra.insert(model.claudeEnvironment());
    extra.insert(QStringLiteral("HOME"), home.path());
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
    EXPECT_EQ(model.problems(), QStringList());

    // The answer came back to the model as the tool's result.
    bool heard = false;
    for (const ModelExchange& exchange : model.conversation(QString()))
        heard |= QJsonDocument(exchange.body).toJson().contains("They answered: Blue");
    EXPECT_TRUE(heard) << qPrintable(transcript());
    EXPECT_TRUE(transcript().contains(QStringLiteral("A blue page")));
}

} // namespace
} // namespace qh
