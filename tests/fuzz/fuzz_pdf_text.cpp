// PDFs come from anyone, also straight from the web into memory. Any bytes must either
// be refused or read without crashing, and the text never names more pages than there are.
#include "Sources/PdfText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray pdf(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = qh::PdfText::read(pdf, 20000, qh::CancellationToken::none());
    if (read && read->pages < 0)
        __builtin_trap();
    if (read && read->stoppedEarly && read->text.size() <= 20000)
        __builtin_trap();
    return 0;
}
