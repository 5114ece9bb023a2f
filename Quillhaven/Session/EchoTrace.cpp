/*
 * Builds the echo scout's diagnostic lines and writes them to standard error, only when
 * QUILLHAVEN_DEBUG_AI is exactly "1". The line builders produce text whether or not tracing is on.
 */
#include "Session/EchoTrace.h"

#include <cstdio>

namespace qh::EchoTrace {

bool enabled()
{
    // Read on every call, so changing the variable takes effect from the next line.
    return qgetenv("QUILLHAVEN_DEBUG_AI") == "1";
}

void write(const QString& line)
{
    if (!enabled())
        return;
    const QByteArray bytes = (line + u'\n').toUtf8();
    // One fwrite for the whole line, flushed straight away, so the line shows up at once.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString cooldownLine(qint64 since)
{
    return QStringLiteral("ECHO cooldown since=") + QString::number(since);
}

QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            // A title from another deck must not break the line or drive the terminal.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

QString shortlistLine(qsizetype poolSize, const QList<EchoFinder::Match>& shortlist)
{
    QStringList entries;
    // The score is printed with two decimals, 0.0712 as 0.07. Title and score are then quoted
    // together as one string.
    for (const EchoFinder::Match& match : shortlist)
        entries.append(quoted(match.card.title + u' ' + QString::asprintf("%.2f", match.score)));
    return QStringLiteral("ECHO pool=") + QString::number(poolSize) + QStringLiteral(" shortlist=[")
        + entries.join(QStringLiteral(", ")) + u']';
}

QString saidNoLine()
{
    return QStringLiteral("ECHO model said no");
}

} // namespace qh::EchoTrace
