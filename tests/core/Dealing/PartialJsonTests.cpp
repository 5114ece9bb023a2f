/*
 * Checks how model replies that are still arriving get read. PartialJson::complete takes the first
 * JSON object in the text and closes whatever is open, turning a value that could still grow into
 * null or dropping it. ResponseParser::partialCards reads cards from such text, showing only
 * strings that are finished. PartialReplyReader keeps state between read calls and must give, on
 * every prefix, the same cards a fresh full reading gives, starting over when the text no longer
 * continues what it saw.
 */
#include "Dealing/PartialJson.h"
#include "Dealing/PartialReplyReader.h"
#include "Dealing/ResponseParser.h"
#include "core/FixtureFiles.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace qh {
namespace {

QList<PartialCard> cardsByFullReading(const QString& text)
{
    // Reads each prefix from scratch; this is the reference the incremental reader is held to.
    return ResponseParser::partialCards(text);
}

TEST(PartialJson, ClosesWhatIsOpenAndDropsWhatMayStillGrow)
{
    struct Case {
        const char* text;
        const char* completed; // nullptr: nothing
    };
    // In these rows an open array closes to [], a key with no value or an unfinished string gets
    // null, and an unfinished number or literal becomes null. The last array element is dropped, a
    // string ending in an escaped backslash counts as finished and is kept, and only the first of
    // two objects is taken. "1e+" completes to text that is not valid JSON.
    const Case cases[] = {
        { "", nullptr },
        { "just some prose", nullptr },
        { "Sure! {\"a\":1} and {\"b\":2}", "{\"a\":1}" },
        { "{\"cards\": [", "{\"cards\": []}" },
        { "{\"cards\": [{\"type\": \"idea\", \"title\":",
            "{\"cards\": [{\"type\": \"idea\", \"title\":null}]}" },
        { "{\"cards\": [{\"type\": \"idea\", \"title\"",
            "{\"cards\": [{\"type\": \"idea\", \"title\":null}]}" },
        { "{\"cards\": [{\"type\": \"idea\", \"title\": \"Bud",
            "{\"cards\": [{\"type\": \"idea\", \"title\":null}]}" },
        { "{\"cards\": [{\"title\": \"Budget\", \"bo", "{\"cards\": [{\"title\": \"Budget\"}]}" },
        { "{\"a\": 12", "{\"a\":null}" },
        { "{\"a\": tru", "{\"a\":null}" },
        { "{\"a\": [1, 2, 3", "{\"a\": [1, 2]}" },
        { "{\"a\": [1, 2,", "{\"a\": [1]}" },
        { "{\"a\": \"x\\\"y", "{\"a\":null}" },
        { "{\"a\": \"x\\\\\"", "{\"a\": \"x\\\\\"}" },
        { "{\"a\": \"x\\", "{\"a\":null}" },
        { "{\"a\": {\"b\": [\"c\", {\"d\"", "{\"a\": {\"b\": [\"c\", {\"d\":null}]}}" },
        { "{\"a\":1e+", "{\"a\":1e+:null}" },
    };
    for (const Case& c : cases) {
        // Text with no object gives no value at all, not an empty string.
        const std::optional<QString> completed = PartialJson::complete(QString::fromUtf8(c.text));
        if (!c.completed)
            EXPECT_FALSE(completed.has_value()) << c.text;
        else
            EXPECT_EQ(completed.value_or(QStringLiteral("<nothing>")), QString::fromUtf8(c.completed))
                << c.text;
    }
}

TEST(PartialJson, ParseGivesNothingForBrokenText)
{
    // parse gives nothing when there is no object, when the object isn't JSON, or when the
    // completed text fails to parse. An open array parses with its last element dropped.
    EXPECT_FALSE(PartialJson::parse(u"no object here").has_value());
    EXPECT_FALSE(PartialJson::parse(u"{this is not json}").has_value());
    EXPECT_FALSE(PartialJson::parse(u"{\"a\":1e+").has_value());
    EXPECT_EQ(PartialJson::parse(u"{\"a\": [1, 2")->value(u"a").toArray().size(), 1);
}

TEST(PartialCards, ShowOnlyFinishedStringsAndDoorsWithAnOpKey)
{
    // "Insight" maps to Realization. The title loses its outer spaces, its ** marks and its
    // trailing period, runs of whitespace in the body fold to single spaces, and the kicker is
    // kept as written. The second door is left out because its op key is unfinished.
    const auto cards = cardsByFullReading(QStringLiteral(
        R"(Sure: {"cards": [{"type": "Insight", "title": " **Budget first.** ", "body": "  Two\n  lines ", "kicker": " K ",
        "doors": [{"label": " Why  now? ", "op": "why"}, {"label": "And then?", "op)"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0],
        (PartialCard { CardKind::Realization, QStringLiteral("Budget first"), QStringLiteral("Two lines"),
            QStringLiteral(" K "), { QStringLiteral("Why now?") } }));

    struct Case {
        QString text;
        PartialCard card;
    };
    // A type shows as soon as its string closes, before any title, while an unfinished title is
    // not shown. The unknown type "weird" reads as Idea, and escapes inside finished strings are
    // decoded.
    const Case cases[] = {
        { QStringLiteral(R"({"cards": [{"type": "idea", "title":)"),
            PartialCard { CardKind::Idea, {}, {}, {}, {} } },
        { QStringLiteral(R"({"cards": [{"type": "idea", "title")"),
            PartialCard { CardKind::Idea, {}, {}, {}, {} } },
        { QStringLiteral(R"({"cards": [{"title": "Budget fi)"), PartialCard {} },
        { QStringLiteral(R"({"cards": [{"title": "Budget first", "bo)"),
            PartialCard { {}, QStringLiteral("Budget first"), {}, {}, {} } },
        { QStringLiteral(R"({"cards": [{"title": "   ", "body": "  "}]})"),
            PartialCard { {}, {}, QString(), {}, {} } },
        { QStringLiteral(R"({"cards": [{"type": "weird", "doors": [{"label": "Go there", "op": "ex)"),
            PartialCard { CardKind::Idea, {}, {}, {}, { QStringLiteral("Go there") } } },
        { QStringLiteral(R"({"cards": [{"title": "Say \"hi\" there", "kicker": "a\\"}]})"),
            PartialCard { {}, QStringLiteral("Say \"hi\" there"), {}, QStringLiteral("a\\"), {} } },
    };
    for (const Case& c : cases) {
        const auto read = cardsByFullReading(c.text);
        ASSERT_EQ(read.size(), 1) << c.text.toStdString();
        EXPECT_EQ(read[0], c.card) << c.text.toStdString();
    }
    // A card whose only finished field is its type counts as empty. An open array with no card,
    // plain prose, a cards array holding a non-object, or cards given as an object all give no
    // cards.
    EXPECT_TRUE(cardsByFullReading(QStringLiteral(R"({"cards": [{"type": "idea", "title":)"))[0].isEmpty());
    EXPECT_TRUE(cardsByFullReading(QStringLiteral(R"({"cards": [)")).isEmpty());
    EXPECT_TRUE(cardsByFullReading(QStringLiteral("just prose")).isEmpty());
    EXPECT_TRUE(
        cardsByFullReading(QStringLiteral(R"({"cards": [{"title": "A"}, 3, {"title": "B"}]})")).isEmpty());
    EXPECT_TRUE(cardsByFullReading(QStringLiteral(R"({"cards": {"title": "A"}})")).isEmpty());
}

TEST(PartialCards, EqualityTakesEveryFieldAndDoorOrder)
{
    const PartialCard card { CardKind::Idea, QStringLiteral("T"), QStringLiteral("B"), std::nullopt,
        { QStringLiteral("a b"), QStringLiteral("c d") } };
    PartialCard reordered = card;
    // Swapping the two doors must make the cards unequal, so door order is part of equality.
    std::swap(reordered.doors[0], reordered.doors[1]);
    PartialCard otherKind = card;
    otherKind.kind = CardKind::Question;
    EXPECT_EQ(card, PartialCard(card));
    EXPECT_NE(card, reordered);
    EXPECT_NE(card, otherKind);
}

// The incremental reader must see exactly what a full reading of the same prefix sees,
// whether the text arrives a character at a time or in larger pieces.
void expectReaderMatchesFullReading(const QString& reply, qsizetype chunk)
{
    PartialReplyReader reader;
    // end starts at 0, so the empty prefix is checked too. min clamps the last step to the full
    // length, and the loop stops after checking that.
    for (qsizetype end = 0;; end = std::min(end + chunk, reply.size())) {
        const QString prefix = reply.left(end);
        reader.read(prefix);
        ASSERT_EQ(reader.cards(), cardsByFullReading(prefix))
            << "chunk " << chunk << " prefix: " << prefix.toStdString();
        if (end == reply.size())
            break;
    }
}

TEST(PartialReplyReader, MatchesFullReadingOnEveryPrefix)
{
    const QString replies[] = {
        test::fixtureText(QStringLiteral("dealing/streamed-deal.json")),
        QStringLiteral(R"({"cards": [{"title": "A"}, 5, {"title": "B"}], "cards": [{"title": "C"}, 7]})"),
        QStringLiteral(
            R"({"cards": [{"title": "A", "title": "B", "doors": [{"label": "x y", "op": 1}, 2], "doors": 3}]})"),
        QStringLiteral(
            R"({"cards": [{"title": "A", "doors": [{"label": 5, "op": "a"}, {"label": "b c"}, [] ]}]})"),
        QStringLiteral(
            R"(prose { "cards" : [ { "title" : "x\u00e9\ud83d\ude00" , "body" : "a\/b\b\f\r" } ] } tail)"),
        QStringLiteral(R"({"cards": [{"title": "A", "n": 1e5, "doors": [{"label": "b c", "op": "d"}]}]})"),
        QStringLiteral(R"({"cards": [{"title": "A", "x": tx, "doors": [{"label": "b c", "op": "d"}]}]})"),
        QStringLiteral(R"({"cards": [{"title": "A\q"}, {"title": "B"}]})"),
        QStringLiteral(R"({"cards": [{"title": "A"},, {"title": "B"}]})"),
        QStringLiteral(R"({"cards": [{"title": "A", "body": 01}, {"title": "B"}]})"),
        QStringLiteral("{\"cards\": [{\"title\": \"raw\nline\", \"body\": \"bell\x07\"}]}"),
    };
    for (const QString& reply : replies) {
        for (qsizetype chunk : { 1, 3, 8 })
            expectReaderMatchesFullReading(reply, chunk);
    }
}

TEST(PartialReplyReader, StartsAgainWhenTheTextIsNotAContinuation)
{
    PartialReplyReader reader;
    reader.read(QStringLiteral(R"({"cards": [{"title": "First"})"));
    // The second text doesn't extend the first, so the reader drops First and reads afresh. The
    // shorter text after it likewise resets the reader to no cards.
    reader.read(QStringLiteral(R"({"cards": [{"title": "Other"})"));
    ASSERT_EQ(reader.cards().size(), 1);
    EXPECT_EQ(reader.cards()[0].title, QStringLiteral("Other"));
    reader.read(QStringLiteral(R"({"cards": [)"));
    EXPECT_TRUE(reader.cards().isEmpty());
}

} // namespace
} // namespace qh
