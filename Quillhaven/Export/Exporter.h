#pragma once

#include <QByteArray>
#include <QString>

namespace qh {

// Where a deck leaves the program as a file the person chooses.
namespace Exporter {

// A file name made from a title: each of / : \ ? % * | " < > becomes "-", white space
// and line breaks at both ends go, and an empty result becomes "Quillhaven".
QString sanitized(const QString& title);

// A text as a file holds it: UTF-8, its last line ended by a line feed as text tools
// expect.
QByteArray textFile(const QString& text);

} // namespace Exporter
} // namespace qh
