/*
 * Tests SoftSegmented, a row of titled segments in a groove in which a raised tile marks the
 * chosen one, under both the light and dark themes. A click goes to the child widget under a
 * segment's centre, emits chosen with that option's key and slides the marker there. setSelection
 * places the marker at once and emits nothing. Whether a segment shows the tile is judged from one
 * pixel near its lower edge. An empty option list leaves only the groove.
 */
#include "app/Design/PixelProbe.h"
#include "app/Design/SteppedAnimations.h"

#include "Controls/Groove.h"
#include "Controls/SoftSegmented.h"
#include "Design/Theme/DeckTheme.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;
using namespace std::chrono_literals;

namespace {

// Three options, each given a key and a title. "Deep" is narrower than "Balanced", and the width
// test relies on that.
const SoftOptions threeWays = {
    { QStringLiteral("quick"), QStringLiteral("Quick"), std::nullopt },
    { QStringLiteral("balanced"), QStringLiteral("Balanced"), std::nullopt },
    { QStringLiteral("deep"), QStringLiteral("Deep"), std::nullopt },
};

// Lays the widget on the theme's table.
void onCanvas(QWidget& widget, const DeckTheme& theme)
{
    // Fills the widget with the canvas colour, so the groove and tile are seen against a known
    // background.
    widget.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, theme.canvas);
    widget.setPalette(palette);
}

class SoftSegmentedThemes : public ::testing::TestWithParam<bool> {
protected:
    const DeckTheme& theme() const { return GetParam() ? DeckTheme::paperDark() : DeckTheme::paperLight(); }

    // Whether the raised tile lies under a segment: its lower edge, below the title,
    // shows the tile's card colour rather than the groove.
    bool raised(const SoftSegmented& picker, int index) const
    {
        // grab() is not const, hence the const_cast; converting to RGB32 keeps the pixel values
        // comparable.
        const QImage image
            = const_cast<SoftSegmented&>(picker).grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect segment = picker.segmentRect(index);
        // 4 pixels in from the left and 2 up from the bottom, below the title text, where only the
        // tile or the groove shows.
        const QRgb below = image.pixel(segment.left() + 4, segment.bottom() - 2);
        // Nearer to card than to canvas means the tile is under this segment.
        return distance(below, theme().card.rgb()) < distance(below, theme().canvas.rgb());
    }
};

TEST_P(SoftSegmentedThemes, EveryClickWritesAndTheMarkerSlidesToTheClickedSegment)
{
    SteppedAnimations animations;
    QWidget window;
    onCanvas(window, theme());
    // The false gives the regular size; the width test builds the compact one with true.
    auto* picker = new SoftSegmented(threeWays, theme(), false, &window);
    picker->setSelection(QStringLiteral("quick"));
    window.show();
    QSignalSpy chosen(picker, &SoftSegmented::chosen);
    EXPECT_TRUE(raised(*picker, 0));
    EXPECT_FALSE(raised(*picker, 2));

    const QRectF from = picker->markerRect();
    // The segments are child widgets, so the click goes to the child under segment 2's centre.
    QTest::mouseClick(picker->childAt(picker->segmentRect(2).center()), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0), QVariant(QStringLiteral("deep")));
    EXPECT_EQ(picker->selection(), QVariant(QStringLiteral("deep")));
    EXPECT_TRUE(picker->markerMoving());
    // After 60 ms the marker is between its start and the target.
    animations.step(60ms);
    const QRectF between = picker->markerRect();
    EXPECT_GT(between.center().x(), from.center().x());
    EXPECT_LT(between.center().x(), picker->segmentRect(2).center().x());
    animations.step(1s); // well past the spring's settling
    EXPECT_FALSE(picker->markerMoving());
    // Once settled, the marker covers exactly the target segment.
    EXPECT_EQ(picker->markerRect(), QRectF(picker->segmentRect(2)));
    EXPECT_TRUE(raised(*picker, 2));
    EXPECT_FALSE(raised(*picker, 0));

    // Clicking the chosen segment writes the same value again; nothing moves.
    QTest::mouseClick(picker->childAt(picker->segmentRect(2).center()), Qt::LeftButton);
    // A second click on the chosen segment emits chosen again with the same key, but starts no
    // movement.
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0), QVariant(QStringLiteral("deep")));
    EXPECT_FALSE(picker->markerMoving());
}

