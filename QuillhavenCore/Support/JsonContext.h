#pragma once

namespace qh {

// How dates are written. The container decides, never the record: the library stores
// seconds since 1970, deck files ISO 8601 texts with whole seconds.
enum class DateStyle {
    SecondsSince1970,
    Iso8601,
};

struct JsonContext {
    DateStyle dates = DateStyle::SecondsSince1970;
};

} // namespace qh
