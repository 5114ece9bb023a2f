// Feeds arbitrary text to every reply reader. None may crash or hang, and whatever a
// reader accepts must keep the limits the dealer relies on.
#include "Dealing/ResponseParser.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qh;
    if (size > 1 << 16)
        return 0;
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const std::optional<QByteArray> json = ResponseParser::jsonData(reply);
    check(!json || (json->startsWith('{') && json->endsWith('}')));

    if (const auto deal = ResponseParser::cards(reply, 3)) {
        check(!deal->cards.isEmpty() && deal->cards.size() <= 3);
        for (const GeneratedCard& card : deal->cards) {
            check(!card.title.isEmpty() && card.doors.size() <= 4);
            check(!card.ends || card.doors.isEmpty());
        }
    } else {
        check(deal.error() == AIError::unreadable());
    }
    if (const auto doors = ResponseParser::doors(reply))
        check(!doors->isEmpty() && doors->size() <= 4);
    if (const auto text = ResponseParser::textWithSources(reply))
        check(!text->first.isEmpty());
    if (const auto bridge = ResponseParser::bridge(reply); bridge && bridge->has_value())
        check(!(*bridge)->fromRef.isEmpty() && !(*bridge)->toRef.isEmpty());
    return 0;
}
