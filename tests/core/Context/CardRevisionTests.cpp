/*
 * Tests CardRevision, which reduces a card to a hex SHA-256 digest of canonical JSON built from
 * its meaningful fields, and ContextBudget's token estimate. The tests pin the canonical form on
 * one fixed card. They then apply single edits to fresh copies of sampleCard and check whether the
 * revision moves: layout, doors, serial, id and bookkeeping times must not move it, while text,
 * flags, scope, lineage, kind, origin and sources must. Build runs enter the revision through
 * buildSummary, a pipe-joined line of outcome fields whose parts are checked by position.
 */
#include "Context/CardRevision.h"
#include "Context/ContextBudget.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>

#include <functional>

namespace qh {
namespace {

using test::GrowingDeck;
using test::testId;

// Only kept is set among the flags, so it shows as true in the pinned JSON while decided,
// groundRule and setAside show their default false.
Card sampleCard()
{
    Card card;
    card.id = testId(1);
    card.serial = 4;
    card.title = QStringLiteral("Open the café at dawn");
    card.body = QStringLiteral("Early light brings the fishers.");
    card.notes = QStringLiteral("Check the tides");
    card.parentID = testId(2);
    card.kept = true;
    return card;
}

// Produces the same lowercase hex form as revision strings, so expected digests can be written as
// hashes of literal JSON.
QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(CardRevision, DigestsAreSha256OfCanonicalJson)
{
    // Canonical JSON sorts object keys, so "a" comes before "b", and writes no spaces.
    EXPECT_EQ(CardRevision::canonicalJson(QJsonObject { { "b", 1 }, { "a", QJsonArray { "x", true } } }),
        QByteArray(R"({"a":["x",true],"b":1})"));
    EXPECT_EQ(CardRevision::digest(QJsonArray { "a", "b" }), sha256(R"(["a","b"])"));
    // A missing time digests as JSON null; a present time is seconds since the epoch as a number,
    // so 1500 ms becomes "1.5".
    EXPECT_EQ(CardRevision::digestOf(std::optional<QDateTime>()), sha256("null"));
    EXPECT_EQ(CardRevision::digestOf(std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC))),
        sha256("1.5"));
}

// A change to the canonical form makes every stored revision read as changed, so the
// revision of one fixed card is pinned here.
TEST(CardRevision, PinnedRevisionOfAFixedCard)
{
    // Keys are sorted and default false flags are written out, along with an empty sources array.
    // Id and serial are absent, and the title's accented letter appears as its UTF-8 bytes.
    EXPECT_EQ(CardRevision::of(sampleCard()),
        sha256(R"({"body":"Early light brings the fishers.","decided":false,"groundRule":false,"kept":true,)"
               R"("kind":"idea","notes":"Check the tides","origin":"ai",)"
               R"("parentID":"00000000-0000-4000-8000-000000000002","setAside":false,"sources":[],)"
               "\"title\":\"Open the caf\xC3\xA9 at dawn\"}"));
    // The literal digest is pinned as well, so editing the JSON literal above together with the
    // code would still fail here.
    EXPECT_EQ(CardRevision::of(sampleCard()),
        u"1e72dd297034b554284771753d484bc822886a93fde9fd56032a989249e2813f"_qs);
}

TEST(CardRevision, LayoutDoorsAndBookkeepingLeaveTheRevisionAlone)
{
    const QString original = CardRevision::of(sampleCard());
    // Each lambda changes exactly one field that must not count toward meaning.
    const std::function<void(Card&)> edits[] = {
        [](Card& c) { c.setFrame(QRectF(40, 80, 420, 300)); },
        [](Card& c) {
            c.doors.append(Door { testId(9), QStringLiteral("Why?"), {}, false, {} });
        },
        [](Card& c) { c.collapsed = true; },
        [](Card& c) { c.metrics = Card::currentMetrics; },
        [](Card& c) { c.serial = 99; },
        [](Card& c) { c.id = testId(77); }, // two cards of equal meaning share it
        [](Card& c) { c.editedAt = QDateTime::currentDateTimeUtc(); },
        [](Card& c) { c.groundRule = false; }, // absent reads as false
        [](Card& c) { c.staleDependencies = QList<QUuid> { testId(3) }; },
    };
    for (const auto& edit : edits) {
        // A fresh copy per edit keeps the edits from accumulating, so each assertion judges one
        // edit alone.
        Card card = sampleCard();
        edit(card);
        EXPECT_EQ(CardRevision::of(card), original);
    }
}

