/*
 * Tests the press feedback of SoftPressButton through a 40×40 subclass that fills its content
 * black and records the scale of the painter it was given. The tests check that holding the button
 * shrinks it to SoftPressStyle::pressedScale, that release clicks and springs back to 1, and that
 * dragging off releases the press.
 */
#include "Controls/SoftPressButton.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;

namespace {

// A content square that records the scale it was last painted at.
class Square : public SoftPressButton {
public:
    Square() { resize(40, 40); }
    qreal paintedScale = 0;

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override
    {
        // m11 is the horizontal scale of the painter's transform, so it shows the scale the
        // content was painted at.
        paintedScale = painter.transform().m11();
        painter.fillRect(rect, Qt::black);
    }
};

TEST(SoftPressButton, ShrinksWhilePressedAndSpringsBackOnRelease)
{
    Square button;
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    EXPECT_EQ(button.pressStyle().scale(), 1);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(button.pressStyle().pressed());
    // The scale animates, so the test waits until it reaches pressedScale instead of reading it at
    // once.
    EXPECT_TRUE(test::waitFor([&] { return button.pressStyle().scale() == SoftPressStyle::pressedScale; }));
    // grab() forces a paint, so paintedScale reflects the current scale.
    button.grab();
    EXPECT_DOUBLE_EQ(button.paintedScale, SoftPressStyle::pressedScale);

    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(button.pressStyle().pressed());
    // Right after release the click has fired but the scale is still below 1.
    EXPECT_LT(button.pressStyle().scale(), 1); // still on its way back
    EXPECT_TRUE(test::waitFor([&] { return button.pressStyle().scale() == 1; }));
}

TEST(SoftPressButton, DraggingOffAHeldButtonReleasesThePress)
{
    Square button;
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 20));
    // (90, 90) lies outside the 40×40 button, and moving there with the button held must clear the
    // pressed state.
    QMouseEvent away(QEvent::MouseMove, QPointF(90, 90), button.mapToGlobal(QPointF(90, 90)), Qt::NoButton,
        Qt::LeftButton, {});
    QApplication::sendEvent(&button, &away);
    EXPECT_FALSE(button.pressStyle().pressed());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(90, 90));
}

} // namespace
