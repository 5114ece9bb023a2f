#include "Design/Theme/FaceCatalog.h"
#include "Design/Theme/InstalledFaces.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace qh;

namespace {

// Qt names a family that more than one foundry makes "Family [foundry]".
QString withoutFoundry(QString family)
{
    if (int bracket = family.indexOf(QStringLiteral(" [")); bracket > 0)
        family.truncate(bracket);
    return family;
}

} // namespace

// Every face the program names is drawn by the Debian font that stands in for it. A
// missing package (fonts-lato, fonts-roboto-slab, fonts-urw-base35, fonts-dejavu-core)
// fails here rather than quietly falling back.
TEST(InstalledFacesTest, EveryMappedFaceResolvesToItsDebianFamilyAndStyle)
{
    const FaceCatalog mapping = InstalledFaces::mapping();
    const InstalledFaces& installed = InstalledFaces::shared();
    ASSERT_FALSE(mapping.names().isEmpty());
    for (const QString& name : mapping.names()) {
        SCOPED_TRACE(name.toStdString());
        const FaceCatalog::Face face = *mapping.face(name);
        ASSERT_TRUE(installed.contains(name))
            << face.family.toStdString() << " " << face.style.toStdString() << " is not installed";
        QFont font = FaceCatalog::faceFont(face, 20);
        QFontInfo info(font);
        EXPECT_EQ(withoutFoundry(info.family()), face.family);
        EXPECT_EQ(info.styleName(), face.style);
        EXPECT_EQ(info.italic(), face.italic);
        EXPECT_EQ(info.pixelSize(), 20);
        // The glyphs come from that family's own file, not from a substitute.
        EXPECT_EQ(QRawFont::fromFont(font).familyName(), face.family);
    }
}

TEST(InstalledFacesTest, SystemDesignsAreDejaVu)
{
    const InstalledFaces& installed = InstalledFaces::shared();
    const std::pair<FontDesign, const char*> designs[] = {
        { FontDesign::Default, "DejaVu Sans" },
        { FontDesign::Rounded, "DejaVu Sans" },
        { FontDesign::Serif, "DejaVu Serif" },
        { FontDesign::Monospaced, "DejaVu Sans Mono" },
    };
    for (const auto& [design, family] : designs) {
        SCOPED_TRACE(family);
        EXPECT_EQ(installed.designFamily(design), QLatin1StringView(family));
        QFontInfo info(installed.systemFont(14, FontWeight::Bold, design, false));
        EXPECT_EQ(info.family(), QLatin1StringView(family));
        EXPECT_EQ(info.weight(), QFont::Bold);
    }
}

// Desktops differ in their fixed-width font (many resolve it to Noto Sans Mono, which
// fontconfig gives no spacing, so Qt calls it proportional): code is set in the
// monospaced design's family wherever that is installed, and every letter of it takes
// one advance.
TEST(InstalledFacesTest, CodeIsSetInTheMonospacedDesignWhateverTheDesktopsFixedFont)
{
    QFont code = InstalledFaces::shared().codeFont();
    code.setPixelSize(15);
    EXPECT_EQ(withoutFoundry(QFontInfo(code).family()), QStringLiteral("DejaVu Sans Mono"));
    const QFontMetricsF metrics(code);
    EXPECT_GT(metrics.horizontalAdvance(u'i'), 0);
    EXPECT_EQ(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
    EXPECT_EQ(metrics.horizontalAdvance(u'0'), metrics.horizontalAdvance(u'W'));
}

TEST(InstalledFacesTest, FractionalSizesDrawAtTheWholePixelTheyAreMeasuredAt)
{
    const FaceCatalog::Face lato = *InstalledFaces::shared().face(QStringLiteral("AvenirNext-Regular"));
    QFont font = FaceCatalog::faceFont(lato, 12.5);
    EXPECT_EQ(QFontInfo(font).pixelSize(), 13);
    EXPECT_EQ(FaceCatalog::pixelSize(std::numeric_limits<qreal>::quiet_NaN()), 1);
    EXPECT_EQ(FaceCatalog::pixelSize(-4), 1);
    EXPECT_EQ(FaceCatalog::pixelSize(1e12), 4096);
}
