/*
 * Test doubles and helpers for BuildManager tests. They are an in-memory BuildDeck that records
 * what the manager tells the person, a launcher whose runs print and exit only when the test says,
 * and fake run tools and checks. A rig wires these, with a manual clock and an on-demand runner,
 * into one manager. A test builds a job with buildJob, enqueues it and settles, drives the
 * FakeLauncher::Run it gets through print and exit, settles again, and reads the result with
 * storedCard. Every fake keeps its calls in public fields so tests can assert on them directly.
 */
#pragma once

#include "BuildMode/AgentLauncher.h"
#include "BuildMode/BuildDeck.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/RunChecks.h"
#include "BuildMode/RunTools.h"
#include "core/TestDecks.h"
#include "support/ManualClock.h"
#include "support/OnDemandRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

#include <memory>

namespace qh::test {

// Decks in memory, with the person's side recorded.
class MemoryDeck final : public BuildDeck {
public:
    // Decks keyed by project id. Reads return copies of these; writes change them in place.
    QHash<QUuid, Project> decks;
    std::optional<QUuid> openDeck;
    std::optional<QString> failSaves; // every save fails with this reason
    std::optional<QString> clearFails; // dropping snapshot references fails with this reason
    QStringList notices;
    QList<QUuid> finishedCards;
    int attention = 0;
    std::optional<Attention> lastAttention;
    int saves = 0;
    int syncWrites = 0;

    // Set: reads wait, as a stored deck's do, until `answerReads`.
    bool laterReads = false;
    // Read callbacks parked while laterReads is set.
    QList<std::pair<QUuid, Loaded>> heldReads;

    void project(const QUuid& projectID, Loaded then) override
    {
        if (laterReads) {
            heldReads.append({ projectID, std::move(then) });
            return;
        }
        // An unknown id is answered with nullopt.
        then(decks.contains(projectID) ? std::optional(decks.value(projectID)) : std::nullopt);
    }
    // Answers the waiting reads with the decks as they are now.
    void answerReads()
    {
        // std::exchange empties the list before any callback runs. A callback that reads again is
        // therefore parked fresh and does not change the list being walked.
        for (auto& [projectID, then] : std::exchange(heldReads, {}))
            then(decks.contains(projectID) ? std::optional(decks.value(projectID)) : std::nullopt);
    }
    void write(const QUuid& projectID, const QUuid& cardID, bool remeasure, bool sync,
        std::function<void(Card&)> change) override
    {
        // Writes to an unknown deck are dropped without a callback.
        if (!decks.contains(projectID))
            return;
        decks[projectID].cards.update(cardID, [&](Card& card) {
            change(card);
            if (remeasure)
                measure(card);
        });
        syncWrites += sync ? 1 : 0;
    }
    void changeProject(const QUuid& projectID, std::function<void(Project&)> change, Saved then) override
    {
        // The unknown-deck check comes before failSaves, and a failing save returns before change
        // runs. A failed save therefore leaves the deck untouched and is not counted.
        if (!decks.contains(projectID))
            return then(Unexpected(QStringLiteral("The deck is unavailable.")));
        if (failSaves)
            return then(Unexpected(*failSaves));
        change(decks[projectID]);
        ++saves;
        then({});
    }
    void allProjects(std::function<void(QList<Project>)> then) override { then(decks.values()); }
    void clearSnapshotReferences(Saved then) override
    {
        if (clearFails)
            return then(Unexpected(*clearFails));
        for (Project& deck : decks)
            deck = deck.clearingBuildSnapshotHistory();
        then({});
    }
    std::optional<QUuid> openProjectID() const override { return openDeck; }
    // Only the text is recorded; the duration, action label and action are ignored.
    void notify(const QString& text, std::chrono::seconds, const std::optional<QString>&,
        std::function<void()>) override
    {
        notices.append(text);
    }
    void buildFinished(const QUuid& cardID) override { finishedCards.append(cardID); }
    // The open deck records a kept way as the session does; false when saves fail.
    void keptWay(const QUuid& cardID, const QString& real, const std::optional<QString>& before,
        const std::optional<QString>& after, const QList<FileChange>& changes,
        std::function<void(bool)> then) override
    {
        // Records into the open deck, not the card's own deck, and reports false when no deck is
        // open or saves are set to fail.
        if (!openDeck || failSaves)
            return then(false);
        BuildManager::recordKeptWay(decks[*openDeck], cardID, real, before, after, changes);
        then(true);
    }
    void open(const QUuid&, const std::optional<QUuid>&) override { }
    void requestAttention(Attention kind) override
    {
        ++attention;
        lastAttention = kind;
    }
    bool overwrite = false; // the person's answer to the overwrite question
    QList<std::pair<qsizetype, bool>> overwriteAsked;
    // Records each question and answers it at once with the preset choice.
    void confirmOverwrite(qsizetype files, bool path, std::function<void(bool)> answer) override
    {
        overwriteAsked.append({ files, path });
        answer(overwrite);
    }
    // Fixed height and current metrics, so remeasured cards compare equal in tests.
    void measure(Card& card) override
    {
        card.height = 240;
        card.metrics = Card::currentMetrics;
    }
};

// Agents that print and end when the test says.
class FakeLauncher final : public AgentLauncher {
public:
    // Holds the manager's line and exit handlers, so a test can feed the stream and end the run by
    // hand.
    class Run final : public Process {
    public:
        BuildCommand command;
        QString folder;
        BuildProcess::LineHandler onLine;
        BuildProcess::ExitHandler onExit;
        bool stopped = false;
        bool exited = false;

