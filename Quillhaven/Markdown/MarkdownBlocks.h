#pragma once

#include "Markdown/MarkdownInline.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qh {

// A Markdown text read once into blocks: headings of three levels, paragraphs, bulleted
// and numbered items with nesting, quotations, fenced code, tables and rules, each text
// with its inline runs. It is a small, forgiving subset: a line that matches no rule is
// paragraph text, and no text makes it fail. A layout for a width (MarkdownLayout) reads
// the blocks as they are; nothing is parsed again when a text is measured or painted.
class MarkdownBlocks {
public:
    struct Block {
        enum class Kind : quint8 { H1, H2, H3, Paragraph, Bullet, Number, Quote, Code, Table, Rule };

        Kind kind = Kind::Paragraph;
        QString text; // headings, paragraphs, items, quotations and code
        QString marker; // numbered items: the digits and their "." or ")" as written
        int level = 0; // items: how deeply nested
        QList<QStringList> rows; // tables, separator rows left out

        bool operator==(const Block&) const = default;
    };
    using Runs = QList<MarkdownInline::Run>;

    MarkdownBlocks() = default;
    explicit MarkdownBlocks(QStringView markdown);

    // The blocks of a text, without inline marks.
    static QList<Block> parse(QStringView markdown);

    const QList<Block>& blocks() const { return m_blocks; }
    bool isEmpty() const { return m_blocks.isEmpty(); }

    // The inline runs of block i: one list for a heading, paragraph, item or quotation,
    // one per cell, row after row, for a table, and none for code and rules.
    const QList<Runs>& runs(qsizetype i) const { return m_runs.at(i); }

private:
    QList<Block> m_blocks;
    QList<QList<Runs>> m_runs;
};

} // namespace qh
