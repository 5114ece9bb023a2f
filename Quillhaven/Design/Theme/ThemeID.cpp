/*
 * Converts theme IDs to and from their stored words through the enum codec; picker labels come
 * from a separate fixed table.
 */
#include "Design/Theme/ThemeID.h"

namespace qh {

QString themeIDWord(ThemeID id)
{
    return enumCodec<ThemeID>.encode(id);
}

std::optional<ThemeID> themeIDFromWord(QStringView word)
{
    return enumCodec<ThemeID>.exact(word);
}

QString themeIDLabel(ThemeID id)
{
    switch (id) {
    case ThemeID::Paper:
        return QStringLiteral("Oat");
    case ThemeID::Midnight:
        return QStringLiteral("Dark Roast");
    case ThemeID::Index:
        return QStringLiteral("Kraft");
    case ThemeID::Print:
        return QStringLiteral("Crema");
    case ThemeID::Play:
        return QStringLiteral("Tasting");
    }
    // Reached only for a value outside the five cases, which gets an empty label.
    return QString();
}

} // namespace qh