        // Stopping only sets the flag; the run goes on until the test calls exit.
        void stop() override { stopped = true; }
        void terminateNow() override { stopped = true; }
        void print(const QString& line) { onLine(line); }
        void exit(int code, const QString& errors = {})
        {
            // A second exit is ignored, so a run ended by endAtOnce or by the test reaches the
            // manager's exit handler once.
            if (exited)
                return;
            exited = true;
            onExit(code, errors);
        }
    };

    QList<std::shared_ptr<Run>> runs;
    std::optional<BuildError> refuse;
    // Runs that end as soon as they start, with this code.
    std::optional<int> endAtOnce;

    Expected<std::shared_ptr<Process>, BuildError> launch(const BuildCommand& command, const QString& folder,
        BuildProcess::LineHandler onLine, BuildProcess::ExitHandler onExit) override
    {
        // A refused launch records no run.
        if (refuse)
            return Unexpected(*refuse);
        auto run = std::make_shared<Run>();
        run->command = command;
        run->folder = folder;
        run->onLine = std::move(onLine);
        run->onExit = std::move(onExit);
        runs.append(run);
        // With endAtOnce set, the exit handler runs inside launch, before the manager has the
        // process back.
        if (endAtOnce)
            run->exit(*endAtOnce);
        return std::shared_ptr<Process>(run);
    }
};

class FakeTools final : public RunTools {
public:
    int prepared = 0;
    QList<Run> registered;
    QList<QUuid> unregistered;
    std::optional<QUrl> address;

    void prepare() override { ++prepared; }
    // The stored address is returned as the tools address; when it is unset, the run gets none.
    std::optional<QUrl> registerRun(const Run& run) override
    {
        registered.append(run);
        return address;
    }
    void unregisterRun(const QUuid& cardID) override { unregistered.append(cardID); }
};

class FakeChecks final : public RunChecks {
public:
    QList<BuildCheck> results;
    // Set: the checks wait until the test answers.
    bool hold = false;
    std::function<bool()> cancelled;
    std::function<void(QList<BuildCheck>)> answer;
    int calls = 0;

