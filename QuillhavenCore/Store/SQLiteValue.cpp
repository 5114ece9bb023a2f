/*
 * Converts between QUuid and the library's canonical id text, rejecting any text that is not a
 * 36-character UUID.
 */
#include "Store/SQLiteValue.h"

namespace qh {

QString idText(const QUuid& id)
{
    return QString::fromLatin1(id.toByteArray(QUuid::WithoutBraces).toUpper());
}

std::optional<QUuid> idFromText(const std::optional<QString>& text)
{
    if (!text || text->size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*text);
    // A null QUuid also signals a parse failure, so it is kept only when the text spells the null
    // id.
    if (id.isNull() && *text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

} // namespace qh
