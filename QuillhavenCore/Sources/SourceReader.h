#pragma once

#include "Model/SourceDoc.h"
#include "Sources/SourceReadError.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace qh {

class WebFetcher;

// Reads what the person brings onto the table (files, web pages, pasted text) into one
// source document each, writes the short opening of a document that a source card shows,
// and finds the web links a text mentions. Character counts are counts of characters as
// the person sees them (grapheme clusters). Every operation may run on any thread; the
// readers block it and stop soon after the token is cancelled.
namespace SourceReader {

// The most characters of text a document holds.
inline constexpr qsizetype maxCharacters = 600000;
// Text files, rich text and archive members are read this far; the rest is left as cut.
inline constexpr qsizetype maxFileBytes = qsizetype(64) * 1024 * 1024;

// A PDF, text, Markdown, Word, OpenDocument, RTF, RTFD or web-archive file, chosen by its
// extension. Fails with `unsupported` for other files and locked PDFs, `empty` for too
// little text, and the system's failure for a file that cannot be read.
Expected<SourceDoc, SourceReadError> readFile(const QString& path, const CancellationToken& token);
// A web page, or a PDF by its type or its ".pdf" address, loaded through the fetcher.
// A status of 400 or more fails with `fetch` ("HTTP 404").
Expected<SourceDoc, SourceReadError> readWeb(
    const QUrl& url, const WebFetcher& fetcher, const CancellationToken& token);
// Pasted text, named after its heading or first line.
Expected<SourceDoc, SourceReadError> readPasted(const QString& text);

// The body of a new source card: the opening of the text, at most 26 words, without page
// markers, list marks or a first line repeating the name; every line ends in a full stop
// or colon.
QString lead(const SourceDoc& document);

// Plain text of a page: dropped elements (scripts, styles, navigation and the like), line
// breaks for block ends, a space for every other tag, and the common entities replaced.
// Runs in time linear in the page, whatever tags are left open.
QString htmlToText(const QString& html);
// The page's title, tags removed and white space collapsed, or nothing.
std::optional<QString> htmlTitle(const QString& html);
// The page's meta description, or its "og:description", or nothing.
std::optional<QString> htmlDescription(const QString& html);
// The 13 entities the page steps know, replaced literally.
QString replaceEntities(QString text);

// The naming and cleaning every reader ends with: a bare-word name is replaced by the
// text's heading or first line (or spelled out in words), white space is tidied, too
// little text fails with `empty`, and a text over the limit is cut. A reader that cut
// its input hands the document over already marked as truncated; that mark stays.
Expected<SourceDoc, SourceReadError> finish(SourceDoc document);

// The web addresses in a text, in text order and without repeats: full addresses
// (with a scheme or beginning with "www.") and bare domains of well-known top-level
// domains, which get "https://". When there are more than `limit` (at least 1), the
// first is kept with the last limit - 1.
QList<QUrl> links(const QString& text, int limit);

} // namespace SourceReader
} // namespace qh
