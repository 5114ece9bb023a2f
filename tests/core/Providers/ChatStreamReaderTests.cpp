/*
 * Checks ChatStreamReader, which takes server-sent event bytes in pieces of any size through feed
 * and collects delta text and citations. It moves to Ended on the end marker and to Failed on an
 * error event. Tests drive it through readInPieces, which records each text handed to the callback
 * and, after finish, copies state, text, citations and the error event into an Outcome.
 * readWherever repeats the read over every split of the bytes, so a pass shows that line buffering
 * does not depend on where pieces end.
 */
#include "Providers/ChatStreamReader.h"

#include "core/FixtureFiles.h"
#include "core/Providers/ProviderTestPrinters.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// Everything a read leaves behind; the defaulted equality lets split and whole reads be compared
// in one check.
struct Outcome {
    ChatStreamReader::State state;
    QString text;
    QStringList partials;
    QList<WebCitation> citations;
    QJsonObject errorEvent;

    bool operator==(const Outcome&) const = default;
};

template<class Split>
Outcome readInPieces(Split split)
{
    CitationBox citations;
    ChatStreamReader reader(citations);
    QStringList partials;
    const auto onText = [&](const QString& text) { partials.append(text); };
    // split receives a feed function and decides how the stream is cut; every piece goes to the
    // same reader, so a partial line carries over between calls.
    split([&](QByteArrayView piece) { reader.feed(piece, onText); });
    // finish runs after the last piece, so a line without its newline is still read.
    reader.finish(onText);
    return { reader.state(), reader.text(), partials, citations.all(), reader.errorEvent() };
}

// Reads the stream whole, then cut in two at every byte and byte by byte, and expects
// the same outcome each time.
Outcome readWherever(const QByteArray& stream)
{
    const Outcome whole = readInPieces([&](auto feed) { feed(stream); });
    // cut runs from 0 to the full size, so an empty first or last piece is also fed.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        const Outcome split = readInPieces([&](auto feed) {
            feed(QByteArrayView(stream).first(cut));
            feed(QByteArrayView(stream).sliced(cut));
        });
        EXPECT_EQ(split, whole) << "cut at byte " << cut;
        // Stops at the first differing cut, so one fault gives one failure rather than one per
        // byte.
        if (split != whole)
            break;
    }
    const Outcome byteByByte = readInPieces([&](auto feed) {
        for (qsizetype i = 0; i < stream.size(); ++i)
            feed(QByteArrayView(stream).sliced(i, 1));
    });
    EXPECT_EQ(byteByByte, whole);
    return whole;
}

TEST(ChatStreamReader, ReadsTheSameWhereverTheBytesAreSplit)
{
    const Outcome whole = readWherever(test::fixtureBytes(QStringLiteral("providers/stream.sse")));

    // The reply keeps its trailing spaces, and each partial is the whole text so far, not the
    // newest delta alone.
    const QString reply = QStringLiteral("{\"cards\":[\"Hé\"]}   ");
    EXPECT_EQ(whole.state, ChatStreamReader::State::Ended);
    EXPECT_EQ(whole.text, reply);
    EXPECT_EQ(
        whole.partials, (QStringList { "{\"cards\":[", QStringLiteral("{\"cards\":[\"Hé\"]}"), reply }));
    const QList<WebCitation> pages = {
        { "https://a.example", "A", "alpha", std::nullopt, std::nullopt },
        { "https://b.example", "", "", std::nullopt, std::nullopt },
    };
    EXPECT_EQ(whole.citations, pages);
}

// vLLM sends its error response as one more event of a stream that began with 200, in
// lines ended by carriage return and line feed; what came before it is no reply.
TEST(ChatStreamReader, StopsAtAnErrorResponseSentAsAnEvent)
{
    const Outcome whole
        = readWherever(test::fixtureBytes(QStringLiteral("providers/stream-error-object.sse")));
    // The text read before the error stays in text(), while the Failed state marks it as no reply.
    EXPECT_EQ(whole.state, ChatStreamReader::State::Failed);
    EXPECT_EQ(whole.text, "{\"cards\":[");
    EXPECT_EQ(whole.errorEvent.value("error").toObject(),
        (QJsonObject { { "message", "The engine stopped: out of memory" } }));
}

struct LineCase {
    const char* name;
    QByteArray bytes;
    ChatStreamReader::State state;
    QString text;
};

