/*
 * Tests ResponseParser, which finds the JSON object in a model reply and reads it as cards, doors,
 * text with sources or a bridge; it also resolves source references against web citations and
 * trims snippets. Each test feeds literal replies and checks either the cleaned values or a
 * failure equal to AIError::unreadable(). cardsReply builds card replies and labels flattens door
 * lists so that whole lists can be compared at once. One test toggles the QUILLHAVEN_DEBUG_AI
 * variable and unsets it again so that later tests see it absent.
 */
#include "Dealing/ResponseParser.h"
#include "core/TestWords.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::numberedWords;

// Wraps comma-separated card objects as {"cards": [...]} and appends `extra`, which must begin
// with its own comma, as a further top-level member.
QString cardsReply(const QString& cardsJson, const QString& extra = QString())
{
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign inside cardsJson is not
    // substituted a second time.
    return QStringLiteral("{\"cards\": [%1]%2}").arg(cardsJson, extra);
}

// Door labels in list order, so a whole door list can be checked with a single comparison.
QStringList labels(const QList<Door>& doors)
{
    QStringList list;
    for (const Door& door : doors)
        list.append(door.label);
    return list;
}

// The cases show that jsonData takes the text from the first opening brace to the last closing
// brace and drops a surrounding code fence; two objects come back together, and a closing brace
// placed before the opening one gives nothing.
TEST(ResponseParser, FindsTheObjectInProseAndFences)
{
    struct Case {
        QString text;
        // nullopt marks a case where no object should be found.
        std::optional<QByteArray> json;
    };
    const Case cases[] = {
        { QStringLiteral("Sure!\n{\"a\": 1}\nHope it helps."), QByteArray("{\"a\": 1}") },
        { QStringLiteral("```json\n{\"a\": 1}\n```"), QByteArray("{\"a\": 1}") },
        { QStringLiteral("```\n{\"a\": 1}\n```  "), QByteArray("{\"a\": 1}") },
        { QStringLiteral("Here:\n```json\n{\"a\": 1}\n```"), QByteArray("{\"a\": 1}") },
        { QStringLiteral("} and {"), std::nullopt },
        { QStringLiteral("{ never closed"), std::nullopt },
        { QStringLiteral("no braces"), std::nullopt },
        { QStringLiteral("{\"a\":1} {\"b\":2}"), QByteArray("{\"a\":1} {\"b\":2}") },
    };
    // The reply text is streamed into the failure message so that a failing case shows which reply
    // it was.
    for (const Case& c : cases)
        EXPECT_EQ(ResponseParser::jsonData(c.text), c.json) << c.text.toStdString();
}

// A fenced reply whose card body holds fenced code keeps that code: only the fence
// around the whole reply comes off.
TEST(ResponseParser, FencesInsideCardBodiesStay)
{
    // In the C++ literal, \\n becomes the JSON escape \n and \\\" becomes \", so the body decodes
    // to text with real newlines that holds its own json fence.
    const QString reply = QStringLiteral("```json\n{\"cards\": [{\"title\": \"Run the script\", \"body\": "
                                         "\"Try:\\n```json\\n{\\\"on\\\": true}\\n```\\nDone.\"}]}\n```");
    // The second argument is the most cards to keep.
    const auto deal = ResponseParser::cards(reply, 3);
    ASSERT_TRUE(deal);
    EXPECT_EQ(deal->cards[0].body, QStringLiteral("Try:\n```json\n{\"on\": true}\n```\nDone."));
}