TEST_P(SoftSegmentedThemes, SelectionSetFromOutsideShowsAtOnce)
{
    SoftSegmented picker(threeWays, theme(), true);
    onCanvas(picker, theme());
    QSignalSpy chosen(&picker, &SoftSegmented::chosen);
    picker.setSelection(QStringLiteral("quick"));
    // Set from outside, the marker jumps to the new segment without moving or signalling.
    picker.setSelection(QStringLiteral("deep"));
    EXPECT_FALSE(picker.markerMoving());
    EXPECT_EQ(picker.markerRect(), QRectF(picker.segmentRect(2)));
    EXPECT_TRUE(raised(picker, 2));
    EXPECT_EQ(chosen.count(), 0);
}

TEST_P(SoftSegmentedThemes, UnmatchedSelectionRaisesNothingUntilAClick)
{
    SoftSegmented picker(threeWays, theme(), false);
    onCanvas(picker, theme());
    // A key that matches no option gives index -1, an empty marker and no raised tile.
    picker.setSelection(QStringLiteral("none of these"));
    EXPECT_EQ(picker.chosenIndex(), -1);
    EXPECT_TRUE(picker.markerRect().isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(raised(picker, i));
    QTest::mouseClick(picker.childAt(picker.segmentRect(1).center()), Qt::LeftButton);
    EXPECT_EQ(picker.chosenIndex(), 1);
    // No earlier tile to slide from: it is there at once.
    EXPECT_EQ(picker.markerRect(), QRectF(picker.segmentRect(1)));
}

TEST_P(SoftSegmentedThemes, SegmentsAreAsWideAsTheirTitlesInTheGroove)
{
    SoftSegmented regular(threeWays, theme(), false);
    SoftSegmented compact(threeWays, theme(), true);
    for (const SoftSegmented* picker : { &regular, &compact }) {
        // The first segment starts 3 pixels into the groove, segments are 2 apart, and 3 pixels
        // follow the last one.
        EXPECT_EQ(picker->segmentRect(0).topLeft(), QPoint(3, 3));
        EXPECT_EQ(picker->segmentRect(1).left(), picker->segmentRect(0).right() + 1 + 2);
        EXPECT_EQ(picker->sizeHint().width(), picker->segmentRect(2).right() + 1 + 3);
        EXPECT_LT(picker->segmentRect(2).width(), picker->segmentRect(1).width()); // "Deep" < "Balanced"
    }
    // The compact picker is smaller in both width and height.
    EXPECT_LT(compact.sizeHint().width(), regular.sizeHint().width());
    EXPECT_LT(compact.sizeHint().height(), regular.sizeHint().height());
}

TEST_P(SoftSegmentedThemes, WithoutOptionsOnlyASixPointGrooveShows)
{
    // With no options the picker hints a 6×6 size.
    SoftSegmented picker({}, theme(), false);
    onCanvas(picker, theme());
    EXPECT_EQ(picker.sizeHint(), QSize(6, 6));
    picker.resize(picker.sizeHint());
    const QImage shown = picker.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A reference groove painted by Groove on canvas at the same 6×6 size; every shown pixel must
    // match it within 1.
    const QImage groove = picture({ 6, 6 }, 1, theme().canvas,
        [&](QPainter& painter) { Groove(theme(), 10).paint(painter, QRectF(0, 0, 6, 6)); });
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x)
            EXPECT_LE(distance(shown.pixel(x, y), groove.pixel(x, y)), 1);
    }
    // The centre differs from canvas, so the groove is drawn and not left empty.
    EXPECT_NE(shown.pixel(3, 3), theme().canvas.rgb());
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, SoftSegmentedThemes, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
