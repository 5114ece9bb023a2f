#pragma once

#include "Design/Theme/FontDesign.h"
#include "Design/Theme/FontWeight.h"

#include <QFont>
#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace qh {

// The fonts the program can ask for: faces by their PostScript names (the names the
// theme and the brand use, such as "AvenirNext-DemiBold") mapped to installed families,
// and the family that draws each system design. The font rules are pure functions over
// a catalog, so a test can take faces away and watch the fallbacks.
//
// Sizes are logical pixels: a font of size s is s pixels high, whatever the screen.
// Qt 6.4 keeps pixel sizes whole, so 12.5 draws as 13; measure with the same fonts
// you paint with.
class FaceCatalog {
public:
    // An installed face: the family and the weight and slant that pick it. A face
    // whose family has no italic of its own is slanted by Qt (a synthetic oblique).
    struct Face {
        QString family;
        QString style; // the style name the family gives the face, e.g. "Semibold"
        QFont::Weight weight = QFont::Normal;
        bool italic = false;

        bool operator==(const Face&) const = default;
    };

    // An empty catalog: no faces, every design drawn by the application's default family.
    FaceCatalog() = default;

    void insert(const QString& postScriptName, const Face& face);
    void remove(const QString& postScriptName);
    std::optional<Face> face(const QString& postScriptName) const;
    bool contains(const QString& postScriptName) const { return m_faces.contains(postScriptName); }
    QList<QString> names() const { return m_faces.keys(); }

    void setDesignFamily(FontDesign design, const QString& family);
    QString designFamily(FontDesign design) const;

    // The face at a size, fixed: it does not follow the desktop's font scaling.
    static QFont faceFont(const Face& face, qreal size);

    // The system font of a design at a size and weight, slanted when asked.
    QFont systemFont(qreal size, FontWeight weight, FontDesign design, bool italic) const;

    // The whole logical pixels Qt draws a size at (at least one).
    static int pixelSize(qreal size);

private:
    QHash<QString, Face> m_faces;
    std::array<QString, 4> m_designFamilies;
};

} // namespace qh
