/*
 * Parses one HTTP request step by step as feed() hands over bytes from a connection. feed()
 * appends to a buffer and scans only the new bytes for the blank line that ends the head.
 * readHeader() then takes the method, the path without its query, Host, Origin, the bearer token
 * and Content-Length. takeBodyIfComplete() slices out exactly that many body bytes once they are
 * buffered. The state moves once from Incomplete to Complete or Invalid and then stays there, and
 * on completion the buffer is freed so only the body is kept.
 */
#include "AgentBridge/HttpRequest.h"

#include <QStringList>

namespace qh {
namespace {

// White space other than line breaks: spaces, tabs and the Unicode space separators.
bool isHeaderBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHeaderText(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHeaderBlank(text[start]))
        ++start;
    while (end > start && isHeaderBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start).toString();
}

// A decimal integer with at most one leading sign that fits 64 bits.
std::optional<qint64> contentLengthValue(const QString& text)
{
    // Example: "+42" gives 42 and "-5" gives -5, which readHeader later rejects because it is
    // negative; "", "+" and "4 2" give none.
    QStringView digits = text;
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Checked before multiplying so the value never overflows: 9223372036854775807 is
        // accepted, while 9223372036854775808 fails at its last digit.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace

HttpRequest::State HttpRequest::feed(QByteArrayView bytes)
{
    // A settled request neither appends nor parses again, so bytes that arrive after the body are
    // not buffered.
    if (m_state != State::Incomplete)
        return m_state;
    m_buffer.append(bytes);
    if (m_bodyStart < 0) {
        // Only the bytes not searched yet, with three before them for a split CR LF CR LF.
        const qsizetype from = std::max<qsizetype>(0, m_searchedUpTo - 3);
        // Example: if one read ends with "\r\n\r" and the next brings only "\n", starting three
        // bytes back still finds the terminator across the two reads.
        const qsizetype end = m_buffer.indexOf("\r\n\r\n", from);
        if (end < 0) {
            m_searchedUpTo = m_buffer.size();
            // With no blank line yet, the head may grow only to maximumSize bytes before the
            // request is given up as invalid.
            if (m_buffer.size() > maximumSize)
                m_state = State::Invalid;
            return m_state;
        }
        if (!readHeader(QByteArrayView(m_buffer).first(end))) {
            m_state = State::Invalid;
            return m_state;
        }
        // The four terminator bytes are skipped; any body bytes that came in the same read as the
        // head are already in the buffer.
        m_bodyStart = end + 4;
    }
    takeBodyIfComplete();
    return m_state;
}

bool HttpRequest::readHeader(QByteArrayView header)
{
    const QStringList lines = QString::fromUtf8(header).split(QStringLiteral("\r\n"));
    // A request line with fewer than two words, such as a method alone, fails the whole request.
    // lines.first() always exists because split yields at least one element even for an empty
    // head.
    const QStringList requestLine = lines.first().split(u' ', Qt::SkipEmptyParts);
    if (requestLine.size() < 2)
        return false;
    m_method = requestLine.at(0);
    // "/mcp/abc?x=1" gives "/mcp/abc"; a target of only "?x" leaves the path empty.
    const QStringList targetParts = requestLine.at(1).split(u'?', Qt::SkipEmptyParts);
    m_path = targetParts.isEmpty() ? QString() : targetParts.first();

    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The name is the first non-empty text before a colon, the value all after it.
        QStringView line = lines.at(i);
        // Leading colons are dropped first, so ":host: a" is read as a Host header with the value
        // "a".
        while (!line.isEmpty() && line.front() == u':')
            line = line.sliced(1);
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0
            && trimmedHeaderText(line.first(colon)).compare(QLatin1StringView("host"), Qt::CaseInsensitive)
                == 0)
            ++m_hostHeaders; // an empty one counts too
        // Lines with no name or no value are skipped, so a Content-Length with nothing after its
        // colon leaves the length at its default of 0.
        if (colon <= 0 || colon + 1 >= line.size())
            continue;
        const QString name = trimmedHeaderText(line.first(colon)).toLower();
        const QString value = trimmedHeaderText(line.sliced(colon + 1));
        if (name == QLatin1StringView("content-length")) {
            const auto length = contentLengthValue(value);
            if (!length)
                return false;
            m_contentLength = *length; // the last one counts
        } else if (name == QLatin1StringView("host")) {
            m_host = value;
        } else if (name == QLatin1StringView("origin")) {
            m_hasOrigin = true;
        } else if (name == QLatin1StringView("authorization")) {
            // Only exactly two words count: "Bearer abc" sets the token, while "Bearer" alone or
            // "Bearer a b" leaves it empty.
            const QStringList words = value.split(u' ', Qt::SkipEmptyParts);
            if (words.size() == 2
                && words.first().compare(QLatin1StringView("bearer"), Qt::CaseInsensitive) == 0)
                m_bearerToken = words.last();
        }
    }
    // An Origin header with nothing after its colon still names a browser page.
    for (qsizetype i = 1; i < lines.size() && !m_hasOrigin; ++i)
        m_hasOrigin = trimmedHeaderText(
                          QStringView(lines.at(i)).first(std::max<qsizetype>(0, lines.at(i).indexOf(u':'))))
                          .compare(QLatin1StringView("origin"), Qt::CaseInsensitive)
            == 0;
    // A negative or too-large length fails the head; with no Content-Length the body is empty and
    // the request completes at once.
    return m_contentLength >= 0 && m_contentLength <= maximumSize;
}

void HttpRequest::takeBodyIfComplete()
{
    // Waits while fewer than Content-Length bytes follow the head; any bytes beyond that count are
    // not part of the body.
    if (m_buffer.size() - m_bodyStart < m_contentLength)
        return;
    m_body = m_buffer.sliced(m_bodyStart, qsizetype(m_contentLength));
    m_buffer.clear();
    m_buffer.squeeze();
    m_state = State::Complete;
}

} // namespace qh
