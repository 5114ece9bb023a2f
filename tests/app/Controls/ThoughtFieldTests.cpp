/*
 * Tests ThoughtField, a text entry that submits its text on Return, driving it with key clicks,
 * input-method and enter/leave events, clipboard pastes and pixel shots. The fixture gives the
 * field black text, a blue placeholder, a red caret, a four-line cap and a fixed 300-pixel width
 * inside a Stage, and then focuses it. The separate colours let the drawn tests find the
 * placeholder and the caret by colour alone. Two tests build their own fields to check deferred
 * focus requests between two fields and how a new font changes the measured height.
 */
#include "app/Design/PixelProbe.h"
#include "app/Design/WidgetShot.h"

#include "Controls/OverlayScroller.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <cmath>

using namespace qh;
using namespace qh::test;

namespace {

// The fixture and the metric tests share this font, so QFontMetricsF built from it measures what
// the field measures.
QFont fieldFont()
{
    return Brand::text(15, FontWeight::Medium, false);
}

// A field as a compose view sets it up, alone in a window on the table colour.
class ThoughtFieldTest : public ::testing::Test {
protected:
    ThoughtFieldTest()
        : field(new ThoughtField)
    {
        field->setFont(fieldFont());
        field->setColor(Qt::black);
        // Blue for the placeholder and red for the caret keep both apart from the black text in
        // colour searches of shots.
        field->setPlaceholderColor(Qt::blue);
        field->setCaretColor(Qt::red);
        field->setMaxLines(4);
        field->setFixedWidth(300);
        stage = std::make_unique<Stage>(DeckTheme::paperLight(), field);
        // Focus is given last, after the Stage holds the field, so key clicks in each test reach
        // it.
        field->setFocus();
    }

    // keyClick sends both the press and the release to the field.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(field, key, modifiers); }

    ThoughtField* field;
    // The stage is destroyed with the fixture at the end of each test.
    std::unique_ptr<Stage> stage;
};

TEST_F(ThoughtFieldTest, ReturnSubmitsTheTextOnceWithoutBreakingTheLine)
{
    QSignalSpy submitted(field, &ThoughtField::submitted);
    press(Qt::Key_Return);
    ASSERT_EQ(submitted.count(), 1);
    // Return on an empty field still submits, once, with an empty string.
    EXPECT_EQ(submitted[0][0].toString(), QString());
    QTest::keyClicks(field, QStringLiteral("why cards"));
    // Keypad Enter submits like Return, so the two presses bring the count to 3.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    press(Qt::Key_Return);
    ASSERT_EQ(submitted.count(), 3);
    EXPECT_EQ(submitted[1][0].toString(), QStringLiteral("why cards"));
    // Submitting never inserts a break: the text is unchanged and the document keeps a single
    // block.
    EXPECT_EQ(field->text(), QStringLiteral("why cards"));
    EXPECT_EQ(field->document()->blockCount(), 1);
}

TEST_F(ThoughtFieldTest, AltAndShiftReturnInsertOneLineFeedAsOneUndoStep)
{
    for (Qt::KeyboardModifier modifier : { Qt::AltModifier, Qt::ShiftModifier }) {
        SCOPED_TRACE(int(modifier));
        // The field is cleared and a new spy is made for each modifier, so counts and undo history
        // don't carry over.
        field->setText(QString());
        QSignalSpy submitted(field, &ThoughtField::submitted);
        QTest::keyClicks(field, QStringLiteral("ab"));
        press(Qt::Key_Return, modifier);
        QTest::keyClicks(field, QStringLiteral("c"));
        EXPECT_EQ(field->text(), QStringLiteral("ab\nc"));
        // The break stored is a paragraph break, not U+2028, so text() returns "\n" and the raw
        // text agrees.
        EXPECT_FALSE(field->document()->toRawText().contains(QChar::LineSeparator));
        EXPECT_EQ(submitted.count(), 0);
        // The first undo removes only the typed "c", and the second removes the whole line feed,
        // so it was a single undo step.
        field->undo();
        EXPECT_EQ(field->text(), QStringLiteral("ab\n"));
        field->undo();
        EXPECT_EQ(field->text(), QStringLiteral("ab"));

        // A selection is replaced by the line feed.
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(1);
        // This selects the "b" between positions 1 and 2, so the line feed replaces it and "ab"
        // becomes "a\n".
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
        press(Qt::Key_Return, modifier);
        EXPECT_EQ(field->text(), QStringLiteral("a\n"));
    }
}

TEST_F(ThoughtFieldTest, EscapeCancelsOnlyWhenSomethingListens)
{
    QKeyEvent unheard(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &unheard);
    // With nothing connected to cancelled, the field must not accept Escape.
    EXPECT_FALSE(unheard.isAccepted()); // left to the window around the field

    // The spy's connection to cancelled is what counts as a listener here.
    QSignalSpy cancelled(field, &ThoughtField::cancelled);
    QKeyEvent heard(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &heard);
    EXPECT_TRUE(heard.isAccepted());
    EXPECT_EQ(cancelled.count(), 1);
}

// A field with no edit of its own to take back leaves Ctrl+Z and Ctrl+Shift+Z to the
// window (the deck's undo); once the person has typed, they are the field's.
TEST_F(ThoughtFieldTest, UndoWithNothingToTakeBackGoesToTheWindow)
{
    QWidget* window = field->window();
    // A window-level Undo action stands in for the deck's undo. The window must be active for its
    // shortcut to fire.
    QAction undo(window);
    undo.setShortcut(QKeySequence::Undo);
    window->addAction(&undo);
    QSignalSpy undone(&undo, &QAction::triggered);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    field->setFocus();

    // Text set from outside leaves the field nothing to take back, so Ctrl+Z falls through to the
    // window's action and the text is unchanged.
    field->setText(QStringLiteral("Dinner with the neighbours"));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone.count(), 1);
    EXPECT_EQ(field->text(), "Dinner with the neighbours");

