// Streams arbitrary text through the partial-reply reader in pieces and checks that it
// sees exactly what a full reading of each prefix sees. The first byte picks the piece size.
#include "Dealing/PartialReplyReader.h"
#include "Dealing/ResponseParser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1024)
        return 0;
    const qsizetype chunk = 1 + data[0] % 16;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    qh::PartialReplyReader reader;
    for (qsizetype end = 0;; end = std::min(end + chunk, text.size())) {
        const QString prefix = text.left(end);
        reader.read(prefix);
        if (reader.cards() != qh::ResponseParser::partialCards(prefix))
            std::abort();
        if (end == text.size())
            break;
    }
    return 0;
}
