/*
 * Turns each kind of read failure into the sentence shown to the person; fetch failures prefix
 * their message, and plain failures, cancellation among them, show it as it stands.
 */
#include "Sources/SourceReadError.h"

namespace qh {

SourceReadError SourceReadError::cancelled()
{
    return failure(QStringLiteral("Reading was stopped."));
}

QString SourceReadError::description() const
{
    switch (m_kind) {
    case Kind::Fetch:
        return QStringLiteral("Couldn't load that page: ") + m_message;
    case Kind::Unsupported:
        return QStringLiteral("Quillhaven can read PDFs, text, Markdown, Word and RTF files, and web pages.");
    case Kind::Empty:
        return QStringLiteral("There's no readable text in that.");
    case Kind::Failure:
        break;
    }
    return m_message;
}

} // namespace qh
