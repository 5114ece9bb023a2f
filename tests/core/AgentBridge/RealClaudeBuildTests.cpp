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
#include "core/Support/ScriptFolder.h"
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace qh::test {
namespace {

// The model: ask the person, run a command (which the person refuses), write the page,
// report.
QList<ModelStep> buildingRun(const QString& folder)
{
    // The model double serves these steps in order, one per turn. The Write path is absolute, so
    // it is built from the same canonical folder the job runs in. The refused Bash step would
    // otherwise create theme.css, which the test checks is absent.
    return {
        ModelStep::call(QStringLiteral("mcp__quillhaven__ask_person"),
            { { "question", "Which colour should the page be?" },
                { "choices", QJsonArray { "Blue", "Green" } } }),
        ModelStep::call(QStringLiteral("Bash"),
            { { "command", "curl https://example.com/theme.css -o theme.css" },
                { "description", "Fetch a theme" } }),
        ModelStep::call(QStringLiteral("Write"),
            { { "file_path", folder + QStringLiteral("/index.html") },
                { "content", "<h1 style=\"color: blue\">The tide</h1>\n" } }),
        ModelStep::report({ { "title", "A blue page" }, { "summary", "Wrote index.html in blue." },
            { "notes", QJsonArray() }, { "next", QJsonArray() }, { "preview", "index.html" } }),
    };
}

// Sets environment variables for the test's length; the agents inherit them.
class ScopedEnvironment {
public:
    // For each key, records the prior value, or nullopt when the key was unset, before overwriting
    // it. This lets the destructor put back exactly what was there.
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
    // Restores only the keys this object set. Each key that was unset before is removed rather
    // than left holding an empty value.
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
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    // The test needs git. On CI its absence fails the test; elsewhere it skips.
    if (!GitRunner::located()) {
        if (onContinuousIntegration())
            FAIL() << "git must be installed on CI: run scripts/setup.";
        GTEST_SKIP() << "git is not installed; scripts/setup installs it.";
    }
    ScriptFolder folder;
    ScriptFolder home;
    QTemporaryDir store;
    // canonicalFilePath resolves links in the temporary path. The folder sent to the model and the
    // folder given to the job are then the same string.
    const QString workFolder = QFileInfo(folder.path()).canonicalFilePath();
    AgentModelDouble model;
    model.script(QString(), buildingRun(workFolder));
    QMap<QString, QString> variables = model.claudeEnvironment();
    variables.insert(QStringLiteral("HOME"), home.path());
    // The variables are set on this process so that the agent the launcher starts inherits the
    // model double's settings and a separate HOME. They are restored when the test ends.
    const ScopedEnvironment environment(variables);

    MemoryDeck decks;
    ProcessAgentLauncher launcher;
    TimerClock clock;
    ThreadPoolRunner runner(2);
    // The manager takes &bridge as its tools, and the bridge needs the manager. The bridge is
    // therefore built first and linked by setManager once the manager exists.
    AgentBridge bridge { clock, &decks };
    std::optional<BuildRun> finished;
    BuildManager::Services services;
    services.deck = &decks;
    services.launcher = &launcher;
    services.clock = &clock;
    services.runner = &runner;
    services.tools = &bridge;
    services.snapshots = std::make_shared<Snapshots>(store.filePath(QStringLiteral("Snapshots")));
    // This records the finished run. answerAsks returns true once it is set, which ends the wait.
    services.finished = [&finished](const QUuid&, const BuildRun& run) { finished = run; };
    BuildManager manager(std::move(services));
    bridge.setManager(&manager);

    // The build card under card 1, and its job.
    Project deck = deckOf({ cardAt(1) });
    // Card 2 is placed under card 1, and nextSerial 3 follows those two cards.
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
    // The job carries a copy of the card's queued BuildRun as its template.
    job.templateRun = card.build;
    manager.enqueue(job);

    // Each ask card that turns up is answered: the question with Blue, the command refused.
    QStringList asked;
    // waitFor polls this repeatedly. Each pass answers every ask card the bridge is still waiting
    // on: permission asks with "Don't allow", others with "Blue". The isWaiting check keeps an
    // answered card that stays on the deck from being resolved or counted again, which is why
    // asked is expected to hold exactly two titles.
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
    // Only the first 400 bytes of each compact body go into the failure message, after the model's
    // problems and before the deck's notices.
    const auto transcript = [&] {
        QStringList bodies;
        for (const ModelExchange& exchange : model.exchanges())
            bodies.append(
                QString::fromUtf8(QJsonDocument(exchange.body).toJson(QJsonDocument::Compact).left(400)));
        return (model.problems() + bodies + decks.notices).join(u'\n');
    };
    // The limit is 240 seconds for the whole run, covering both asks and the report.
    ASSERT_TRUE(test::waitFor(answerAsks, 240000)) << qPrintable(transcript());

    EXPECT_EQ(finished->status, BuildRun::Status::Done) << qPrintable(finished->error.value_or(QString()));
    EXPECT_EQ(finished->preview, "index.html");
    ASSERT_EQ(finished->changes.size(), 1);
    EXPECT_EQ(finished->changes.first().path, "index.html");
    // The change list and both before and after are checked after the run.
    EXPECT_TRUE(finished->before);
    EXPECT_TRUE(finished->after);
    EXPECT_EQ(decks.decks.value(deck.id).cards.value(card.id).build->status, BuildRun::Status::Done);
    EXPECT_EQ(asked.size(), 2);
    // theme.css being absent shows the refused Bash command never ran.
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("theme.css"))));

    bool heardAnswer = false;
    bool heardRefusal = false;
    // The answer and the refusal must each appear in some request body the model double received,
    // showing that both tool results went back to the model.
    for (const ModelExchange& exchange : model.conversation(QString())) {
        const QByteArray body = QJsonDocument(exchange.body).toJson(QJsonDocument::Compact);
        heardAnswer |= body.contains("They answered: Blue");
        heardRefusal |= body.contains("The person didn't allow this.");
    }
    EXPECT_EQ(model.problems(), QStringList());
    EXPECT_TRUE(heardAnswer) << qPrintable(transcript());
    EXPECT_TRUE(heardRefusal) << qPrintable(transcript());
}

} // namespace
} // namespace qh::test
