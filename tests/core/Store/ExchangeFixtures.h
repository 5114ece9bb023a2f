/*
 * Builds one fixed sample deck and a few record factories for the deck exchange tests. Each
 * factory fills a single record from small numbers that testId turns into ids. Times come from one
 * base instant plus whole minutes, so every run produces the same records. sampleDeck wires cards,
 * doors, links, landings, comparisons, a goal, a three-deep chain of build runs and one waypoint
 * together through those ids. Several references name ids that no deck card carries, or ids that
 * only the waypoint holds. cardBySerial lets tests find a card again after exchange has given it a
 * new id, because the serial survives where the id does not.
 */
#pragma once

#include "Model/Project.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QTimeZone>

// A small deck that holds one of every kind of reference the deck exchange rewrites,
// with fixed ids and times so its outline and file are the same on every run.
namespace qh::ExchangeFixtures {

using namespace test;

// Turns a minute offset into a fixed UTC time, so at(30) is thirty minutes after the base instant
// and at(0) is the base itself.
inline QDateTime at(int minutes)
{
    return QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).addSecs(minutes * 60);
}

// The card gets no parent and no doors. Its creation time follows its serial, so serial 3 gives
// at(3) and no two sample cards share a time.
inline Card card(int n, qint64 serial, CardOrigin origin, const QString& title, const QString& body = {})
{
    Card card;
    card.id = testId(n);
    card.serial = serial;
    card.origin = origin;
    card.title = title;
    card.body = body;
    card.createdAt = at(int(serial));
    return card;
}

// Parent and door numbers go through testId unchecked. A number that no card or door in the deck
// carries, such as parent 98 or door 199, leaves a reference that points at nothing. Origin
// defaults to Ai.
inline Card child(int n, qint64 serial, int parent, std::optional<int> viaDoor, const QString& title,
    const QString& body = {}, CardOrigin origin = CardOrigin::Ai)
{
    Card result = card(n, serial, origin, title, body);
    result.parentID = testId(parent);
    if (viaDoor)
        result.viaDoorID = testId(*viaDoor);
    return result;
}

// Without a target the door's targetID stays empty, which is how a door with no answer card is
// written.
inline Door door(int n, const QString& label, std::optional<int> target = {})
{
    Door door;
    door.id = testId(n);
    door.label = label;
    if (target)
        door.targetID = testId(*target);
    return door;
}

// Each dependency gets a revision string made from its number, so dependency 2 gets recorded-2,
// rather than one computed from the card. Every receipt is stamped at minute 30 with prompt
// version 1.
inline ContextReceipt receipt(ContextOperation operation, QList<int> inputs, QList<int> dependencies)
{
    ContextReceipt receipt;
    receipt.operation = operation;
    for (int n : inputs)
        receipt.inputCardIDs.append(testId(n));
    for (int n : dependencies)
        receipt.dependencies.append({ testId(n), QStringLiteral("recorded-%1").arg(n) });
    receipt.promptVersion = QStringLiteral("1");
    receipt.createdAt = at(30);
    return receipt;
}

// Runs differ only in status and session. The session id is folded into both snapshot names, so
// s-2 gives snap-before-s-2 and snap-after-s-2.
inline BuildRun run(BuildRun::Status status, const QString& sessionID)
{
    BuildRun run;
    run.agent = AgentKind::Codex;
    run.folder = QStringLiteral("/home/ana/site");
    run.instruction = QStringLiteral("Build the pricing page");
    run.status = status;
    run.startedAt = at(40);
    run.sessionID = sessionID;
    run.preview = QStringLiteral("http://localhost:5173/");
    run.before = QStringLiteral("snap-before-") + sessionID;
    run.after = QStringLiteral("snap-after-") + sessionID;
    return run;
}

// The card with the serial; a failure and an empty card when there is none.
inline const Card& cardBySerial(const UuidMap<Card>& cards, qint64 serial)
{
    // Linear scan over the map; if two cards shared a serial, the first met in iteration order
    // would be returned.
    for (const Card& card : cards) {
        if (card.serial == serial)
            return card;
    }
    // ADD_FAILURE is non-fatal, so the test goes on running. The static empty card gives it a
    // reference that outlives this call.
    static const Card none;
    ADD_FAILURE() << "no card with serial " << serial;
    return none;
}

