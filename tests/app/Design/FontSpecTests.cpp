/*
 * Checks how fonts are described and resolved: FontSpec::face renames a face for a weight and
 * slant, qtWeight maps weights, and FontSpec::font and editorFont resolve a description through a
 * FaceCatalog, trying the exact face, then the plain name, then the family of the fallback design.
 * Catalogs come from InstalledFaces::mapping() with faces removed to force each fallback. The
 * Brand tests run the same resolution with their own face rules and pin the brand colours.
 * describe turns each QFont into one string so a case shows family, weight, pixel size and slant
 * in a single comparison.
 */
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Theme/DeckTheme.h"
#include "Design/Theme/FontSpec.h"
#include "Design/Theme/InstalledFaces.h"

#include <gtest/gtest.h>

using namespace qh;

namespace {

// What a resolved font asks Qt for, in one comparable line.
std::string describe(const QFont& font)
{
    // Family, numeric Qt weight, pixel size and an optional italic, as in "Family 700 21px
    // italic"; the pixel size is the whole number the description was rounded to.
    return QStringLiteral("%1 %2 %3px%4")
        .arg(font.family())
        .arg(int(font.weight()))
        .arg(font.pixelSize())
        .arg(font.italic() ? QStringLiteral(" italic") : QString())
        .toStdString();
}

// A copy of the installed mapping with every face whose name starts with one of the prefixes taken
// out, so a resolution that wanted one of them has to fall back.
FaceCatalog without(std::initializer_list<const char*> prefixes)
{
    FaceCatalog catalog = InstalledFaces::mapping();
    for (const QString& name : catalog.names()) {
        for (const char* prefix : prefixes) {
            if (name.startsWith(QLatin1StringView(prefix)))
                catalog.remove(name);
        }
    }
    return catalog;
}

FontSpec named(const char* name, FontDesign fallback, qreal size, FontWeight weight, bool italic)
{
    return FontSpec { FontSpec::Family::named(QString::fromLatin1(name), fallback), size, weight, italic };
}

} // namespace

// face swaps the weight word after the hyphen, but only for names that begin with one of two exact
// family prefixes, case included; any other name comes back unchanged. The first family has more
// faces: Thin and Light both give UltraLight, Black gives Heavy, and an italic regular is just
// Italic. The second has only Regular and Bold, so Medium goes to Regular and Semibold to Bold. A
// weight outside the enum, 42 or -1, is treated as Regular.
TEST(FontSpecTest, FaceReplacesTheWeightWordOfTheTwoFamilies)
{
    using W = FontWeight;
    struct Case {
        const char* name;
        W weight;
        bool italic;
        const char* face;
    };
    const Case cases[] = {
        { "AvenirNext-DemiBold", W::Regular, false, "AvenirNext-Regular" },
        { "AvenirNext-DemiBold", W::Regular, true, "AvenirNext-Italic" },
        { "AvenirNext-DemiBold", W::Black, true, "AvenirNext-HeavyItalic" },
        { "AvenirNext-DemiBold", W::Heavy, false, "AvenirNext-Heavy" },
        { "AvenirNext-Regular", W::Thin, false, "AvenirNext-UltraLight" },
        { "AvenirNext-Regular", W::Light, true, "AvenirNext-UltraLightItalic" },
        { "AvenirNext-Regular", W::UltraLight, false, "AvenirNext-UltraLight" },
        { "AvenirNext-Regular", W::Semibold, true, "AvenirNext-DemiBoldItalic" },
        { "AvenirNext-Regular", W::Medium, false, "AvenirNext-Medium" },
        { "AvenirNext-Regular", W::Bold, false, "AvenirNext-Bold" },
        { "AvenirNext-Regular", static_cast<W>(42), false, "AvenirNext-Regular" },
        { "Rockwell-Bold", W::Medium, false, "Rockwell-Regular" },
        { "Rockwell-Bold", W::Semibold, true, "Rockwell-BoldItalic" },
        { "Rockwell-Bold", W::Regular, true, "Rockwell-Italic" },
        { "Rockwell-Regular", W::Black, false, "Rockwell-Bold" },
        { "Rockwell-Regular", static_cast<W>(-1), true, "Rockwell-Italic" },
        // Only the exact prefixes are families.
        { "Georgia", W::Bold, true, "Georgia" },
        { "avenirnext-Bold", W::Regular, false, "avenirnext-Bold" },
        { "AvenirNext", W::Bold, false, "AvenirNext" },
        { "Rockwell", W::Bold, true, "Rockwell" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.name) + " weight " + std::to_string(int(c.weight)) + (c.italic ? " italic" : ""));
        EXPECT_EQ(
            FontSpec::face(QString::fromLatin1(c.name), c.weight, c.italic), QString::fromLatin1(c.face));
    }
}

