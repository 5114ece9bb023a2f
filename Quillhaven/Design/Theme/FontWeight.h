#pragma once

#include <QFont>

namespace qh {

// The nine named weights every font description and font maker takes.
enum class FontWeight {
    UltraLight,
    Thin,
    Light,
    Regular,
    Medium,
    Semibold,
    Bold,
    Heavy,
    Black,
};

// The Qt weight of a named weight. The two lightest are one step apart from Qt's names of
// the same words: ultra-light is Qt's Thin (100) and thin its ExtraLight (200), as the
// OpenType weight classes have them; heavy is ExtraBold (800). A value that is none of
// the nine counts as regular.
constexpr QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::UltraLight:
        return QFont::Thin;
    case FontWeight::Thin:
        return QFont::ExtraLight;
    case FontWeight::Light:
        return QFont::Light;
    case FontWeight::Regular:
        return QFont::Normal;
    case FontWeight::Medium:
        return QFont::Medium;
    case FontWeight::Semibold:
        return QFont::DemiBold;
    case FontWeight::Bold:
        return QFont::Bold;
    case FontWeight::Heavy:
        return QFont::ExtraBold;
    case FontWeight::Black:
        return QFont::Black;
    }
    return QFont::Normal;
}

} // namespace qh
