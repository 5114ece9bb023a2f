#include "Design/Brand/CardBack.h"
#include "MarkProbe.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::near;
using test::probe;

// A back the size of a pending slot; its hatch surface is 216 points high, a multiple
// of 9, so both families of diagonals cross the top edge of the surface at multiples of 9.
const QRectF slotFrame(0, 0, 300, 236);

QColor hatchPixel(DeckTheme theme, QPointF inSurface)
{
    theme.shadowStrength = 0; // the shadow lies under the paper; not blurring it saves time
    const CardBack back { theme, QString(), std::nullopt };
    return probe([&](QPainter& p) { back.paint(p, slotFrame); }, inSurface + QPointF(10, 10), 4);
}

TEST(CardBack, HatchIsFainterOnLightPaper)
{
    for (const DeckTheme* theme : { &DeckTheme::paperLight(), &DeckTheme::midnight() }) {
        SCOPED_TRACE(theme->isDark ? "dark" : "light");
        const double opacity = theme->isDark ? 0.06 : 0.045;
        EXPECT_DOUBLE_EQ(CardBack::hatchOpacity(theme->isDark), opacity);
        // On a line running down to the left (x + y = 45), and between the lines.
        const QColor onLine = hatchPixel(*theme, { 25, 20 });
        const QColor between = hatchPixel(*theme, { 27, 22.5 });
        EXPECT_TRUE(near(between, theme->card, 1)) << between.name().toStdString();
        EXPECT_TRUE(near(onLine, test::blended(theme->card, theme->ink, opacity), 1))
            << onLine.name().toStdString() << " expected "
            << test::blended(theme->card, theme->ink, opacity).name().toStdString();
    }
}

TEST(CardBack, HatchLiesOnTheSamePixelsAtADevicePixelRatioAsUnderAScale)
{
    const CardBack back { DeckTheme::paperLight(), QString(), std::nullopt };
    QImage byRatio(600, 472, QImage::Format_ARGB32_Premultiplied);
    byRatio.setDevicePixelRatio(2);
    QImage byScale(600, 472, QImage::Format_ARGB32_Premultiplied);
    for (QImage* image : { &byRatio, &byScale }) {
        image->fill(Qt::white);
        QPainter painter(image);
        if (image == &byScale)
            painter.scale(2, 2);
        back.paint(painter, slotFrame);
    }
    const QRect corner(24, 24, 120, 120); // hatch, borders and paper, away from the column
    QImage seenByRatio = byRatio.copy(corner);
    seenByRatio.setDevicePixelRatio(1);
    EXPECT_TRUE(seenByRatio == byScale.copy(corner));
}

TEST(CardBack, BreathesBetween072And1UnlessMotionIsReduced)
{
    for (const double t : { 0.0, 0.4, 1.1, 7.3 })
        EXPECT_DOUBLE_EQ(CardBack::breathingOpacity(t, true), 0.72) << t;
    EXPECT_DOUBLE_EQ(CardBack::breathingOpacity(0, false), 0.72);
    EXPECT_NEAR(CardBack::breathingOpacity(0.55, false), 0.86, 1e-3);
    EXPECT_NEAR(CardBack::breathingOpacity(1.1, false), 1, 1e-9);
    EXPECT_NEAR(CardBack::breathingOpacity(2.2, false), 0.72, 1e-9);
    EXPECT_NEAR(CardBack::breathingOpacity(1.65, false), CardBack::breathingOpacity(0.55, false), 1e-9);
    EXPECT_LT(CardBack::breathingOpacity(0.2, false), CardBack::breathingOpacity(0.3, false));
}

TEST(CardBack, CachedBackUnderReduceMotionIsDrawnAt072)
{
    const DeckTheme& theme = DeckTheme::paperLight();
    const CardBack back { theme, QStringLiteral("Exploring a door"), QStringLiteral("dealt by the skeptic") };
    QImage cached(slotFrame.size().toSize() * 2, QImage::Format_ARGB32_Premultiplied);
    cached.setDevicePixelRatio(2);
    cached.fill(Qt::transparent);
    {
        QPainter painter(&cached);
        back.paint(painter, slotFrame);
    }
    // Plain paper: inside the inner border, left of the column, between hatch lines.
    const QPointF paperPoint(32.5, 118);
    const QColor shown = probe(
        [&](QPainter& p) {
            p.setOpacity(CardBack::breathingOpacity(3, true));
            p.drawImage(slotFrame, cached);
        },
        paperPoint, 1);
    EXPECT_TRUE(near(shown, test::blended(Qt::white, theme.card, 0.72))) << shown.name().toStdString();
}

TEST(CardBack, SmallCornerRadiusKeepsInnerBordersRounded)
{
    DeckTheme theme = DeckTheme::paperLight();
    theme.radius = 4;
    theme.shadowStrength = 0; // no shadow to blur at this magnification
    const CardBack back { theme, QString(), std::nullopt };
    // The inner border inset 10 has radius 1, not 0 or less: its corner pixel is
    // paper, a hair inside the sharp corner the border would make without rounding.
    const QColor corner = probe([&](QPainter& p) { back.paint(p, slotFrame); }, { 10, 10 }, 16);
    const QColor edge = probe([&](QPainter& p) { back.paint(p, slotFrame); }, { 10, 60 }, 16);
    EXPECT_FALSE(near(edge, theme.card, 1)) << "the border is drawn";
    EXPECT_TRUE(near(corner, theme.card, 3)) << corner.name().toStdString();
}

TEST(CardBack, IsAnnouncedByItsLabel)
{
    EXPECT_EQ((CardBack { DeckTheme(), QString(), std::nullopt }).accessibleName(), "A card is on its way");
    EXPECT_EQ((CardBack { DeckTheme(), QStringLiteral("Second door"), std::nullopt }).accessibleName(),
        "Dealing: Second door");
}

} // namespace
} // namespace qh