// With the variable set to 1, each failed decode writes "UNREADABLE (reason): " and the reply, cut
// to 2000 characters, to stderr; with it set to 0, nothing is written.
TEST(ResponseParser, DiagnosticsShowUnreadableRepliesWhenAsked)
{
    // 3010 characters in all, so the 2000-character cut shows in the output.
    const QString longReply = QStringLiteral("no object ") + QString(3000, u'x');
    // Set before the capture starts, so that both decodes below run with diagnostics on.
    qputenv("QUILLHAVEN_DEBUG_AI", "1");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ResponseParser::decode<RawCards>(longReply));
    // The JSON here is valid but "cards" is a number rather than an array, so this is a second
    // kind of failure and gives a second message.
    EXPECT_FALSE(ResponseParser::decode<RawCards>(QStringLiteral(R"({"cards": 5})")));
    const std::string shown = testing::internal::GetCapturedStderr();
    qputenv("QUILLHAVEN_DEBUG_AI", "0");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ResponseParser::decode<RawCards>(longReply));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string());
    qunsetenv("QUILLHAVEN_DEBUG_AI");

    // The expected first message: the prefix with the reason "no json", the first 2000 characters
    // of the reply, then a newline.
    const std::string first = "UNREADABLE (no json): " + longReply.left(2000).toStdString() + "\n";
    ASSERT_GE(shown.size(), first.size());
    EXPECT_EQ(shown.substr(0, first.size()), first);
    // The second message follows straight after the first and uses the same prefix.
    EXPECT_EQ(shown.substr(first.size(), 12), "UNREADABLE (");
    EXPECT_NE(shown.find("cards"), std::string::npos);
}

// One reply checks several rules at once: clipped titles, kickers and deck titles; "null"-like
// strings read as absent; an "Insight" type mapped to a kind; and defaults for missing members.
TEST(ResponseParser, CardsAreCleanedAndClipped)
{
    // The first card's title adds two more words after these fourteen, so the clip back to exactly
    // this string can be seen.
    const QString fourteen = numberedWords(14);
    const auto deal = ResponseParser::cards(
        cardsReply(
            QStringLiteral(
                R"({"type": "Insight", "title": "%1 w15 w16", "kicker": "one two three four five six", "source": "NULL", "ends": true, "doors": ["What would this cost?"]},
           {"title": "Budget first"},
           {"title": "Q3", "body": "", "kicker": " null ", "source": "  From the   report "})")
                .arg(fourteen),
            QStringLiteral(R"(, "deckTitle": "**Dinner with the neighbours in our building**")")),
        5);
    ASSERT_TRUE(deal);
    ASSERT_EQ(deal->cards.size(), 3);
    const GeneratedCard& first = deal->cards[0];
    // The type "Insight" maps to CardKind::Realization.
    EXPECT_EQ(first.kind, CardKind::Realization);
    EXPECT_EQ(first.title, fourteen);
    // A six-word kicker keeps its first four words.
    EXPECT_EQ(first.kicker, QStringLiteral("one two three four"));
    // The source "NULL" reads as absent.
    EXPECT_FALSE(first.source.has_value());
    EXPECT_TRUE(first.ends);
    // The doors come back empty even though the reply gave this card one door.
    EXPECT_TRUE(first.doors.isEmpty());
    // The card has no type, ends or body, so it gets kind Idea, ends false and an empty body.
    EXPECT_EQ(deal->cards[1].kind, CardKind::Idea);
    EXPECT_FALSE(deal->cards[1].ends);
    EXPECT_EQ(deal->cards[1].body, QString());
    // " null " reads as absent after trimming, and the source has its inner whitespace collapsed.
    EXPECT_FALSE(deal->cards[2].kicker.has_value());
    EXPECT_EQ(deal->cards[2].source, QStringLiteral("From the report"));
    // The deck title loses its ** markers and keeps its first six words out of eight.
    EXPECT_EQ(deal->deckTitle, QStringLiteral("Dinner with the neighbours in our"));
}

