#pragma once

#include "Model/SourceDoc.h"
#include "Sources/SourceChunk.h"

#include <QList>
#include <QString>

namespace qh {

// Cuts the stored text of a source into overlapping passages and picks those that best
// match a query. Passages of recently cut documents are kept in one process-wide cache
// (safe from any thread), so a long source is cut once, not at every step.
namespace SourceChunks {

inline constexpr qint64 windowCharacters = 1800;
inline constexpr qint64 lineBreakReach = 350; // a window may end early at a line feed this close to its end
inline constexpr qint64 overlapCharacters = 160;
inline constexpr qsizetype cacheLimit = 32;

// The passages of a text in document order; an empty text has none.
QList<SourceChunk> chunks(const QString& text, bool truncated);

// At most `count` passages (at least one while there are any) that share the most word
// tokens with the query, every occurrence in a passage counting; equal scores go to the
// earlier passage. Returned in document order.
QList<SourceChunk> relevant(const QString& query, const QString& text, bool truncated, int count);

// The same for a source document, whose stored text and truncation flag they read.
QList<SourceChunk> chunks(const SourceDoc& document);
QList<SourceChunk> relevant(const QString& query, const SourceDoc& document, int count);

// For tests: whether the passages of this document are cached, and how many documents are.
bool isCached(const QString& text, bool truncated);
qsizetype cachedDocumentCount();

} // namespace SourceChunks
} // namespace qh
