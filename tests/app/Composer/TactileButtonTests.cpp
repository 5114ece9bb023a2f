/*
 * Tests the tactile button, a face drawn over an edge band that sinks onto that band when pressed,
 * and the text action, which is a plain label inked under the pointer or, emphasized, holds a
 * small copper tactile button. Style metrics and geometry are checked as plain numbers. The
 * widgets are pressed through QTest and brought to rest with SteppedAnimations, and pixels are
 * sampled against brand colours. A specimen sheet shows both sizes at rest, hovered, pressed and
 * disabled, in light and dark.
 */
#include "Composer/TactileButton.h"
#include "Composer/TextAction.h"
#include "Design/Brand/Brand.h"

#include "app/Design/PixelProbe.h"
#include "app/Design/SteppedAnimations.h"
#include "app/Design/WidgetShot.h"

#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;
using namespace std::chrono_literals;

namespace {

using Size = TactileButtonStyle::Size;

TEST(TactileButtonStyle, MetricsBySize)
{
    // Per-size metrics: regular is edge depth 4, font 13.5, padding 20 by 10; small is 3, 12, 13
    // by 6. The copper style takes its fills, edge and text from the brand colours, with a bold
    // font.
    const auto regular = TactileButtonStyle::metrics(Size::Regular);
    const auto small = TactileButtonStyle::metrics(Size::Small);
    EXPECT_EQ((std::array { regular.edgeDepth, regular.fontSize, regular.padX, regular.padY }),
        (std::array<qreal, 4> { 4, 13.5, 20, 10 }));
    EXPECT_EQ((std::array { small.edgeDepth, small.fontSize, small.padX, small.padY }),
        (std::array<qreal, 4> { 3, 12, 13, 6 }));
    const auto copper = TactileButtonStyle::copper(Size::Small);
    EXPECT_EQ(copper.fill, Brand::copper);
    EXPECT_EQ(copper.hoverFill, Brand::copperHi);
    EXPECT_EQ(copper.edge, Brand::copperDeep);
    EXPECT_EQ(copper.text, Brand::cream);
    EXPECT_TRUE(copper.font().bold());
}

TEST(TactileButtonStyle, ThePressSinksTheFaceOntoItsEdgeAndWinsOverHover)
{
    for (Size size : { Size::Small, Size::Regular }) {
        const auto style = TactileButtonStyle::copper(size);
        const qreal depth = style.metrics().edgeDepth;
        const QSizeF box = style.sizeFor(QStringLiteral("Deal"));
        // The box sits at (10, 20), so every face and edge position below is measured from that
        // top.
        const QRectF at(QPointF(10, 20), box);
        struct Case {
            TactileButtonStyle::State state;
            qreal faceShift; // of the face's top
            // The distance from the face's top to the edge band's top.
            qreal edgeBelowFace;
        };
        // The first two state values are pressed and hover, as the trace prints them. For depth 4
        // with the box top at 20: at rest the face top is 20 and the edge top is 24. Hovered, the
        // face rises to 19 and the edge top is 23. Pressed, with or without hover, both are at 24.
        const Case cases[] = {
            { { 0, 0, true }, 0, depth },
            { { 0, 1, true }, -1, depth },
            { { 1, 0, true }, depth, 0 },
            { { 1, 1, true }, depth, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(
                testing::Message() << depth << " pressed " << c.state.pressed << " hover " << c.state.hover);
            const QRectF face = style.faceRect(at, c.state);
            EXPECT_DOUBLE_EQ(face.top() - at.top(), c.faceShift);
            // The face is always the box height minus the edge depth, so a press moves the face
            // without resizing it.
            EXPECT_DOUBLE_EQ(face.height(), box.height() - depth);
            EXPECT_DOUBLE_EQ(style.edgeRect(at, c.state).top() - face.top(), c.edgeBelowFace);
        }
        // The box (and so the layout) is the same in both states: the face at rest ends
        // where the edge band begins, and pressed it ends at the box's bottom.
        EXPECT_DOUBLE_EQ(style.faceRect(at, { 1, 0, true }).bottom(), at.bottom());
        EXPECT_DOUBLE_EQ(style.edgeRect(at, { 0, 0, true }).bottom(), at.bottom());
    }
}

TEST(TactileButton, APressMovesTheFaceDownByTheEdgeDepthWithoutChangingItsSize)
{
    SteppedAnimations animations;
    auto* button = new TactileButton(QStringLiteral("Deal"), TactileButtonStyle::copper(Size::Regular));
    Stage stage(DeckTheme::paperLight(), button);
    const QSize rest = button->sizeHint();
    const QRectF box = button->boxRect();
    const int x = qRound(box.center().x());
    const QImage before = button->grab().toImage();

    // After the press, 600 ms of steps carry the animation to about 1, within 0.02, with sizeHint
    // unchanged.
    QTest::mousePress(button, Qt::LeftButton, {}, box.center().toPoint());
    animations.step(600ms);
    EXPECT_EQ(button->sizeHint(), rest);
    EXPECT_NEAR(button->state().pressed, 1, 0.02);
    const QImage pressed = button->grab().toImage();
    saveSpecimen(pressed, QStringLiteral("tactile-pressed"));

    const qreal dpr = before.devicePixelRatio();
    // Converts logical coordinates to image pixels by the grab's device pixel ratio, at the box's
    // centre column.
    const auto at = [&](const QImage& image, qreal y) { return image.pixel(int(x * dpr), int(y * dpr)); };
    // At rest the top of the box is copper face and its last rows the deep edge; pressed,
    // the top rows show what lies behind and the face reaches the bottom.
    EXPECT_LT(distance(at(before, box.top() + 1.5), Brand::copper.rgb()), 40);
    EXPECT_LT(distance(at(before, box.bottom() - 1.5), Brand::copperDeep.rgb()), 25);
    // Pressed, the top row lies far from copper, more than 60, because the face has moved down by
    // the edge depth.
    EXPECT_GT(distance(at(pressed, box.top() + 1.5), Brand::copper.rgb()), 60);
    EXPECT_LT(distance(at(pressed, box.bottom() - 1.5), Brand::copper.rgb()), 40);

    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // The release lands inside the box, so the press ends in exactly one click.
    QTest::mouseRelease(button, Qt::LeftButton, {}, box.center().toPoint());
    EXPECT_EQ(clicks.count(), 1);
}

TEST(TextAction, ThePlainLookInksAndUnderlinesUnderThePointerOnly)
{
    const DeckTheme theme = DeckTheme::paperLight();
    // The plain colour is muted normally and ink under the pointer; the font is the 12.5 medium
    // brand text size.
    EXPECT_EQ(TextAction::plainColor(theme, false), theme.muted);
    EXPECT_EQ(TextAction::plainColor(theme, true), theme.ink);
    EXPECT_EQ(
        TextAction::plainFont().pointSizeF(), Brand::text(12.5, FontWeight::Medium, false).pointSizeF());

    auto* action = new TextAction(QStringLiteral("Dismiss"), theme, false);
    Stage stage(theme, action);
    QSignalSpy clicks(action, &QAbstractButton::clicked);
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // With true, size equals a small copper button's size for the same text, the button an
    // emphasized action holds.
    EXPECT_EQ(TextAction::size(QStringLiteral("Dismiss"), true),
        TactileButtonStyle::copper(Size::Small).sizeFor(QStringLiteral("Dismiss")));
}

TEST(TextAction, AnEmphasizedActionIsASmallCopperButtonThatClicksOnce)
{
    auto* action = new TextAction(QStringLiteral("Try again"), DeckTheme::paperLight(), true);
    Stage stage(DeckTheme::paperLight(), action);
    QSignalSpy clicks(action, &QAbstractButton::clicked);
    // The emphasized action holds a child TactileButton in the small copper style. A click on the
    // child's box centre gives exactly one click on the action itself.
    auto* button = action->findChild<TactileButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->style(), TactileButtonStyle::copper(Size::Small));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->boxRect().center().toPoint());
    EXPECT_EQ(clicks.count(), 1);
}

