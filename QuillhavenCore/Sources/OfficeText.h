#pragma once

#include "Sources/SourceReadError.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QString>

namespace qh {

// The plain text of a Word (docx) or OpenDocument (odt) file: paragraphs on their own
// lines, tabs and line breaks kept. The archive member is read to a fixed size at most,
// whatever the archive claims, so a zip bomb costs no more than that.
struct OfficeText {
    enum class Format { Docx, Odt };

    QString text;
    // The member was larger than the limit and read only in part.
    bool cut = false;

    // From a file on disk or from the bytes of an archive. Fails with `unsupported` when
    // the archive or its document member cannot be read.
    static Expected<OfficeText, SourceReadError> readFile(
        const QString& path, Format format, qsizetype memberLimit, const CancellationToken& token);
    static Expected<OfficeText, SourceReadError> readData(
        const QByteArray& archive, Format format, qsizetype memberLimit, const CancellationToken& token);
};

} // namespace qh