    // Typing "!" gives the field its own edit, so the next Ctrl+Z removes it inside the field and
    // the window's action stays at one trigger.
    QTest::keyClicks(field, QStringLiteral("!"));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone.count(), 1) << "the field's own typing is undone by the field";
    EXPECT_EQ(field->text(), "Dinner with the neighbours");
}

TEST_F(ThoughtFieldTest, ReturnDuringCompositionOnlyCommitsIt)
{
    QSignalSpy submitted(field, &ThoughtField::submitted);
    // This is a preedit "ni" with no attributes, not yet committed, so text() stays empty.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(field, &composing);
    EXPECT_EQ(field->text(), QString());
    // Return during composition commits the preedit and does no more: no submission and no new
    // block. Only the second Return submits.
    press(Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("ni"));
    EXPECT_EQ(submitted.count(), 0);
    EXPECT_EQ(field->document()->blockCount(), 1);
    press(Qt::Key_Return);
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted[0][0].toString(), QStringLiteral("ni"));
}

TEST_F(ThoughtFieldTest, HeightIsOneLineWhenEmptyAndStopsGrowingAtMaxLines)
{
    const QFontMetricsF metrics(fieldFont());
    // e is the first-line allowance: the amount by which cap height exceeds ascent, rounded up and
    // floored at 0, plus 3. When cap height is below ascent the difference clamps to 0, giving e =
    // 3.
    const int e = int(std::max(0.0, std::ceil(metrics.capHeight() - metrics.ascent()))) + 3;
    const qreal l = metrics.lineSpacing();
    EXPECT_EQ(field->firstLineAllowance(), e);
    EXPECT_DOUBLE_EQ(field->lineHeight(), l);

    const struct {
        const char* text;
        qreal lines;
    } cases[] = {
        { "", 1 },
        { " ", 1 },
        { "one\ntwo", 2 },
        { "1\n2\n3\n4", 4 },
        { "1\n2\n3\n4\n5\n6\n7", 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        field->setText(QString::fromUtf8(c.text));
        QApplication::processEvents();
        // For example, with e = 3 and a line spacing of 19.5, two lines give ceil(42) = 42. Seven
        // lines are capped at four, giving ceil(81) = 81.
        const int expected = int(std::ceil(e + l * c.lines));
        EXPECT_EQ(field->heightForWidth(300), expected);
        // After processEvents the field's actual height follows heightForWidth.
        EXPECT_EQ(field->height(), expected);
        // The width hint stays at naturalWidth, whatever the text.
        EXPECT_EQ(field->sizeHint().width(), ThoughtField::naturalWidth);
    }

    // A long line wraps at the width it is measured for, the same live or not.
    field->setText(QString(40, u'w') + QStringLiteral(" ") + QString(40, u'w'));
    QApplication::processEvents();
    // Widths 300 and 301 must measure alike, so the result doesn't hinge on matching the field's
    // own live width of 300. At 4000 both 40-character words fit on one line.
    EXPECT_EQ(field->heightForWidth(300), field->heightForWidth(301));
    EXPECT_GT(field->heightForWidth(300), int(std::ceil(e + l)));
    EXPECT_EQ(field->heightForWidth(4000), int(std::ceil(e + l)));
}

TEST_F(ThoughtFieldTest, OverflowScrollsUnderAKnobThatShowsOnHoverAndAfterScrolling)
{
    // The overlay scroller is the field's child, found by its type.
    auto* scroller = field->findChild<OverlayScroller*>();
    ASSERT_NE(scroller, nullptr);
    // Enter and Leave are sent directly to stand in for the pointer arriving and going.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    field->setText(QStringLiteral("1\n2\n3"));
    QApplication::processEvents(); // the field grows to three lines
    QApplication::sendEvent(field, &enter);
    // Three lines fit within four, so hovering shows no knob.
    EXPECT_FALSE(scroller->shown()); // everything fits
    QApplication::sendEvent(field, &leave);

    field->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    QApplication::processEvents();
    // Seven lines still give only four lines' height.
    EXPECT_EQ(field->height(), int(std::ceil(field->firstLineAllowance() + 4 * field->lineHeight())));
    // The cursor went to the end: the field scrolled, and the knob shows for a while.
    EXPECT_TRUE(scroller->shown());
    // The knob hides on its own once its lingering time has passed; the wait allows lingering plus
    // 500.
    EXPECT_TRUE(test::waitFor([&] { return !scroller->shown(); }, OverlayScroller::lingering + 500));
    QApplication::sendEvent(field, &enter);
    EXPECT_TRUE(scroller->shown());
    QApplication::sendEvent(field, &leave);
    // Leaving hides the knob at once, with no lingering after hover.
    EXPECT_FALSE(scroller->shown());
    field->verticalScrollBar()->setValue(0);
    // A scroll made in code shows the knob again, just as the cursor's scroll did.
    EXPECT_TRUE(scroller->shown());
    // Scrolled to the end, the last of the seven lines is the last of four shown.
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 3);
}