// The buttons and text actions in their states, light and dark, for a person to look at.
TEST(TactileButtonSpecimens, Sheet)
{
    SteppedAnimations animations;
    for (const bool dark : { false, true }) {
        const DeckTheme theme = DeckTheme::make(ThemeID::Paper, dark);
        auto* sheet = new QWidget;
        auto* grid = new QGridLayout(sheet);
        grid->setSpacing(12);
        QList<TactileButton*> pressed;
        // Each row holds its four buttons in column order, so states[0], [1] and [2] are at rest,
        // hovered and pressed.
        QList<QList<TactileButton*>> sizes;
        int row = 0;
        for (Size size : { Size::Regular, Size::Small }) {
            sizes.append(QList<TactileButton*>());
            // Columns: 0 at rest, 1 hovered, 2 pressed, and 3 disabled and labelled "Checking…".
            for (int state = 0; state < 4; ++state) {
                auto* button
                    = new TactileButton(state == 3 ? QStringLiteral("Checking…") : QStringLiteral("Deal"),
                        TactileButtonStyle::copper(size));
                sizes.last().append(button);
                grid->addWidget(button, row, state);
                if (state == 1)
                    hover(button);
                if (state == 2)
                    pressed.append(button);
                if (state == 3)
                    button->setEnabled(false);
            }
            ++row;
        }
        auto* plain = new TextAction(QStringLiteral("Dismiss"), theme, false);
        auto* lit = new TextAction(QStringLiteral("Use another provider…"), theme, false);
        auto* emphasized = new TextAction(QStringLiteral("Try again"), theme, true);
        grid->addWidget(plain, row, 0);
        grid->addWidget(lit, row, 1);
        grid->addWidget(emphasized, row, 2);
        Stage stage(theme, sheet);
        hover(lit);
        // The presses are made only after the Stage shows the sheet, at each button's box centre.
        for (TactileButton* button : pressed)
            QTest::mousePress(button, Qt::LeftButton, {}, button->boxRect().center().toPoint());
        animations.step(600ms); // the presses and the hovers at rest
        saveSpecimen(stage.shot(), dark ? QStringLiteral("tactile-dark") : QStringLiteral("tactile-light"));

        SCOPED_TRACE(dark ? "dark" : "light");
        const QImage shot = stage.host().grab().toImage();
        // Every button must be drawn, and the resting one must look different from both the
        // hovered and the pressed one in the same row.
        for (const QList<TactileButton*>& states : sizes) {
            for (const TactileButton* button : states)
                expectDrawn(shot, stage.host(), *button, "a button");
            expectApart(shot, stage.host(), *states[0], *states[1], "resting and hovered buttons");
            expectApart(shot, stage.host(), *states[0], *states[2], "resting and pressed buttons");
        }
        for (const TextAction* action : { plain, lit, emphasized })
            expectDrawn(shot, stage.host(), *action, "a text action");
        // The held presses are released before the next theme's pass builds a new sheet.
        for (TactileButton* button : pressed)
            QTest::mouseRelease(button, Qt::LeftButton, {}, button->boxRect().center().toPoint());
    }
}

} // namespace
