/*
 * Tests how AgentAsk and its nested CanvasProposal round-trip through the Json encoder, and when
 * an ask counts as open. sampleProposal and sampleReview build one fully populated review that
 * several tests reuse, so editing them changes the expected results of all of those tests. The
 * edit-case table changes the encoded sample at a slash path and compares the decoder's error
 * text, which reports a dotted path with bracketed indices. The last test shows that an empty
 * choices list is still written for BuildQuestion and is required on read.
 */
#include "Model/AgentAsk.h"
#include "Support/Json.h"
#include "core/Model/BuildSamples.h"
#include "core/Model/JsonEdit.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::editedJson;
using test::sampleId;

// Holds one change of each kind. The Connect change has an explicitly empty cards list and no
// card. The Branch change repeats sampleId(4) in cards and carries a draft whose doors mix an
// absent and a present second value. The edit paths below index these changes as 0 and 1 in this
// order.
CanvasProposal sampleProposal()
{
    CanvasProposal proposal;
    proposal.id = sampleId(1);
    proposal.summary = QStringLiteral("Tie the threads together");
    proposal.runID = sampleId(2);
    CanvasProposal::Change connect;
    connect.op = CanvasProposal::Kind::Connect;
    connect.from = sampleId(3);
    connect.to = sampleId(4);
    connect.cards = QList<QUuid> {};
    connect.reason = QStringLiteral("Same question");
    CanvasProposal::Change branch;
    branch.op = CanvasProposal::Kind::Branch;
    branch.from = sampleId(3);
    branch.cards = QList<QUuid> { sampleId(4), sampleId(4) };
    CanvasDraft draft;
    draft.type = CardKind::Counterpoint;
    draft.title = QStringLiteral("It may not scale");
    draft.body = QStringLiteral("Ten thousand cards is a lot.");
    draft.door = QStringLiteral("Will it scale?");
    draft.doors = QList<CanvasDraft::FollowUp> { { QStringLiteral("How would we measure it?"), std::nullopt },
        { QStringLiteral("What breaks first?"), QStringLiteral("probe") } };
    draft.ends = false;
    branch.card = draft;
    branch.door = QStringLiteral("Will it scale?");
    proposal.changes = { connect, branch };
    proposal.receipt = test::sampleReceipt();
    return proposal;
}

// Sets every optional field, including the proposal error and the lapsed flag, so the round trip
// covers keys that a fresh ask leaves out.
AgentAsk sampleReview()
{
    AgentAsk ask = AgentAsk::make(AgentAsk::Kind::Question, sampleId(2), AgentKind::Codex);
    ask.answer = QStringLiteral("Apply these changes");
    ask.proposal = sampleProposal();
    ask.proposalApplied = false;
    ask.proposalError = QStringLiteral("A card vanished.");
    ask.lapsed = true;
    return ask;
}

TEST(AgentAsk, NewAskWritesThreeKeysAndIsOpen)
{
    const AgentAsk ask = AgentAsk::make(AgentAsk::Kind::Permission, sampleId(2), AgentKind::Gemini);
    // Keys come out in sorted order and unset optionals are omitted, so a fresh ask writes only
    // agent, kind and runID.
    const QByteArray bytes = *Json::encode(ask);
    EXPECT_EQ(bytes,
        QByteArray(
            R"({"agent":"gemini","kind":"permission","runID":"00000000-0000-4000-8000-000000000002"})"));
    const AgentAsk back = *Json::decode<AgentAsk>(bytes);
    EXPECT_EQ(back, ask);
    EXPECT_TRUE(back.isOpen());
}