TEST_F(ThoughtFieldTest, PlaceholderSitsEightInOnTheFirstBaselineUntilAnyCharacter)
{
    field->setPlaceholder(QStringLiteral("HHHH"));
    // The placeholder also serves as the field's accessible name.
    EXPECT_EQ(field->accessibleName(), QStringLiteral("HHHH"));
    field->clearFocus(); // no caret in the picture
    const QFontMetricsF metrics(fieldFont());
    // The first baseline sits below the top by the first-line allowance plus the ascent.
    const qreal baseline = field->firstLineAllowance() + metrics.ascent();

    // Collects the bounding box of pixels whose blue exceeds red by more than 60, which picks out
    // the blue placeholder and leaves out black text and the red caret.
    auto blueBounds = [&] {
        const QImage shot = stage->shot();
        QRect found;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qBlue(p) > qRed(p) + 60)
                    found |= QRect(x, y, 1, 1);
            }
        }
        return found;
    };
    const QRect hint = blueBounds();
    ASSERT_FALSE(hint.isEmpty());
    // The placeholder's left edge must lie between 8 and 10 pixels in.
    EXPECT_GE(hint.left(), 8);
    EXPECT_LE(hint.left(), 10);
    // QRect::bottom() is the last row inside the box, so bottom + 1 is the line the glyphs stand
    // on. The capitals "HHHH" must span the cap height up from there.
    EXPECT_NEAR(hint.bottom() + 1, baseline, 1.0);
    EXPECT_NEAR(hint.top(), baseline - metrics.capHeight(), 1.0);

    field->setFocus();
    // A single space counts as a character and hides the placeholder, though it draws nothing.
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(field->text(), QStringLiteral(" "));
    field->clearFocus();
    EXPECT_TRUE(blueBounds().isEmpty());
}

TEST_F(ThoughtFieldTest, CaretIsWideAndReachesAboveTheCapsAndIntoTheDescent)
{
    QTest::keyClicks(field, QStringLiteral("Hi"));
    ASSERT_TRUE(field->hasFocus());
    const QFontMetricsF metrics(fieldFont());
    const QRectF caret = field->caretRect();
    const qreal baseline = field->firstLineAllowance() + metrics.ascent();
    // The caret is at least 2.5 wide and starts 2 above the cap height. It ends 0.7 of the descent
    // below the baseline, at the advance of "Hi".
    EXPECT_GE(caret.width(), 2.5);
    EXPECT_NEAR(caret.top(), baseline - metrics.capHeight() - 2, 1.0);
    EXPECT_NEAR(caret.bottom(), baseline + 0.7 * metrics.descent(), 1.0);
    EXPECT_NEAR(caret.left(), metrics.horizontalAdvance(QStringLiteral("Hi")), 1.0);

    // It blinks: at some moment it is drawn in the caret colour, two pixels wide.
    bool drawn = test::waitFor([&] {
        // The blink may be off at first, so shots are polled. Each one counts the pixels in the
        // caret's middle row, from one left to one right of its rectangle, that lie within 40 of
        // pure red.
        const QImage shot = stage->shot();
        const int y = int(caret.center().y());
        int red = 0;
        for (int x = int(caret.left()) - 1; x <= int(caret.right()) + 1; ++x)
            red += distance(shot.pixel(x, y), qRgb(255, 0, 0)) < 40;
        return red >= 2;
    });
    EXPECT_TRUE(drawn);
}

