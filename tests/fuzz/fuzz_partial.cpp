// Streams arbitrary text through the partial-reply reader in pieces and checks that it
// sees exactly what a full reading of each prefix sees. The first byte picks the piece size.
#include "Dealing/PartialJson.h"
#include "Dealing/PartialReplyReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const qsizetype chunk = 1 + data[0] % 16;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    qh::PartialReplyReader reader;
    for (qsizetype end = 0;; end = std::min(end + chunk, text.size())) {
        const QString prefix = text.left(end);
        reader.read(prefix);
        const std::optional<QJsonObject> reply = qh::PartialJson::parse(prefix);
        const auto expected
            = reply ? qh::PartialCardFields::listFrom(*reply) : QList<qh::PartialCardFields> {};
        if (reader.cards() != expected)
            std::abort();
        if (end == text.size())
            break;
    }
    return 0;
}
