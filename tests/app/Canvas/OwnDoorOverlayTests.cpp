/*
 * Tests the field that opens on a focused card so the user can add a door of their own. It is
 * opened with the Plus key or through the session's overlays. The tests check that the field takes
 * every key, that Return adds a door, that Escape keeps the draft, and that the field follows the
 * camera's scale and closes when its card is deleted. Each test starts from the fixture's frame
 * and reads its results back through the session's panels and drafts and through the canvas's
 * overlay accessor.
 */
#include "Canvas/OwnDoorOverlay.h"
#include "Controls/ThoughtField.h"
#include "Faces/AddDoorField.h"
#include "app/Session/SessionStage.h"

#include "CanvasTestSupport.h"
#include "Session/SessionEdits.h"
#include "Session/SessionOverlays.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace qh::canvastest {

namespace {

// The table in a window, so the field can hold the keyboard focus; card 1 with two doors
// and focused.
class OwnDoorOverlayTest : public CanvasTest {
protected:
    void SetUp() override
    {
        TestDeck deck;
        // Card 1 sits below the root at y 400. Its two doors are the count the tests check
        // against: 2 before an add, 3 after one.
        deck.root(0, { 0, 0, 380, 200 }).add(1, { 0, 400, 300, 200 }, 0).doors(1, 2);
        deck.change(1, [](Card& card) { card.userPositioned = true; });
        show(session_test::measured(deck.project));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The canvas goes into the window's layout only for the test. TearDown takes it out again,
        // so the window, which is destroyed with the fixture, does not also delete the canvas that
        // the fixture's smart pointer owns.
        canvas->setParent(&window);
        layout->addWidget(canvas.get());
        window.resize(1000, 800);
        window.show();
        // Qt gives keyboard focus only inside the active window. Without this line, hasFocus on
        // the field would stay false.
        QApplication::setActiveWindow(&window);
        SessionStage::view(*session).setSelection({ cardId(1) });
        SessionStage::view(*session).setFocusID(cardId(1));
        canvas->setFocus();
        frame();
    }
    // Unparenting first keeps the canvas alive under its own owner when the window member is
    // destroyed.
    void TearDown() override { canvas->setParent(nullptr); }

    QWidget window;
};

TEST_F(OwnDoorOverlayTest, PlusOpensAFieldOnTheCardThatTakesEveryKey)
{
    QTest::keyClick(canvas.get(), Qt::Key_Plus);
    // The Plus key marks card 1 as the card taking a door before any overlay exists to check.
    ASSERT_EQ(session->panels().addingDoorTo(), cardId(1));
    OwnDoorOverlay* overlay = canvas->ownDoorField();
    ASSERT_TRUE(overlay);
    frame();
    // Focus reaches the field only after events are delivered, so the test polls until the patient
    // timeout instead of checking once.
    QTRY_VERIFY_WITH_TIMEOUT(overlay->field()->field()->hasFocus(), test::patient(5000));

    // The face makes room for the field, and the field lies in that room on the card.
    const QRectF cardOnScreen = canvas->screenRectOf(cardId(1));
    // The field is over 40 px tall, starts no higher than the card's top edge, and reaches within
    // 20 px of both of the card's sides.
    const QRect field = overlay->geometry();
    EXPECT_GT(field.height(), 40);
    EXPECT_GE(field.top(), cardOnScreen.top());
    EXPECT_LE(field.left(), cardOnScreen.left() + 20);
    EXPECT_GE(field.right(), cardOnScreen.right() - 20);

    // "d" would mark a decision and "s" set the card aside if the table took the keys.
    QTest::keyClicks(overlay->field()->field(), QStringLiteral("Does it leak?"));
    EXPECT_FALSE(card(1).decided);
    EXPECT_FALSE(card(1).isSetAside());
    // Each keystroke is kept as the session's door draft for card 1, so the text outlives the
    // field.
    EXPECT_EQ(session->doorDraft(cardId(1)), QStringLiteral("Does it leak?"));
    // No card was opened by the keys either.
    EXPECT_FALSE(session->panels().openCardID());
    specimen(QStringLiteral("own-door-field"));

    // Return commits the draft. Card 1 gains a third door with this label as its last, the draft
    // is emptied, and the overlay goes on a later turn.
    QTest::keyClick(overlay->field()->field(), Qt::Key_Return);
    EXPECT_FALSE(session->panels().addingDoorTo());
    ASSERT_EQ(card(1).doors.size(), 3);
    EXPECT_EQ(card(1).doors.last().label, QStringLiteral("Does it leak?"));
    EXPECT_TRUE(session->doorDraft(cardId(1)).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!canvas->ownDoorField(), test::patient(5000));
}

TEST_F(OwnDoorOverlayTest, EscapeClosesTheFieldAndKeepsTheDraft)
{
    // The field is opened directly through the overlays, without a key press on the table.
    session->overlays().openOwnDoorField(cardId(1));
    frame();
    OwnDoorOverlay* overlay = canvas->ownDoorField();
    ASSERT_TRUE(overlay);
    QTRY_VERIFY_WITH_TIMEOUT(overlay->field()->field()->hasFocus(), test::patient(5000));
    QTest::keyClicks(overlay->field()->field(), QStringLiteral("What if"));
    QTest::keyClick(overlay->field()->field(), Qt::Key_Escape);
    EXPECT_FALSE(session->panels().addingDoorTo());
    EXPECT_EQ(card(1).doors.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!canvas->ownDoorField(), test::patient(5000));

    // Opened again, the entry comes back; Return with only spaces closes it.
    session->overlays().openOwnDoorField(cardId(1));
    ASSERT_TRUE(canvas->ownDoorField());
    EXPECT_EQ(canvas->ownDoorField()->field()->text(), QStringLiteral("What if"));
    // The text is set to spaces only. Trimmed, it leaves nothing, so Return closes the field and
    // adds no door.
    canvas->ownDoorField()->field()->setText(QStringLiteral("   "));
    QTRY_VERIFY_WITH_TIMEOUT(canvas->ownDoorField()->field()->field()->hasFocus(), test::patient(5000));
    QTest::keyClick(canvas->ownDoorField()->field()->field(), Qt::Key_Return);
    EXPECT_FALSE(session->panels().addingDoorTo());
    EXPECT_EQ(card(1).doors.size(), 2);
}

TEST_F(OwnDoorOverlayTest, TheFieldScalesWithTheCameraAndLeavesWithItsCard)
{
    session->overlays().openOwnDoorField(cardId(1));
    frame();
    const int atActualSize = canvas->ownDoorField()->geometry().width();
    // Halving the scale halves the field's width to within 2 px of rounding; a width of 300 would
    // become about 150. The inner field's scale is exactly 0.5.
    SessionStage::view(*session).setCamera(Camera { 400, 400, 0.5 });
    frame();
    EXPECT_NEAR(canvas->ownDoorField()->geometry().width(), atActualSize / 2.0, 2);
    EXPECT_DOUBLE_EQ(canvas->ownDoorField()->field()->scale(), 0.5);

    // Deleting the card clears addingDoorTo at once; the overlay is removed on a later turn.
    session->edits().deleteCards({ cardId(1) });
    EXPECT_FALSE(session->panels().addingDoorTo());
    QTRY_VERIFY_WITH_TIMEOUT(!canvas->ownDoorField(), test::patient(5000));
}

} // namespace

} // namespace qh::canvastest