// Changing any one of slant, weight or design makes specs unequal; a named family and a system
// family differ even with the same design, while two system families of one design are equal.
TEST(FontSpecTest, EqualityComparesEveryFieldAndTheFamilyCase)
{
    const FontSpec base = DeckTheme::slabTitle();
    FontSpec other = base;
    EXPECT_EQ(base, other);
    other.italic = true;
    EXPECT_NE(base, other);
    other = base;
    other.weight = FontWeight::Heavy;
    EXPECT_NE(base, other);
    other = base;
    other.family.design = FontDesign::Rounded;
    EXPECT_NE(base, other);
    EXPECT_NE(FontSpec::Family::named(QStringLiteral("Rockwell-Bold"), FontDesign::Serif),
        FontSpec::Family::system(FontDesign::Serif));
    EXPECT_EQ(FontSpec::Family::system(FontDesign::Serif), FontSpec::Family::system(FontDesign::Serif));
}

// The names are shifted against Qt's: UltraLight is Qt's Thin (100), Thin is ExtraLight (200) and
// Heavy is ExtraBold (800); a value outside the enum falls back to Normal.
TEST(FontSpecTest, NamedWeightsMapOntoQtWeights)
{
    EXPECT_EQ(qtWeight(FontWeight::UltraLight), QFont::Thin);
    EXPECT_EQ(qtWeight(FontWeight::Thin), QFont::ExtraLight);
    EXPECT_EQ(qtWeight(FontWeight::Light), QFont::Light);
    EXPECT_EQ(qtWeight(FontWeight::Regular), QFont::Normal);
    EXPECT_EQ(qtWeight(FontWeight::Medium), QFont::Medium);
    EXPECT_EQ(qtWeight(FontWeight::Semibold), QFont::DemiBold);
    EXPECT_EQ(qtWeight(FontWeight::Bold), QFont::Bold);
    EXPECT_EQ(qtWeight(FontWeight::Heavy), QFont::ExtraBold);
    EXPECT_EQ(qtWeight(FontWeight::Black), QFont::Black);
    EXPECT_EQ(qtWeight(static_cast<FontWeight>(99)), QFont::Normal);
}