TEST(CardRevision, ChangesOfMeaningChangeTheRevision)
{
    const QString original = CardRevision::of(sampleCard());
    const std::function<void(Card&)> edits[] = {
        [](Card& c) { c.title += QLatin1Char('!'); },
        [](Card& c) { c.body.clear(); },
        [](Card& c) { c.notes = QStringLiteral("Not the tides"); },
        [](Card& c) { c.kept = false; },
        [](Card& c) { c.decided = true; },
        [](Card& c) { c.groundRule = true; },
        [](Card& c) { c.setAside = true; },
        [](Card& c) { c.contextScope = ContextScope::deck(); }, // absent differs from deck
        [](Card& c) { c.contextScope = ContextScope::path(c.id); },
        [](Card& c) { c.parentID = testId(3); },
        [](Card& c) { c.kind = CardKind::Decision; },
        [](Card& c) { c.origin = CardOrigin::User; },
        [](Card& c) { c.elaboration = QString(); },
        [](Card& c) { c.supersedes = testId(5); },
        [](Card& c) {
            c.echo = EchoRef { testId(6), QStringLiteral("Other"), testId(7), {} };
        },
        [](Card& c) {
            c.webSources = QList<WebSource> { WebSource { QStringLiteral("https://a.org"), {}, {}, {}, {} } };
        },
    };
    for (qsizetype i = 0; i < std::ssize(edits); ++i) {
        Card card = sampleCard();
        edits[i](card);
        // The index is printed so that a failing edit can be found in the list.
        EXPECT_NE(CardRevision::of(card), original) << "edit " << i;
    }
}

TEST(CardRevision, AWebSourceCitedTwiceCountsOnce)
{
    const WebSource source { QStringLiteral("https://a.org"), QStringLiteral("A"), QStringLiteral("a.org"),
        {}, {} };
    Card once = sampleCard();
    once.webSources = QList<WebSource> { source };
    Card twice = once;
    WebSource again = source;
    again.title = QStringLiteral("Another title");
    twice.elaborationSources = QList<WebSource> { again };
    // A URL cited in webSources and again in elaborationSources, even under a different title,
    // counts once and leaves the revision as it was.
    EXPECT_EQ(CardRevision::of(twice), CardRevision::of(once));
}

// A running build carrying only folder, instruction, status and start time, so most summary fields
// take their empty or default forms.
BuildRun runningBuild()
{
    BuildRun run;
    run.folder = QStringLiteral("/work/site");
    run.instruction = QStringLiteral("Add a page");
    run.status = BuildRun::Status::Running;
    run.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return run;
}

