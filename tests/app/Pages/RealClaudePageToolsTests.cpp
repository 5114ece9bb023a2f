// The real Claude Code, launched by the build manager with the tool endpoint as its tools
// and the program's page camera behind them, against a loopback model: it writes a page,
// looks at it whole with look_at_page, puts it on the card with show_page, and reports.
// The tool result the model hears carries the picture, the card shows the page, and the
// checks after the run take the page. Skipped without Node.js or the program, except on CI.

#include "AgentBridge/AgentBridge.h"
#include "BuildMode/CommandChecks.h"
#include "BuildMode/GitRunner.h"
#include "BuildMode/ProcessAgentLauncher.h"
#include "Pages/PageTools.h"
#include "Support/ThreadGuard.h"
#include "Support/ThreadPoolRunner.h"
#include "Support/TimerClock.h"

#include "core/BuildMode/BuildManagerFixture.h"
#include "core/Support/ScriptFolder.h"
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace qh::test {
namespace {

// Sets environment variables for the test's length; the agent inherits them.
class PageToolsEnvironment {
public:
    explicit PageToolsEnvironment(const QMap<QString, QString>& values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            m_saved.insert(it.key(),
                qEnvironmentVariableIsSet(qPrintable(it.key()))
                    ? std::optional(qEnvironmentVariable(qPrintable(it.key())))
                    : std::nullopt);
            qputenv(qPrintable(it.key()), it.value().toUtf8());
        }
    }
    ~PageToolsEnvironment()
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

// Whether a request to the model carries a tool result with a JPEG in it.
bool carriesPicture(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.value("type") == "image"
            && object.value("source").toObject().value("media_type") == "image/jpeg"
            && object.value("source").toObject().value("data").toString().size() > 1000)
            return true;
        for (const QJsonValue& inner : object)
            if (carriesPicture(inner))
                return true;
    } else if (value.isArray()) {
        for (const QJsonValue& inner : value.toArray())
            if (carriesPicture(inner))
                return true;
    }
    return false;
}

TEST(RealClaudePageToolsTests, TheAgentLooksAtItsPageShowsItAndTheChecksTakeIt)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    QH_NEEDS_PROGRAM(GitRunner::located(), "git");
    ScriptFolder folder;
    ScriptFolder home;
    QTemporaryDir store;
    const QString workFolder = QFileInfo(folder.path()).canonicalFilePath();
    AgentModelDouble model;
    model.script(QString(),
        {
            ModelStep::call(QStringLiteral("Write"),
                { { "file_path", workFolder + QStringLiteral("/index.html") },
                    { "content",
                        "<title>The tide</title><body style=\"margin:0;background:#2a9d8f\">"
                        "<h1>The tide</h1><div style=\"height:3000px\"></div>\n" } }),
            ModelStep::call(QStringLiteral("mcp__quillhaven__look_at_page"),
                { { "page", "index.html" }, { "full_page", true }, { "wait_ms", 100 } }),
            ModelStep::call(QStringLiteral("mcp__quillhaven__show_page"), { { "page", "index.html" } }),
            ModelStep::report({ { "title", "A tide page" }, { "summary", "Wrote index.html." },
                { "notes", QJsonArray() }, { "next", QJsonArray() }, { "preview", "index.html" } }),
        });
    QMap<QString, QString> variables = model.claudeEnvironment();
    variables.insert(QStringLiteral("HOME"), home.path());
    const PageToolsEnvironment environment(variables);

    // The agent is launched here as the core's real-agent tests launch it, on the test's
    // own thread; the page tools themselves never wait on it.
    QStringList waits;
    ThreadGuard::setViolationHook([&waits](const char* what) { waits.append(QString::fromUtf8(what)); });
    struct HookReset {
        ~HookReset() { ThreadGuard::setViolationHook({}); }
    } hookReset;
    MemoryDeck decks;
    ProcessAgentLauncher launcher;
    TimerClock clock;
    ThreadPoolRunner runner(2);
    AgentBridge bridge { clock, &decks };
    CommandChecks checks(nullptr, clock, runner);
    PageTools camera(runner, clock);
    bridge.setCamera(&camera);
    checks.setCamera(&camera);
    std::optional<BuildRun> finished;
    BuildManager::Services services;
    services.deck = &decks;
    services.launcher = &launcher;
    services.clock = &clock;
    services.runner = &runner;
    services.tools = &bridge;
    services.checks = &checks;
    services.snapshots = std::make_shared<Snapshots>(store.filePath(QStringLiteral("Snapshots")));
    services.finished = [&finished](const QUuid&, const BuildRun& run) { finished = run; };
    BuildManager manager(std::move(services));
    bridge.setManager(&manager);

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
    job.binary = pinnedAgent(QStringLiteral("claude"));
    job.instruction = card.build->instruction;
    job.message = job.instruction;
    job.access = BuildAccess::Edit;
    job.templateRun = card.build;
    manager.enqueue(job);

    const auto transcript = [&] {
        QStringList bodies;
        for (const ModelExchange& exchange : model.exchanges())
            bodies.append(
                QString::fromUtf8(QJsonDocument(exchange.body).toJson(QJsonDocument::Compact).left(600)));
        return (model.problems() + bodies + decks.notices).join(u'\n');
    };
    ASSERT_TRUE(test::waitFor([&finished] { return finished.has_value(); }, 240000))
        << qPrintable(transcript());

    EXPECT_EQ(model.problems(), QStringList());
    bool pictureHeard = false;
    bool shownHeard = false;
    for (const ModelExchange& exchange : model.conversation(QString())) {
        pictureHeard |= carriesPicture(exchange.body);
        shownHeard
            |= QJsonDocument(exchange.body).toJson().contains("index.html is on the person's card now.");
    }
    EXPECT_TRUE(pictureHeard) << qPrintable(transcript());
    EXPECT_TRUE(shownHeard) << qPrintable(transcript());
    EXPECT_EQ(finished->status, BuildRun::Status::Done) << qPrintable(finished->error.value_or(QString()));
    EXPECT_EQ(finished->preview, "index.html");
    QStringList pageChecks;
    for (const BuildCheck& check : finished->checks.value_or(QList<BuildCheck>()))
        if (check.name == "Page")
            pageChecks.append(check.passed ? "passed" : "failed: " + check.detail.value_or(QString()));
    EXPECT_EQ(pageChecks, QStringList { "passed" });
    waits.removeDuplicates();
    EXPECT_FALSE(waits.contains(QStringLiteral("PageTools"))) << qPrintable(waits.join(u' '));
}

} // namespace
} // namespace qh::test
