/*
 * Reads a stream of newline-separated JSON lines whose "stream_event" entries carry message and
 * content-block events, and reports the output text as it grows. append splits arriving bytes into
 * whole lines and keeps back a partial last line; finish reads that leftover. consume tracks which
 * block index is the "StructuredOutput" tool call and which is text. The tool call's JSON pieces
 * are preferred; plain text is reported only while no such call has appeared and the text starts
 * with "{".
 */
#include "Providers/ClaudeCardStream.h"

#include "Support/Json.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qh {

namespace {

// Whether the text, white space at its start aside, begins with "{".
bool beginsWithBrace(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return c == QLatin1Char('{');
    return false;
}

} // namespace

void ClaudeCardStream::append(QByteArrayView bytes, const PartialTextCallback& onPartial)
{
    m_buffer.append(bytes);
    qsizetype start = 0;
    qsizetype newline;
    // m_scanned marks how far the kept bytes were already searched, so a long line arriving in
    // many chunks is not searched again from its start; after each line break, the search starts
    // just past it.
    while ((newline = m_buffer.indexOf('\n', std::max(start, m_scanned))) >= 0) {
        consume(QByteArrayView(m_buffer).sliced(start, newline - start), onPartial);
        start = newline + 1;
        m_scanned = start;
    }
    // Drops only the consumed lines; an unfinished last line stays, and since it holds no line
    // break, none of it needs searching again.
    m_buffer.remove(0, start);
    m_scanned = m_buffer.size();
}

void ClaudeCardStream::finish(const PartialTextCallback& onPartial)
{
    // Reads a last line that has no line feed; the buffer is emptied first so that a later append
    // starts clean.
    const QByteArray rest = std::exchange(m_buffer, QByteArray());
    m_scanned = 0;
    if (!rest.isEmpty())
        consume(rest, onPartial);
}

void ClaudeCardStream::consume(QByteArrayView line, const PartialTextCallback& onPartial)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray());
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    if (object.value(QLatin1StringView("type")).toString() != QLatin1StringView("stream_event"))
        return;
    const QJsonValue eventValue = object.value(QLatin1StringView("event"));
    if (!eventValue.isObject())
        return;
    const QJsonObject event = eventValue.toObject();
    const std::optional<qint64> index = Json::integer(event.value(QLatin1StringView("index")));
    const QJsonValue typeValue = event.value(QLatin1StringView("type"));
    if (!typeValue.isString())
        return;
    const QString type = typeValue.toString();
    const auto report = [&](const QString& text) {
        if (onPartial)
            onPartial(text);
    };

    // A new message forgets block indexes and text, but m_sawStructured stays set, so text blocks
    // of later messages stay unreported once a tool call has been seen.
    if (type == QLatin1StringView("message_start")) {
        m_structuredIndex.reset();
        m_textIndex.reset();
        m_text.clear();
    } else if (type == QLatin1StringView("content_block_start")) {
        const QJsonValue block = event.value(QLatin1StringView("content_block"));
        if (!block.isObject())
            return;
        const QString blockType = block[QLatin1StringView("type")].toString();
        if (blockType == QLatin1StringView("tool_use")
            && block[QLatin1StringView("name")].toString() == QLatin1StringView("StructuredOutput")) {
            m_structuredIndex = index;
            m_structured.clear();
            m_sawStructured = true;
        } else if (blockType == QLatin1StringView("text")) {
            m_textIndex = index;
        }
    } else if (type == QLatin1StringView("content_block_delta")) {
        const QJsonValue deltaValue = event.value(QLatin1StringView("delta"));
        if (!deltaValue.isObject() || !index)
            return;
        const QJsonObject delta = deltaValue.toObject();
        const QString deltaType = delta.value(QLatin1StringView("type")).toString();
        // Each report passes the whole JSON so far, not only the new piece.
        if (m_structuredIndex && *m_structuredIndex == *index
            && deltaType == QLatin1StringView("input_json_delta")
            && delta.value(QLatin1StringView("partial_json")).isString()) {
            m_structured += delta.value(QLatin1StringView("partial_json")).toString();
            report(m_structured);
            return;
        }
        if (m_sawStructured || !m_textIndex || *m_textIndex != *index)
            return;
        if (deltaType == QLatin1StringView("text_delta")
            && delta.value(QLatin1StringView("text")).isString()) {
            m_text += delta.value(QLatin1StringView("text")).toString();
            // Text that does not start with "{" after leading spaces, such as prose before an
            // answer, is kept but not reported.
            if (beginsWithBrace(m_text))
                report(m_text);
        }
    } else if (type == QLatin1StringView("content_block_stop")) {
        // Once a block stops, later deltas carrying its index are ignored.
        if (index == m_structuredIndex)
            m_structuredIndex.reset();
        if (index == m_textIndex)
            m_textIndex.reset();
    }
}

} // namespace qh
