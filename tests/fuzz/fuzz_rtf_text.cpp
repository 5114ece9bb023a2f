// RTF documents come from anyone. The reader must take any bytes without crashing or
// running long, and a document it reads twice reads the same.
#include "Sources/RtfText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray rtf(reinterpret_cast<const char*>(data), qsizetype(size));
    if (qh::RtfText::read(rtf) != qh::RtfText::read(rtf))
        __builtin_trap();
    return 0;
}
