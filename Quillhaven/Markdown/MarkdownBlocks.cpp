/*
 * Turns Markdown text into a flat list of blocks and, for each block, its inline runs. BlockParser
 * reads the text line by line. take decides each line's kind and keeps open paragraph lines, table
 * rows and fenced code lines in its members. They stay there until a line of another kind, or the
 * end of the text, flushes them as one block, while one-line blocks are appended at once. The
 * MarkdownBlocks constructor then parses each block's text with MarkdownInline, giving m_runs one
 * entry per block in the same order.
 */
#include "Markdown/MarkdownBlocks.h"

#include <algorithm>
#include <optional>

namespace qh {

namespace {

using Block = MarkdownBlocks::Block;
using BlockKind = Block::Kind;

bool isBlockLineEnd(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// Lines at every line end, with a carriage return and line feed together as one end.
QList<QStringView> lines(QStringView text)
{
    QList<QStringView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isBlockLineEnd(text[i]))
            continue;
        out.append(text.sliced(start, i - start));
        // A carriage return directly followed by a line feed ends one line, so "a\r\nb" gives "a"
        // and "b" with no empty line between them.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The piece after the last line end is always added, so empty text gives one empty line and a
    // trailing line end gives an empty last line; both only end a paragraph.
    out.append(text.sliced(start));
    return out;
}

qsizetype leadingSpaces(QStringView line)
{
    qsizetype n = 0;
    // Only spaces count; a tab stops the count, so tab indentation gives nesting level 0.
    while (n < line.size() && line[n] == u' ')
        ++n;
    return n;
}

// "---", ":---", "---:" or ":---:" with any number of hyphens from three.
bool isSeparatorCell(QStringView cell)
{
    // Each colon is stripped once before the hyphens are counted, so ":--:" leaves "--" and is not
    // a separator, while ":---:" is.
    if (cell.startsWith(u':'))
        cell = cell.sliced(1);
    if (cell.endsWith(u':'))
        cell = cell.chopped(1);
    return cell.size() >= 3 && std::all_of(cell.cbegin(), cell.cend(), [](QChar c) { return c == u'-'; });
}

// The length of "12. " or "3) " at the start of a line: digits, a full stop or closing
// parenthesis, and one white-space character.
std::optional<qsizetype> numberPrefix(QStringView trimmed)
{
    qsizetype i = 0;
    while (i < trimmed.size() && trimmed[i].isDigit())
        ++i;
    // Needs at least one digit, then the marker, then one more character that is white space. "12.
    // x" stops at i = 2 and returns 4; "12." alone fails, and since the line is trimmed, an item
    // with nothing after its marker is paragraph text.
    if (i == 0 || i + 1 >= trimmed.size() || (trimmed[i] != u'.' && trimmed[i] != u')')
        || !trimmed[i + 1].isSpace())
        return std::nullopt;
    return i + 2;
}

class BlockParser {
public:
    QList<Block> run(QStringView markdown)
    {
        for (QStringView line : lines(markdown))
            take(line);
        flushParagraph();
        flushTable();
        if (!m_fence.isEmpty())
            emitCode();
        return std::move(m_out);
    }

private:
    void take(QStringView line)
    {
        const QStringView trimmed = line.trimmed();
        const qsizetype indent = leadingSpaces(line);

        // Inside a fence every line is kept untrimmed, blank lines included, until a line whose
        // trimmed text starts with the same three characters. The rest of that closing line is
        // dropped, and "~~~" does not close a "```" fence.
        if (!m_fence.isEmpty()) {
            if (trimmed.startsWith(m_fence))
                emitCode();
            else
                m_code.append(line.toString());
            return;
        }
        // Table rows are tested first, so a line wrapped in pipes ends an open paragraph, and no
        // separator row is needed to start a table.
        if (trimmed.startsWith(u'|') && trimmed.endsWith(u'|')) {
            flushParagraph();
            takeTableLine(trimmed);
            return;
        }
        // Any other line, blank ones included, ends an open table.
        flushTable();
        if (trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~")) {
            flushParagraph();
            // Only the three fence characters are kept; anything after them on the line, such as a
            // language name, is dropped.
            m_fence = trimmed.first(3).toString();
            return;
        }
        if (trimmed.isEmpty()) {
            flushParagraph();
            return;
        }
        // Nesting comes from the leading spaces of the untrimmed line, two per level: four spaces
        // give level 2, three give 1.
        if (auto block = lineBlock(trimmed, int(indent / 2))) {
            flushParagraph();
            m_out.append(std::move(*block));
            return;
        }
        m_paragraph.append(trimmed.toString());
    }

