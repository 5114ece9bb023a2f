// Claude Code's stream-json output comes from another program. The first byte picks the
// sizes of the chunks the rest arrives in; the texts reported must be the same as when the
// output arrives whole.
#include "Providers/ClaudeCardStream.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

QStringList partials(QByteArrayView bytes, uint8_t seed)
{
    qh::ClaudeCardStream stream;
    QStringList reported;
    const qh::PartialTextCallback onPartial = [&](const QString& text) { reported.append(text); };
    qsizetype step = 0;
    while (!bytes.isEmpty()) {
        // Chunk sizes vary with the seed, from one byte up to the whole rest.
        const qsizetype size
            = seed == 0 ? bytes.size() : std::min<qsizetype>(1 + (seed * (step + 7)) % 23, bytes.size());
        stream.append(bytes.first(size), onPartial);
        bytes = bytes.sliced(size);
        ++step;
    }
    stream.finish(onPartial);
    return reported;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    if (partials(bytes, 0) != partials(bytes, data[0]))
        __builtin_trap();
    return 0;
}
