#pragma once

#include <QString>

namespace qh {

// Where a deck leaves the program as a file the person chooses.
namespace Exporter {

// A file name made from a title: each of / : \ ? % * | " < > becomes "-", white space
// and line breaks at both ends go, and an empty result becomes "Quillhaven".
QString sanitized(const QString& title);

} // namespace Exporter
} // namespace qh