// Each case is resolved twice, as the view font and as the editor font; the two differ only in the
// plain-name case, where the exact italic face is gone.
TEST(FontSpecTest, ResolvesThroughFaceThenNameThenFallbackDesign)
{
    using W = FontWeight;
    using D = FontDesign;
    const FaceCatalog all = InstalledFaces::mapping();
    // Removes just the bold italic face and leaves the plain name, so the exact-face step fails
    // and the plain-name step is taken.
    FaceCatalog noBoldItalic = all;
    noBoldItalic.remove(QStringLiteral("Rockwell-BoldItalic"));
    const FaceCatalog noRockwell = without({ "Rockwell-" });
    const FaceCatalog noAvenir = without({ "AvenirNext-" });
    const FaceCatalog empty;

    struct Case {
        const char* what;
        FontSpec spec;
        const FaceCatalog& catalog;
        const char* font;
        const char* editorFont;
    };
    // "tiny size" shows the rounding floor, 0.2 px becoming 1 px rather than 0; "fallback keeps
    // the weight" shows a light italic without its family going to the default design's family at
    // weight 300, still italic.
    const Case cases[] = {
        // Sizes are logical pixels, rounded to whole ones.
        { "body", DeckTheme::readableBody(), all, "Lato 400 14px", "Lato 400 14px" },
        { "door", DeckTheme::doorFont(), all, "Lato 600 14px", "Lato 600 14px" },
        { "kicker", DeckTheme::kickerFont(), all, "Lato 700 11px", "Lato 700 11px" },
        { "slab title", DeckTheme::slabTitle(), all, "Roboto Slab 700 21px", "Roboto Slab 700 21px" },
        { "print title", DeckTheme::printTitle(), all, "Roboto Slab 700 23px", "Roboto Slab 700 23px" },
        { "italic face", named("AvenirNext-Regular", D::Default, 14, W::Semibold, true), all,
            "Lato 600 14px italic", "Lato 600 14px italic" },
        { "synthetic oblique", named("Rockwell-Bold", D::Serif, 21, W::Bold, true), all,
            "Roboto Slab 700 21px italic", "Roboto Slab 700 21px italic" },
        { "thin is the ultra-light face", named("AvenirNext-Regular", D::Default, 12, W::Thin, false), all,
            "Lato 200 12px", "Lato 200 12px" },
        // The matching face is missing, the plain name is there: the view font slants it,
        // the editor keeps it upright.
        { "plain name", named("Rockwell-Bold", D::Serif, 21, W::Bold, true), noBoldItalic,
            "Roboto Slab 700 21px italic", "Roboto Slab 700 21px" },
        { "slab without Rockwell", DeckTheme::slabTitle(), noRockwell, "DejaVu Serif 700 21px",
            "DejaVu Serif 700 21px" },
        { "play without Rockwell", DeckTheme::playTitle(), noRockwell, "DejaVu Sans 700 21px",
            "DejaVu Sans 700 21px" },
        { "fallback keeps the weight", named("AvenirNext-Regular", D::Default, 12, W::Light, true), noAvenir,
            "DejaVu Sans 300 12px italic", "DejaVu Sans 300 12px italic" },
        { "system mono", FontSpec { FontSpec::Family::system(D::Monospaced), 12, W::Medium, true }, all,
            "DejaVu Sans Mono 500 12px italic", "DejaVu Sans Mono 500 12px italic" },
        { "unknown family", named("Georgia", D::Serif, 15, W::Bold, false), all, "DejaVu Serif 700 15px",
            "DejaVu Serif 700 15px" },
        { "tiny size", named("AvenirNext-Regular", D::Default, 0.2, W::Regular, false), all, "Lato 400 1px",
            "Lato 400 1px" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describe(c.spec.font(c.catalog)), c.font);
        EXPECT_EQ(describe(c.spec.editorFont(c.catalog)), c.editorFont);
    }
    // With no catalog at all, the application's default family stands in.
    EXPECT_EQ(DeckTheme::slabTitle().font(empty).pixelSize(), 21);
    EXPECT_EQ(DeckTheme::slabTitle().font(empty).weight(), QFont::Bold);
}

// Calling font() or editorFont() with no catalog must give the same font as passing the shared
// installed catalog.
TEST(FontSpecTest, SharedFontsAreTheInstalledCatalogsResolution)
{
    for (const FontSpec& spec :
        { DeckTheme::slabTitle(), DeckTheme::readableBody(), DeckTheme::doorFont() }) {
        EXPECT_EQ(spec.font(), spec.font(InstalledFaces::shared()));
        EXPECT_EQ(spec.font(), spec.font()); // and again from the cache
        EXPECT_EQ(spec.editorFont(), spec.editorFont(InstalledFaces::shared()));
    }
}

