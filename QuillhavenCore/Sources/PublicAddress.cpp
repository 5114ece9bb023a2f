/*
 * Decides whether an IPv4 or IPv6 address is public by testing it against fixed blocked prefixes.
 * IPv6 forms that embed an IPv4 address are unwrapped and judged by the IPv4 table; any other
 * protocol is never public.
 */
#include "Sources/PublicAddress.h"

#include <array>

namespace qh::PublicAddress {

namespace {

struct V4Range {
    quint32 base;
    int bits;
};

constexpr quint32 v4(int a, int b, int c, int d)
{
    return (quint32(a) << 24) | (quint32(b) << 16) | (quint32(c) << 8) | quint32(d);
}

constexpr std::array<V4Range, 11> blockedV4 { {
    { v4(0, 0, 0, 0), 8 }, // "this network", the unspecified address
    { v4(10, 0, 0, 0), 8 }, { v4(100, 64, 0, 0), 10 }, { v4(127, 0, 0, 0), 8 }, { v4(169, 254, 0, 0), 16 },
    { v4(172, 16, 0, 0), 12 }, { v4(192, 0, 0, 0), 24 }, // protocol assignments
    { v4(192, 168, 0, 0), 16 }, { v4(198, 18, 0, 0), 15 }, // benchmarking
    { v4(224, 0, 0, 0), 4 }, // multicast
    { v4(240, 0, 0, 0), 4 }, // reserved, and the broadcast address
} };

bool isPublicV4(quint32 address)
{
    for (const V4Range& range : blockedV4) {
        const quint32 mask = ~quint32(0) << (32 - range.bits);
        if ((address & mask) == range.base)
            return false;
    }
    return true;
}

quint32 v4At(const Q_IPV6ADDR& a, int offset)
{
    // Reads four bytes from offset on as a big-endian IPv4 address.
    return (quint32(a[offset]) << 24) | (quint32(a[offset + 1]) << 16) | (quint32(a[offset + 2]) << 8)
        | quint32(a[offset + 3]);
}

bool allZero(const Q_IPV6ADDR& a, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (a[i] != 0)
            return false;
    }
    return true;
}

bool isPublicV6(const Q_IPV6ADDR& a)
{
    // With the first ten bytes zero, ffff in bytes 10 and 11 marks a mapped address judged by its
    // last four bytes; zeros there cover compatible addresses, ::1 and ::, all refused whatever
    // they hold.
    if (allZero(a, 0, 10)) {
        // ::ffff:a.b.c.d (mapped), ::a.b.c.d (compatible), ::1 and :: themselves.
        if (a[10] == 0xff && a[11] == 0xff)
            return isPublicV4(v4At(a, 12));
        if (a[10] == 0 && a[11] == 0)
            return false;
    }
    // NAT64 addresses carry the IPv4 address in their last four bytes, 6to4 ones in bytes 2 to 5.
    if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xff && a[3] == 0x9b) // NAT64
        return isPublicV4(v4At(a, 12));
    if (a[0] == 0x20 && a[1] == 0x02) // 6to4
        return isPublicV4(v4At(a, 2));
    if (a[0] == 0xff) // multicast
        return false;
    if ((a[0] & 0xfe) == 0xfc) // unique-local fc00::/7
        return false;
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) // link-local fe80::/10
        return false;
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0xc0) // the old site-local fec0::/10
        return false;
    if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0d && a[3] == 0xb8) // documentation
        return false;
    return true;
}

} // namespace

bool isPublic(const QHostAddress& address)
{
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        return isPublicV4(address.toIPv4Address());
    case QAbstractSocket::IPv6Protocol:
        return isPublicV6(address.toIPv6Address());
    // Any other protocol, including an address that is not set, is refused.
    default:
        return false;
    }
}

} // namespace qh::PublicAddress
