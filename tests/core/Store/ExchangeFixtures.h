#pragma once

#include "Model/Project.h"

#include <QTimeZone>

// A small deck that holds one of every kind of reference the deck exchange rewrites,
// with fixed ids and times so its outline and file are the same on every run.
namespace qh::ExchangeFixtures {

inline QUuid uid(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline QDateTime at(int minutes)
{
    return QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).addSecs(minutes * 60);
}

inline Card card(int n, qint64 serial, CardOrigin origin, const QString& title, const QString& body = {})
{
    Card card;
    card.id = uid(n);
    card.serial = serial;
    card.origin = origin;
    card.title = title;
    card.body = body;
    card.createdAt = at(int(serial));
    return card;
}

inline Card child(int n, qint64 serial, int parent, std::optional<int> viaDoor, const QString& title,
    const QString& body = {}, CardOrigin origin = CardOrigin::Ai)
{
    Card result = card(n, serial, origin, title, body);
    result.parentID = uid(parent);
    if (viaDoor)
        result.viaDoorID = uid(*viaDoor);
    return result;
}

inline Door door(int n, const QString& label, std::optional<int> target = {})
{
    Door door;
    door.id = uid(n);
    door.label = label;
    if (target)
        door.targetID = uid(*target);
    return door;
}

inline ContextReceipt receipt(ContextOperation operation, QList<int> inputs, QList<int> dependencies)
{
    ContextReceipt receipt;
    receipt.operation = operation;
    for (int n : inputs)
        receipt.inputCardIDs.append(uid(n));
    for (int n : dependencies)
        receipt.dependencies.append({ uid(n), QStringLiteral("recorded-%1").arg(n) });
    receipt.promptVersion = QStringLiteral("1");
    receipt.createdAt = at(30);
    return receipt;
}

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

// Cards 1 to 9, doors 101 to 199, links 201 and up, records 301 and up. Ids 90 to 99
// name cards that are in neither the deck nor a waypoint.
inline Project sampleDeck()
{
    Project deck = Project::create(uid(300), QStringLiteral("Pricing"), at(0));
    deck.updatedAt = at(90);
    deck.constraints = QStringLiteral("Keep a free tier.");

    Card root = card(1, 0, CardOrigin::Root, QStringLiteral("How should we price the three tiers?"),
        QStringLiteral("We sell to small studios."));
    root.kind = CardKind::Question;
    root.branch = -1;
    root.doors = { door(101, QStringLiteral("What do customers value most?"), 2),
        door(102, QStringLiteral("Which rival sets the ceiling?"), 3),
        door(103, QStringLiteral("What would a free tier cost us?")) };

    Card value = child(2, 1, 1, 101, QStringLiteral("Customers pay for saved hours"),
        QStringLiteral("Studios bill by the hour, so time saved is money."));
    value.kind = CardKind::Realization;
    value.kept = true;
    value.keptAt = at(50);
    value.decided = true;
    value.doors = { door(104, QStringLiteral("How many hours does it save?"), 4) };
    value.contextScope = ContextScope::path(uid(2));
    value.contextReceipt = receipt(ContextOperation::Explore, { 1 }, { 1 });
    value.contextReceipt->inputDoorID = uid(101);
    value.contextReceipt->policyRevision = QStringLiteral("recorded-policy");
    value.contextReceipt->included
        = { { QStringLiteral("c0"), uid(1), QStringLiteral("Pricing"), ContextInclusion::Role::Purpose,
            QStringLiteral("the starting thought"), ContextScope::path(uid(1)), 12, {} } };
    value.contextReceipt->omissions
        = { { uid(3), QStringLiteral("Rival caps at $49"), QStringLiteral("budget") } };
    value.staleDependencies = QList<QUuid> { uid(1), uid(93) };
    value.supersedes = uid(94);

    Card rival = child(3, 2, 1, 102, QStringLiteral("Rival caps at $49"),
        QStringLiteral("The main rival's top plan costs $49 a month."));
    rival.kind = CardKind::Evidence;
    rival.source = QStringLiteral("the rival's pricing page");
    rival.webSources = QList<WebSource> { { QStringLiteral("https://rival.example/pricing"),
        QStringLiteral("Rival pricing"), QStringLiteral("rival.example"), {}, {} } };
    rival.notes = QStringLiteral("Check again in March.");

    Card ask = child(4, 3, 2, 104, QStringLiteral("Ask three studios"), {}, CardOrigin::User);
    ask.kept = true;
    ask.keptAt = at(55);
    ask.decided = true;
    BuildRun build = run(BuildRun::Status::Running, QStringLiteral("s-2"));
    build.notes = { QStringLiteral("Used the staging data") };
    build.changes = { { QStringLiteral("site/pricing.html"), FileChange::Kind::Added, 40, 0 } };
    build.variant = BuildVariant { uid(320), 0, 1, QStringLiteral("/home/ana/site"), {}, {}, true };
    build.contextReceipt = receipt(ContextOperation::Build, { 4 }, { 2, 4 });
    build.goal = BuildGoal { uid(301), { QStringLiteral("The page lists three tiers") }, {}, false, at(40) };
    BuildRun middle = run(BuildRun::Status::Failed, QStringLiteral("s-1"));
    middle.endedAt = at(41);
    middle.contextReceipt = receipt(ContextOperation::Build, { 4 }, { 2 });
    middle.goal = build.goal;
    BuildRun first = run(BuildRun::Status::Queued, QStringLiteral("s-0"));
    middle.attempts = QList<BuildAttempt> { BuildAttempt::keepingNested(uid(311), first) };
    build.attempts = QList<BuildAttempt> { BuildAttempt::keepingNested(uid(310), middle) };
    ask.build = build;

    Card answer
        = child(5, 4, 4, 199, QStringLiteral("Two studios said yes"), QStringLiteral("Line one\nLine two"));
    answer.source = QStringLiteral("interview notes");
    Card permission = child(6, 5, 4, std::nullopt, QStringLiteral("Permission to run npm install"));
    AgentAsk request = AgentAsk::make(AgentAsk::Kind::Permission, uid(4), AgentKind::Codex);
    CanvasProposal proposal;
    proposal.id = uid(330);
    proposal.summary = QStringLiteral("Connect the two findings");
    proposal.runID = uid(4);
    proposal.changes = { { CanvasProposal::Kind::Connect, uid(2), uid(3), QList<QUuid> {}, {}, {}, {} } };
    proposal.receipt = receipt(ContextOperation::CanvasReading, { 2 }, { 2, 3 });
    request.proposal = proposal;
    permission.asks = request;

    Card synthesis = card(7, 6, CardOrigin::Synthesis, QStringLiteral("Price by hours saved"),
        QStringLiteral("Anchor the top tier below the rival's cap."));
    Card orphan = child(8, 7, 98, std::nullopt, QStringLiteral("Hangs from a lost card"));

    for (const Card& c : { root, value, rival, ask, answer, permission, synthesis, orphan })
        deck.cards.insert(c.id, c);
    deck.nextSerial = 8;
    deck.links = { { uid(201), uid(2), uid(7), LinkKind::Synthesis },
        { uid(202), uid(3), uid(7), LinkKind::Synthesis }, { uid(203), uid(2), uid(97), LinkKind::User } };

    Landing memo { uid(340), QStringLiteral("Pricing memo"), QStringLiteral("memo"), QStringLiteral("# Memo"),
        { uid(2), uid(97), uid(3) }, at(60), receipt(ContextOperation::Landing, { 2, 3 }, { 2, 3 }) };
    deck.landings = QList<Landing> { memo };
    deck.comparisons = QList<CardComparison> { { uid(350), QStringLiteral("Which anchor?"),
        { uid(2), uid(97), uid(3) }, { QStringLiteral("cost") }, uid(96), at(61) } };
    deck.goal = HarnessGoal { uid(301), QStringLiteral("Ship the pricing page"),
        { QStringLiteral("three tiers") }, {}, HarnessGoal::Status::Running, { uid(4), uid(95) }, uid(2) };
    deck.workspace = QStringLiteral("/home/ana/site");
    deck.buildAgent = AgentKind::Codex;
    deck.buildPaths = QStringLiteral("copy");

    WaypointState state;
    state.cards.insert(uid(2), value);
    Card saved = child(9, 8, 2, std::nullopt, QStringLiteral("Only in the waypoint"));
    state.cards.insert(uid(9), saved);
    state.links
        = { { uid(204), uid(2), uid(9), LinkKind::User }, { uid(205), uid(2), uid(97), LinkKind::User } };
    state.rootThought = root.title;
    state.constraints = deck.constraints;
    state.scope = ContextScope::path(uid(2));
    state.workspaceSnapshotID = QStringLiteral("snap-w");
    state.folder = QStringLiteral("/home/ana/site");
    state.goal = HarnessGoal { uid(301), QStringLiteral("Ship the pricing page"), {}, {},
        HarnessGoal::Status::Waiting, { uid(4), uid(95) }, uid(92) };
    state.landings = QList<Landing> { { uid(341), QStringLiteral("Draft"), QStringLiteral("memo"), {},
        { uid(2), uid(97) }, at(62), receipt(ContextOperation::Landing, { 2 }, { 2 }) } };
    state.comparisons = QList<CardComparison> { { uid(351), QStringLiteral("Saved"), { uid(2), uid(97) }, {},
        uid(96), at(63) } };
    deck.waypoints
        = QList<Waypoint> { { uid(360), QStringLiteral("Before the studios"), uid(2), state, at(64), {} } };
    return deck;
}

} // namespace qh::ExchangeFixtures
