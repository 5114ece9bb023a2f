// Markdown comes from model replies, pasted sources and the person. Any bytes must parse
// into blocks without failing, every inline run must hold text, the runs of a text are
// never longer than the text they came from, and nothing but an address that may be
// opened ever becomes a link.
#include "Markdown/MarkdownBlocks.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(const QString& source, const qh::MarkdownBlocks::Runs& runs)
{
    qsizetype shown = 0;
    for (const qh::MarkdownInline::Run& run : runs) {
        if (run.text.isEmpty())
            __builtin_trap();
        if (!run.link.isEmpty() && !qh::MarkdownInline::opens(run.link))
            __builtin_trap();
        shown += run.text.size();
    }
    if (shown > source.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qh::MarkdownBlocks blocks(text);
    for (qsizetype i = 0; i < blocks.blocks().size(); ++i) {
        const qh::MarkdownBlocks::Block& block = blocks.blocks()[i];
        const QList<qh::MarkdownBlocks::Runs>& runs = blocks.runs(i);
        if (block.kind == qh::MarkdownBlocks::Block::Kind::Table) {
            qsizetype cell = 0;
            for (const QStringList& row : block.rows) {
                for (const QString& source : row)
                    check(source, runs.at(cell++));
            }
            if (cell != runs.size())
                __builtin_trap();
        } else {
            for (const qh::MarkdownBlocks::Runs& one : runs)
                check(block.text, one);
        }
    }
    // The inline reader alone, on the raw bytes, line ends and all.
    check(text, qh::MarkdownInline::parse(text));
    return 0;
}
