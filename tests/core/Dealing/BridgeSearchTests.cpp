/*
 * Tests BridgeScout and bridge finding. The cases cover when candidates are offered at all, given
 * the deck's size and the serials dealt since the last check and bridge, and which cards qualify.
 * They also cover the order-free pair key, the text of the bridge prompt, which replies
 * Dealer::findBridge accepts, and how a ScriptedProvider's gate holds a call. BridgeDeck builds
 * decks by serial, branch and depth, and keeps `nextSerial` one past the highest serial added.
 */
#include "Dealing/BridgeScout.h"
#include "Dealing/Dealer.h"
#include "Dealing/Prompts.h"
#include "ScriptedProvider.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using F = BridgeScout::Frequency;

// A deck whose newest serial is `newest`, with `cards` cards (the root included) spread
// over `branches` branches at depth 2 (card 1 of each branch has a child: card 2).
struct BridgeDeck {
    Project project = Project::create(test::freshTestId(), QStringLiteral("Deck"), test::testTime());

    // Raising `nextSerial` to one past this serial lets tests take the newest serial as
    // `nextSerial - 1`, whatever order cards are added in.
    Card add(qint64 serial, qint64 branch, qint64 depth, CardOrigin origin = CardOrigin::Ai,
        std::optional<QUuid> parent = std::nullopt)
    {
        Card card = test::makeCard(QStringLiteral("Card %1").arg(serial), serial, QString());
        card.branch = branch;
        card.depth = depth;
        card.origin = origin;
        card.parentID = parent;
        project.cards.insert(card.id, card);
        project.nextSerial = std::max(project.nextSerial, serial + 1);
        return card;
    }

    // Serial 0 is the root, on branch -1 at depth 0. The other serials are dealt round-robin at
    // depth 2. For example, `sized(8)` puts serials 1, 3, 5 and 7 on branch 0 and serials 2, 4 and
    // 6 on branch 1.
    static BridgeDeck sized(int cards, int branches = 2)
    {
        BridgeDeck deck;
        deck.add(0, -1, 0, CardOrigin::Root);
        for (int serial = 1; serial < cards; ++serial)
            deck.add(serial, (serial - 1) % branches, 2);
        return deck;
    }
};

