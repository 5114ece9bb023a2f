#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace qh {

// Reads sources into documents. For now: finding the web links a text mentions.
namespace SourceReader {

// The web addresses in a text, in text order and without repeats: full addresses
// (with a scheme or beginning with "www.") and bare domains of well-known top-level
// domains, which get "https://". When there are more than `limit` (at least 1), the
// first is kept with the last limit - 1.
QList<QUrl> links(const QString& text, int limit);

} // namespace SourceReader
} // namespace qh