    static std::optional<Block> lineBlock(QStringView trimmed, int level)
    {
        const auto text = [&](BlockKind kind, qsizetype prefix) {
            Block block;
            block.kind = kind;
            block.text = trimmed.sliced(prefix).toString();
            return block;
        };
        if (trimmed.startsWith(u"### "))
            return text(BlockKind::H3, 4);
        if (trimmed.startsWith(u"## "))
            return text(BlockKind::H2, 3);
        if (trimmed.startsWith(u"# "))
            return text(BlockKind::H1, 2);
        // Only these exact lines are rules; "-----" or "- - -" is paragraph text.
        if (trimmed == u"---" || trimmed == u"***")
            return Block { BlockKind::Rule, {}, {}, 0, {} };
        if (trimmed.startsWith(u"> "))
            return text(BlockKind::Quote, 2);
        // Every bullet prefix, the bullet character included, is two UTF-16 units long, so one
        // prefix length serves all four.
        for (const QStringView bullet : { u"- ", u"* ", u"+ ", u"\u2022 " }) {
            if (trimmed.startsWith(bullet)) {
                Block block = text(BlockKind::Bullet, 2);
                block.level = level;
                return block;
            }
        }
        if (const auto prefix = numberPrefix(trimmed)) {
            Block block = text(BlockKind::Number, *prefix);
            // The marker keeps the digits and their punctuation without the trailing space, so "3)
            // x" gives "3)".
            block.marker = trimmed.first(*prefix).trimmed().toString();
            block.level = level;
            return block;
        }
        return std::nullopt;
    }

    void takeTableLine(QStringView trimmed)
    {
        // The first and last pieces lie outside the outer pipes and are skipped: "| a | b |"
        // splits into "", " a ", " b ", "" and gives cells "a" and "b".
        const QList<QStringView> pieces = trimmed.split(u'|');
        QStringList cells;
        for (qsizetype i = 1; i + 1 < pieces.size(); ++i)
            cells.append(pieces[i].trimmed().toString());
        // A row is left out only when every cell is a separator; a row with no cells, such as "|"
        // alone, counts as one too.
        const bool separator = std::all_of(
            cells.cbegin(), cells.cend(), [](const QString& cell) { return isSeparatorCell(cell); });
        if (!separator)
            m_rows.append(cells);
    }

    void flushParagraph()
    {
        if (m_paragraph.isEmpty())
            return;
        // Aggregate order is kind, text, marker, level, rows.
        m_out.append({ BlockKind::Paragraph, m_paragraph.join(u'\n'), {}, 0, {} });
        m_paragraph.clear();
    }

    void flushTable()
    {
        if (m_rows.isEmpty())
            return;
        m_out.append({ BlockKind::Table, {}, {}, 0, std::move(m_rows) });
        // Clearing after the move leaves m_rows empty for the next table.
        m_rows.clear();
    }

    void emitCode()
    {
        // A fence that is opened and closed with nothing between still gives a Code block, with
        // empty text.
        m_out.append({ BlockKind::Code, m_code.join(u'\n'), {}, 0, {} });
        m_code.clear();
        m_fence.clear();
    }

    QList<Block> m_out;
    // The trimmed lines of the open paragraph, joined with line feeds when it is flushed.
    QStringList m_paragraph;
    QList<QStringList> m_rows;
    QString m_fence; // the open fence's three characters; empty while no fence is open
    QStringList m_code;
};

} // namespace

QList<Block> MarkdownBlocks::parse(QStringView markdown)
{
    return BlockParser().run(markdown);
}

MarkdownBlocks::MarkdownBlocks(QStringView markdown)
    : m_blocks(parse(markdown))
{
    // One list per block, in block order, so runs(i) belongs to blocks()[i]; code and rules get an
    // empty list.
    m_runs.reserve(m_blocks.size());
    for (const Block& block : std::as_const(m_blocks)) {
        QList<Runs> runs;
        switch (block.kind) {
        case BlockKind::Code:
        case BlockKind::Rule:
            break;
        case BlockKind::Table:
            // A table's cells are flattened row after row, so a reader needs the row sizes in
            // block.rows to find where each row's runs begin.
            for (const QStringList& row : block.rows) {
                for (const QString& cell : row)
                    runs.append(MarkdownInline::parse(cell));
            }
            break;
        default:
            runs.append(MarkdownInline::parse(block.text));
        }
        m_runs.append(std::move(runs));
    }
}

} // namespace qh
