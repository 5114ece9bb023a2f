/*
 * Checks that ClaudeCardStream reports the same growing card texts through its callback however
 * its output is cut into chunks. The helpers each build one newline-ended stream_event line: a
 * block start for a StructuredOutput tool or for text, a JSON or text delta, a block stop, or a
 * message start. partialsOf feeds one stream through a split function, calls finish and collects
 * every callback text. partialsWherever compares a whole feed against every two-way cut and a
 * byte-by-byte feed. The table test then checks the result against the expected texts.
 */
#include "Providers/ClaudeCardStream.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// Wraps an event body in the outer stream_event line. The trailing newline ends the line, so a
// reader that works line by line treats it as complete.
QByteArray streamEvent(const QByteArray& body)
{
    return R"({"type":"stream_event","event":)" + body + "}\n";
}

QByteArray structuredStart(int index)
{
    // A tool_use block named StructuredOutput with empty input. The cases show that the
    // input_json_delta pieces on the same index are what get reported.
    return streamEvent(R"({"type":"content_block_start","index":)" + QByteArray::number(index)
        + R"(,"content_block":{"type":"tool_use","name":"StructuredOutput","input":{}}})");
}

QByteArray textStart(int index)
{
    return streamEvent(R"({"type":"content_block_start","index":)" + QByteArray::number(index)
        + R"(,"content_block":{"type":"text","text":""}})");
}

QByteArray jsonDelta(int index, const QByteArray& piece)
{
    // piece is placed inside a JSON string without escaping, so callers pass escaped text. For
    // example, jsonDelta(1, R"({\"a)") carries the partial_json text {"a.
    return streamEvent(R"({"type":"content_block_delta","index":)" + QByteArray::number(index)
        + R"(,"delta":{"type":"input_json_delta","partial_json":")" + piece + "\"}}");
}

QByteArray textDelta(int index, const QByteArray& piece)
{
    return streamEvent(R"({"type":"content_block_delta","index":)" + QByteArray::number(index)
        + R"(,"delta":{"type":"text_delta","text":")" + piece + "\"}}");
}

QByteArray stop(int index)
{
    return streamEvent(R"({"type":"content_block_stop","index":)" + QByteArray::number(index) + "}");
}

// Built at namespace scope, before any test runs.
const QByteArray messageStart = streamEvent(R"({"type":"message_start","message":{}})");

// split receives a feed function, and each call to it appends one chunk to the same stream. finish
// runs once afterwards, so a last line without a newline is still read, as the "last line without
// newline" case expects.
template<class Split>
QStringList partialsOf(Split split)
{
    ClaudeCardStream stream;
    QStringList partials;
    const PartialTextCallback onPartial = [&](const QString& text) { partials.append(text); };
    split([&](QByteArrayView piece) { stream.append(piece, onPartial); });
    stream.finish(onPartial);
    return partials;
}

// The callback texts of the whole output, checked to be the same when it arrives cut in
// two at every byte and byte by byte.
QStringList partialsWherever(const QByteArray& output)
{
    const QStringList whole = partialsOf([&](auto feed) { feed(output); });
    // cut runs from 0 up to the size inclusive, so an empty first chunk and an empty last chunk
    // are both tried.
    for (qsizetype cut = 0; cut <= output.size(); ++cut) {
        const QStringList split = partialsOf([&](auto feed) {
            feed(QByteArrayView(output).first(cut));
            feed(QByteArrayView(output).sliced(cut));
        });
        EXPECT_EQ(split, whole) << "cut at byte " << cut;
        // Stops at the first mismatch, so a failing parser reports one cut rather than one failure
        // per byte.
        if (split != whole)
            break;
    }
    EXPECT_EQ(partialsOf([&](auto feed) {
        for (qsizetype i = 0; i < output.size(); ++i)
            feed(QByteArrayView(output).sliced(i, 1));
    }),
        whole);
    return whole;
}

TEST(ClaudeCardStreamTests, ReportsTheGrowingCardWhereverTheOutputIsCut)
{
    // Each case lists its callback texts in order. In "structured pieces joined", the first delta
    // reports {"a and the second reports {"a":1}, while the system, message_start and result lines
    // add nothing. In "other index ignored", only the delta on the structured block's index 1
    // counts.
    const struct {
        const char* name;
        QByteArray output;
        QStringList partials;
    } cases[] = {
        { "structured pieces joined",
            R"({"type":"system","subtype":"init"})"
            "\n" + messageStart
                + structuredStart(1) + jsonDelta(1, R"({\"a)") + jsonDelta(1, R"(\":1})") + stop(1)
                + R"({"type":"result","result":"x"})",
            { R"({"a)", R"({"a":1})" } },
        { "other index ignored", structuredStart(1) + jsonDelta(2, "x") + jsonDelta(1, "y"), { "y" } },
        { "text never again once structured started",
            textStart(0) + textDelta(0, "{") + structuredStart(1) + messageStart + textStart(0)
                + textDelta(0, "{b"),
            { "{" } },
        { "prose never reported", textStart(0) + textDelta(0, "Here ") + textDelta(0, "{a}"), {} },
        { "newline before brace kept", textStart(0) + textDelta(0, R"(\n{)") + textDelta(0, "}"),
            { "\n{", "\n{}" } },
        { "message start empties the text",
            textStart(0) + textDelta(0, "{a") + messageStart + textStart(0) + textDelta(0, "{b"),
            { "{a", "{b" } },
        { "broken lines change nothing",
            textStart(0)
                + streamEvent(R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"{x"}})")
                + streamEvent(R"({"index":0,"delta":{"type":"text_delta","text":"{y"}})") + "not json\n"
                + R"({"type":"other","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"{z"}}})"
                  "\n"
                + textDelta(0, "{w"),
            { "{w" } },
        { "stopped text block",
            textStart(0) + textDelta(0, "{a") + stop(0) + textDelta(0, "b") + textStart(0)
                + textDelta(0, "c"),
            { "{a", "{ac" } },
        { "last line without newline", structuredStart(0) + jsonDelta(0, "{").chopped(1), { "{" } },
    };
    // SCOPED_TRACE adds the case name to every failure raised inside partialsWherever.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(partialsWherever(c.output), c.partials);
    }
}

} // namespace
} // namespace qh