// Brand::textFace maps weights differently from FontSpec::face: Light, Thin and UltraLight all
// pick the regular face and Black picks Heavy. When the face is missing, the fallback family is
// asked for the requested weight, so light gives 300 and ultra-light 100, and a missing bold
// italic face falls back slanted rather than to the upright bold face. 12.5 px rounds to 13.
TEST(BrandTest, TextPicksTheFaceByWeightAndFallsBackWithTheWeight)
{
    using W = FontWeight;
    const FaceCatalog all = InstalledFaces::mapping();
    const FaceCatalog noAvenir = without({ "AvenirNext-" });
    FaceCatalog noBoldItalic = all;
    noBoldItalic.remove(QStringLiteral("AvenirNext-BoldItalic"));

    EXPECT_EQ(Brand::textFace(W::Regular, true), "AvenirNext-Italic");
    EXPECT_EQ(Brand::textFace(W::Light, false), "AvenirNext-Regular");
    EXPECT_EQ(Brand::textFace(W::UltraLight, true), "AvenirNext-Italic");
    EXPECT_EQ(Brand::textFace(W::Black, false), "AvenirNext-Heavy");
    EXPECT_EQ(Brand::textFace(W::Semibold, true), "AvenirNext-DemiBoldItalic");

    struct Case {
        const char* what;
        qreal size;
        W weight;
        bool italic;
        const FaceCatalog& catalog;
        const char* font;
    };
    const Case cases[] = {
        { "regular italic", 13, W::Regular, true, all, "Lato 400 13px italic" },
        // Light, thin and ultra-light are the regular face, unlike a font description's.
        { "light", 12, W::Light, false, all, "Lato 400 12px" },
        { "thin", 12, W::Thin, false, all, "Lato 400 12px" },
        { "light without Lato", 12, W::Light, false, noAvenir, "DejaVu Sans 300 12px" },
        { "ultra-light without Lato", 12, W::UltraLight, false, noAvenir, "DejaVu Sans 100 12px" },
        { "heavy", 12, W::Heavy, false, all, "Lato 800 12px" },
        { "black", 12, W::Black, false, all, "Lato 800 12px" },
        { "bold italic face missing", 12, W::Bold, true, noBoldItalic, "DejaVu Sans 700 12px italic" },
        { "chrome label size", 12.5, W::Semibold, false, all, "Lato 600 13px" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describe(Brand::text(c.size, c.weight, c.italic, c.catalog)), c.font);
    }
    // Heavy and Black resolve to the same face, so the whole fonts compare equal.
    EXPECT_EQ(Brand::text(12, W::Heavy, false, all), Brand::text(12, W::Black, false, all));
    // Without a catalog Brand::text uses the shared installed one.
    EXPECT_EQ(Brand::text(11, W::Medium, true), Brand::text(11, W::Medium, true, InstalledFaces::shared()));
    EXPECT_EQ(Chrome::label(), Brand::text(12.5, W::Semibold, false));
    EXPECT_EQ(Chrome::small(), Brand::text(11.5, W::Medium, false));
}

// display tries a preferred list of faces and takes the first the catalog has. The full catalog
// yields its first choice, a catalog holding only the bold slab face yields that one, and with
// both preferred prefixes removed it falls back to the serif design at weight 800.
TEST(BrandTest, DisplayTakesTheFirstInstalledNameElseHeavySerif)
{
    const FaceCatalog all = InstalledFaces::mapping();
    FaceCatalog rockwellOnly;
    // The face record is copied from the full mapping into a catalog that otherwise holds only the
    // serif design family.
    rockwellOnly.insert(QStringLiteral("Rockwell-Bold"), *all.face(QStringLiteral("Rockwell-Bold")));
    rockwellOnly.setDesignFamily(FontDesign::Serif, QStringLiteral("DejaVu Serif"));
    FaceCatalog none = without({ "Cooper", "Rockwell-" });

    EXPECT_EQ(describe(Brand::display(22, all)), "URW Bookman 600 22px");
    EXPECT_EQ(describe(Brand::display(22, rockwellOnly)), "Roboto Slab 700 22px");
    EXPECT_EQ(describe(Brand::display(22, none)), "DejaVu Serif 800 22px");
    EXPECT_EQ(Brand::display(30), Brand::display(30, InstalledFaces::shared()));
}

// Each brand colour must be fully opaque with exactly this RGB, so ink 0x2B1A12 reads back as
// 0xFF2B1A12, and must have the Rgb spec, which colourIs also requires.
TEST(BrandTest, ColoursAreTheBrandHexes)
{
    const std::pair<QColor, QRgb> colours[] = {
        { Brand::ink, 0x2B1A12 },
        { Brand::night, 0x20130D },
        { Brand::crema, 0xC8A27A },
        { Brand::oat, 0xEFE5D6 },
        { Brand::paper, 0xF7F1E7 },
        { Brand::cream, 0xFFF8EE },
        { Brand::copper, 0xB87333 },
        { Brand::copperHi, 0xD18A45 },
        { Brand::copperDeep, 0x8C5423 },
    };
    for (const auto& [colour, rgb] : colours) {
        EXPECT_EQ(colour.rgba(), 0xFF000000 | rgb) << colour.name().toStdString();
        EXPECT_EQ(colour.spec(), QColor::Rgb);
    }
}