    // Keeps the cancel check and the callback so a held run can be inspected and answered later.
    // Without hold it answers at once with the preset results.
    void run(const BuildRun&, std::function<bool()> isCancelled,
        std::function<void(QList<BuildCheck>)> done) override
    {
        ++calls;
        cancelled = std::move(isCancelled);
        answer = std::move(done);
        if (!hold)
            answer(results);
    }
};

// A manager over a deck in memory, a manual clock and jobs run when the test says.
struct ManagerRig {
    MemoryDeck deck;
    FakeLauncher launcher;
    FakeTools tools;
    FakeChecks checks;
    ManualClock clock;
    OnDemandRunner runner;
    QList<std::pair<QUuid, BuildRun>> completed;
    std::unique_ptr<BuildManager> manager;

    // Snapshots are null unless given, so most tests run without a snapshot store.
    explicit ManagerRig(std::shared_ptr<const Snapshots> snapshots = {})
    {
        BuildManager::Services services;
        services.deck = &deck;
        services.launcher = &launcher;
        services.clock = &clock;
        services.runner = &runner;
        services.tools = &tools;
        services.checks = &checks;
        services.snapshots = std::move(snapshots);
        manager = std::make_unique<BuildManager>(std::move(services));
    }

    // Runs background jobs and the GUI-thread work they post until nothing is left.
    void settle()
    {
        // At most 50 rounds, so work that keeps posting more work cannot hang a test. Each round
        // runs the queued jobs and then the events they post. A second processEvents before
        // returning catches jobs queued by those events.
        for (int round = 0; round < 50; ++round) {
            const int ran = runner.runAll();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            if (ran == 0 && runner.waiting() == 0) {
                QCoreApplication::processEvents();
                if (runner.waiting() == 0)
                    return;
            }
        }
    }
};

// A build card n under card 1 of the rig's deck, carrying a queued run in `folder`, and
// the job that starts it.
inline BuildManager::Job buildJob(ManagerRig& rig, qint64 n, const QString& folder, const QString& label = {})
{
    // The rig's deck is created on first use with card 1 as the parent. Later calls add cards to
    // the same deck.
    const QUuid deckID = testId(9999);
    if (!rig.deck.decks.contains(deckID))
        rig.deck.decks.insert(deckID, deckOf({ cardAt(1) }));
    Project& deck = rig.deck.decks[deckID];
    // Card n under card 1, with a queued ClaudeCode run at Edit access. Its instruction is "Build
    // n" unless a label is given.
    Card card = cardAt(n, 1);
    card.origin = CardOrigin::Build;
    const QString instruction = label.isEmpty() ? QStringLiteral("Build %1").arg(n) : label;
    card.build = BuildRun::make(AgentKind::ClaudeCode, folder, instruction, BuildRun::Status::Queued,
        rig.clock.now(), std::nullopt, std::nullopt, BuildAccess::Edit);
    deck.cards.insert(card.id, card);
    // Keeps the deck's next serial above every card number used.
    deck.nextSerial = std::max(deck.nextSerial, n + 1);
    BuildManager::Job job;
    job.cardID = card.id;
    job.projectID = deckID;
    job.deckName = deck.name;
    job.label = instruction;
    job.folder = folder;
    // The fake launcher never runs this binary; it is only carried in the job.
    job.binary = QStringLiteral("/bin/sh");
    job.instruction = instruction;
    job.message = instruction;
    job.templateRun = card.build;
    return job;
}

// The stored card of the rig's deck.
inline Card storedCard(ManagerRig& rig, qint64 n)
{
    // Returns a default Card when card n is not in the deck.
    return rig.deck.decks.value(testId(9999)).cards.value(testId(n));
}

// One line of Claude Code's stream that reports the run's end.
inline QString claudeReport(
    const QString& title, const QString& summary, const QStringList& next = {}, const QString& preview = {})
{
    QJsonObject report { { "title", title }, { "summary", summary }, { "notes", QJsonArray() },
        { "next", QJsonArray::fromStringList(next) }, { "preview", preview } };
    // A successful result line with session "s-1" and a cost of 0.25. It is written as compact
    // JSON so it stays one stream line.
    QJsonObject line { { "type", "result" }, { "subtype", "success" }, { "is_error", false },
        { "session_id", "s-1" }, { "structured_output", report }, { "total_cost_usd", 0.25 } };
    return QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

} // namespace qh::test