// Cards 1 to 9, doors 101 to 199, links 201 and up, records 301 and up. Ids 90 to 99
// name cards that are in neither the deck nor a waypoint.
inline Project sampleDeck()
{
    // Created at minute 0, then updatedAt is moved to minute 90, so the two times differ and a
    // copy can be checked to keep both.
    Project deck = Project::create(testId(300), QStringLiteral("Pricing"), at(0));
    deck.updatedAt = at(90);
    deck.constraints = QStringLiteral("Keep a free tier.");

    // The root has serial 0 and three doors. Doors 101 and 102 lead to cards 2 and 3, and door 103
    // has no target.
    Card root = card(1, 0, CardOrigin::Root, QStringLiteral("How should we price the three tiers?"),
        QStringLiteral("We sell to small studios."));
    root.kind = CardKind::Question;
    root.branch = -1;
    root.doors = { door(101, QStringLiteral("What do customers value most?"), 2),
        door(102, QStringLiteral("Which rival sets the ceiling?"), 3),
        door(103, QStringLiteral("What would a free tier cost us?")) };

    // Card 2 is reached through door 101 and carries the most references. Its scope is a path on
    // itself. Its receipt names card 1 as input, dependency and inclusion, door 101 as the input
    // door, and card 3 as an omission.
    Card value = child(2, 1, 1, 101, QStringLiteral("Customers pay for saved hours"),
        QStringLiteral("Studios bill by the hour, so time saved is money."));
    value.kind = CardKind::Realization;
    value.kept = true;
    value.keptAt = at(50);
    value.decided = true;
    value.doors = { door(104, QStringLiteral("How many hours does it save?"), 4) };
    value.contextScope = ContextScope::path(testId(2));
    value.contextReceipt = receipt(ContextOperation::Explore, { 1 }, { 1 });
    value.contextReceipt->inputDoorID = testId(101);
    value.contextReceipt->policyRevision = QStringLiteral("recorded-policy");
    value.contextReceipt->included
        = { { QStringLiteral("c0"), testId(1), QStringLiteral("Pricing"), ContextInclusion::Role::Purpose,
            QStringLiteral("the starting thought"), ContextScope::path(testId(1)), 12, {} } };
    value.contextReceipt->omissions
        = { { testId(3), QStringLiteral("Rival caps at $49"), QStringLiteral("budget") } };
    // The stale list pairs a real card with id 93, and supersedes names id 94; neither id belongs
    // to any card here.
    value.staleDependencies = QList<QUuid> { testId(1), testId(93) };
    value.supersedes = testId(94);

    // Card 3 is evidence reached through door 102, with a source, one web source and notes.
    Card rival = child(3, 2, 1, 102, QStringLiteral("Rival caps at $49"),
        QStringLiteral("The main rival's top plan costs $49 a month."));
    rival.kind = CardKind::Evidence;
    rival.source = QStringLiteral("the rival's pricing page");
    rival.webSources = QList<WebSource> { { QStringLiteral("https://rival.example/pricing"),
        QStringLiteral("Rival pricing"), QStringLiteral("rival.example"), {}, {} } };
    rival.notes = QStringLiteral("Check again in March.");

    // Card 4 is made by the user and holds a build chain three runs deep. The running run s-2
    // holds attempt 310, which wraps the failed run s-1. That run holds attempt 311, which wraps
    // the queued run s-0.
    Card ask = child(4, 3, 2, 104, QStringLiteral("Ask three studios"), {}, CardOrigin::User);
    ask.kept = true;
    ask.keptAt = at(55);
    ask.decided = true;
    BuildRun build = run(BuildRun::Status::Running, QStringLiteral("s-2"));
    build.notes = { QStringLiteral("Used the staging data") };
    build.changes = { { QStringLiteral("site/pricing.html"), FileChange::Kind::Added, 40, 0 } };
    build.variant = BuildVariant { testId(320), 0, 1, QStringLiteral("/home/ana/site"), {}, {}, true };
    build.contextReceipt = receipt(ContextOperation::Build, { 4 }, { 2, 4 });
    // Goal id 301 is also the id of the deck goal and the waypoint goal, and middle copies this
    // goal, so the same id appears in four places.
    build.goal
        = BuildGoal { testId(301), { QStringLiteral("The page lists three tiers") }, {}, false, at(40) };
    BuildRun middle = run(BuildRun::Status::Failed, QStringLiteral("s-1"));
    middle.endedAt = at(41);
    middle.contextReceipt = receipt(ContextOperation::Build, { 4 }, { 2 });
    middle.goal = build.goal;
    BuildRun first = run(BuildRun::Status::Queued, QStringLiteral("s-0"));
    // middle gets its own attempt before it is wrapped into build's attempt, which is what gives
    // the chain its third level.
    middle.attempts = QList<BuildAttempt> { BuildAttempt::keepingNested(testId(311), first) };
    build.attempts = QList<BuildAttempt> { BuildAttempt::keepingNested(testId(310), middle) };
    ask.build = build;

    // Card 5 names door 199 as the way it was reached, though card 4 has no such door. Its body
    // spans two lines.
    Card answer
        = child(5, 4, 4, 199, QStringLiteral("Two studios said yes"), QStringLiteral("Line one\nLine two"));
    answer.source = QStringLiteral("interview notes");
    // Card 6 hangs from card 4 with no door. It carries a permission request whose canvas proposal
    // connects cards 2 and 3 and has its own receipt.
    Card permission = child(6, 5, 4, std::nullopt, QStringLiteral("Permission to run npm install"));
    AgentAsk request = AgentAsk::make(AgentAsk::Kind::Permission, testId(4), AgentKind::Codex);
    CanvasProposal proposal;
    proposal.id = testId(330);
    proposal.summary = QStringLiteral("Connect the two findings");
    proposal.runID = testId(4);
    proposal.changes
        = { { CanvasProposal::Kind::Connect, testId(2), testId(3), QList<QUuid> {}, {}, {}, {} } };
    proposal.receipt = receipt(ContextOperation::CanvasReading, { 2 }, { 2, 3 });
    request.proposal = proposal;
    permission.asks = request;

    // Card 7 is a parentless synthesis, and card 8 hangs from id 98, which no card carries.
    Card synthesis = card(7, 6, CardOrigin::Synthesis, QStringLiteral("Price by hours saved"),
        QStringLiteral("Anchor the top tier below the rival's cap."));
    Card orphan = child(8, 7, 98, std::nullopt, QStringLiteral("Hangs from a lost card"));

    // Cards are keyed by their own ids. nextSerial 8 is one past the highest deck serial, 7, and
    // equals the serial given to waypoint card 9.
    for (const Card& c : { root, value, rival, ask, answer, permission, synthesis, orphan })
        deck.cards.insert(c.id, c);
    deck.nextSerial = 8;
    // Links 201 and 202 tie cards 2 and 3 to synthesis card 7. Link 203 points at id 97.
    deck.links = { { testId(201), testId(2), testId(7), LinkKind::Synthesis },
        { testId(202), testId(3), testId(7), LinkKind::Synthesis },
        { testId(203), testId(2), testId(97), LinkKind::User } };

    // The landing and the comparison both list id 97 between cards 2 and 3. The comparison's
    // result names id 96, and the goal runs on card 4 and id 95 with card 2 as anchor.
    Landing memo { testId(340), QStringLiteral("Pricing memo"), QStringLiteral("memo"),
        QStringLiteral("# Memo"), { testId(2), testId(97), testId(3) }, at(60),
        receipt(ContextOperation::Landing, { 2, 3 }, { 2, 3 }) };
    deck.landings = QList<Landing> { memo };
    deck.comparisons = QList<CardComparison> { { testId(350), QStringLiteral("Which anchor?"),
        { testId(2), testId(97), testId(3) }, { QStringLiteral("cost") }, testId(96), at(61) } };
    deck.goal = HarnessGoal { testId(301), QStringLiteral("Ship the pricing page"),
        { QStringLiteral("three tiers") }, {}, HarnessGoal::Status::Running, { testId(4), testId(95) },
        testId(2) };
    deck.workspace = QStringLiteral("/home/ana/site");
    deck.buildAgent = AgentKind::Codex;
    deck.buildPaths = QStringLiteral("copy");

    // The waypoint saves card 2 as it stands in the deck, plus card 9, which exists only here. Its
    // links reach card 9 and id 97. Its goal waits, anchored on id 92, and its landing and
    // comparison carry their own ids, 341 and 351.
    WaypointState state;
    state.cards.insert(testId(2), value);
    Card saved = child(9, 8, 2, std::nullopt, QStringLiteral("Only in the waypoint"));
    state.cards.insert(testId(9), saved);
    state.links = { { testId(204), testId(2), testId(9), LinkKind::User },
        { testId(205), testId(2), testId(97), LinkKind::User } };
    state.rootThought = root.title;
    state.constraints = deck.constraints;
    state.scope = ContextScope::path(testId(2));
    state.workspaceSnapshotID = QStringLiteral("snap-w");
    state.folder = QStringLiteral("/home/ana/site");
    state.goal = HarnessGoal { testId(301), QStringLiteral("Ship the pricing page"), {}, {},
        HarnessGoal::Status::Waiting, { testId(4), testId(95) }, testId(92) };
    state.landings = QList<Landing> { { testId(341), QStringLiteral("Draft"), QStringLiteral("memo"), {},
        { testId(2), testId(97) }, at(62), receipt(ContextOperation::Landing, { 2 }, { 2 }) } };
    state.comparisons = QList<CardComparison> { { testId(351), QStringLiteral("Saved"),
        { testId(2), testId(97) }, {}, testId(96), at(63) } };
    // Waypoint 360 is anchored on card 2 and stamped at minute 64.
    deck.waypoints = QList<Waypoint> { { testId(360), QStringLiteral("Before the studios"), testId(2), state,
        at(64), {} } };
    return deck;
}

} // namespace qh::ExchangeFixtures
