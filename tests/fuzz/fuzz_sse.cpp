// Streamed and whole chat-completions replies come from outside the program. The first
// byte picks a chunk size; the rest is read as a stream in chunks of that size and whole,
// and both readings must agree. The same bytes are also read as a plain reply.
#include "Providers/ChatReplyReader.h"
#include "Providers/ChatStreamReader.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Reading {
    qh::ChatStreamReader::State state;
    QString text;
};

Reading readStream(QByteArrayView bytes, qsizetype chunk)
{
    qh::CitationBox citations;
    qh::ChatStreamReader reader(citations);
    while (!bytes.isEmpty()) {
        const qsizetype size = std::min(chunk, bytes.size());
        reader.feed(bytes.first(size), [](const QString&) {});
        bytes = bytes.sliced(size);
    }
    reader.finish();
    return { reader.state(), reader.text() };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 16;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);

    const Reading whole = readStream(bytes, bytes.size() + 1);
    const Reading split = readStream(bytes, chunk);
    if (whole.state != split.state || whole.text != split.text)
        __builtin_trap();

    static const qh::ChatFailureMapper mapper(qh::ProviderConfig(qh::ProviderConfig::Kind::OpenRouter,
        qh::ProviderConfig::openRouterBase(), QStringLiteral("k"), QStringLiteral("m")));
    qh::CitationBox citations;
    (void)qh::ChatReplyReader::read(200, bytes.toByteArray(), true, mapper, citations);
    return 0;
}