// Each case is a one-card reply, so it reads only when that card survives; the second part shows
// that dropped cards do not count toward the limit.
TEST(ResponseParser, UnusableCardsAreDroppedBeforeTheLimit)
{
    struct Case {
        const char* title;
        const char* body; // nullptr: no body member
        bool usable;
    };
    const Case cases[] = {
        { "Ok", nullptr, false },
        { "Q3", nullptr, true },
        { "7", nullptr, false },
        { "\u2192", nullptr, false },
        { "Budget first", "\u2014", false },
        { "Budget first", "42", true },
        { "Budget first", "", true },
        { "[example.com](https://example.com)", nullptr, false },
    };
    for (const Case& c : cases) {
        QString card = QStringLiteral("{\"title\": \"%1\"").arg(QString::fromUtf8(c.title));
        if (c.body)
            card += QStringLiteral(", \"body\": \"%1\"").arg(QString::fromUtf8(c.body));
        card += u'}';
        // Limit 3; a reply whose only card is dropped fails as a whole.
        EXPECT_EQ(ResponseParser::cards(cardsReply(card), 3).hasValue(), c.usable) << c.title;
    }

    // "Ok" is dropped first, so the three kept cards are First, Third and Fourth, and index 1 is
    // "Third one".
    const auto limited = ResponseParser::cards(
        cardsReply(QStringLiteral(
            R"({"title": "First one"}, {"title": "Ok"}, {"title": "Third one"}, {"title": "Fourth one"})")),
        3);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->cards.size(), 3);
    EXPECT_EQ(limited->cards[1].title, QStringLiteral("Third one"));
    // A limit of 1 keeps one card out of two usable ones.
    EXPECT_EQ(
        ResponseParser::cards(cardsReply(QStringLiteral(R"({"title": "A b c"}, {"title": "D e f"})")), 1)
            ->cards.size(),
        1);
    // A limit of 0 keeps no cards, and a deal with no cards fails.
    EXPECT_FALSE(ResponseParser::cards(cardsReply(QStringLiteral(R"({"title": "A b c"})")), 0));
}

// In order: no object; an empty cards array; ends given as a string; a card without a title; a
// door that is a number; no cards member; and a trailing second object, which puts both objects
// into one span that is not a valid single object.
TEST(ResponseParser, UnreadableRepliesFail)
{
    const QString replies[] = {
        QStringLiteral("I could not think of anything."),
        QStringLiteral("Here you go:\n```json\n{\"cards\": []}\n```"),
        cardsReply(QStringLiteral(R"({"title": "Budget first", "ends": "false"})")),
        cardsReply(QStringLiteral(R"({"body": "no title"})")),
        cardsReply(QStringLiteral(R"({"title": "Budget first", "doors": [3]})")),
        QStringLiteral(R"({"deckTitle": "x"})"),
        QStringLiteral(R"({"cards": [{"title": "Budget first"}]} {"more": 1})"),
    };
    for (const QString& reply : replies) {
        const auto deal = ResponseParser::cards(reply, 3);
        ASSERT_FALSE(deal) << reply.toStdString();
        EXPECT_EQ(deal.error(), AIError::unreadable());
    }
}

// Doors lose list numbering and arrows, filler labels and duplicates are dropped, at most four are
// kept, and labels over the word limit are dropped rather than cut.
TEST(ResponseParser, DoorsAreCleaned)
{
    const auto doors = ResponseParser::doors(QStringLiteral(
        R"({"doors": ["1. What would this cost?", "\u2192 How long would it take? \u2192", "Next", "keep going!", "What would this cost?"]})"));
    ASSERT_TRUE(doors);
    EXPECT_EQ(labels(*doors), (QStringList { "What would this cost?", "How long would it take?" }));
    // Plain string doors carry no operation or target and are not marked byUser, and each door
    // gets its own id.
    EXPECT_FALSE(doors->first().operation.has_value());
    EXPECT_FALSE(doors->first().byUser);
    EXPECT_FALSE(doors->first().targetID.has_value());
    EXPECT_NE(doors->at(0).id, doors->at(1).id);

    const auto six = ResponseParser::doors(
        QStringLiteral(R"({"doors": ["a b1", "a b2", "a b3", "a b4", "a b5", "a b6"]})"));
    EXPECT_EQ(labels(*six), (QStringList { "a b1", "a b2", "a b3", "a b4" }));

    // The 25-word door is dropped whole and the 24-word door stays.
    const auto lengths = ResponseParser::doors(
        QStringLiteral(R"({"doors": ["%1", "%2"]})").arg(numberedWords(25), numberedWords(24)));
    EXPECT_EQ(labels(*lengths), QStringList { numberedWords(24) });

    // Object doors may give their label as "label" or "text" and their operation as
    // "reasoningOperation", "op" or "operation"; the non-string label 5 gives way to "text".
    const auto tolerant = ResponseParser::doors(QStringLiteral(
        R"({"doors": [{"text": "Why does it work?", "reasoningOperation": "why"}, {"label": 5, "text": "What else helps?", "op": " compare  it "}, {"label": "Ends with a stop.", "operation": ""}]})"));
    ASSERT_TRUE(tolerant);
    EXPECT_EQ(
        labels(*tolerant), (QStringList { "Why does it work?", "What else helps?", "Ends with a stop" }));
    EXPECT_EQ(tolerant->at(0).operation, QStringLiteral("why"));
    // Inner runs of whitespace in the operation collapse to single spaces and the ends are
    // trimmed.
    EXPECT_EQ(tolerant->at(1).operation, QStringLiteral("compare it"));
    // An empty operation stays an empty string, not an absent value.
    EXPECT_EQ(tolerant->at(2).operation, QString());

    // When every door is dropped, the reply fails as unreadable.
    EXPECT_EQ(ResponseParser::doors(QStringLiteral(R"({"doors": ["Next", "Go on."]})")).error(),
        AIError::unreadable());
    // A null entry makes the whole door list fail.
    EXPECT_FALSE(ResponseParser::doors(QStringLiteral(R"({"doors": [null]})")));
}

