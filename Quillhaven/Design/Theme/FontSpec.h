#pragma once

#include "Design/Theme/FaceCatalog.h"
#include "Design/Theme/FontDesign.h"
#include "Design/Theme/FontWeight.h"

#include <QFont>
#include <QString>

namespace qh {

// A font described without committing to a QFont: a family (a system design, or a
// named face with a design to fall back on), a size in logical pixels, a weight and a
// slant. Missing faces never fail: the description falls back to the system font of
// the same size and weight in the fallback design.
struct FontSpec {
    struct Family {
        enum class Kind { System, Named };

        Kind kind = Kind::System;
        QString name; // the PostScript name of a named face; empty for a system design
        FontDesign design = FontDesign::Default; // the design, or a named face's fallback

        static Family system(FontDesign design) { return Family { Kind::System, QString(), design }; }
        static Family named(const QString& name, FontDesign fallback)
        {
            return Family { Kind::Named, name, fallback };
        }

        bool operator==(const Family&) const = default;
    };

    Family family;
    qreal size = 13;
    FontWeight weight = FontWeight::Regular;
    bool italic = false;

    bool operator==(const FontSpec&) const = default;

    // The PostScript name of the member of a named family that matches a weight and
    // slant: only the "AvenirNext-" and "Rockwell-" prefixes are families; the weight
    // word in the name is replaced. Any other name comes back unchanged.
    static QString face(const QString& name, FontWeight weight, bool italic);

    // The font views draw text in: the matching face at the fixed size; else the named
    // face itself (slanted by Qt when italic); else the system font in the fallback design.
    QFont font() const;
    QFont font(const FaceCatalog& catalog) const;
    // font() for the same description at another size.
    QFont fontAtSize(qreal otherSize) const;

    // The font of the editable text fields: like font(), except that the named face
    // itself is used upright, as it is.
    QFont editorFont() const;
    QFont editorFont(const FaceCatalog& catalog) const;
};

size_t qHash(const FontSpec& spec, size_t seed = 0) noexcept;

} // namespace qh