TEST(AgentAsk, OpenUntilAnsweredOrLapsed)
{
    struct Case {
        std::optional<QString> answer;
        std::optional<bool> lapsed;
        bool open;
    };
    // Presence, not content, decides: the last case shows that an empty but present answer already
    // closes the ask. A lapsed value of false keeps the ask open, so only true closes it.
    const Case cases[] = {
        { std::nullopt, std::nullopt, true },
        { std::nullopt, false, true },
        { std::nullopt, true, false },
        { QStringLiteral("Yes"), std::nullopt, false },
        { QStringLiteral("Yes"), true, false },
        { QString(), std::nullopt, false },
    };
    for (const Case& c : cases) {
        AgentAsk ask = AgentAsk::make(AgentAsk::Kind::Question, sampleId(1), AgentKind::ClaudeCode);
        ask.answer = c.answer;
        ask.lapsed = c.lapsed;
        EXPECT_EQ(ask.isOpen(), c.open) << c.answer.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(AgentAsk, ReviewWithItsProposalRoundTrips)
{
    // The same context is passed to both encode and decode, and each date style must read back
    // exactly what it wrote.
    for (const JsonContext context :
        { JsonContext { DateStyle::SecondsSince1970 }, JsonContext { DateStyle::Iso8601 } }) {
        const QByteArray bytes = *Json::encode(sampleReview(), context);
        EXPECT_EQ(*Json::decode<AgentAsk>(bytes, context), sampleReview()) << bytes.constData();
    }
    // An empty cards list is still written as [] while an absent card draft is left out, so the
    // encoding keeps an empty list distinct from a missing optional.
    const QJsonObject change = Json::encodeValue(sampleProposal().changes.at(0))->toObject();
    EXPECT_EQ(change.value(QLatin1String("cards")), QJsonArray());
    EXPECT_FALSE(change.contains(QLatin1String("card")));

    CanvasProposal bare = sampleProposal();
    // Without a receipt the key is omitted entirely, and the proposal still decodes equal.
    bare.receipt.reset();
    const QByteArray bytes = *Json::encode(bare);
    EXPECT_FALSE(bytes.contains("receipt"));
    EXPECT_EQ(*Json::decode<CanvasProposal>(bytes), bare);
}

TEST(AgentAsk, ReadsItsKindsStrictlyAndItsAgentTolerantly)
{
    // Each case edits one path and expects either the decoder's message or "decoded" when reading
    // succeeds. Unknown agent words, unknown or null card types, a null door and an extra key such
    // as laterKey are all accepted. kind and op are matched case-sensitively, and the listed wrong
    // JSON types fail.
    const test::JsonEditCase cases[] = {
        { "agent", QStringLiteral("cursor"), "decoded" },
        { "proposal/changes/1/card/type", QStringLiteral("risk"), "decoded" },
        { "proposal/changes/1/card/type", QJsonValue::Null, "decoded" },
        { "proposal/changes/1/door", QJsonValue::Null, "decoded" },
        { "proposal/changes/0/laterKey", 1, "decoded" },
        { "kind", QStringLiteral("Question"), "kind: unknown value \"Question\"" },
        { "kind", QStringLiteral("review"), "kind: unknown value \"review\"" },
        { "kind", test::removedKey, "kind: missing" },
        { "runID", test::removedKey, "runID: missing" },
        { "agent", test::removedKey, "agent: missing" },
        { "agent", 1, "agent: expected text, found a number" },
        { "lapsed", QStringLiteral("true"), "lapsed: expected a flag, found text" },
        { "proposal/summary", test::removedKey, "proposal.summary: missing" },
        { "proposal/changes/0/op", QStringLiteral("stance"),
            "proposal.changes[0].op: unknown value \"stance\"" },
        { "proposal/changes/0/op", QStringLiteral("Connect"),
            "proposal.changes[0].op: unknown value \"Connect\"" },
        { "proposal/changes/0/op", test::removedKey, "proposal.changes[0].op: missing" },
        { "proposal/changes/1/cards/0", QStringLiteral("c4"),
            "proposal.changes[1].cards[0]: \"c4\" is not a UUID" },
        { "proposal/changes/1/card/body", test::removedKey, "proposal.changes[1].card.body: missing" },
        { "proposal/changes/1/card/ends", QStringLiteral("no"),
            "proposal.changes[1].card.ends: expected a flag, found text" },
        { "proposal/changes/1/card/doors/0/label", test::removedKey,
            "proposal.changes[1].card.doors[0].label: missing" },
        { "proposal/receipt/policyRevision", test::removedKey, "proposal.receipt.policyRevision: missing" },
    };
    for (const test::JsonEditCase& c : cases)
        EXPECT_EQ(test::readAfterEdit<AgentAsk>(*Json::encodeValue(sampleReview()), c), c.message) << c.path;
    // A type word with a leading space and a capital is not recognised, so the card type falls
    // back to Counterpoint. Re-encoding then writes the word counterpoint rather than the text
    // that was read.
    const QJsonValue risky = editedJson(
        *Json::encodeValue(sampleReview()), "proposal/changes/1/card/type", QStringLiteral(" Risk"));
    const AgentAsk read = *Json::decodeValue<AgentAsk>(risky);
    EXPECT_EQ(read.proposal->changes.at(1).card->type, CardKind::Counterpoint);
    EXPECT_EQ(Json::encodeValue(read)->toObject()[QLatin1String("proposal")][QLatin1String("changes")][1]
                                                 [QLatin1String("card")][QLatin1String("type")],
        QJsonValue(QStringLiteral("counterpoint")));
}

TEST(BuildQuestion, ChoicesAreRequiredButMayBeEmpty)
{
    // The choices list is empty but is still written as a key, and reading fails once that key is
    // absent.
    const BuildQuestion question { QStringLiteral("Go on?"), {} };
    const QByteArray bytes = *Json::encode(question);
    EXPECT_EQ(bytes, QByteArray(R"({"choices":[],"text":"Go on?"})"));
    EXPECT_EQ(*Json::decode<BuildQuestion>(bytes), question);
    EXPECT_FALSE(Json::decode<BuildQuestion>(R"({"text":"Go on?"})"));
}

} // namespace
} // namespace qh
