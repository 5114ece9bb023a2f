/*
 * Tests the soft entry controls: the text field in its plain, masked and vertical forms, the
 * larger text editor, and the slider. The tests drive them with key, mouse and accessibility
 * calls, then check their text, signals, sizes and the pixels of a staged shot. The field, editor
 * and slider suites take a bool parameter that selects the dark paper theme when true and the
 * light one otherwise, so each of those tests runs once per theme. Focus fades are moved forward
 * by stepping the fixture's animations, so a shot taken after a step shows a known point of the
 * fade. Pixel checks compare colour distances against tolerances, except where two whole shots
 * must match exactly.
 */
#include "app/Design/PixelProbe.h"
#include "app/Design/SteppedAnimations.h"
#include "app/Design/WidgetShot.h"

#include "Controls/EntryLine.h"
#include "Controls/FocusWell.h"
#include "Controls/SoftSlider.h"
#include "Controls/SoftTextEditor.h"
#include "Controls/SoftTextField.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace qh;
using namespace qh::test;

namespace {

// Fixture for the field and editor tests; GetParam() true picks the dark theme, and the suite is
// registered below with Light and Dark names.
class SoftEntry : public ::testing::TestWithParam<bool> {
protected:
    const DeckTheme& theme() const { return GetParam() ? DeckTheme::paperDark() : DeckTheme::paperLight(); }
    // The whole length of the well's focus fade: stepping by it finishes a fade, and stepping by
    // half of it stops midway.
    static constexpr std::chrono::milliseconds focusFade { FocusWell::duration };
    SteppedAnimations animations;
};

// Pixels of the band where the first line of text sits that stand out from the well.
int markedPixels(const QImage& shot, const QRectF& well)
{
    // Scans rows from padY below the well's top to padY above its bottom, and columns from 6
    // pixels inside the left edge to the centre. The reference fill is read 4 pixels inside the
    // right edge, away from the scanned columns.
    const int y0 = int(well.top() + SoftTextField::padY), y1 = int(well.bottom() - SoftTextField::padY);
    const QRgb fill = shot.pixel(int(well.right() - 4), int(well.center().y()));
    int count = 0;
    // A pixel counts when its colour distance from the fill is above 40, so antialiased edges that
    // barely differ from the well are left out.
    for (int y = y0; y < y1; ++y) {
        for (int x = int(well.left() + 6); x < int(well.center().x()); ++x)
            count += distance(shot.pixel(x, y), fill) > 40;
    }
    return count;
}

TEST_P(SoftEntry, PlaceholderShowsUntilAnyCharacterMaskedOrNot)
{
    // Runs once plain and once masked; SCOPED_TRACE tags each failure with the case.
    for (bool secure : { false, true }) {
        SCOPED_TRACE(secure);
        auto* field = new SoftTextField(QStringLiteral("Model ID or alias"), theme());
        field->setSecure(secure);
        field->setFixedWidth(260);
        Stage stage(theme(), field);
        // Without focus the empty field shows its placeholder, and more than 40 marked pixels show
        // that it is drawn.
        field->clearFocus();
        EXPECT_GT(markedPixels(stage.shot(), field->wellRect()), 40);
        field->setFocus();
        // A single space is the smallest text that is not empty, yet unmasked it draws nothing
        // visible.
        QTest::keyClick(field->editor(), Qt::Key_Space);
        EXPECT_EQ(field->text(), QStringLiteral(" "));
        field->clearFocus();
        animations.step(focusFade);
        // The field looks the same as one without a placeholder (a masked space shows
        // as a dot).
        const QImage typed = stage.shot();
        // Removing the placeholder must leave the shot unchanged, which shows it was not drawn
        // once the field held text.
        field->setPlaceholder(QString());
        EXPECT_EQ(typed, stage.shot());
    }
}

TEST_P(SoftEntry, ReturnSubmitsOnceInEveryKindOfField)
{
    // Kind 0 is plain, 1 is masked and 2 is vertical. Return must submit in each of them, the
    // vertical one included.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        SoftTextField field(QString(), theme());
        field.setSecure(kind == 1);
        field.setAxis(kind == 2 ? Qt::Vertical : Qt::Horizontal);
        QSignalSpy submitted(&field, &SoftTextField::submitted);
        QSignalSpy edited(&field, &SoftTextField::textEdited);
        QTest::keyClicks(field.editor(), QStringLiteral("abc"));
        QTest::keyClick(field.editor(), Qt::Key_Return);
        EXPECT_EQ(submitted.count(), 1);
        EXPECT_EQ(field.text(), QStringLiteral("abc"));
        // One textEdited for each typed character; Return adds none and leaves the text as "abc".
        EXPECT_EQ(edited.count(), 3);
        // Text set by code replaces the text but emits no textEdited, so the count stays at 3.
        field.setText(QStringLiteral("from outside"));
        EXPECT_EQ(field.text(), QStringLiteral("from outside"));
        EXPECT_EQ(edited.count(), 3);
    }
}