TEST(CardRevision, BuildSummaryTakesTheOutcomeNotTheStream)
{
    const QString null = sha256("null");
    // Fields in order are folder, instruction, status and undone flag, then empty notes and
    // changes and three null digests. After them come the verification word, another null digest,
    // two empty fields, -1 and false.
    EXPECT_EQ(CardRevision::buildSummary(runningBuild()),
        u"/work/site|Add a page|running|false|||"_qs + null + u"|"_qs + null + u"|"_qs + null
            + u"|needsAttention|"_qs + null + u"|||-1|false"_qs);

    Card card = sampleCard();
    card.build = runningBuild();
    const QString running = CardRevision::of(card);
    // A new step and a cost change the stream of the run, not its outcome, so the revision stays
    // put.
    card.build->steps.append(BuildStep {});
    card.build->cost = 0.25;
    EXPECT_EQ(CardRevision::of(card), running);
    // The status and the undone flag are outcome fields and each change moves the revision.
    card.build->status = BuildRun::Status::Done;
    const QString done = CardRevision::of(card);
    EXPECT_NE(done, running);
    card.build->undone = true;
    EXPECT_NE(CardRevision::of(card), done);

    BuildRun run = runningBuild();
    run.status = BuildRun::Status::Done;
    run.notes = { QStringLiteral("one"), QStringLiteral("two") };
    run.changes = { FileChange { QStringLiteral("index.html"), FileChange::Kind::Added, {}, {} },
        FileChange { QStringLiteral("old.css"), FileChange::Kind::Deleted, {}, {} } };
    run.variant = BuildVariant::make(testId(8), 2, 3, QStringLiteral("/work/site"), {}, false);
    run.variant->kept = true;
    const QStringList parts = CardRevision::buildSummary(run).split(QLatin1Char('|'));
    // There are always 15 parts. Notes are joined by newlines at part 4 and changes are written
    // "kind:path" at part 5. A done run without acceptance gives "unverified" at part 9, and the
    // last three parts hold the variant's group id, the number 2 given to make, and the kept flag.
    ASSERT_EQ(parts.size(), 15);
    EXPECT_EQ(parts[4], u"one\ntwo"_qs);
    EXPECT_EQ(parts[5], u"added:index.html\ndeleted:old.css"_qs);
    EXPECT_EQ(parts[9], u"unverified"_qs);
    EXPECT_EQ(
        parts.mid(12), (QStringList { u"00000000-0000-4000-8000-000000000008"_qs, u"2"_qs, u"true"_qs }));
}

TEST(CardRevision, RememberedRevisionsFollowEdits)
{
    // The same card edited back and forth must never get a remembered, outdated revision.
    Card card = sampleCard();
    // Revisions must come from the card's current fields: restoring the old body must give the
    // first revision back.
    const QString first = CardRevision::of(card);
    card.body = QStringLiteral("Something else");
    const QString second = CardRevision::of(card);
    EXPECT_NE(second, first);
    card.body = sampleCard().body;
    EXPECT_EQ(CardRevision::of(card), first);
    // An ask with no answer leaves the revision alone, while giving it an answer changes it.
    card.asks = AgentAsk::make(AgentAsk::Kind::Question, testId(4), AgentKind::Codex);
    EXPECT_EQ(CardRevision::of(card), first);
    card.asks->answer = QStringLiteral("Yes");
    EXPECT_NE(CardRevision::of(card), first);
}

// The estimate is UTF-8 bytes divided by three, rounded up, with at least 1. So 0 bytes gives 1, 3
// gives 1, 4 gives 2 and 6 gives 2; two é make four bytes and give 2, and one € makes three bytes
// and gives 1.
TEST(TokenEstimate, CountsUtf8BytesInThrees)
{
    struct Case {
        QString text;
        qint64 tokens;
    };
    const Case cases[] = {
        { QString(), 1 }, { u"abc"_qs, 1 }, { u"abcd"_qs, 2 }, { u"abcdef"_qs, 2 },
        { u"\u00E9\u00E9"_qs, 2 }, // four bytes
        { u"\u20AC"_qs, 1 }, // three bytes
        { u"\U0001F600"_qs, 2 }, // four bytes, two UTF-16 units
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContextBudget::estimatedTokens(c.text), c.tokens) << c.text.toStdString();
    // The running byte count agrees with the real encoding, unpaired surrogates included.
    for (const QString& text :
        { u"a\u00E9\u20AC\U0001F600"_qs, QString(QChar(0xD800)) + u"x"_qs, u"x"_qs + QString(QChar(0xDC00)) })
        EXPECT_EQ(ContextBudget::utf8Length(text), text.toUtf8().size());
}

} // namespace
} // namespace qh
