/*
 * Builds the desktop's face catalog from two fixed tables. One maps PostScript names to a family,
 * style, weight and slant; the other maps each system design to a family. mapping() inserts every
 * row whether or not it is installed. The constructor starts from that full catalog, keeps only
 * the rows Qt's font database can supply, and then makes sure the monospaced design has a family.
 * shared() builds the result once, on first call.
 */
#include "Design/Theme/InstalledFaces.h"

#include <QFontDatabase>

namespace qh {

namespace {

// One row of the name table. The style must equal a style name the font database reports for the
// family, because the constructor filters on that exact string.
struct Mapping {
    const char* postScriptName;
    const char* family;
    const char* style;
    QFont::Weight weight;
    bool italic;
};

// Lato's Thin is its 200 weight; its Hairline (100) is lighter than Avenir Next's
// UltraLight. Roboto Slab has no italics: Qt slants its upright faces.
constexpr Mapping mappings[] = {
    { "AvenirNext-UltraLight", "Lato", "Thin", QFont::ExtraLight, false },
    { "AvenirNext-UltraLightItalic", "Lato", "Thin Italic", QFont::ExtraLight, true },
    { "AvenirNext-Regular", "Lato", "Regular", QFont::Normal, false },
    { "AvenirNext-Italic", "Lato", "Italic", QFont::Normal, true },
    { "AvenirNext-Medium", "Lato", "Medium", QFont::Medium, false },
    { "AvenirNext-MediumItalic", "Lato", "Medium Italic", QFont::Medium, true },
    { "AvenirNext-DemiBold", "Lato", "Semibold", QFont::DemiBold, false },
    { "AvenirNext-DemiBoldItalic", "Lato", "Semibold Italic", QFont::DemiBold, true },
    { "AvenirNext-Bold", "Lato", "Bold", QFont::Bold, false },
    { "AvenirNext-BoldItalic", "Lato", "Bold Italic", QFont::Bold, true },
    { "AvenirNext-Heavy", "Lato", "Heavy", QFont::ExtraBold, false },
    { "AvenirNext-HeavyItalic", "Lato", "Heavy Italic", QFont::ExtraBold, true },
    { "Rockwell-Regular", "Roboto Slab", "Regular", QFont::Normal, false },
    { "Rockwell-Italic", "Roboto Slab", "Regular", QFont::Normal, true },
    { "Rockwell-Bold", "Roboto Slab", "Bold", QFont::Bold, false },
    { "Rockwell-BoldItalic", "Roboto Slab", "Bold", QFont::Bold, true },
    { "CooperBlackStd", "URW Bookman", "Demi", QFont::DemiBold, false },
    { "CooperBlack", "URW Bookman", "Demi", QFont::DemiBold, false },
    { "Cooper Black", "URW Bookman", "Demi", QFont::DemiBold, false },
};

// Which family draws a design; several designs may share one family.
struct DesignMapping {
    FontDesign design;
    const char* family;
};

// DejaVu has no rounded design; its sans is the closest of the Debian core fonts.
constexpr DesignMapping designMappings[] = {
    { FontDesign::Default, "DejaVu Sans" },
    { FontDesign::Serif, "DejaVu Serif" },
    { FontDesign::Rounded, "DejaVu Sans" },
    { FontDesign::Monospaced, "DejaVu Sans Mono" },
};

} // namespace

FaceCatalog InstalledFaces::mapping()
{
    FaceCatalog catalog;
    for (const Mapping& m : mappings) {
        // Insert goes to a QHash, so a repeated name would replace the earlier row; the table has
        // none.
        catalog.insert(QString::fromLatin1(m.postScriptName),
            Face { QString::fromLatin1(m.family), QString::fromLatin1(m.style), m.weight, m.italic });
    }
    for (const DesignMapping& d : designMappings)
        catalog.setDesignFamily(d.design, QString::fromLatin1(d.family));
    return catalog;
}

InstalledFaces::InstalledFaces()
{
    FaceCatalog all = mapping();
    for (const QString& name : all.names()) {
        // The optional always holds a face here, since the name comes from all.names().
        Face face = *all.face(name);
        // A face counts as installed only when its exact style name is present. For example, the
        // Rockwell italic rows list the upright styles Regular and Bold, so they stay whenever the
        // uprights are installed.
        if (QFontDatabase::styles(face.family).contains(face.style))
            insert(name, face);
    }
    for (const DesignMapping& d : designMappings) {
        QString family = QString::fromLatin1(d.family);
        // A missing family leaves its design slot empty, which systemFont reads as the application
        // default.
        if (QFontDatabase::hasFamily(family))
            setDesignFamily(d.design, family);
    }
    // Without DejaVu Sans Mono, code takes the desktop's fixed-width font.
    if (designFamily(FontDesign::Monospaced).isEmpty())
        setDesignFamily(FontDesign::Monospaced, QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

QFont InstalledFaces::codeFont() const
{
    // Starts from the desktop's fixed-width font to keep its size, then swaps in the monospaced
    // slot's family, which the constructor has filled.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamily(designFamily(FontDesign::Monospaced));
    return font;
}

const InstalledFaces& InstalledFaces::shared()
{
    // A function-local static is initialised exactly once, even when threads race to the first
    // call, and is only read afterwards.
    static const InstalledFaces faces;
    return faces;
}

} // namespace qh
