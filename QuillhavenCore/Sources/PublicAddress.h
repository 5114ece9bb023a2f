#pragma once

#include <QHostAddress>

namespace qh {

// Whether an address lies on the public internet. Links that others could have written
// (an imported deck, the text of a card) are only ever followed to such addresses, so a
// page cannot make the program reach into the person's own machine or network.
namespace PublicAddress {

// False for loopback, private (RFC 1918), shared (100.64/10), link-local, unique-local,
// unspecified, multicast, broadcast and reserved addresses, and for IPv6 forms that carry
// one of those IPv4 addresses (mapped, compatible, NAT64, 6to4). QHostAddress::isGlobal
// counts RFC 1918 as global, so the ranges are tested here by prefix.
bool isPublic(const QHostAddress& address);

} // namespace PublicAddress
} // namespace qh