TEST(ChatStreamReader, JudgesEachLineByItsPayload)
{
    using State = ChatStreamReader::State;
    const QByteArray piece = R"({"choices":[{"delta":{"content":"x"}}]})";
    // The end marker may lack the space or carry padding and CRLF, but it must stand alone. Field
    // names are case-sensitive, so "Data:", "event:" and comment lines add nothing. A choices list
    // with any non-object drops the whole event. A bare CR does not end a line, so two events
    // joined by one form a single unreadable payload. After an error event, an error response or a
    // choice finished with reason error, later events and that choice's own delta add no text.
    const LineCase cases[] = {
        { "end marker without a space", "data:[DONE]\n" + ("data: " + piece + "\n"), State::Ended, "" },
        { "end marker padded", "data: \t[DONE]  \r\n", State::Ended, "" },
        { "end marker with more text is no marker", "data: [DONE] now\ndata: " + piece + "\n", State::Reading,
            "x" },
        { "unfinished last line still counts", "data: " + piece, State::Reading, "x" },
        { "payload padded with Unicode spaces", "data:\u00a0" + piece + "\u2003\n", State::Reading, "x" },
        { "other fields and cases are not data",
            "Data: " + piece + "\nevent: " + piece + "\n:" + piece + "\n", State::Reading, "" },
        { "a JSON array is skipped", "data: [1,2]\ndata: " + piece + "\n", State::Reading, "x" },
        { "choices not all objects",
            R"(data: {"choices":[{"delta":{"content":"y"}},3]})"
            "\n",
            State::Reading, "" },
        { "error event stops the reading",
            "data: " + piece + "\n"
                + R"(data: {"error":{"code":402}})"
                  "\n"
                + "data: " + piece + "\n",
            State::Failed, "x" },
        { "error response sent as an event",
            "data: " + piece + "\r\n"
                + R"(data: {"object":"error","message":"boom","code":400})"
                  "\r\n"
                + "data: " + piece + "\r\n",
            State::Failed, "x" },
        { "an object that is not \"error\" is an event",
            R"(data: {"object":"chat.completion.chunk","choices":[{"delta":{"content":"x"}}]})"
            "\n",
            State::Reading, "x" },
        { "choice finished with the reason error",
            "data: " + piece + "\n"
                + R"(data: {"choices":[{"index":0,"delta":{"content":"y"},"finish_reason":"error"}]})"
                  "\n",
            State::Failed, "x" },
        { "choice finished normally",
            R"(data: {"choices":[{"delta":{"content":"x"},"finish_reason":"stop"}]})"
            "\n",
            State::Reading, "x" },
        { "bare carriage returns do not end lines", "data: " + piece + "\rdata: " + piece + "\n",
            State::Reading, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fed whole; the finish call in readInPieces reads the unfinished last line.
        const Outcome outcome = readInPieces([&](auto feed) { feed(c.bytes); });
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.text, c.text);
    }
}

TEST(ChatStreamReader, HandsOnEachFailureAsAnErrorObject)
{
    struct FailureCase {
        const char* name;
        QByteArray event;
        QJsonObject error;
    };
    // An error member is handed on as it came, but an error response keeps only a string message
    // and drops its code. With no usable message, and for a finish reason of error, the error
    // object is empty.
    const FailureCase cases[] = {
        { "error member as it came", R"({"error":{"message":"Rate limited","code":429}})",
            { { "message", "Rate limited" }, { "code", 429 } } },
        { "error response: its message, not its code", R"({"object":"error","message":"boom","code":400})",
            { { "message", "boom" } } },
        { "error response without a message", R"({"object":"error","message":7})", {} },
        { "finish reason error", R"({"choices":[{"delta":{},"finish_reason":"error"}]})", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CitationBox citations;
        ChatStreamReader reader(citations);
        // The newline completes the line, so the state is set without a call to finish.
        reader.feed("data: " + c.event + "\n");
        EXPECT_EQ(reader.state(), ChatStreamReader::State::Failed);
        EXPECT_EQ(reader.errorEvent().value("error").toObject(), c.error);
    }
}

// In a stream only events with a delta add citations; annotations under message are skipped.
TEST(ChatStreamReader, SkipsAnnotationsOfEventsWithoutADelta)
{
    CitationBox citations;
    ChatStreamReader reader(citations);
    reader.feed(
        R"(data: {"choices":[{"message":{"annotations":[{"url_citation":{"url":"https://a.example"}}]}}]})"
        "\n");
    EXPECT_TRUE(citations.all().isEmpty());
}

} // namespace
} // namespace qh
