#pragma once

#include "Providers/ChatFailureMapper.h"
#include "Providers/CitationBox.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QJsonValue>

namespace qh {

// Reads a whole (unstreamed) chat-completions reply: the text of the first choice's
// message, with the pages its annotations cite gathered into the citation box.
namespace ChatReplyReader {

Expected<QString, ChatFailure> read(int status, const QByteArray& body, bool structured,
    const ChatFailureMapper& mapper, CitationBox& citations);

// Adds a citation for each annotation whose "url_citation" has a non-empty "url".
// Anything but an array of objects adds nothing.
void collectCitations(const QJsonValue& annotations, CitationBox& citations);

// The array's elements when every one of them is an object; nothing otherwise.
std::optional<QList<QJsonObject>> objects(const QJsonValue& value);

} // namespace ChatReplyReader
} // namespace qh
