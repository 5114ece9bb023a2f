/*
 * Chooses what a card face shows from a long text. Short texts pass through whole, single-line
 * texts are cut at sentence ends, and multi-line texts go through lineRule. lineRule first asks
 * structuredCardExcerpt for a representative block: the first list item or quote, a fence with up
 * to five code lines, a three-line table start, or the paragraph after a heading. Without such a
 * block, lineRule uses the opening lines before the first block. Long heads are split again
 * through splitForCard.
 */
#include "Support/CardTextSplit.h"

#include "Support/Text.h"

#include <QRegularExpression>
#include <QStringList>

namespace qh::Text {
namespace {

const QRegularExpression& blockStart()
{
    // Matches any line that starts a block: a bullet, a numbered item, a heading, a quote, a code
    // fence or a table row. The next two patterns split these marks into two groups.
    static const QRegularExpression re = pattern("^(?:[-*+\u2022]\\s|\\d+[.)]\\s|#{1,6}\\s|>|```|~~~|\\|)");
    return re;
}
const QRegularExpression& listItemOrQuote()
{
    static const QRegularExpression re = pattern("^(?:[-*+\u2022]\\s|\\d+[.)]\\s|>)");
    return re;
}
const QRegularExpression& headingFenceOrTable()
{
    static const QRegularExpression re = pattern("^(?:#{1,6}\\s|```|~~~|\\|)");
    return re;
}
const QRegularExpression& heading()
{
    static const QRegularExpression re = pattern("^#{1,6}\\s");
    return re;
}
const QRegularExpression& introductoryPhrase()
{
    static const QRegularExpression re
        = pattern("^(?:here (?:is|are)|here['\u2019]s|(?:the )?following|below (?:is|are))\\b", true);
    return re;
}

bool matches(const QRegularExpression& re, const QString& text)
{
    return re.match(text).hasMatch();
}

bool isNewline(char16_t c)
{
    // Treats LF, VT, FF, CR, NEL and the line and paragraph separators as line ends. A CR LF pair
    // therefore counts as two ends, with an empty line between them.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isSpaceOrNewline(char32_t scalar)
{
    const auto category = QChar::category(scalar);
    return Text::isSpaceOrTab(scalar) || (scalar <= 0xFFFF && isNewline(char16_t(scalar)))
        || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

QString trimSpaces(QStringView text)
{
    return Text::trimmedBy(text, Text::isSpaceOrTab);
}

QString trimSpacesAndNewlines(QStringView text)
{
    return Text::trimmedBy(text, isSpaceOrNewline);
}

QString trimPunctuation(QStringView text)
{
    return Text::trimmedBy(text, Text::isBmpPunctuation);
}

QStringList wordsOf(const QString& text)
{
    QStringList words;
    // Works on scalars rather than UTF-16 units, so a surrogate pair is never split across two
    // words.
    const QList<uint> scalars = text.toUcs4();
    QString word;
    for (uint scalar : scalars) {
        if (isWhiteSpace(char32_t(scalar))) {
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word += QString::fromUcs4(reinterpret_cast<const char32_t*>(&scalar), 1);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

struct Line {
    QString text;
    // The offset of the newline that ends this line, or the text length for the last line. The
    // text after this offset is what follows the line.
    qsizetype end = 0; // offset just past the line in the whole text
};

QList<Line> linesOf(const QString& text)
{
    QList<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text.at(i).unicode())) {
            lines.append(Line { text.mid(start, i - start), i });
            start = i + 1;
        }
    }
    // The text after the last newline is always added as a line, so a text ending in a newline
    // yields a final empty line.
    lines.append(Line { text.mid(start), text.size() });
    return lines;
}

char32_t firstScalar(QStringView character)
{
    return character.toUcs4().value(0);
}

std::pair<QString, std::optional<QString>> sentenceRule(const QString& text, int limit)
{
    // characterOffsets gives one start offset per character plus the end offset, so count is one
    // less than its size.
    const QList<qsizetype> offsets = characterOffsets(text);
    const qsizetype count = offsets.size() - 1;
    const auto character
        = [&](qsizetype i) { return QStringView(text).mid(offsets[i], offsets[i + 1] - offsets[i]); };

    QStringList sentences;
    qsizetype sentenceStart = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView c = character(i);
        if (c != u"." && c != u"!" && c != u"?")
            continue;
        // A ".", "!" or "?" ends a sentence only when whitespace or the end of the text follows
        // it, and no digit precedes it. For example, "3.5" and "step 2. Next" do not break.
        const bool nextIsSpace = i + 1 == count || isWhiteSpace(firstScalar(character(i + 1)));
        const bool previousIsNumber = i > 0 && QChar::isNumber(firstScalar(character(i - 1)));
        if (!nextIsSpace || previousIsNumber)
            continue;
        sentences.append(trimSpaces(
            QStringView(text).mid(offsets[sentenceStart], offsets[i + 1] - offsets[sentenceStart])));
        sentenceStart = i + 1;
    }
    const QString remainder = trimSpaces(QStringView(text).mid(offsets[sentenceStart]));
    if (!remainder.isEmpty())
        sentences.append(remainder);

    qsizetype taken = 0;
    int total = 0;
    for (const QString& sentence : sentences) {
        const int words = wordCount(sentence);
        // Takes whole sentences while the word total stays within the limit, but always at least
        // one. With limit 42 and sentences of 30 and 20 words, only the first is taken, because 50
        // > 42.
        if (taken > 0 && total + words > limit)
            break;
        total += words;
        ++taken;
    }
    QString head = sentences.mid(0, taken).join(u' ');
    QString rest = sentences.mid(taken).join(u' ');

    const QStringList headWords = wordsOf(head);
    // A single sentence far over the limit is cut at the limit word. For example, 60 words with
    // limit 42 gives 42 words plus an ellipsis, and the other 18 words start the rest.
    if (headWords.size() > limit + 15) {
        rest = trimSpaces(QString(headWords.mid(limit).join(u' ') + u' ' + rest));
        head = trimPunctuation(headWords.mid(0, limit).join(u' ')) + ellipsis;
    }
    // A head ending in a colon promises more, so the colon becomes an ellipsis.
    if (head.endsWith(u':')) {
        head.chop(1);
        head += ellipsis;
    }
    if (rest.isEmpty())
        return { head, std::nullopt };
    return { head, rest };
}

bool startsWithFence(const QString& text, QString* fence = nullptr)
{
    for (const char* marker : { "```", "~~~" }) {
        if (text.startsWith(QLatin1String(marker))) {
            if (fence)
                *fence = QLatin1String(marker);
            return true;
        }
    }
    return false;
}

std::optional<QString> structuredCardExcerpt(const QList<Line>& lines, int limit)
{
    // The content line: the first that is not empty, a heading or an introduction.
    qsizetype p = -1;
    // Skips empty lines, headings and short introductions of at most 20 words, such as "Here are
    // the steps". p then stays -1 only when nothing else is found.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString t = trimSpaces(lines[i].text);
        const bool introductory = wordCount(t) <= 20 && matches(introductoryPhrase(), t);
        if (t.isEmpty() || matches(heading(), t) || introductory)
            continue;
        p = i;
        break;
    }
    if (p < 0)
        return std::nullopt;

    qsizetype content = p;
    std::optional<QString> introduction;
    QStringList lead;
    for (qsizetype i = p; i < lines.size(); ++i) {
        const QString t = trimSpaces(lines[i].text);
        if (t.isEmpty())
            continue;
        if (matches(listItemOrQuote(), t)) {
            // Prose that ends in a colon right before a list or quote introduces it. The list
            // becomes the content, and the prose is kept to show above it.
            if (!lead.isEmpty() && lead.last().endsWith(u':')) {
                introduction = lead.join(u'\n');
                content = i;
            }
            break;
        }
        // A heading, fence or table after the prose ends the lead, and content stays at p.
        if (matches(headingFenceOrTable(), t))
            break;
        lead.append(t);
    }

    const QString c = trimSpaces(lines[content].text);
    if (matches(listItemOrQuote(), c)) {
        QStringList items { lines[content].text };
        for (qsizetype i = content + 1; i < lines.size(); ++i) {
            const QString t = trimSpaces(lines[i].text);
            // The item continues over its wrapped lines until an empty line, the next item or
            // quote, or a fence.
            if (t.isEmpty() || matches(listItemOrQuote(), t) || startsWithFence(t))
                break;
            items.append(lines[i].text);
        }
        const QString body = trimSpacesAndNewlines(items.join(u'\n'));
        // The introduction is shown with the item only when the introduction has at most 20 words
        // and the two together fit the limit. Otherwise only the item shows, clipped when it
        // exceeds the limit by more than 15 words.
        if (introduction && wordCount(*introduction) <= 20) {
            const QString combined = *introduction + QStringLiteral("\n\n") + body;
            if (wordCount(combined) <= limit)
                return combined;
        }
        return wordCount(body) > limit + 15 ? clipSentence(body, limit) : body;
    }

    QString fence;
    if (startsWithFence(c, &fence)) {
        QStringList code;
        for (qsizetype i = content + 1; i < lines.size(); ++i) {
            if (trimSpaces(lines[i].text).startsWith(fence))
                break;
            // Keeps up to five code lines, while the words so far stay within the limit. The first
            // line is always kept, so a single long code line still shows.
            if (!code.isEmpty()
                && (code.size() == 5 || wordCount(code.join(u' ') + u' ' + lines[i].text) > limit))
                break;
            code.append(lines[i].text);
        }
        if (code.isEmpty())
            return std::nullopt;
        // The excerpt is closed with the same fence mark that opened it, even when the text had no
        // closing fence.
        return (QStringList { c } + code + QStringList { fence }).join(u'\n');
    }

    // A table excerpt is its first three lines, which is typically the header, the separator and
    // one row.
    if (c.startsWith(u'|') && lines.size() - content >= 3)
        return QStringList { lines[content].text, lines[content + 1].text, lines[content + 2].text }.join(
            u'\n');

    // Plain prose at p == 0 gets no excerpt and is left to lineRule's introduction path. Prose
    // after a skipped heading or introduction is shown as that paragraph.
    if (p > 0) {
        QStringList paragraph;
        for (qsizetype i = content; i < lines.size() && !trimSpaces(lines[i].text).isEmpty(); ++i)
            paragraph.append(lines[i].text);
        const QString joined = paragraph.join(u'\n');
        if (wordCount(joined) > limit + 10)
            return splitForCard(collapse(joined), limit).first;
        return joined;
    }
    return std::nullopt;
}

std::pair<QString, std::optional<QString>> lineRule(const QString& text, int limit)
{
    const QList<Line> lines = linesOf(text);
    if (const std::optional<QString> excerpt = structuredCardExcerpt(lines, limit)) {
        // The excerpt is the whole text, so there is nothing more to show. Otherwise, the rest is
        // the full text, because the excerpt is not a prefix of it.
        if (*excerpt == trimSpacesAndNewlines(text))
            return { *excerpt, std::nullopt };
        return { *excerpt, text };
    }

    QStringList intro;
    qsizetype introEnd = 0;
    for (const Line& line : lines) {
        const QString t = trimSpaces(line.text);
        // The introduction is the run of lines before the first empty line or block start.
        if (t.isEmpty() || matches(blockStart(), t))
            break;
        intro.append(line.text);
        introEnd = line.end;
    }
    const QString head = trimSpacesAndNewlines(intro.join(u'\n'));
    // The text opens with a block or an empty line, so the head is the first sentence of the
    // collapsed text, and the whole text is the rest.
    if (head.isEmpty())
        return { clipSentence(collapse(text), limit), text };
    // introEnd is the offset of the newline after the introduction, so that newline is trimmed
    // away with the other edge spaces.
    const QString rest = trimSpacesAndNewlines(QStringView(text).mid(introEnd));
    if (wordCount(head) <= limit)
        return { head, rest };

    // The introduction alone is too long, so it is flattened and split again. The part of it left
    // over is placed before the text that followed it.
    const auto [head2, rest2] = splitForCard(QString(head).replace(u'\n', u' '), limit);
    QStringList parts;
    if (rest2 && !rest2->isEmpty())
        parts.append(*rest2);
    if (!rest.isEmpty())
        parts.append(rest);
    return { head2, parts.join(QStringLiteral("\n\n")) };
}

} // namespace

std::pair<QString, std::optional<QString>> splitForCard(const QString& text, int limit)
{
    // With the card limit of 42, texts of up to 52 words are shown whole, and only longer ones are
    // split.
    if (wordCount(text) <= limit + 10)
        return { text, std::nullopt };
    if (!text.contains(u'\n'))
        return sentenceRule(text, limit);
    return lineRule(text, limit);
}

} // namespace qh::Text
