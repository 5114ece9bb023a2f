#pragma once

#include <QByteArray>
#include <QString>

// The files under tests/fixtures, read whole.
namespace qh::test {

// The bytes of the fixture at `path` (relative to the fixtures folder, as in
// "providers/stream.sse"); a failed expectation and no bytes when it cannot be read.
QByteArray fixtureBytes(const QString& path);

// The fixture at `path` read as UTF-8 text.
QString fixtureText(const QString& path);

} // namespace qh::test
