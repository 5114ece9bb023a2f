/*
 * Tests three Dealer operations: dealing cards from a source document, landing chosen cards into a
 * written document, and echo, which picks a card from another deck. It also checks how the echo
 * prompt drops candidates that do not fit its budget. SourceDealFixture wires a ScriptedProvider
 * to a Dealer using the skeptic lens at temperature 0.42 and a shared pause log. Reply builders
 * produce JSON shaped for each operation. The tests check what was sent, how replies are trimmed
 * or rejected, and when the same request is resent.
 */
#include "Dealing/Dealer.h"
#include "Dealing/EchoMatch.h"
#include "Dealing/Prompts.h"
#include "ScriptedProvider.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace qh {
namespace {

using namespace std::chrono_literals;
using test::cardTitled;
using test::GrowingDeck;

// The log lives behind a shared_ptr and the closure copies the pointer, not this, so the pause
// keeps working even if the log object moves. Tests read the waits through *pauses.asked.
struct SharedPauseLog {
    std::shared_ptr<QList<std::chrono::nanoseconds>> asked
        = std::make_shared<QList<std::chrono::nanoseconds>>();
    Pause pause() const
    {
        return [asked = asked](std::chrono::nanoseconds d, const CancellationToken&) {
            asked->append(d);
            return true;
        };
    }
};

DealerProfile lens()
{
    // Index 2 is "skeptic". The tests check that 0.42 reaches each sent request.
    DealerProfile profile = DealerProfile::builtIns()[2];
    profile.temperature = 0.42;
    return profile;
}

// pauses is declared before dealer, so pauses.pause() is ready when dealer is built.
struct SourceDealFixture {
    std::shared_ptr<ScriptedProvider> provider;
    SharedPauseLog pauses;
    Dealer dealer;

    explicit SourceDealFixture(QList<Reply> replies)
        : provider(std::make_shared<ScriptedProvider>(std::move(replies)))
        , dealer(provider, lens(), pauses.pause())
    {
    }
    const AIRequest& sent(size_t i = 0) const { return provider->calls.at(i).request; }
};

// Builds a cards reply numbered from 1. For example, count 2 gives "Finding 1" and "Finding 2",
// joined by ", ", each with one door.
QString findingsReply(int count)
{
    QStringList cards;
    for (int i = 1; i <= count; ++i)
        cards.append(QString(
            R"({"type": "idea", "title": "Finding %1", "body": "What the source says, part %1.", "doors": ["Where does it say so?"]})")
                         .arg(i));
    return "{\"cards\": [" + cards.join(", ") + "]}";
}

// A deck whose card 2 holds a source document.
Project deckWithSource(bool withRoot = true)
{
    GrowingDeck deck;
    // Without a root, the first card is a loose one instead, and the source card hangs under it.
    const Card root = withRoot ? deck.root("How should the harbour handle storms?") : deck.add("Loose card");
    const Card source = deck.add("Storm manual", "Chapters on storm drills.", root.id, CardOrigin::Source);
    // Attaches a PDF source document to the source card. Its text repeats a known sentence twenty
    // times so the prompt can be searched for it.
    deck.change(source.id, [](Card& card) {
        SourceDoc doc;
        doc.kind = SourceDoc::Kind::Pdf;
        doc.name = "Storm manual";
        doc.text = QString("Close the harbour gates before the tide turns. ").repeated(20);
        card.sourceDoc = doc;
    });
    return deck.project;
}

TEST(DealFromSource, RefusesACardWithoutADocumentBeforeAskingTheModel)
{
    SourceDealFixture f({ findingsReply(3) });
    const Project project = deckWithSource();
    // An unknown id and the root, which has no document, both fail as unreadable with no model
    // call.
    EXPECT_EQ(f.dealer.dealFromSource(project, test::testId(12345)).error(), AIError::unreadable());
    EXPECT_EQ(f.dealer.dealFromSource(project, project.root()->id).error(), AIError::unreadable());
    EXPECT_TRUE(f.provider->calls.empty());
}

TEST(DealFromSource, SendsTheSourceStepAndRetriesTheSameRequestWithoutStreaming)
{
    // A rate limit, then five findings. The deal keeps three, matching the prompt's "Write exactly
    // 3 cards".
    SourceDealFixture f({ AIError::rateLimited(), findingsReply(5) });
    const Project project = deckWithSource();
    const QUuid sourceID = cardTitled(project, "Storm manual").id;
    int partials = 0;
    const auto deal = f.dealer.dealFromSource(project, sourceID, [&](const QString&) { ++partials; });
    ASSERT_TRUE(deal);
    EXPECT_EQ(deal->cards.size(), 3);
    EXPECT_EQ(*f.pauses.asked, QList<std::chrono::nanoseconds>({ 2500ms }));

    ASSERT_EQ(f.provider->calls.size(), 2u);
    EXPECT_TRUE(f.provider->calls[0].hadCallback);
    EXPECT_FALSE(f.provider->calls[1].hadCallback);
    // The shared receipt box, citations and user text show that the source step resends its first
    // request. Only the first try streams.
    EXPECT_EQ(&f.sent(0).contextReceiptBox(), &f.sent(1).contextReceiptBox());
    EXPECT_EQ(&f.sent(0).citations(), &f.sent(1).citations());
    EXPECT_EQ(f.sent(1).user, f.sent(0).user);

    const AIRequest& request = f.sent(0);
    EXPECT_TRUE(request.user.endsWith("\n\n" + Prompts::sourceTask()));
    EXPECT_TRUE(request.user.contains("Close the harbour gates"));
    EXPECT_TRUE(Prompts::sourceTask().contains("Write exactly 3 cards"));
    EXPECT_EQ(request.schemaName, "deal");
    EXPECT_EQ(request.maxTokens, 4000);
    EXPECT_FALSE(request.webSearch);
    EXPECT_DOUBLE_EQ(request.temperature, 0.42);
    const auto receipt = request.effectiveContextReceipt();
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->operation, ContextOperation::Source);
    EXPECT_EQ(receipt->tokenBudget, 8000);
    // The receipt's request is the root card's title; the cards carry that same receipt.
    EXPECT_EQ(receipt->currentRequest, "How should the harbour handle storms?");
    EXPECT_EQ(deal->cards.first().contextReceipt, receipt);

