/*
 * Checks ChatReplyReader::read, which turns a whole non-streamed reply, status and raw bytes, into
 * the first choice's text or a failure, and gathers url_citation annotations into a CitationBox.
 * Failures go through the shared ChatFailureMapper, so an error object wins over choices even in a
 * 200. collectCitations is also tested on its own.
 */
#include "Providers/ChatReplyReader.h"

#include "core/Providers/ProviderTestPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace qh {
namespace {

// One mapper for all tests, built at namespace scope for a local custom endpoint.
const ChatFailureMapper mapper(
    ProviderConfig(ProviderConfig::Kind::Custom, QUrl("http://127.0.0.1:8080/v1"), std::nullopt, "local"));

struct PlainCase {
    const char* name;
    int status;
    QByteArray body;
    Expected<QString, AIError> expected;
};

TEST(ChatReplyReader, ReadsTheFirstChoiceOrSaysWhyNot)
{
    // Only the first choice counts, and its string content is kept exactly, spaces included. Array
    // content joins the text of the parts that have it. A reply whose text comes out empty is
    // unreadable, as are bodies that are not a JSON object and first choices or messages of the
    // wrong type.
    const PlainCase cases[] = {
        { "string content kept untrimmed", 200, R"({"choices":[{"message":{"content":" {\"a\":1} "}},{}]})",
            QString(" {\"a\":1} ") },
        { "parts joined, parts without text skipped", 200,
            R"({"choices":[{"message":{"content":[{"text":"a"},{"type":"image_url"},{"text":"b"}]}}]})",
            QString("ab") },
        { "empty content", 200, R"({"choices":[{"message":{"content":""}}]})",
            Unexpected(AIError::unreadable()) },
        { "parts without any text", 200, R"({"choices":[{"message":{"content":[{"type":"x"}]}}]})",
            Unexpected(AIError::unreadable()) },
        { "no choices", 200, R"({"choices":[]})", Unexpected(AIError::unreadable()) },
        { "choice not an object", 200, R"({"choices":["x"]})", Unexpected(AIError::unreadable()) },
        { "message not an object", 200, R"({"choices":[{"message":"hi"}]})",
            Unexpected(AIError::unreadable()) },
        { "not JSON", 200, "<html>", Unexpected(AIError::unreadable()) },
        { "a JSON array", 200, "[1]", Unexpected(AIError::unreadable()) },
        { "error inside a 200", 200, R"({"error":{"code":402},"choices":[{"message":{"content":"x"}}]})",
            Unexpected(AIError::noCredits()) },
        { "error status", 503, R"({"error":{"message":"busy"}})", Unexpected(AIError::server("busy")) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CitationBox citations;
        const auto result = ChatReplyReader::read(c.status, c.body, false, mapper, citations);
        // ASSERT ends the test at a row whose outcome kind differs, so the lines below only read
        // the side that exists.
        ASSERT_EQ(result.hasValue(), c.expected.hasValue());
        if (result) {
            EXPECT_EQ(*result, *c.expected);
        } else {
            // error() gives a failure record; its error field holds the AIError to compare.
            EXPECT_EQ(result.error().error, c.expected.error());
        }
    }
}

TEST(ChatReplyReader, GathersCitedPagesOncePerAddress)
{
    // Citations are keyed by URL. The second a.example entry is dropped, an empty URL is skipped,
    // a non-string title becomes empty, and a url_citation that is not an object is ignored. No
    // type field is required.
    const QByteArray body = R"({"choices":[{"message":{"content":"x","annotations":[
        {"type":"url_citation","url_citation":{"url":"https://a.example","title":"A","content":"alpha"}},
        {"url_citation":{"url":"https://a.example","title":"again"}},
        {"url_citation":{"url":"","title":"empty"}},
        {"url_citation":{"url":"https://b.example","title":7}},
        {"url_citation":"https://c.example"}]}}]})";
    CitationBox citations;
    ASSERT_TRUE(ChatReplyReader::read(200, body, false, mapper, citations));
    const QList<WebCitation> expected = {
        { "https://a.example", "A", "alpha", std::nullopt, std::nullopt },
        { "https://b.example", "", "", std::nullopt, std::nullopt },
    };
    EXPECT_EQ(citations.all(), expected);
}

TEST(ChatReplyReader, IgnoresAnnotationListsWithAnythingButObjects)
{
    CitationBox citations;
    QJsonArray mixed;
    mixed.append(QJsonObject { { "url_citation", QJsonObject { { "url", "https://a.example" } } } });
    mixed.append(3);
    // A list holding even one non-object is dropped whole, so its valid first entry is not kept
    // either; the next call shows that a value which is not an array adds nothing.
    ChatReplyReader::collectCitations(mixed, citations);
    ChatReplyReader::collectCitations(QJsonValue("https://a.example"), citations);
    EXPECT_TRUE(citations.all().isEmpty());
}

} // namespace
} // namespace qh