TEST_P(SoftEntry, VerticalFieldGrowsFromOneToFourLines)
{
    SoftTextField field(QString(), theme());
    field.setAxis(Qt::Vertical);
    field.resize(300, field.heightForWidth(300));
    const int one = field.heightForWidth(300);
    // The vertical field's editor must be a ThoughtField; the ASSERT stops the test if the cast
    // gives null.
    auto* lines = qobject_cast<ThoughtField*>(field.editor());
    ASSERT_NE(lines, nullptr);
    EXPECT_FALSE(lines->focusOnShow());
    const qreal line = lines->lineHeight();
    field.setText(QStringLiteral("a\nb"));
    // Each added line adds one lineHeight, within a pixel of rounding: two lines measure one +
    // line, four measure one + 3 × line.
    EXPECT_NEAR(field.heightForWidth(300), one + line, 1);
    field.setText(QStringLiteral("a\nb\nc\nd"));
    const int four = field.heightForWidth(300);
    EXPECT_NEAR(four, one + 3 * line, 1);
    // Seven lines measure the same as four, so growth stops at four lines.
    field.setText(QStringLiteral("a\nb\nc\nd\ne\nf\ng"));
    EXPECT_EQ(field.heightForWidth(300), four);

    // A field left horizontal keeps its one-line height whatever newlines its text holds.
    SoftTextField flat(QString(), theme());
    const int flatOne = flat.heightForWidth(300);
    flat.setText(QStringLiteral("a\nb"));
    EXPECT_EQ(flat.heightForWidth(300), flatOne);
}

TEST_P(SoftEntry, MonoSetsTheMonospacedFontForTextAndPlaceholder)
{
    SoftTextField field(QStringLiteral("sk-or-…"), theme());
    // The editor's default font is proportional; after setMono the field's textFont is fixed
    // pitch, and the editor uses that same font.
    EXPECT_FALSE(QFontInfo(field.editor()->font()).fixedPitch());
    field.setMono(true);
    EXPECT_TRUE(QFontInfo(field.textFont()).fixedPitch());
    EXPECT_EQ(field.editor()->font(), field.textFont());
}