    // Without a root card the step still deals, with no request of its own.
    SourceDealFixture rootless({ findingsReply(1) });
    const Project loose = deckWithSource(false);
    // The loose deck still deals its single finding.
    EXPECT_EQ(rootless.dealer.dealFromSource(loose, cardTitled(loose, "Storm manual").id)->cards.size(), 1);
}

QString landingReply(const QString& title, const QString& kind, const QString& markdown)
{
    // Built with QJsonDocument, so quotes and newlines in the arguments are escaped.
    QJsonObject reply { { "title", title }, { "kind", kind }, { "markdown", markdown } };
    return QString::fromUtf8(QJsonDocument(reply).toJson());
}

TEST(Landing, TaskNamesTheKindOrOffersTheMenu)
{
    EXPECT_EQ(Prompts::landingKinds().size(), 8);
    const QString pitch = Prompts::landingTask(QString("Pitch"));
    // The chosen kind is pasted in as written, so "Implementation brief" gives "Write a
    // Implementation brief.". With no kind, the prompt lists all eight kinds.
    EXPECT_TRUE(pitch.startsWith("\nTASK\nLand this project. Write a Pitch.\nBuild from"));
    EXPECT_TRUE(
        Prompts::landingTask(QString("Implementation brief")).contains("Write a Implementation brief."));
    EXPECT_TRUE(
        Prompts::landingTask(std::nullopt)
            .contains("material: Decision memo, Product brief (PRD), Implementation brief, Essay outline, "
                      "Experiment plan, Project plan, Pitch, or Checklist. Do not default to a PRD."));

    const Project project = test::makeDeck("Harbour");
    const AIRequest request = Prompts::land(project, {}, std::nullopt, DealerProfile::quill());
    EXPECT_EQ(request.webResults, 0);
    EXPECT_EQ(request.schemaName, "landing");
    EXPECT_EQ(request.maxTokens, 3600);
    EXPECT_EQ(request.contextReceipt()->currentRequest, "Land the selected material");
    EXPECT_EQ(request.contextReceipt()->tokenBudget, 12000);
}

