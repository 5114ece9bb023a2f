/*
 * Keeps named faces in a hash keyed by PostScript name and one family per system design in an
 * array indexed by the design's enum value. It turns either kind into a QFont at a clamped whole
 * pixel size; systemFont also sets a style hint so Qt's matcher keeps the design when the family
 * is missing.
 */
#include "Design/Theme/FaceCatalog.h"

#include <cmath>

namespace qh {

void FaceCatalog::insert(const QString& postScriptName, const Face& face)
{
    m_faces.insert(postScriptName, face);
}

void FaceCatalog::remove(const QString& postScriptName)
{
    m_faces.remove(postScriptName);
}

std::optional<FaceCatalog::Face> FaceCatalog::face(const QString& postScriptName) const
{
    auto found = m_faces.constFind(postScriptName);
    if (found == m_faces.constEnd())
        return std::nullopt;
    return *found;
}

void FaceCatalog::setDesignFamily(FontDesign design, const QString& family)
{
    m_designFamilies[static_cast<size_t>(design)] = family;
}

QString FaceCatalog::designFamily(FontDesign design) const
{
    auto index = static_cast<size_t>(design);
    // A design outside the four slots reads as empty, which systemFont treats as the application's
    // default family.
    return index < m_designFamilies.size() ? m_designFamilies[index] : QString();
}

int FaceCatalog::pixelSize(qreal size)
{
    // NaN or infinity has no whole value and becomes one pixel; other sizes clamp to 4096, so 12.5
    // gives 13 and 0.2 rounds to 0, then rises to 1.
    if (!std::isfinite(size))
        return 1;
    return std::max(1, qRound(std::min(size, 4096.0)));
}

QFont FaceCatalog::faceFont(const Face& face, qreal size)
{
    QFont font(face.family);
    font.setPixelSize(pixelSize(size));
    font.setWeight(face.weight);
    font.setItalic(face.italic);
    return font;
}

QFont FaceCatalog::systemFont(qreal size, FontWeight weight, FontDesign design, bool italic) const
{
    QString family = designFamily(design);
    // An empty design family leaves QFont()'s application default family.
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPixelSize(pixelSize(size));
    font.setWeight(qtWeight(weight));
    font.setItalic(italic);
    if (design == FontDesign::Monospaced)
        font.setStyleHint(QFont::Monospace);
    else if (design == FontDesign::Serif)
        font.setStyleHint(QFont::Serif);
    return font;
}

} // namespace qh
