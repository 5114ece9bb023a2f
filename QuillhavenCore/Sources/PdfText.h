#pragma once

#include "Sources/SourceReadError.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qh {

// The text of a PDF, read from memory (a fetched PDF never touches the disk): each page
// with text in reading order behind its page marker ("\n[p. 3]\n", numbered from 1 by
// the page's own position), the page count and the title.
struct PdfText {
    QString text;
    qint64 pages = 0;
    std::optional<QString> title;
    // Pages were left unread because the text had passed the character limit.
    bool stoppedEarly = false;

    // Fails with `unsupported` for a document that cannot be opened or is locked. The
    // token is checked between pages.
    static Expected<PdfText, SourceReadError> read(
        const QByteArray& data, qsizetype characterLimit, const CancellationToken& token);
};

} // namespace qh
