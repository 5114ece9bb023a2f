// Word and OpenDocument files are zip archives from anyone. The first byte picks the
// format; the rest is the archive. Whatever its members claim, no more than the limit is
// read (a zip bomb costs at most that), and damaged archives are refused, not trusted.
#include "Sources/OfficeText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    constexpr qsizetype limit = 1 << 20;
    const auto format = data[0] % 2 == 0 ? qh::OfficeText::Format::Docx : qh::OfficeText::Format::Odt;
    const QByteArray archive(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    const auto read = qh::OfficeText::readData(archive, format, limit, qh::CancellationToken::none());
    // A space run element of a few bytes may stand for up to 1000 spaces.
    if (read && read->text.size() > limit * 64)
        __builtin_trap();
    return 0;
}