TEST_F(ThoughtFieldTest, TextFromOutsideReplacesOnlyWhenItDiffers)
{
    QSignalSpy edited(field, &ThoughtField::textEdited);
    // The no-break space between "a" and "b" gives text that differs from a plain space.
    const QString spaced = QStringLiteral("a") + QChar(QChar::Nbsp) + QStringLiteral("b");
    field->setText(spaced);
    EXPECT_EQ(field->text(), spaced);
    EXPECT_EQ(edited.count(), 0);
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(1);
    field->setTextCursor(cursor);
    field->setText(spaced); // toPlainText() would read "a b" and reset the cursor
    // Setting the same text again leaves the cursor at 1. A different text moves it to the end, 3
    // for "new".
    EXPECT_EQ(field->textCursor().position(), 1);
    field->setText(QStringLiteral("new"));
    EXPECT_EQ(field->textCursor().position(), 3);

    QTest::keyClicks(field, QStringLiteral("\"x\""));
    // setText emitted no textEdited, so the three signals are exactly the three typed characters.
    ASSERT_EQ(edited.count(), 3);
    EXPECT_EQ(edited.last()[0].toString(), QStringLiteral("new\"x\"")); // no smart quotes
}

TEST_F(ThoughtFieldTest, RichPastesArriveAsPlainText)
{
    // The clipboard takes ownership of this QMimeData once setMimeData is called.
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>bold</b> and <i>slanted</i>"));
    rich->setText(QStringLiteral("bold and slanted"));
    QApplication::clipboard()->setMimeData(rich);
    // The HTML part is offered but must be dropped: the plain text arrives and no fragment carries
    // bold.
    field->paste();
    EXPECT_EQ(field->text(), QStringLiteral("bold and slanted"));
    for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_FALSE(it.fragment().charFormat().font().bold());
    }
}

TEST(ThoughtField, TakesFocusWhenShownTheLaterFieldWinningAndReportsItATurnLater)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new ThoughtField;
    auto* second = new ThoughtField;
    layout->addWidget(first);
    // The first field is shown with the window and the second is added after, so each asks for
    // focus in the order it is shown.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    layout->addWidget(second);
    second->show();
    // The spy starts after the second field has taken focus, so it sees only the changes below.
    QSignalSpy firstFocus(first, &ThoughtField::focusChanged);
    // The first field asks first; the second, shown later, asks last and keeps it.
    EXPECT_TRUE(test::waitFor([&] { return second->hasFocus(); }));

    // requestFocus is deferred: focus has not arrived on return and comes only after the event
    // loop runs once.
    first->requestFocus();
    EXPECT_FALSE(first->hasFocus());
    QApplication::processEvents();
    ASSERT_TRUE(first->hasFocus());
    const int before = firstFocus.count();
    QApplication::processEvents();
    // focusChanged(true) comes one further turn of the event loop after the focus itself.
    EXPECT_EQ(firstFocus.count(), before + 1);
    EXPECT_TRUE(firstFocus.last()[0].toBool());

    QSignalSpy finished(first, &ThoughtField::editingFinished);
    second->setFocus();
    // Losing focus emits editingFinished at once, while focusChanged(false) waits for the next
    // processEvents.
    EXPECT_EQ(finished.count(), 1);
    QApplication::processEvents();
    EXPECT_FALSE(firstFocus.last()[0].toBool());
}

TEST(ThoughtField, ANewFontRelaysTheFirstLineAllowanceAndHeight)
{
    ThoughtField field;
    field.setFont(Brand::text(13, FontWeight::Regular, false));
    const int small = field.heightForWidth(300);
    field.setFont(Brand::text(26, FontWeight::Regular, false));
    const QFontMetricsF metrics(Brand::text(26, FontWeight::Regular, false));
    // A larger font must grow the height: an empty field measures ceil(allowance + line spacing),
    // with the allowance recomputed for the new font.
    EXPECT_GT(field.heightForWidth(300), small);
    EXPECT_EQ(field.heightForWidth(300), int(std::ceil(field.firstLineAllowance() + metrics.lineSpacing())));
    // The viewport starts exactly the first-line allowance below the field's top.
    EXPECT_EQ(field.viewport()->geometry().top(), field.firstLineAllowance());
}

} // namespace
