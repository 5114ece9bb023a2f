#pragma once

namespace qh {

// A passkey: a call that only `Holder` may make takes a Badge<Holder>, which only
// `Holder` can make. Anyone may read the state behind it; the compiler keeps the change
// with its one caller, without handing it every private member as `friend` would.
template<typename Holder>
class Badge {
public:
    Badge(const Badge&) = default;
    Badge& operator=(const Badge&) = delete;

private:
    friend Holder;
    constexpr Badge() = default;
};

} // namespace qh
