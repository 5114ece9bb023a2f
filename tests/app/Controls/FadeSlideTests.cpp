/*
 * Tests for FadeSlide, which fades a widget by a graphics effect and can also slide it from an
 * offset to a resting rectangle. Each test builds a FadeStage, a white paper widget holding a red
 * square, and reads the pixel at the square's centre from a grab of the paper to see how much red
 * comes through. Animated fades start with fadeTo and are awaited through the finished signal.
 * jumpTo and paintAt set a point in the fade directly, with no waiting.
 */
#include "Controls/FadeSlide.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace qh;

namespace {

// A solid red square on white paper, to read what the fade lets through.
class RedSquare : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// paper must be declared before swatch: members are initialised in declaration order, and swatch
// is built with paper.get() as its parent.
struct FadeStage {
    std::unique_ptr<QWidget> paper = std::make_unique<QWidget>();
    RedSquare* swatch = new RedSquare(paper.get());

    FadeStage()
    {
        paper->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::white);
        paper->setPalette(palette);
        paper->resize(60, 60);
        swatch->setGeometry(10, 10, 20, 20);
        paper->show();
    }

    // The swatch covers 10..29 on each axis, so (20, 20) is well inside it. Grabbing the paper
    // also renders its child over the white fill.
    QRgb centre() const { return paper->grab().toImage().pixel(20, 20); }
};

TEST(FadeSlideTest, PaintsPartWayAndStraightWhenWhole)
{
    FadeStage stage;
    // Red at half opacity over white gives about 255 × 0.5 ≈ 127 in green and blue, while red
    // stays at 255.
    FadeSlide::paintAt(stage.swatch, 0.5);
    const QRgb half = stage.centre();
    EXPECT_NEAR(qGreen(half), 127, 3) << "white shows through half the red";
    EXPECT_NEAR(qRed(half), 255, 1);

    FadeSlide::paintAt(stage.swatch, 1);
    EXPECT_EQ(stage.swatch->graphicsEffect(), nullptr) << "a whole widget paints with no effect";
    EXPECT_EQ(stage.centre(), qRgb(255, 0, 0));
}

// After a fade out, Keep leaves the widget visible with its effect, so white shows. Hide also
// keeps the effect but hides the widget. Straight drops the effect and shows full red even at
// opacity 0.
TEST(FadeSlideTest, EachWayOfEndingOutReachesItsEndState)
{
    struct Case {
        const char* name;
        FadeSlide::WhenOut whenOut;
        bool visible;
        bool effect;
        QRgb centre;
    };
    const Case cases[] = {
        { "keep", FadeSlide::WhenOut::Keep, true, true, qRgb(255, 255, 255) },
        { "hide", FadeSlide::WhenOut::Hide, false, true, qRgb(255, 255, 255) },
        { "straight", FadeSlide::WhenOut::Straight, true, false, qRgb(255, 0, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FadeStage stage;
        FadeSlide fade(stage.swatch);
        // A 60 ms fade keeps each case's wait short.
        fade.setDuration(60);
        fade.setWhenOut(c.whenOut);
        QSignalSpy finished(&fade, &FadeSlide::finished);
        fade.fadeTo(0);
        EXPECT_TRUE(fade.isFading());
        ASSERT_TRUE(finished.wait(test::patient(2000)));
        EXPECT_EQ(fade.opacity(), 0);
        EXPECT_EQ(stage.swatch->isVisible(), c.visible);
        EXPECT_EQ(stage.swatch->graphicsEffect() != nullptr, c.effect);
        EXPECT_EQ(stage.centre(), c.centre);

        // Back in, it shows again and ends whole, painting straight.
        fade.fadeTo(1);
        // Fading in shows the widget at once, before any animation step has run.
        EXPECT_TRUE(stage.swatch->isVisible());
        ASSERT_TRUE(finished.wait(test::patient(2000)));
        EXPECT_EQ(fade.opacity(), 1);
        EXPECT_EQ(stage.swatch->graphicsEffect(), nullptr);
        EXPECT_EQ(stage.centre(), qRgb(255, 0, 0));
    }
}

TEST(FadeSlideTest, AFadeTurnedBackContinuesFromWhereItStands)
{
    FadeStage stage;
    FadeSlide fade(stage.swatch);
    fade.setDuration(400);
    fade.setEasing(QEasingCurve::Linear);
    fade.setWhenOut(FadeSlide::WhenOut::Hide);
    fade.fadeTo(0);
    // The linear fade out is reversed once it passes 0.7. Checking that it is still above 0 makes
    // sure it had not already ended and hidden the widget.
    ASSERT_TRUE(test::waitFor([&] { return fade.opacity() < 0.7; }, 2000));
    const qreal turned = fade.opacity();
    ASSERT_GT(turned, 0);

    QList<qreal> steps;
    QObject::connect(&fade, &FadeSlide::stepped, [&](qreal opacity) { steps << opacity; });
    fade.fadeTo(1);
    EXPECT_EQ(fade.goal(), 1);
    // The spy is made after turning back, so its wait ends on the fade in's finished signal.
    QSignalSpy finished(&fade, &FadeSlide::finished);
    ASSERT_TRUE(finished.wait(test::patient(2000)));
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_NEAR(steps.first(), turned, 0.05) << "no jump to either end";
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.last(), 1);
    EXPECT_TRUE(stage.swatch->isVisible()) << "turned back before the end, it never hid";
}

TEST(FadeSlideTest, SlidesFromItsOffsetToItsRestingPlace)
{
    FadeStage stage;
    FadeSlide fade(stage.swatch);
    // With an offset of (0, 12) and a rest at y = 10, jumpTo(0) puts the top at 22, jumpTo(0.5) at
    // 10 + 6 = 16, and jumpTo(1) back at 10.
    fade.setSlide(QPointF(0, 12));
    fade.place(QRect(10, 10, 20, 20));
    fade.jumpTo(0);
    EXPECT_EQ(stage.swatch->geometry(), QRect(10, 22, 20, 20));
    fade.jumpTo(0.5);
    EXPECT_EQ(stage.swatch->geometry(), QRect(10, 16, 20, 20));
    fade.jumpTo(1);
    EXPECT_EQ(stage.swatch->geometry(), QRect(10, 10, 20, 20));
    EXPECT_EQ(stage.swatch->graphicsEffect(), nullptr);
}

} // namespace