TEST_P(SoftEntry, FocusFadesTheWellIntoItsCopperRimWithoutAFocusFrame)
{
    auto* field = new SoftTextField(QStringLiteral("Endpoint"), theme());
    field->setFixedWidth(260);
    Stage stage(theme(), field);
    field->clearFocus();
    // Finishes any fade so the rest shot shows the well fully unfocused.
    animations.step(focusFade);
    const QRectF well = field->wellRect();
    // The rim point is on the well's left edge at mid-height, and the inside point is 4 pixels
    // further in.
    const QPoint rim(int(well.left()), int(well.center().y()));
    const QPoint inside(int(well.left() + 4), int(well.center().y()));
    const QImage rest = stage.shot();

    field->setFocus();
    EXPECT_TRUE(field->focusShown());
    animations.step(focusFade / 2);
    const QImage halfway = stage.shot();
    // Halfway through the fade the rim has moved more than 3 from rest but is still more than 25
    // from copper, so the change is gradual.
    EXPECT_GT(distance(halfway.pixel(rim), rest.pixel(rim)), 3) << "on its way";
    EXPECT_GT(distance(halfway.pixel(rim), Brand::copper.rgb()), 25) << "not there yet";
    animations.step(focusFade);
    const QImage focused = stage.shot();
    // The copper rim on the well's edge; inside it the well as before, no frame of Qt's.
    EXPECT_LE(distance(focused.pixel(rim), Brand::copper.rgb()), 45);
    // The inside stays within 3 of rest, so focus colours only the edge and no focus frame is
    // drawn over the well.
    EXPECT_LE(distance(focused.pixel(inside), rest.pixel(inside)), 3);
    // A point 2 pixels outside the well also changes, so the focus shows a glow beyond the rim.
    const QPoint glow(int(well.left()) - 2, int(well.center().y()));
    EXPECT_GT(distance(focused.pixel(glow), rest.pixel(glow)), 2);
}

// The well at rest is kept as an image: once the field's size changes it is painted
// again, and the field looks as one made at its new size does.
TEST_P(SoftEntry, AWellKeptAtRestFollowsTheFieldsSize)
{
    // Builds a field at the given width and lets it settle unfocused. It shoots once so the
    // resting well is painted and kept, then applies the change and returns a second shot.
    const auto restingShot = [this](int width, const std::function<void(SoftTextField&)>& change) {
        auto* field = new SoftTextField(QStringLiteral("Endpoint"), theme());
        field->setFixedWidth(width);
        Stage stage(theme(), field);
        field->clearFocus();
        animations.step(focusFade);
        // This first shot fills the kept image at the starting width. Without it the change would
        // come before anything was kept, and the test would prove nothing.
        stage.shot();
        change(*field);
        return stage.shot();
    };
    const QImage made = restingShot(200, [](SoftTextField&) {});
    // A field narrowed from 260 to 200 must match one made at 200, pixel for pixel; a kept well
    // still sized for 260 would differ.
    const QImage narrowed = restingShot(260, [](SoftTextField& field) { field.setFixedWidth(200); });
    ASSERT_EQ(narrowed.size(), made.size());
    EXPECT_EQ(narrowed, made);
}

