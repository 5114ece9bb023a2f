#pragma once

#include <QString>

namespace qh {

// One passage of a source document. Positions count characters (grapheme clusters) from
// the start of the stored text; `end` is just past the last one.
struct SourceChunk {
    QString id; // "source-", 16 digits of the text's digest, "-start-end"
    QString text; // exactly the stored characters, nothing trimmed
    QString coverage; // which stretch of the document this is, for the person and the model
    qint64 start = 0;
    qint64 end = 0;

    bool operator==(const SourceChunk&) const = default;
};

} // namespace qh
