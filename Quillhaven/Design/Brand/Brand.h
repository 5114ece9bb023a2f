#pragma once

#include "Design/Theme/FaceCatalog.h"
#include "Design/Theme/FontWeight.h"

#include <QColor>
#include <QFont>

// The fixed brand palette and the two brand typefaces. Nothing here changes with the
// person's theme or darkness.
namespace qh::Brand {

inline constexpr QColor ink { 0x2B, 0x1A, 0x12 }; // dark brown ink
inline constexpr QColor night { 0x20, 0x13, 0x0D }; // darkest brown
inline constexpr QColor crema { 0xC8, 0xA2, 0x7A };
inline constexpr QColor oat { 0xEF, 0xE5, 0xD6 };
inline constexpr QColor paper { 0xF7, 0xF1, 0xE7 };
inline constexpr QColor cream { 0xFF, 0xF8, 0xEE };
inline constexpr QColor copper { 0xB8, 0x73, 0x33 }; // the accent
inline constexpr QColor copperHi { 0xD1, 0x8A, 0x45 };
inline constexpr QColor copperDeep { 0x8C, 0x54, 0x23 };

// The PostScript name of the interface face for a weight and slant: heavy and black
// share the heavy face; light, thin and ultra-light use the regular one.
QString textFace(FontWeight weight, bool italic);

// The interface typeface at a size in logical pixels. When the face is missing, the
// system font keeps the weight asked for (light stays light) in the default design.
QFont text(qreal size, FontWeight weight, bool italic);
QFont text(qreal size, FontWeight weight, bool italic, const FaceCatalog& catalog);

// The display typeface for lettering: the first installed of the Cooper Black names and
// Rockwell Bold, else the heavy serif system font.
QFont display(qreal size);
QFont display(qreal size, const FaceCatalog& catalog);

} // namespace qh::Brand