TEST_P(SoftEntry, EditorKeepsItsMinimumHeightAndSpacesLines)
{
    // The 190 passed in is the least height the well must keep, even while empty.
    auto* editor = new SoftTextEditor(theme(), 190);
    Stage stage(theme(), editor);
    EXPECT_GE(editor->wellRect().height(), 190);
    QSignalSpy edited(editor, &SoftTextEditor::textEdited);
    editor->setFocus();
    QTest::keyClicks(editor->editor(), QStringLiteral("one"));
    // In the editor Return inserts a newline instead of submitting, so the text reads "one\ntwo".
    QTest::keyClick(editor->editor(), Qt::Key_Return);
    QTest::keyClicks(editor->editor(), QStringLiteral("two"));
    EXPECT_EQ(editor->text(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(edited.last()[0].toString(), QStringLiteral("one\ntwo"));

    const QTextDocument* document = editor->editor()->document();
    auto* layout = document->documentLayout();
    const QRectF first = layout->blockBoundingRect(document->firstBlock());
    const QRectF second = layout->blockBoundingRect(document->lastBlock());
    const qreal plain = QFontMetricsF(SoftTextEditor::textFont()).lineSpacing();
    // The gap between the tops of the two blocks is the font's own line spacing plus
    // SoftTextEditor::lineSpacing, within a pixel.
    EXPECT_NEAR(second.top() - first.top(), plain + SoftTextEditor::lineSpacing, 1);

    const int before = edited.count();
    // Neither setText emits textEdited. The non-breaking space comes back unchanged from text(),
    // not turned into a plain space.
    editor->setText(QStringLiteral("one\ntwo"));
    editor->setText(QStringLiteral("a") + QChar(QChar::Nbsp) + QStringLiteral("b"));
    EXPECT_EQ(editor->text(), QStringLiteral("a") + QChar(QChar::Nbsp) + QStringLiteral("b"));
    EXPECT_EQ(edited.count(), before);

    // A long loaded text shows its first lines, not its last.
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("line %1").arg(i);
    editor->setText(lines.join(QLatin1Char('\n')));
    // Lets queued events run before the scroll bar and cursor are read.
    QCoreApplication::processEvents();
    // After 40 lines are loaded, the view is scrolled to the top and the cursor is at position 0.
    EXPECT_EQ(editor->editor()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(editor->editor()->textCursor().position(), 0);
}

// The name generator turns the bool into "Light" or "Dark" in each test's name.
INSTANTIATE_TEST_SUITE_P(LightAndDark, SoftEntry, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Dark" : "Light"; });

TEST(SoftTextField, MaskedTextNeverReachesTheClipboardInputMethodsOrAccessibility)
{
    SoftTextField field(QStringLiteral("API key"), DeckTheme::paperLight());
    field.setSecure(true);
    // The masked field's editor must be an EntryLine, which the rest of the test drives directly.
    auto* line = qobject_cast<EntryLine*>(field.editor());
    ASSERT_NE(line, nullptr);
    QTest::keyClicks(line, QStringLiteral("sk-secret"));
    // The clipboard is set to "before". It must still read "before" after Ctrl+C, Ctrl+X and
    // copy() on the whole selection.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    line->selectAll();
    QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_X, Qt::ControlModifier);
    line->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    // Only checked where the platform has a selection clipboard; elsewhere supportsSelection() is
    // false.
    if (QApplication::clipboard()->supportsSelection()) {
        EXPECT_FALSE(
            QApplication::clipboard()->text(QClipboard::Selection).contains(QStringLiteral("secret")));
    }
    EXPECT_EQ(field.text(), QStringLiteral("sk-secret")); // Cut took nothing away either

    // None of the input-method queries for text around, before, after or under the cursor may
    // contain the secret.
    for (auto query :
        { Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor })
        EXPECT_FALSE(line->inputMethodQuery(query).toString().contains(QStringLiteral("secret")));

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(access, nullptr);
    for (auto kind : { QAccessible::Name, QAccessible::Value, QAccessible::Description })
        EXPECT_FALSE(access->text(kind).contains(QStringLiteral("secret")));
    // textInterface() may be null; when it exists, even the full character range must not reveal
    // the secret.
    if (QAccessibleTextInterface* text = access->textInterface()) {
        EXPECT_FALSE(text->text(0, text->characterCount()).contains(QStringLiteral("secret")));
    }

    // Unmasked again, the same field copies as usual.
    field.setSecure(false);
    // After setSecure(false), the same select and copy now replaces "before" with the field's
    // text.
    line->selectAll();
    line->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sk-secret"));
}

class SoftSliderTest : public ::testing::TestWithParam<bool> {
protected:
    const DeckTheme& theme() const { return GetParam() ? DeckTheme::paperDark() : DeckTheme::paperLight(); }
};

TEST_P(SoftSliderTest, ClicksSetTheValueUnderTheThumbsCentre)
{
    // Value 0.9 in the range 0.3 to 1.1, 120 wide. The thumb centre runs from x = 8.5 at 0.3 to x
    // = 111.5 at 1.1, so 103 pixels span the 0.8 of range.
    auto* slider = new SoftSlider(0.9, 0.3, 1.1, theme(), 120);
    Stage stage(theme(), slider);
    ASSERT_EQ(slider->width(), 120);
    QSignalSpy changed(slider, &SoftSlider::valueChanged);
    const int y = int(slider->boxRect().center().y());
    const struct {
        qreal x;
        double value;
    } clicks[] = { { 8.5, 0.3 }, { 60, 0.7 }, { 111.5, 1.1 }, { 2, 0.3 }, { 119, 1.1 } };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(slider->valueAt(c.x), c.value, 1e-12);
        // The events are built by hand so they can carry fractional positions such as 8.5.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.x, y), slider->mapToGlobal(QPointF(c.x, y)),
            Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(slider, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(c.x, y), slider->mapToGlobal(QPointF(c.x, y)),
            Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(slider, &release);
        EXPECT_NEAR(slider->value(), c.value, 1e-12);
    }
    // A NaN position gives the minimum.
    EXPECT_EQ(slider->valueAt(std::numeric_limits<qreal>::quiet_NaN()), 0.3);
    // Five signals: each click changed the value, 0.9 → 0.3 → 0.7 → 1.1 → 0.3 → 1.1.
    EXPECT_EQ(changed.count(), 5);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(119, y)); // the same value again
    EXPECT_EQ(changed.count(), 5);

    // A drag follows the pointer with no rounding.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(30, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(47.25, y), slider->mapToGlobal(QPointF(47.25, y)),
        Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(slider, &move);
    // At x = 47.25 the value is 0.3 + 0.8 × 38.75 / 103 ≈ 0.60097, matched to double precision, so
    // a drag does not snap.
    EXPECT_DOUBLE_EQ(slider->value(), 0.3 + 0.8 * (47.25 - 8.5) / 103);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(47, y));
}

TEST_P(SoftSliderTest, FillAndThumbMarkTheEnds)
{
    auto* slider = new SoftSlider(0.3, 0.3, 1.1, theme(), 120);
    Stage stage(theme(), slider);
    const int y = int(slider->boxRect().center().y());
    // The thumb's colour; the shots must come within 14 of it where the thumb sits.
    const QRgb cream = qRgb(248, 241, 231);
    QImage low = stage.shot();
    EXPECT_LE(distance(low.pixel(8, y), cream), 14); // the thumb at the leading edge
    slider->setValue(1.1); // from outside: no signal, shown at once
    QImage high = stage.shot();
    // At 1.1 the thumb sits at x = 111, the far end of its travel.
    EXPECT_LE(distance(high.pixel(111, y), cream), 14);
    EXPECT_LE(
        distance(high.pixel(60, y), QColor(0xC4, 0x7E, 0x3C).rgb()), 30); // copper fill under the middle
    // At the minimum the middle is not copper, so the fill reaches only as far as the thumb.
    EXPECT_GT(distance(low.pixel(60, y), QColor(0xC4, 0x7E, 0x3C).rgb()), 30);
}

TEST_P(SoftSliderTest, AssistiveStepsAreATwentiethAndClamp)
{
    SoftSlider slider(0.9, 0.3, 1.1, theme(), 120);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Slider);
    // No child elements: the whole slider is one accessible node.
    EXPECT_EQ(access->childCount(), 0);
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("0.90"));
    QAccessibleActionInterface* actions = access->actionInterface();
    ASSERT_NE(actions, nullptr);
    QSignalSpy changed(&slider, &SoftSlider::valueChanged);
    // One increase adds a twentieth of the 0.8 range, 0.9 + 0.04 = 0.94, and emits valueChanged
    // once.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(slider.value(), 0.94, 1e-12);
    EXPECT_EQ(changed.count(), 1);
    slider.setValue(1.1);
    // At the ends, increase and decrease leave the value clamped at 1.1 and 0.3.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(slider.value(), 1.1);
    slider.setValue(0.3);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(slider.value(), 0.3);
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("0.30"));
    QAccessibleValueInterface* value = access->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_NEAR(value->minimumStepSize().toDouble(), 0.04, 1e-12);
    // A value set through accessibility is clamped too: 5.0 becomes 1.1.
    value->setCurrentValue(5.0);
    EXPECT_EQ(slider.value(), 1.1);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, SoftSliderTest, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