TEST(Landing, ReadsTheReplyIntoADocument)
{
    const Project project = test::makeDeck("Harbour");
    const QList<QUuid> chosen { cardTitled(project, "Second").id, cardTitled(project, "First").id };
    // Gives a twelve-word title, a four-word kind plus one more word, and markdown with blank
    // edges and card references, so the trimming rules below can be seen.
    SourceDealFixture f({ landingReply("one two three four five six seven eight nine ten eleven twelve",
        "Product brief (PRD) for harbour",
        "\n\n## Plan\nClose the gates early (c4, c9). See C7's note and [cards c2 and c5].\n\n") });
    const auto landed = f.dealer.land(project, chosen, QString("Decision memo"));
    ASSERT_TRUE(landed);
    // The title is cut to its first ten words and the kind to its first four.
    EXPECT_EQ(landed->title, "one two three four five six seven eight nine ten");
    EXPECT_EQ(landed->kind, "Product brief (PRD) for");
    // The blank edges are trimmed. "(c4, c9)" and "[cards c2 and c5]" are removed along with the
    // space before them, and "C7's" becomes "the card's".
    EXPECT_EQ(landed->markdown, "## Plan\nClose the gates early. See the card's note and.");
    // cardIDs keep the order they were chosen in, Second before First.
    EXPECT_EQ(landed->cardIDs, chosen);
    EXPECT_EQ(landed->contextReceipt, f.sent().effectiveContextReceipt());
    EXPECT_FALSE(f.provider->calls[0].hadCallback);
    EXPECT_DOUBLE_EQ(f.sent().temperature, 0.42);
}

