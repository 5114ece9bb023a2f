/*
 * Checks a switch button with a text label by sampling pixels, sending clicks and querying its
 * accessibility interface, once on the light paper theme and once on the dark one. Each drawn test
 * puts the toggle in a Stage, reads its switch rectangle and samples a shot 11 pixels inside
 * either end of the track, where the knob's face should sit when off and when on. Clicks are
 * expected to animate the knob, while setChecked calls move it at once.
 */
#include "app/Design/PixelProbe.h"
#include "app/Design/WidgetShot.h"

#include "Controls/PaperLayers.h"
#include "Controls/SoftToggle.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

// The boolean parameter picks the dark paper theme when true and the light one when false, so
// every TEST_P here runs in both.
class SoftToggles : public ::testing::TestWithParam<bool> {
protected:
    const DeckTheme& theme() const { return GetParam() ? DeckTheme::paperDark() : DeckTheme::paperLight(); }
};

// Sampled knob pixels must come within 12 of this colour, or within 14 once it is faded for the
// disabled state.
const QRgb knobFace = qRgb(248, 241, 231); // the knob's cream at its middle

TEST_P(SoftToggles, TheWholeRowClicksAndTheKnobTravelsToTheOtherEnd)
{
    auto* toggle = new SoftToggle(QStringLiteral("Think harder by default"), theme());
    Stage stage(theme(), toggle);
    const QRectF track = toggle->switchRect();
    EXPECT_EQ(track.size(), SoftToggle::switchSize);
    // The track ends at the widget's right edge, so the label takes the space to its left.
    EXPECT_NEAR(track.right(), toggle->width(), 0.01);
    const int y = int(track.center().y());
    // These columns sit 11 pixels inside the track's ends: the knob's centre when off (leading)
    // and when on (trailing).
    const int leading = int(track.left() + 11), trailing = int(track.right() - 11);

    QImage off = stage.shot();
    EXPECT_LE(distance(off.pixel(leading, y), knobFace), 12);
    // Off, the far end shows the shaded track: black at 32 % on dark paper, the shadow
    // colour at 11 % on light.
    const QColor offFill
        = theme().isDark ? QColor::fromRgbF(0, 0, 0, 0.32f) : PaperLayers::faded(theme().shadow, 0.11);
    // Six pixels past the trailing column, the fill expected is offFill composited over the canvas
    // with over(), within 4.
    EXPECT_LE(distance(off.pixel(trailing + 6, y), over(offFill, theme().canvas.rgb())), 4);

    QSignalSpy toggled(toggle, &QAbstractButton::toggled);
    // x = 4 lands on the label, not the track, so this click only toggles if the whole row is a
    // click target.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(4, toggle->height() / 2)); // on the label
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggled.count(), 1);
    // The checked state changes at once, but knobPosition, which runs from 0 to 1, has not yet
    // reached 1.
    EXPECT_LT(toggle->knobPosition(), 1); // it springs over
    // This is an ASSERT because the pixel checks after it need the knob at rest at the far end.
    ASSERT_TRUE(test::waitFor([&] { return toggle->knobPosition() == 1; }));
    QImage on = stage.shot();
    EXPECT_LE(distance(on.pixel(trailing, y), knobFace), 12);
    EXPECT_GT(distance(on.pixel(leading - 6, y), knobFace), 40); // copper track where the knob was

    // A click on the track itself toggles the switch back off.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, track.center().toPoint());
    EXPECT_FALSE(toggle->isChecked());
}

TEST_P(SoftToggles, AStateSetFromOutsideJumps)
{
    auto* toggle = new SoftToggle(QString(), theme());
    Stage stage(theme(), toggle);
    // With an empty label the widget is only the bare switch, 38 by 26.
    EXPECT_EQ(toggle->size(), QSize(38, 26));
    toggle->setChecked(true);
    // setChecked skips the animation: the knob is already at 1 with no wait.
    EXPECT_EQ(toggle->knobPosition(), 1);
    EXPECT_LE(
        distance(stage.shot().pixel(int(toggle->switchRect().right() - 11), toggle->height() / 2), knobFace),
        12);
    toggle->setChecked(false);
    EXPECT_EQ(toggle->knobPosition(), 0);

    // A click sets off the spring, and a set from outside in the middle of it lands at once.
    toggle->click();
    // The click turned the toggle on and started the spring. The setChecked(false) that follows
    // reverses it and must put the knob straight back at 0.
    EXPECT_LT(toggle->knobPosition(), 1);
    toggle->setChecked(false);
    EXPECT_EQ(toggle->knobPosition(), 0);
}

TEST_P(SoftToggles, DisabledToggleIgnoresClicksAndLeavesTheCursor)
{
    auto* toggle = new SoftToggle(QStringLiteral("Check automatically"), theme());
    Stage stage(theme(), toggle);
    EXPECT_EQ(toggle->cursor().shape(), Qt::PointingHandCursor);
    const QImage enabled = stage.shot();
    toggle->setEnabled(false);
    // Disabling must drop the pointing-hand cursor set while enabled, not just ignore clicks.
    EXPECT_FALSE(toggle->testAttribute(Qt::WA_SetCursor));
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->switchRect().center().toPoint());
    EXPECT_FALSE(toggle->isChecked());
    const QPoint knob(int(toggle->switchRect().left() + 11), toggle->height() / 2);
    // The faded knob is the knob colour at alpha 102 of 255 (40 %), composited over the canvas.
    const QRgb faded
        = over(QColor(qRed(knobFace), qGreen(knobFace), qBlue(knobFace), 102), theme().canvas.rgb());
    EXPECT_LE(distance(stage.shot().pixel(knob), faded), 14);
    // The disabled knob must also differ from the enabled shot, so the disabled state is visible.
    EXPECT_NE(stage.shot().pixel(knob), enabled.pixel(knob));
}

TEST(SoftToggle, ReadsAsACheckBoxThatIsOnOrOff)
{
    SoftToggle toggle(QStringLiteral("Look things up"), DeckTheme::paperLight());
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::CheckBox);
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Look things up"));
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("Off"));
    EXPECT_FALSE(access->state().checked);
    // The toggle action, sent through the accessibility interface, must flip the real button state
    // and change the Value text from Off to On.
    access->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_TRUE(access->state().checked);
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("On"));
}

// Bool() gives false and then true, and the lambda names those runs Light and Dark.
INSTANTIATE_TEST_SUITE_P(LightAndDark, SoftToggles, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
