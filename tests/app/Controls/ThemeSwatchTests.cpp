/*
 * Tests ThemeSwatch, a clickable tile that previews one deck theme while sitting on a stage
 * painted in another theme, the presenter passed last to its constructor. The tests cover each
 * theme's display name, accessible name and accent in both modes, and how clicks relate to
 * selection and its accessible checked state. They also check that the preview grows under the
 * pointer only when unselected, check the copper rim and table colour in rendered shots, and check
 * which colour the miniature's sample lettering uses.
 */
#include "app/Design/PixelProbe.h"
#include "app/Design/WidgetShot.h"

#include "Controls/ThemeSwatch.h"
#include "Design/Brand/Brand.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

TEST(ThemeSwatches, NamesAccentsAndTheirAccessibleNames)
{
    // Each theme ID is paired with the display name it must get. Names don't depend on light or
    // dark, so each is checked in both modes.
    struct Case {
        ThemeID id;
        const char* name;
    };
    const Case cases[] = { { ThemeID::Paper, "Oat" }, { ThemeID::Midnight, "Dark Roast" },
        { ThemeID::Index, "Kraft" }, { ThemeID::Print, "Crema" }, { ThemeID::Play, "Tasting" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool dark : { false, true }) {
            const DeckTheme theme = DeckTheme::make(c.id, dark);
            ThemeSwatch swatch(theme, false, DeckTheme::paperLight());
            EXPECT_EQ(ThemeSwatch::displayName(theme), QString::fromUtf8(c.name));
            // The accessible name is the display name followed by " deck".
            EXPECT_EQ(swatch.accessibleName(), QString::fromUtf8(c.name) + QStringLiteral(" deck"));
            // A theme's accent is the first of its branch colours.
            EXPECT_EQ(ThemeSwatch::accent(theme), theme.branches.first());
        }
    }
}

TEST(ThemeSwatches, AClickReportsButNeverUnchoosesTheTile)
{
    // The tile starts selected, and a click emits clicked but keeps it selected. After
    // setSelected(false), a further click still leaves it unselected, so only setSelected changes
    // the selection.
    auto* swatch = new ThemeSwatch(DeckTheme::paperLight(), true, DeckTheme::paperLight());
    Stage stage(DeckTheme::paperLight(), swatch);
    QSignalSpy clicked(swatch, &QAbstractButton::clicked);
    QTest::mouseClick(swatch, Qt::LeftButton, {}, swatch->previewRect().center().toPoint());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(swatch->isSelected());
    swatch->setSelected(false);
    QTest::mouseClick(swatch, Qt::LeftButton, {}, swatch->previewRect().center().toPoint());
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_FALSE(swatch->isSelected());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(swatch);
    ASSERT_NE(accessible, nullptr);
    // The accessible checked state follows isSelected, both after the deselect and after the
    // reselect below.
    EXPECT_FALSE(accessible->state().checked);
    swatch->setSelected(true);
    EXPECT_TRUE(accessible->state().checked);
}

TEST(ThemeSwatches, OnlyAnUnchosenTileGrowsUnderThePointer)
{
    for (bool selected : { false, true }) {
        SCOPED_TRACE(selected);
        // A new tile is built for each case so hover state from the first run can't carry over.
        auto* swatch = new ThemeSwatch(DeckTheme::indexLight(), selected, DeckTheme::paperLight());
        Stage stage(DeckTheme::paperLight(), swatch);
        EXPECT_EQ(swatch->previewScale(), 1.0);
        hover(swatch);
        // The preview scale is read only once the hover amount has fully reached 1.0.
        ASSERT_TRUE(test::waitFor([&] { return swatch->hoverAmount() == 1.0; }));
        // At full hover an unselected preview is 3 % larger (1.03); a selected one stays at 1.0.
        EXPECT_NEAR(swatch->previewScale(), selected ? 1.0 : 1.03, 1e-9);
    }
}

TEST(ThemeSwatches, TheChosenTileHasACopperRimAndThePreviewShowsTheTileTheme)
{
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark);
        const DeckTheme presenter = dark ? DeckTheme::paperDark() : DeckTheme::paperLight();
        // Indexed by the selected flag, so shots[1] is the selected tile, which is the one saved
        // as a specimen.
        QImage shots[2];
        for (bool selected : { false, true }) {
            auto* swatch = new ThemeSwatch(DeckTheme::make(ThemeID::Print, dark), selected, presenter);
            Stage stage(presenter, swatch);
            const QImage shot = stage.shot();
            const QRectF preview = swatch->previewRect();
            // The table colour of the tile's theme in the preview's corner area, off the card.
            const QPoint table = (preview.topLeft() + QPointF(5, preview.height() / 2)).toPoint();
            EXPECT_LE(distance(shot.pixel(table), DeckTheme::make(ThemeID::Print, dark).canvas.rgb()), 6);
            // At the preview's horizontal centre, 0.9 pixels below its top edge, a selected tile's
            // rim must be within 40 of copper and an unselected one farther.
            const QPoint rim = QPointF(preview.center().x(), preview.top() + 0.9).toPoint();
            if (selected)
                EXPECT_LE(distance(shot.pixel(rim), Brand::copper.rgb()), 40);
            else
                EXPECT_GT(distance(shot.pixel(rim), Brand::copper.rgb()), 40);
            shots[selected] = shot;
        }
        saveSpecimen(
            shots[1], dark ? QStringLiteral("theme-swatch-dark") : QStringLiteral("theme-swatch-light"));
    }
}

TEST(ThemeSwatches, OnlyThePlayMiniatureWritesInItsAccent)
{
    // The "Aa" sits at the miniature's top-left; find its darkest or most coloured pixel.
    for (ThemeID id : allThemeIDs) {
        const DeckTheme theme = DeckTheme::make(id, false);
        SCOPED_TRACE(themeIDWord(theme.id).toStdString());
        // The miniature is painted at (6, 6) into a 60 by 50 picture made with a factor of 4, the
        // same factor the search loops below multiply by.
        const QImage image = picture(QSize(60, 50), 4, theme.canvas,
            [&](QPainter& painter) { ThemeSwatch::paintMiniature(painter, theme, QPointF(6, 6)); });
        // The Play theme's lettering is expected in its accent, and every other theme's in its ink
        // colour.
        const QColor want = id == ThemeID::Play ? ThemeSwatch::accent(theme) : theme.ink;
        // It starts high so that the first sampled pixel's distance replaces it.
        int best = 1000;
        // The search box spans 14 by 12 units, starting 6 across and 7 down from the miniature's
        // origin, with every bound multiplied by 4.
        for (int y = (6 + 7) * 4; y < (6 + 7 + 12) * 4; ++y)
            for (int x = (6 + 6) * 4; x < (6 + 6 + 14) * 4; ++x)
                best = std::min(best, distance(image.pixel(x, y), want.rgb()));
        // Some pixel of the lettering must come within 30 of the wanted colour.
        EXPECT_LE(best, 30);
    }
}

} // namespace
