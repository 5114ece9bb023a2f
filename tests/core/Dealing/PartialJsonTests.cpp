#include "Dealing/PartialJson.h"
#include "Dealing/PartialReplyReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

namespace qh {
namespace {

QString fixture(const char* name)
{
    QFile file(QStringLiteral(QH_FIXTURES_DIR "/dealing/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

QList<PartialCardFields> cardsByFullReading(QStringView text)
{
    const std::optional<QJsonObject> reply = PartialJson::parse(text);
    return reply ? PartialCardFields::listFrom(*reply) : QList<PartialCardFields> {};
}

TEST(PartialJson, ClosesWhatIsOpenAndDropsWhatMayStillGrow)
{
    struct Case {
        const char* text;
        const char* completed; // nullptr: nothing
    };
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
    EXPECT_FALSE(PartialJson::parse(u"no object here").has_value());
    EXPECT_FALSE(PartialJson::parse(u"{this is not json}").has_value());
    EXPECT_FALSE(PartialJson::parse(u"{\"a\":1e+").has_value());
    EXPECT_EQ(PartialJson::parse(u"{\"a\": [1, 2")->value(u"a").toArray().size(), 1);
}

TEST(PartialCardFields, ReadsOnlyFinishedStringsAndDoorsWithAnOpKey)
{
    const auto cards = cardsByFullReading(
        uR"({"cards": [{"type": "idea", "title": "Budget first", "body": "x", "doors": [{"label": "Why now?", "op": "why"}, {"label": "And then?", "op)");
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].type, QStringLiteral("idea"));
    EXPECT_EQ(cards[0].title, QStringLiteral("Budget first"));
    EXPECT_EQ(cards[0].doorLabels, QList<QString> { QStringLiteral("Why now?") });

    const auto withOpKey = cardsByFullReading(uR"({"cards": [{"doors": [{"label": "And then?", "op": "ex)");
    EXPECT_EQ(withOpKey[0].doorLabels, QList<QString> { QStringLiteral("And then?") });
    EXPECT_TRUE(cardsByFullReading(uR"({"cards": [{"title": "A"}, 3, {"title": "B"}]})").isEmpty());
    EXPECT_TRUE(cardsByFullReading(uR"({"cards": {"title": "A"}})").isEmpty());
}

// The incremental reader must see exactly what a full reading of the same prefix sees,
// whether the text arrives a character at a time or in larger pieces.
void expectReaderMatchesFullReading(const QString& reply, qsizetype chunk)
{
    PartialReplyReader reader;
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
        fixture("streamed-deal.json"),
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
    reader.read(QStringLiteral(R"({"cards": [{"title": "Other"})"));
    ASSERT_EQ(reader.cards().size(), 1);
    EXPECT_EQ(reader.cards()[0].title, QStringLiteral("Other"));
    reader.read(QStringLiteral(R"({"cards": [)"));
    EXPECT_TRUE(reader.cards().isEmpty());
}

} // namespace
} // namespace qh