TEST(ResponseParser, TextAndBridgeReplies)
{
    // The text is trimmed, the markdown link becomes its link text, and the numeric marker [2] is
    // removed together with the space before it.
    const auto text = ResponseParser::textWithSources(QStringLiteral(
        R"({"text": "  See [the guide](https://example.com/g) [2].\n\n- one\n", "sources": [{"url": "https://example.com/g", "title": "Guide"}]})"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->first, QStringLiteral("See the guide.\n\n- one"));
    ASSERT_EQ(text->second.size(), 1);
    // A source given without a claim keeps the claim absent.
    EXPECT_FALSE(text->second[0].claim.has_value());
    // Text that is only a marker becomes empty after cleaning, and empty text is unreadable.
    EXPECT_EQ(ResponseParser::text(QStringLiteral(R"({"text": " [1] "})")).error(), AIError::unreadable());

    const QString card = QStringLiteral(R"({"title": "Both need repetition"})");
    // The result is an Expected holding an optional: a readable reply can still carry no bridge.
    const auto bridge = ResponseParser::bridge(QStringLiteral(
        R"({"found": true, "from": "c3 ", "to": "[c5]", "cards": [%1, {"title": "Second card"}]})")
                                                   .arg(card));
    ASSERT_TRUE(bridge && bridge->has_value());
    // The from and to references come back exactly as given, without trimming or bracket removal.
    EXPECT_EQ((*bridge)->fromRef, QStringLiteral("c3 "));
    EXPECT_EQ((*bridge)->toRef, QStringLiteral("[c5]"));
    // Only the first of the two cards becomes the bridge card.
    EXPECT_EQ((*bridge)->card.title, QStringLiteral("Both need repetition"));
    // Each of these replies reads but gives no bridge: an empty "to", found false, no cards, or
    // only an unusable card.
    for (const QString& none :
        { QStringLiteral(R"({"found": true, "from": "c3", "to": "", "cards": [%1]})").arg(card),
            QStringLiteral(R"({"found": false, "from": "c3", "to": "c4", "cards": [%1]})").arg(card),
            QStringLiteral(R"({"found": true, "from": "c3", "to": "c4", "cards": []})"),
            QStringLiteral(R"({"found": true, "from": "c3", "to": "c4", "cards": [{"title": "Ok"}]})") }) {
        const auto absent = ResponseParser::bridge(none);
        ASSERT_TRUE(absent) << none.toStdString();
        EXPECT_FALSE(absent->has_value()) << none.toStdString();
    }
    // A reply missing found and cards fails instead of giving no bridge.
    EXPECT_FALSE(ResponseParser::bridge(QStringLiteral(R"({"from": "c3"})")));
}

// Builds a citation from UTF-8 strings and leaves its last two members as std::nullopt.
WebCitation citation(const char* url, const char* title, const QString& content = QString())
{
    return WebCitation { QString::fromUtf8(url), QString::fromUtf8(title), content, std::nullopt,
        std::nullopt };
}

TEST(ResponseParser, ReferencesResolveAgainstCitations)
{
    const QList<WebCitation> citations {
        citation("https://www.example.com/a", "Cheap flights explained - Travel Guide",
            QStringLiteral("Body text.")),
        citation("https://example.com/b", "A guide - Travel"),
        citation("https://other.org/c", "Other"),
    };
    const QList<SourceRef> refs {
        SourceRef { QStringLiteral("https://example.com/a?x=1"), QStringLiteral(""),
            QStringLiteral(" supports  it ") },
        SourceRef { QStringLiteral("https://example.com/a"), QStringLiteral(""), std::nullopt },
        SourceRef { QStringLiteral("https://nowhere.net/"), QStringLiteral("No match"), std::nullopt },
    };
    // Three refs give two sources, page a once and page b; other.org/c and the ref to nowhere.net
    // give none.
    const QList<WebSource> sources = ResponseParser::resolve(refs, citations, false);
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].url, QStringLiteral("https://www.example.com/a"));
    // The " - Travel Guide" suffix is removed from this title, while page b's title keeps its own
    // " - Travel" suffix.
    EXPECT_EQ(sources[0].title, QStringLiteral("Cheap flights explained"));
    EXPECT_EQ(sources[0].domain, QStringLiteral("example.com"));
    EXPECT_EQ(sources[0].claim, QStringLiteral("supports it"));
    // The snippet comes from the citation's content.
    EXPECT_EQ(sources[0].snippet, QStringLiteral("Body text."));
    EXPECT_EQ(sources[1].url, QStringLiteral("https://example.com/b"));
    EXPECT_EQ(sources[1].title, QStringLiteral("A guide - Travel"));

    QList<WebCitation> six;
    for (int i = 0; i < 6; ++i)
        six.append(citation(QStringLiteral("https://s%1.com/").arg(i).toUtf8().constData(), "Page"));
    const QList<SourceRef> unmatched { SourceRef {
        QStringLiteral("https://x.io"), QString(), std::nullopt } };
    // With the fallback set and no ref matching, the first citations are used, four of the six.
    const QList<WebSource> fallback = ResponseParser::resolve(unmatched, six, true);
    ASSERT_EQ(fallback.size(), 4);
    // Fallback sources carry an empty claim, not an absent one.
    EXPECT_EQ(fallback[3].claim, QString());
    EXPECT_TRUE(ResponseParser::resolve(unmatched, six, false).isEmpty());
    // With no citations there is nothing to fall back on, so the result is empty.
    EXPECT_TRUE(ResponseParser::resolve(refs, {}, true).isEmpty());
}

// A snippet ends on a sentence end when that end is far enough in; otherwise it is cut at 240
// characters and an ellipsis is added.
TEST(ResponseParser, SnippetsEndOnASentenceOrAnEllipsis)
{
    // The full stop is at index 49, too early to end on, so the first 240 characters are kept and
    // the ellipsis character is appended.
    QString early = QString(49, u'a') + u'.' + QString(250, u'b');
    EXPECT_EQ(ResponseParser::snippet(early), early.left(240) + QChar(0x2026));
    // The full stop is at index 199, so the snippet is the first 200 characters and ends on it.
    QString late = QString(199, u'a') + u'.' + QString(100, u'b');
    EXPECT_EQ(ResponseParser::snippet(late), late.left(200));
    // The heading and list-item lines go, the trailing dots after "Kept line" are dropped, and the
    // remaining lines are joined with spaces.
    EXPECT_EQ(ResponseParser::snippet(QStringLiteral("# Heading\nKept line...\n- list item\nmore")),
        QStringLiteral("Kept line more"));
}

} // namespace
} // namespace qh
