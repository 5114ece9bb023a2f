#include "Store/Exchange.h"

#include <cstdint>
#include <cstdlib>

// Reads any bytes as a deck file, with and without fresh identities. A deck that reads
// must also outline, and must read again after it is written back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool fresh : { false, true }) {
        const auto deck = qh::Exchange::decode(bytes, fresh);
        if (!deck)
            continue;
        (void)qh::Exchange::markdown(*deck);
        const auto written = qh::Exchange::encode(*deck);
        if (written && !qh::Exchange::decode(*written, false))
            std::abort();
    }
    return 0;
}
