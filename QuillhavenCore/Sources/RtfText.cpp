#include "Sources/RtfText.h"

#include <QSet>
#include <QStringDecoder>

#include <vector>

namespace qh::RtfText {

namespace {

// Destinations whose content is not body text.
const QSet<QByteArray>& skippedDestinations()
{
    // These names are matched against control words anywhere in a group, not only at its start.
    static const QSet<QByteArray> words { "fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
        "fldinst", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "annotation", "xe", "tc", "bkmkstart", "bkmkend", "listtable", "listoverridetable",
        "revtbl", "rsidtbl", "generator", "themedata", "colorschememapping", "datastore", "latentstyles",
        "pgdsctbl", "filetbl", "nonshppict", "private", "userprops", "xmlnstbl", "mmathPr", "shpinst" };
    return words;
}

struct GroupState {
    bool skipped = false;
    int unicodeSkip = 1; // \ucN: fallback bytes after each \uN
};

class Reader {
public:
    explicit Reader(const QByteArray& rtf)
        : m_rtf(rtf)
    {
        // Windows-1252 is assumed until \ansicpgN says otherwise.
        setCodePage(1252);
    }

    QString run()
    {
        std::vector<GroupState> groups { GroupState {} };
        qsizetype i = 0;
        qsizetype pendingFallback = 0; // bytes still to skip after a \uN
        const qsizetype size = m_rtf.size();
        while (i < size) {
            const char c = m_rtf[i];
            GroupState& group = groups.back();
            if (c == '{') {
                flushBytes();
                groups.push_back(group);
                pendingFallback = 0;
                ++i;
                // "{\*\word" marks a destination a reader that does not know it skips.
                if (i + 1 < size && m_rtf[i] == '\\' && m_rtf[i + 1] == '*')
                    groups.back().skipped = true;
                continue;
            }
            if (c == '}') {
                flushBytes();
                // The outermost state is never popped, so extra closing braces still leave a state
                // to read.
                if (groups.size() > 1)
                    groups.pop_back();
                pendingFallback = 0;
                ++i;
                continue;
            }
            // Raw line breaks in RTF are not text; paragraphs come from \par and its kin.
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (c != '\\') {
                if (pendingFallback > 0)
                    --pendingFallback;
                else if (!group.skipped)
                    m_bytes.append(c);
                ++i;
                continue;
            }
            // A control symbol or control word.
            ++i;
            if (i >= size)
                break;
            const char next = m_rtf[i];
            if (next == '\'') {
                // Example: \'e9 reads "e9", yields byte 0xe9 and moves i past the quote and both
                // digits; unreadable hex is dropped, though it still uses up a fallback slot.
                const QByteArray hex = m_rtf.mid(i + 1, 2);
                i += 3;
                bool ok = false;
                const int byte = hex.toInt(&ok, 16);
                if (pendingFallback > 0) {
                    --pendingFallback;
                } else if (ok && !group.skipped) {
                    m_bytes.append(char(byte));
                }
                continue;
            }
            // Control symbols: escaped backslash and braces are literal, \~ and \_ become a
            // non-breaking space and a non-breaking hyphen, and any other symbol is dropped.
            if (!isLetter(next)) {
                ++i;
                if (pendingFallback > 0) {
                    --pendingFallback;
                    continue;
                }
                if (group.skipped)
                    continue;
                if (next == '\\' || next == '{' || next == '}')
                    m_bytes.append(next);
                else if (next == '~')
                    appendText(QStringLiteral("\u00A0"));
                else if (next == '_')
                    appendText(QStringLiteral("\u2011"));
                continue;
            }
            qsizetype end = i;
            while (end < size && isLetter(m_rtf[end]))
                ++end;
            const QByteArray word = m_rtf.mid(i, end - i);
            bool hasParameter = false;
            qint64 parameter = 0;
            // An optional minus and at most ten digits form the parameter; a minus with no digits
            // gives no parameter and is left as text.
            qsizetype digits = end;
            if (digits < size && m_rtf[digits] == '-')
                ++digits;
            const qsizetype digitsStart = digits;
            while (digits < size && m_rtf[digits] >= '0' && m_rtf[digits] <= '9' && digits - digitsStart < 10)
                ++digits;
            if (digits > digitsStart) {
                hasParameter = true;
                // The slice starts at end, so a leading minus is part of the parsed value.
                parameter = m_rtf.mid(end, digits - end).toLongLong();
                end = digits;
            }
            if (end < size && m_rtf[end] == ' ')
                ++end; // the delimiting space belongs to the control word
            i = end;
            // control may move i further on, for \bin.
            control(word, hasParameter, parameter, groups, pendingFallback, i);
        }
        flushBytes();
        return m_text;
    }

private:
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void control(const QByteArray& word, bool hasParameter, qint64 parameter, std::vector<GroupState>& groups,
        qsizetype& pendingFallback, qsizetype& i)
    {
        GroupState& group = groups.back();
        if (word == "bin") {
            // Binary data of the given length follows; never text.
            i += std::clamp<qint64>(hasParameter ? parameter : 0, 0, m_rtf.size() - i);
            return;
        }
        // These settings and destination names are handled before the fallback check, so they
        // never use up a fallback character and take effect even inside skipped groups.
        if (word == "ansicpg" && hasParameter) {
            flushBytes();
            setCodePage(int(parameter));
            return;
        }
        if (word == "uc" && hasParameter) {
            group.unicodeSkip = int(std::clamp<qint64>(parameter, 0, 16));
            return;
        }
        if (skippedDestinations().contains(word)) {
            // The current group, and every group nested in it, is skipped until its closing brace.
            group.skipped = true;
            return;
        }
        if (pendingFallback > 0) {
            // A control word counts as one fallback character.
            --pendingFallback;
            return;
        }
        if (group.skipped)
            return;
        if (word == "u" && hasParameter) {
            qint64 code = parameter;
            if (code < 0)
                code += 65536;
            const char16_t unit = char16_t(std::clamp<qint64>(code, 0, 0xFFFF));
            flushBytes();
            m_text += QChar(unit);
            pendingFallback = group.unicodeSkip;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            appendText(QStringLiteral("\n"));
        } else if (word == "tab" || word == "cell") {
            appendText(QStringLiteral("\t"));
        } else if (word == "emdash") {
            appendText(QStringLiteral("\u2014"));
        } else if (word == "endash") {
            appendText(QStringLiteral("\u2013"));
        } else if (word == "bullet") {
            appendText(QStringLiteral("\u2022"));
        } else if (word == "lquote") {
            appendText(QStringLiteral("\u2018"));
        } else if (word == "rquote") {
            appendText(QStringLiteral("\u2019"));
        } else if (word == "ldblquote") {
            appendText(QStringLiteral("\u201C"));
        } else if (word == "rdblquote") {
            appendText(QStringLiteral("\u201D"));
        }
    }

    void setCodePage(int page)
    {
        // Example: \ansicpg1251 asks for "windows-1251" and 65001 for UTF-8; a name the decoder
        // does not know falls back to Latin-1.
        const QByteArray name = page == 65001 ? QByteArray("UTF-8") : "windows-" + QByteArray::number(page);
        m_decoder = QStringDecoder(name.constData());
        if (!m_decoder.isValid())
            m_decoder = QStringDecoder(QStringConverter::Latin1);
    }

    void appendText(const QString& text)
    {
        flushBytes();
        m_text += text;
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        // QStringDecoder keeps a partial multibyte sequence between calls, so a sequence split by
        // a flush still decodes, unless the code page changes in between.
        m_text += m_decoder.decode(m_bytes);
        m_bytes.clear();
    }

    const QByteArray& m_rtf;
    QByteArray m_bytes; // undecoded text bytes of the current run
    QString m_text;
    QStringDecoder m_decoder;
};

} // namespace

QString read(const QByteArray& rtf)
{
    // Reader keeps a reference to rtf, which lives only for this call.
    return Reader(rtf).run();
}

} // namespace qh::RtfText