TEST(BridgeScoutTest, LooksOnlyWhenTheDeckIsBigEnoughAndEnoughWasDealtSinceTheLastLook)
{
    const struct {
        const char* name;
        F frequency;
        int cards;
        qint64 sinceCheck;
        qint64 sinceBridge;
        bool ignoreSize;
        bool looks;
    } cases[] = {
        { "off", F::Off, 30, 100, 100, true, false },
        { "occasional, 7 cards", F::Occasional, 7, 100, 100, false, false },
        { "occasional, 8 cards", F::Occasional, 8, 3, 6, false, true },
        { "occasional, too soon since the check", F::Occasional, 8, 2, 6, false, false },
        { "occasional, too soon since the bridge", F::Occasional, 8, 3, 5, false, false },
        { "rare, 11 cards", F::Rare, 11, 100, 100, false, false },
        { "rare, 12 cards", F::Rare, 12, 5, 10, false, true },
        { "rare, 4 since the check", F::Rare, 12, 4, 10, false, false },
        { "rare, 9 since the bridge", F::Rare, 12, 5, 9, false, false },
        { "size ignored", F::Occasional, 4, 3, 6, true, true },
        { "size ignored, spacing still counts", F::Occasional, 4, 2, 6, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeDeck deck = BridgeDeck::sized(c.cards);
        const qint64 newest = deck.project.nextSerial - 1;
        // For example, with 8 cards `newest` is 7, so a gap of 3 since the check sets
        // `lastBridgeCheckSerial` to 4.
        deck.project.lastBridgeCheckSerial = newest - c.sinceCheck;
        deck.project.lastBridgeSerial = newest - c.sinceBridge;
        EXPECT_EQ(BridgeScout::candidates(deck.project, c.frequency, c.ignoreSize).has_value(), c.looks);
    }
}

TEST(BridgeScoutTest, OffersUpToFourLeavesFirstPerBranchAndNeverIneligibleCards)
{
    // Cards 3 to 7 are five leaves under card 2 on branch 0, and cards 8 to 11 share branch 1. The
    // root, the depth-1 card, the parent with children, the Bridge, Synthesis and Build cards, and
    // card 12 on branch -1 must all be left out.
    BridgeDeck deck;
    deck.add(0, -1, 0, CardOrigin::Root);
    deck.add(1, 0, 1); // depth 1
    const Card parent = deck.add(2, 0, 2);
    for (qint64 serial = 3; serial <= 7; ++serial)
        deck.add(serial, 0, 2, CardOrigin::Ai, parent.id);
    deck.add(8, 1, 2);
    deck.add(9, 1, 2, CardOrigin::Bridge);
    deck.add(10, 1, 2, CardOrigin::Synthesis);
    deck.add(11, 1, 2, CardOrigin::Build);
    deck.add(12, -1, 3);
    const auto found = BridgeScout::candidates(deck.project, F::Occasional, true);
    ASSERT_TRUE(found);
    QList<qint64> serials;
    for (const Card& card : *found)
        serials.append(card.serial);
    // The result is sorted because only which cards are chosen is checked, not their order.
    std::sort(serials.begin(), serials.end());
    // Branch 0 offers five leaves, but only the four newest, 4 to 7, come back.
    EXPECT_EQ(serials, (QList<qint64> { 4, 5, 6, 7, 8 }))
        << "the parent with children and the oldest leaf stay out";

    BridgeDeck single = BridgeDeck::sized(12, 1);
    // All eleven non-root cards share branch 0, so no pair across branches exists and nothing is
    // offered, even with size ignored.
    EXPECT_FALSE(BridgeScout::candidates(single.project, F::Occasional, true)) << "one branch only";
}

TEST(BridgeScoutTest, APairKeyIsTheSameInEitherOrder)
{
    BridgeDeck deck;
    const Card three = deck.add(3, 0, 2);
    const Card twelve = deck.add(12, 1, 2);
    const Card five = deck.add(5, 0, 2);
    const Card seven = deck.add(7, 1, 2);
    // The key sorts the two tags as text, so "c12" comes before "c3", because '1' sorts before
    // '3'.
    EXPECT_EQ(BridgeScout::pairKey(three, twelve), "c12|c3");
    EXPECT_EQ(BridgeScout::pairKey(twelve, three), "c12|c3");
    EXPECT_EQ(BridgeScout::pairKey(five, seven), "c5|c7");
}

TEST(BridgePromptTest, ListsEachCandidatesBranchAndThePairsAlreadyBridged)
{
    BridgeDeck deck;
    const Card five = deck.add(5, 2, 2);
    const QString task = Prompts::bridgeTask(deck.project, { five });
    // Branches are shown counting from one: branch 2 appears as "Branch 3". With no pairs bridged
    // yet, the pairs section is left out.
    EXPECT_TRUE(task.startsWith(u"\n\nBRANCH MEMBERSHIP\n[c5] Branch 3\nTASK\n"));
    EXPECT_FALSE(task.contains(u"PAIRS ALREADY BRIDGED"));
    deck.project.bridgedPairs = { QStringLiteral("c1|c2"), QStringLiteral("c3|c4") };
    EXPECT_TRUE(Prompts::bridgeTask(deck.project, { five })
                    .contains(u"[c5] Branch 3\nPAIRS ALREADY BRIDGED (don't reuse): c1|c2, c3|c4\n\nTASK\n"));
    const AIRequest request = Prompts::bridge(deck.project, { five }, DealerProfile::quill());
    EXPECT_EQ(request.schemaName, "bridge");
    EXPECT_EQ(request.maxTokens, 1400);
    // The user message carries the task text, which begins with its own two newlines.
    EXPECT_TRUE(request.user.contains(u"\n\n\n\nBRANCH MEMBERSHIP\n"));
}

QString bridgeReply(const QString& from, const QString& to)
{
    // The reply finds one realization card with two doors, linking the two given tags.
    return QStringLiteral(
        R"({"found":true,"from":"%1","to":"%2","cards":[{"type":"realization","title":"Both meet",)"
        R"("body":"Together.","ends":false,"sources":[],"doors":[{"label":"Next?"},{"label":"Then?"}]}]})")
        .arg(from, to);
}

TEST(FindBridgeTest, AcceptsOnlyTwoExistingCardsOfDifferentBranchesNotBridgedBefore)
{
    BridgeDeck deck;
    // Cards 5 and 6 share branch 0, and card 7 is on branch 1. The stored pair "c6|c7" marks 6 and
    // 7 as already bridged.
    const Card five = deck.add(5, 0, 2);
    deck.add(6, 0, 2);
    const Card seven = deck.add(7, 1, 2);
    deck.add(9, 2, 2); // not a candidate
    deck.project.bridgedPairs = { QStringLiteral("c6|c7") };
    const struct {
        const char* name;
        QString reply;
        bool found;
    } cases[] = {
        { "two branches", bridgeReply("c5", "c7"), true },
        { "a card outside the candidates", bridgeReply("[c9]", "c5"), true },
        { "the same card", bridgeReply("c5", "[c5]"), false },
        { "one branch", bridgeReply("c5", "c6"), false },
        { "already bridged", bridgeReply("c7", "c6"), false },
        { "no such card", bridgeReply("c5", "c40"), false },
        { "nothing found", QStringLiteral(R"({"found":false,"from":"","to":"","cards":[]})"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto provider = std::make_shared<ScriptedProvider>(QList<Reply> { c.reply });
        const Dealer dealer(provider, DealerProfile::quill());
        const auto found = dealer.findBridge(deck.project, { five, seven });
        // The outer result fails only on a provider error. The inner optional holds whether a
        // bridge was accepted.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->has_value(), c.found);
        if (*found) {
            EXPECT_TRUE((*found)->card.contextReceipt) << "the card is grounded in the request";
        }
    }
    auto failing = std::make_shared<ScriptedProvider>(
        QList<Reply> { AIError::offline(), Reply(bridgeReply("c5", "c7")) });
    const auto failed = Dealer(failing, DealerProfile::quill()).findBridge(deck.project, { five, seven });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), AIError::offline());
    EXPECT_EQ(failing->calls.size(), 1) << "no retry";
}

AIRequest anyRequest()
{
    // Only the gate is under test, so the request's fields are arbitrary.
    return AIRequest(QString(), QString(), QStringLiteral("text"), QJsonObject(), 100, 0.5);
}

TEST(ScriptedProviderTest, AGateHoldsACallUntilItOpensOrItsTokenIsCancelled)
{
    ScriptedProvider provider({ QStringLiteral("answer") });
    provider.gate = std::make_shared<ProviderGate>();
    const CancellationToken token;
    token.cancel();
    // The gate is closed, but the cancelled token makes the call return at once with a cancelled
    // error instead of waiting.
    EXPECT_EQ(provider.complete(anyRequest(), token).error(), AIError::cancelled());
    provider.gate->open();
    // The single scripted answer is still returned, so the cancelled call did not use it up.
    EXPECT_EQ(*provider.complete(anyRequest()), "answer");
}

} // namespace
} // namespace qh
