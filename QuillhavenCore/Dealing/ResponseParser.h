#pragma once

#include "Dealing/GeneratedBridge.h"
#include "Dealing/GeneratedDeal.h"
#include "Dealing/PartialCard.h"
#include "Dealing/RawReplies.h"
#include "Providers/AIError.h"
#include "Providers/WebCitation.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QSet>

#include <optional>
#include <utility>

namespace qh {

// Reads model replies leniently and types them strictly: the JSON object is found in
// whatever text surrounds it, decoded into raw records, and every card and door is cleaned
// by fixed rules; what is unusable is dropped, counts and lengths are clipped, and a reply
// that leaves nothing usable is AIError::unreadable.
namespace ResponseParser {

// The UTF-8 bytes from the first "{" to the last "}" of the text, or nothing. A code
// fence that wraps the whole reply is taken off first; fences inside it stay.
std::optional<QByteArray> jsonData(const QString& text);

// Decodes a reply into one of the raw records. With QUILLHAVEN_DEBUG_AI=1 an unreadable
// reply is written to standard error.
template<class Raw>
Expected<Raw, AIError> decode(const QString& reply);

Expected<GeneratedDeal, AIError> cards(const QString& reply, int maxCards);
// One to four doors.
Expected<QList<Door>, AIError> doors(const QString& reply);
Expected<std::pair<QString, QList<SourceRef>>, AIError> textWithSources(const QString& reply);
Expected<QString, AIError> text(const QString& reply);
// Nothing when the reply offers no usable bridge; fails only when it cannot be read.
Expected<std::optional<GeneratedBridge>, AIError> bridge(const QString& reply);

// The cards a streamed "cards" reply shows so far; empty when nothing can be read yet.
// Each call reads the whole text; PartialReplyReader follows a stream more cheaply.
QList<PartialCard> partialCards(const QString& textSoFar);

// The cleaned card, or nothing when it is unusable.
std::optional<GeneratedCard> clean(const RawCard& raw);
// At most four doors, without list markers, repeats, one-word and banned doors.
QList<Door> cleanDoors(const QList<RawDoor>& raw);
const QSet<QString>& bannedDoors();

// The web sources the references point at among the citations, at most four. With
// fallbackToAll, a reply that names none gets the first four citations.
QList<WebSource> resolve(
    const QList<SourceRef>& refs, const QList<WebCitation>& citations, bool fallbackToAll);
// At most 240 characters of a page's text, ending on a sentence mark or "…".
QString snippet(const QString& pageText);

} // namespace ResponseParser
} // namespace qh
