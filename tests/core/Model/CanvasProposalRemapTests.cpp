/*
 * Tests remapped, which copies a CanvasProposal onto new card ids taken from an old-to-new table.
 * Ids that the proposal depends on must all be in the table, or no proposal is returned. Cards the
 * receipt only mentions are cleared when unmapped, ids outside cards are kept, and the proposal
 * itself gets a fresh id.
 */
#include "Model/CanvasProposalRemap.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// Builds an id from n in a fixed pattern, so uid(n) and uid(n + 100) are easy to tell apart in
// failures.
QUuid uid(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Old card ids are 1 to 9; each maps to itself plus 100.
QHash<QUuid, QUuid> table(std::initializer_list<int> cards)
{
    QHash<QUuid, QUuid> map;
    for (int n : cards)
        map.insert(uid(n), uid(n + 100));
    return map;
}

// The run is card 1 and the connect goes from 2 to 3. The merge joins 4 and 5. The receipt has
// input 6, dependency 7, inclusion 8 scoped to 9, and an omission of 9. Ids 50 and 60 are kept out
// of any table.
CanvasProposal proposal()
{
    CanvasProposal proposal;
    proposal.id = uid(50);
    proposal.summary = QStringLiteral("Tidy the branch");
    proposal.runID = uid(1);
    CanvasProposal::Change connect;
    connect.op = CanvasProposal::Kind::Connect;
    connect.from = uid(2);
    connect.to = uid(3);
    connect.cards = QList<QUuid> {};
    CanvasProposal::Change merge;
    merge.op = CanvasProposal::Kind::Merge;
    merge.cards = QList<QUuid> { uid(4), uid(5) };
    merge.door = QStringLiteral("What do these share?");
    merge.reason = QStringLiteral("Both are about cost");
    proposal.changes = { connect, merge };

    ContextReceipt receipt;
    receipt.inputCardIDs = { uid(6) };
    receipt.dependencies = { { uid(7), QStringLiteral("rev-7") } };
    receipt.included = { { QStringLiteral("c8"), uid(8), QStringLiteral("Rule"),
        ContextInclusion::Role::GroundRule, QStringLiteral("binding"), ContextScope::path(uid(9)), 5, {} } };
    receipt.omissions = { { uid(9), QStringLiteral("Kept"), QStringLiteral("budget") } };
    receipt.policyRevision = QStringLiteral("policy");
    receipt.inputDoorID = uid(60);
    proposal.receipt = receipt;
    return proposal;
}

TEST(CanvasProposalRemap, RewritesEveryCardItNamesUnderAFreshId)
{
    const CanvasProposal original = proposal();
    // Every card from 1 to 9 is mapped, so each reference moves up by 100.
    const auto result = remapped(original, table({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    ASSERT_TRUE(result);
    EXPECT_NE(result->id, original.id);
    // A second remap of the same proposal gets yet another id, so the new id is generated and not
    // derived from the table.
    EXPECT_NE(remapped(original, table({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }))->id, result->id);
    EXPECT_EQ(result->runID, uid(101));
    EXPECT_EQ(result->changes[0].from, uid(102));
    EXPECT_EQ(result->changes[0].to, uid(103));
    // An empty card list stays empty, and the connect's from/to are remapped on their own.
    EXPECT_EQ(result->changes[0].cards, QList<QUuid> {});
    EXPECT_FALSE(result->changes[1].from.has_value());
    EXPECT_EQ(result->changes[1].cards, (QList<QUuid> { uid(104), uid(105) }));
    EXPECT_EQ(result->changes[1].door, original.changes[1].door);
    EXPECT_EQ(result->changes[1].reason, original.changes[1].reason);
    EXPECT_EQ(result->summary, original.summary);

    const ContextReceipt& receipt = *result->receipt;
    EXPECT_EQ(receipt.inputCardIDs, QList<QUuid> { uid(106) });
    EXPECT_EQ(receipt.dependencies[0], (ContextDependency { uid(107), QStringLiteral("rev-7") }));
    EXPECT_EQ(receipt.included[0].cardID, uid(108));
    EXPECT_EQ(receipt.included[0].scope, ContextScope::path(uid(109)));
    EXPECT_EQ(receipt.omissions[0].cardID, uid(109));
    // The input door id is not a card and is not in the table, so it passes through unchanged.
    EXPECT_EQ(receipt.inputDoorID, uid(60));
    EXPECT_EQ(receipt.policyRevision, QStringLiteral("policy"));
}

// Leaving out any one of cards 1 to 7 makes the whole remap fail; each case drops exactly one of
// them.
TEST(CanvasProposalRemap, GivesNothingWhenANamedCardIsMissing)
{
    const struct {
        const char* missing;
        QHash<QUuid, QUuid> table;
    } cases[] = {
        { "the run", table({ 2, 3, 4, 5, 6, 7, 8, 9 }) },
        { "a change's from", table({ 1, 3, 4, 5, 6, 7, 8, 9 }) },
        { "a change's to", table({ 1, 2, 4, 5, 6, 7, 8, 9 }) },
        { "a merge source", table({ 1, 2, 3, 4, 6, 7, 8, 9 }) },
        { "a receipt input", table({ 1, 2, 3, 4, 5, 7, 8, 9 }) },
        { "a receipt dependency", table({ 1, 2, 3, 4, 5, 6, 8, 9 }) },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(remapped(proposal(), c.table)) << c.missing;
}

TEST(CanvasProposalRemap, ClearsCardsTheReceiptOnlyMentions)
{
    // Cards 8 and 9 are missing, but the receipt only mentions them, so the remap still succeeds
    // with those references cleared.
    const auto result = remapped(proposal(), table({ 1, 2, 3, 4, 5, 6, 7 }));
    ASSERT_TRUE(result);
    const ContextReceipt& receipt = *result->receipt;
    EXPECT_FALSE(receipt.included[0].cardID.has_value());
    // The scope keeps its Path kind and loses only its card id.
    EXPECT_EQ(receipt.included[0].scope, (ContextScope { ContextScope::Kind::Path, std::nullopt }));
    EXPECT_FALSE(receipt.omissions[0].cardID.has_value());
    EXPECT_EQ(receipt.included[0].id, QStringLiteral("c8"));
}

TEST(CanvasProposalRemap, AProposalWithoutReceiptNeedsOnlyItsCards)
{
    CanvasProposal original = proposal();
    original.receipt.reset();
    // With no receipt, cards 1 to 5 are enough, and the result also has no receipt.
    const auto result = remapped(original, table({ 1, 2, 3, 4, 5 }));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->receipt.has_value());
}

} // namespace
} // namespace qh
