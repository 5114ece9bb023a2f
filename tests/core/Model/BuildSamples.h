/*
 * Builds the shared fixtures for the model tests: deterministic ids and times, a context receipt
 * with every field set, and a finished BuildRun with every field filled. The run tests count the
 * sample's optional keys and compare against golden fixture files. Changing a value here means
 * updating those fixtures and counts. Some nested records are deliberately left sparse so that
 * tests can check that unset fields write no key.
 */
#pragma once

#include "Model/AgentAsk.h"
#include "Model/BuildRun.h"

namespace qh::test {

// Pads n to twelve decimal digits in the last group, so sampleId(7) ends in "000000000007". The
// same n always gives the same id.
inline QUuid sampleId(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline QDateTime sampleTime(int secondsAfter)
{
    // Adds secondsAfter to a fixed base in UTC, so sampleTime(10) is ten seconds after
    // sampleTime(0) whichever date style writes it.
    return QDateTime::fromSecsSinceEpoch(1790000000 + secondsAfter, Qt::UTC);
}

// A receipt with every field present.
inline ContextReceipt sampleReceipt()
{
    ContextReceipt receipt;
    receipt.operation = ContextOperation::Build;
    receipt.inputCardIDs = { sampleId(1), sampleId(2) };
    // One dependency pairing card 1 with a 64-character revision string.
    receipt.dependencies = { { sampleId(1), QString(64, QLatin1Char('a')) } };
    ContextInclusion rule;
    rule.id = QStringLiteral("c3");
    rule.cardID = sampleId(3);
    rule.title = QStringLiteral("Keep it offline");
    rule.role = ContextInclusion::Role::GroundRule;
    rule.reason = QStringLiteral("Binding user rule");
    // A path scope pointing at card 1, which is also one of the input cards.
    rule.scope = ContextScope::path(sampleId(1));
    rule.estimatedTokens = 12;
    ContextInclusion passage;
    passage.id = QStringLiteral("src-1");
    passage.title = QStringLiteral("Field notes");
    passage.role = ContextInclusion::Role::Source;
    passage.reason = QStringLiteral("Source passage");
    passage.estimatedTokens = 40;
    passage.sourceIDs = { QStringLiteral("src-1") };
    receipt.included = { rule, passage };
    // The second omission has no card id, so the receipt covers both the present and the absent
    // form.
    receipt.omissions = { { sampleId(4), QStringLiteral("Old sketch"),
                              QStringLiteral("Outside this step's memory budget") },
        { std::nullopt, QStringLiteral("older-path"), QStringLiteral("Outside this step's memory budget") } };
    receipt.estimatedTokens = 300;
    receipt.tokenBudget = 8000;
    receipt.overflow = false;
    receipt.promptVersion = QStringLiteral("cards-context-v2");
    receipt.policyRevision = QString(64, QLatin1Char('b'));
    receipt.currentRequest = QStringLiteral("Add a dark mode");
    receipt.inputDoorID = sampleId(5);
    receipt.createdAt = sampleTime(0);
    return receipt;
}

// A finished run with every one of its fields present, an earlier attempt that itself
// holds an attempt, and every nested record filled.
inline BuildRun sampleRun()
{
    // A Done run made with every argument given; its session ID is then set separately on the
    // following lines.
    BuildRun run = BuildRun::make(AgentKind::Codex, QStringLiteral("/home/ada/site"),
        QStringLiteral("Add a dark mode"), BuildRun::Status::Done, sampleTime(10), QStringLiteral("sess-0"),
        QStringLiteral("gpt-5"), BuildAccess::Commands);
    run.endedAt = sampleTime(250);
    run.sessionID = QStringLiteral("sess-1");

    BuildStep plan;
    plan.id = QStringLiteral("step-1");
    plan.kind = BuildStep::Kind::Plan;
    plan.title = QStringLiteral("Planned 2 steps");
    plan.detail = QStringLiteral("Theme tokens, then the toggle");
    plan.output = QString();
    plan.state = BuildStep::State::Ok;
    plan.at = sampleTime(20);
    plan.files = QList<QString> { QStringLiteral("src/theme.css") };
    plan.plan = QList<PlanItem> { { QStringLiteral("Theme tokens"), true, false },
        { QStringLiteral("Toggle"), false, true } };
    // Only the required step fields are set here; the sparse-record test expects exactly those
    // five keys.
    BuildStep command;
    command.id = QStringLiteral("step-2");
    command.kind = BuildStep::Kind::Command;
    command.title = QStringLiteral("Ran the tests");
    command.state = BuildStep::State::Failed;
    command.at = sampleTime(30);
    run.steps = { plan, command };

    run.notes = { QStringLiteral("The toggle remembers the choice") };
    run.preview = QStringLiteral("index.html");
    // The second change leaves both counts unset, so it encodes as only its kind and path.
    run.changes = { { QStringLiteral("src/theme.css"), FileChange::Kind::Modified, 12, 3 },
        { QStringLiteral("logo.png"), FileChange::Kind::Added, std::nullopt, std::nullopt } };
    run.before = QStringLiteral("1111111111111111111111111111111111111111");
    run.after = QStringLiteral("2222222222222222222222222222222222222222");
    run.undone = true;
    run.error = QStringLiteral("Codex stopped early.");
    run.errorHint = QStringLiteral("Try again.");
    run.errorDetail = QStringLiteral("It exited with code 1");
    run.cost = 0.75;
    run.denied = { QStringLiteral("rm -rf build") };
    run.previewHidden = false;
    run.question = BuildQuestion { QStringLiteral("Which colour?"),
        { QStringLiteral("Blue"), QStringLiteral("Red") } };
    run.brief = QStringLiteral("GROUND RULES\n- Keep it offline");
    run.attached = QStringLiteral("notes.md");
    // The first check names a criterion that also appears in the goal and the evidence; the second
    // check sets only its name and its passed flag.
    run.checks = QList<BuildCheck> {
        { QStringLiteral("Tests"), false, QStringLiteral("1 failing"),
            QList<QString> { QStringLiteral("Toggle works") } },
        { QStringLiteral("Page"), true, std::nullopt, std::nullopt },
    };
    // Index 1 of 3 with the second direction text; kept is set afterwards on the made value.
    BuildVariant variant = BuildVariant::make(
        sampleId(6), 1, 3, QStringLiteral("/home/ada/site"), BuildVariant::directions().at(1), false);
    variant.kept = true;
    run.variant = variant;
    run.contextReceipt = sampleReceipt();
    run.verification = VerificationOutcome::NeedsAttention;
    run.goal = BuildGoal::make(
        sampleId(7), { QStringLiteral("Toggle works") }, BuildLimits(1800, 5, 200, 3), true, sampleTime(5));

    // The oldest attempt, the only run in the sample whose status is Failed; the attempt test
    // finds it two levels down.
    BuildRun oldest = BuildRun::make(AgentKind::Codex, run.folder, run.instruction, BuildRun::Status::Failed,
        sampleTime(1), std::nullopt, std::nullopt, BuildAccess::Commands);
    BuildRun earlier = BuildRun::make(AgentKind::Codex, run.folder, run.instruction,
        BuildRun::Status::Stopped, sampleTime(2), std::nullopt, std::nullopt, BuildAccess::Commands);
    // The plain constructor is enough here because the oldest run has no attempts of its own.
    earlier.attempts = QList<BuildAttempt> { BuildAttempt(sampleId(8), oldest) };
    // keepingNested keeps the earlier run's own attempt, which gives the nesting that decode and
    // error-path tests rely on; the plain constructor would drop it.
    run.attempts = QList<BuildAttempt> { BuildAttempt::keepingNested(sampleId(9), earlier) };

    run.evidence
        = QList<BuildEvidence> { { sampleId(10), QStringLiteral("Screenshot"), QStringLiteral("Dark page"),
            QStringLiteral("shots/dark.png"), { QStringLiteral("Toggle works") }, sampleTime(200) } };
    run.acceptedAt = sampleTime(300);
    run.limitReason = QStringLiteral("The goal reached its attempt limit.");
    run.actionCount = 14;
    run.launchCount = 2;
    return run;
}

} // namespace qh::test
