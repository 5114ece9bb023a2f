/*
 * Turns a store error's kind and payload into the single sentence shown to the person.
 */
#include "Store/StoreError.h"

namespace qh {

QString StoreError::description() const
{
    // Most kinds add a fixed lead-in before the payload. NewerLibrary and Incomplete ignore the
    // payload, and File shows it unchanged.
    switch (m_kind) {
    case Kind::Open:
        return QStringLiteral("Couldn't open the library: ") + m_payload;
    case Kind::Sql:
        return QStringLiteral("Library error: ") + m_payload;
    case Kind::Damaged:
        return QStringLiteral("The library failed its integrity check. Your original library is preserved. "
                              "Restore a backup before continuing. ")
            + m_payload;
    case Kind::NewerLibrary:
        return QStringLiteral("This library was saved by a newer version of Quillhaven. Update Quillhaven to "
                              "keep working; nothing here will be changed.");
    case Kind::Incomplete:
        return QStringLiteral("Part of this deck couldn't be read, so Quillhaven won't save over it. "
                              "Duplicate it to keep working on what's here.");
    case Kind::File:
        return m_payload;
    case Kind::Encoding:
        return QStringLiteral("Couldn't write the deck: ") + m_payload;
    }
    // Reached only for a value outside the listed enumerators.
    return m_payload;
}

} // namespace qh