TEST(Landing, UnreadableRepliesAreTriedOnceMore)
{
    const Project project = test::makeDeck("Harbour");
    struct Case {
        const char* name;
        QString reply;
    };
    // Each reply is unreadable: no JSON, markdown that is only whitespace, no title, or a title
    // that is not text.
    const Case cases[] = {
        { "no JSON", "I would rather not." },
        { "markdown only white space", landingReply("T", "K", " \n\t\n") },
        { "title missing", R"({"kind": "Pitch", "markdown": "## Body"})" },
        { "title not text", R"({"title": 3, "kind": "Pitch", "markdown": "## Body"})" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bad reply is queued twice. Two calls sharing one receipt box show a single
        // retry of the same request.
        SourceDealFixture f({ c.reply, c.reply });
        EXPECT_EQ(f.dealer.land(project, {}, std::nullopt).error(), AIError::unreadable());
        EXPECT_EQ(f.provider->calls.size(), 2u);
        EXPECT_EQ(&f.sent(0).contextReceiptBox(), &f.sent(1).contextReceiptBox());
    }
    // Empty title and kind are accepted as long as the markdown has real text.
    SourceDealFixture empty({ landingReply("", "", "Some **text**") });
    const auto accepted = empty.dealer.land(project, {}, std::nullopt);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->title.isEmpty());
}

QString echoReply(const QString& from, const QString& cards)
{
    return QString(R"({"found": true, "from": "%1", "to": "", "cards": %2})").arg(from, cards);
}

const QString echoCard
    = R"([{"type": "idea", "title": "Tide gates again", "body": "The other deck solved gate timing.", "doors": ["How did they time it?"]}])";

// Candidate i comes from "Deck i" and has the title "Other card i" and serial i. The prompt labels
// them e1, e2 and so on.
QList<EchoCandidate> candidates(int count, const QString& body = "A card of another deck.")
{
    QList<EchoCandidate> list;
    for (int i = 1; i <= count; ++i)
        list.append({ QString("Deck %1").arg(i), test::makeCard(QString("Other card %1").arg(i), i, body) });
    return list;
}

TEST(Echo, ChoosesTheCandidateItsLabelNames)
{
    const Project project = test::makeDeck("Harbour");
    const Card card = cardTitled(project, "First");

    // With no candidates, echo returns nothing and never calls the model.
    SourceDealFixture none({ echoReply("e1", echoCard) });
    EXPECT_EQ(none.dealer.echo(project, card, {}).value(), std::nullopt);
    EXPECT_TRUE(none.provider->calls.empty());

    struct Case {
        const char* from;
        int candidateCount;
        std::optional<qsizetype> index;
    };
    // The label is 1-based and matched loosely: case, brackets and spaces are ignored, and a bare
    // number is accepted. For example, "e3" with three candidates gives index 2. Zero, negative,
    // empty, out-of-range and wrong-prefix labels give no echo.
    const Case cases[] = {
        { "e3", 3, 2 },
        { "e3", 2, std::nullopt },
        { "E1", 3, 0 },
        { "[e1]", 3, 0 },
        { " 1 ", 3, 0 },
        { "e0", 3, std::nullopt },
        { "-1", 3, std::nullopt },
        { "", 3, std::nullopt },
        { "c1", 3, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        SourceDealFixture f({ echoReply(c.from, echoCard) });
        const auto echo = f.dealer.echo(project, card, candidates(c.candidateCount));
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->has_value() ? std::optional((*echo)->index) : std::nullopt, c.index);
    }

    // A found reply with no cards, and a not-found reply, both give no echo rather than an error.
    SourceDealFixture found({ QStringLiteral(R"({"found": true, "from": "e1", "to": "", "cards": []})") });
    EXPECT_EQ(found.dealer.echo(project, card, candidates(2)).value(), std::nullopt);
    SourceDealFixture notFound({ QStringLiteral(R"({"found": false, "from": "", "to": "", "cards": []})") });
    EXPECT_EQ(notFound.dealer.echo(project, card, candidates(2)).value(), std::nullopt);
    // No JSON is an error. With a single scripted reply, one call is recorded.
    SourceDealFixture unreadable({ QStringLiteral("no JSON here") });
    EXPECT_EQ(unreadable.dealer.echo(project, card, candidates(2)).error(), AIError::unreadable());
    EXPECT_EQ(unreadable.provider->calls.size(), 1u);
}

TEST(Echo, PutsTheReuseDoorFirstOnce)
{
    const Project project = test::makeDeck("Harbour");
    const Card card = cardTitled(project, "First");
    SourceDealFixture f({ echoReply("e2", echoCard) });
    const auto echo = f.dealer.echo(project, card, candidates(2));
    ASSERT_TRUE(echo && *echo);
    const QList<Door>& doors = (*echo)->card.doors;
    ASSERT_EQ(doors.size(), 2);
    // A reuse door is put in front of the model's own door. Its byUser is false and its operation
    // is "reuse".
    EXPECT_EQ(doors[0].label, "Bring that thought here");
    EXPECT_EQ(doors[0].operation, "reuse");
    EXPECT_FALSE(doors[0].byUser);
    EXPECT_EQ(doors[1].label, "How did they time it?");
    EXPECT_EQ((*echo)->card.contextReceipt, f.sent().effectiveContextReceipt());
    EXPECT_EQ(f.sent().schemaName, "bridge");
    EXPECT_EQ(f.sent().maxTokens, 1400);
    EXPECT_DOUBLE_EQ(f.sent().temperature, 0.42);

    const QString withReuse
        = R"([{"type": "idea", "title": "Tide gates again", "body": "The other deck solved it.", "doors": ["bring that thought here", "What changed?"]}])";
    // The model already offers the reuse door in lower case. It is not added twice, and the
    // model's casing is kept.
    SourceDealFixture own({ echoReply("e1", withReuse) });
    const auto kept = own.dealer.echo(project, card, candidates(1));
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ((*kept)->card.doors.size(), 2);
    EXPECT_EQ((*kept)->card.doors[0].label, "bring that thought here");
}

TEST(Echo, CandidatesOverTheBudgetAreLeftOutKeepingTheirNumbers)
{
    const Project project = test::makeDeck("Harbour");
    const Card card = cardTitled(project, "First");
    QList<EchoCandidate> list = candidates(3);
    // Candidate 2's body repeats its sentence 900 times, too long for the echo budget, so it is
    // left out.
    list[1].card.body = QString("A very long body of another deck. ").repeated(900);
    const AIRequest request = Prompts::echo(project, card, list, DealerProfile::quill());
    EXPECT_TRUE(request.user.contains("[e1] (from \"Deck 1\") "));
    // The remaining candidates keep their original labels, so e3 stays e3 rather than moving up to
    // e2.
    EXPECT_FALSE(request.user.contains("[e2]"));
    EXPECT_TRUE(request.user.contains("[e3] (from \"Deck 3\") "));
    EXPECT_TRUE(request.user.endsWith(Prompts::echoTask()));
    const ContextReceipt receipt = *request.contextReceipt();
    const auto echoes = std::count_if(receipt.included.cbegin(), receipt.included.cend(),
        [](const ContextInclusion& i) { return i.id.startsWith("echo-e"); });
    EXPECT_EQ(echoes, 2);
    const ContextInclusion& third = receipt.included.last();
    // The inclusion id is "echo-" plus the label plus the card's upper-case UUID without braces.
    // The source id uses "echo:", then the deck name, then the same UUID.
    EXPECT_EQ(third.id, "echo-e3-" + list[2].card.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(third.reason, QString::fromUtf8("Unadopted material from \u201CDeck 3\u201D"));
    EXPECT_EQ(third.role, ContextInclusion::Role::Related);
    EXPECT_EQ(third.sourceIDs,
        QStringList { "echo:Deck 3:" + list[2].card.id.toString(QUuid::WithoutBraces).toUpper() });
    // The dropped candidate is recorded as the one omission, under its card title.
    ASSERT_EQ(receipt.omissions.size(), 1);
    EXPECT_EQ(receipt.omissions[0].title, "Other card 2");
    EXPECT_EQ(request.contextReceiptBox().current(), receipt);
}

} // namespace
} // namespace qh
