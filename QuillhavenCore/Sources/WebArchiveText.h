#pragma once

#include "Sources/SourceReadError.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QString>

namespace qh {

// The page a web archive (".webarchive", a property list) saved: its main resource's
// data decoded by the resource's text encoding (UTF-8 when it names none we know).
namespace WebArchiveText {

// The page's HTML source; fails with `unsupported` when the bytes are no web archive.
Expected<QString, SourceReadError> mainResource(const QByteArray& archive);

} // namespace WebArchiveText
} // namespace qh
