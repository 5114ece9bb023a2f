// Reads arbitrary bytes as a stored build run, in both date forms, and checks that
// whatever reads also writes and reads back as an equal run: a save and reload must
// never change or lose a run.
#include "Model/BuildRun.h"
#include "FuzzRoundTrip.h"
#include "Support/Json.h"

#include <cstdint>
#include <cstdlib>

namespace {

void roundTrip(const QByteArray& bytes, qh::DateStyle dates)
{
    const qh::JsonContext context { dates };
    const auto run = qh::Json::decode<qh::BuildRun>(bytes, context);
    if (!run)
        return;
    requireRoundTrip(*run, context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip(bytes, qh::DateStyle::SecondsSince1970);
    roundTrip(bytes, qh::DateStyle::Iso8601);
    return 0;
}
