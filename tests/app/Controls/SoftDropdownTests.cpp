/*
 * Tests SoftDropdown's closed text, its popover list, choosing rows, dismissal, list sizing, the
 * marking of selected rows, and the hover colour of its tile. Text-only cases use a bare dropdown.
 * Everything that opens the popover goes through DropdownStage, which shows a real window at a
 * known size and waits until it is exposed. Clicks reach either the control itself or the window
 * handle, so clicks outside the control pass through the open popup as the window system would
 * send them.
 */
#include "app/Design/PixelProbe.h"

#include "Controls/PaperPopover.h"
#include "Controls/SoftDropdown.h"
#include "Controls/SoftMenuRow.h"
#include "Design/Brand/Brand.h"
#include "Design/Theme/DeckTheme.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

// A null note becomes `std::nullopt`, so options can be built with or without a note.
SoftOption option(const char* value, const char* title, const char* note = nullptr)
{
    return { QString::fromLatin1(value), QString::fromLatin1(title),
        note ? std::optional<QString>(QString::fromLatin1(note)) : std::nullopt };
}

// Three options, the last with no note, shared by several tests.
const SoftOptions models = {
    option("fast", "Fast", "Answers quickly"),
    option("careful", "Careful", "Thinks before it deals"),
    option("local", "Local"),
};

// A shown window holding the dropdown, for the popover to open from.
struct DropdownStage {
    // The dropdown is parented to this window, so Qt's parent ownership destroys it along with the
    // stage.
    QWidget window;
    SoftDropdown* dropdown;

    DropdownStage(const SoftOptions& options, const DeckTheme& theme, qreal listWidth,
        const std::optional<QString>& label = std::nullopt)
    {
        // A 640 by 600 window with the control at (40, 30) and its hint size, which leaves room
        // below for the list.
        window.resize(640, 600);
        dropdown = new SoftDropdown(options, theme, listWidth, label, &window);
        dropdown->move(40, 30);
        dropdown->resize(dropdown->sizeHint());
        window.show();
        // Waits for exposure, so later clicks and popover geometry work on a mapped window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Clicks the centre of the control's own rectangle.
    void clickDropdown() { QTest::mouseClick(dropdown, Qt::LeftButton, {}, dropdown->rect().center()); }

    // A click as the window system delivers it, through any open popup.
    void clickWindowAt(QPoint point) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, point); }
};

TEST(SoftDropdownTest, ClosedTextIsTheLabelElseTheFirstMatchingTitleElseChoose)
{
    // Two options share the value "b", which tests duplicates.
    const SoftOptions twins = { option("a", "Alpha"), option("b", "Beta"), option("b", "Bravo") };
    struct Case {
        const char* name;
        SoftOptions options;
        QVariant selection;
        std::optional<QString> label;
        QString shown;
    };
    // The label wins whenever it is set; otherwise the first title whose value matches is shown;
    // with no match or no options, the text is "Choose".
    const Case cases[] = {
        { "match", twins, QStringLiteral("a"), std::nullopt, QStringLiteral("Alpha") },
        { "first of two matches", twins, QStringLiteral("b"), std::nullopt, QStringLiteral("Beta") },
        { "no match", twins, QStringLiteral("z"), std::nullopt, QStringLiteral("Choose") },
        { "label over a match", twins, QStringLiteral("a"), QStringLiteral("Browse models…"),
            QStringLiteral("Browse models…") },
        { "no options", {}, QStringLiteral("a"), std::nullopt, QStringLiteral("Choose") },
        { "no options, label", {}, QVariant(), QStringLiteral("Pick"), QStringLiteral("Pick") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No window is needed here, because only `currentText()` is checked.
        SoftDropdown dropdown(c.options, DeckTheme::paperLight(), 260, c.label);
        dropdown.setSelection(c.selection);
        EXPECT_EQ(dropdown.currentText(), c.shown);
    }
}

TEST(SoftDropdownTest, ARowWritesItsValueThenCloses)
{
    DropdownStage stage(models, DeckTheme::paperLight(), 300);
    stage.dropdown->setSelection(QStringLiteral("fast"));
    QSignalSpy chosen(stage.dropdown, &SoftDropdown::chosen);

    stage.clickDropdown();
    // The popover's arrow sits on its top edge, and the list takes exactly the requested width of
    // 300.
    ASSERT_TRUE(stage.dropdown->isOpen());
    ASSERT_TRUE(stage.dropdown->popover()->isVisible());
    EXPECT_EQ(stage.dropdown->popover()->arrowEdge(), Qt::TopEdge);
    EXPECT_EQ(stage.dropdown->list()->width(), 300);
    const QList<SoftMenuRow*> rows = stage.dropdown->rows();
    ASSERT_EQ(rows.size(), 3);
    // Only the row whose value matches the selection "fast" starts marked.
    EXPECT_TRUE(rows[0]->isOn());
    EXPECT_FALSE(rows[1]->isOn());

    // One click emits `chosen` once with the row's value, updates both the selection and the text,
    // and closes the popover.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0), QVariant(QStringLiteral("careful")));
    EXPECT_EQ(stage.dropdown->selection(), QVariant(QStringLiteral("careful")));
    EXPECT_EQ(stage.dropdown->currentText(), QStringLiteral("Careful"));
    EXPECT_FALSE(stage.dropdown->isOpen());

    // The chosen row again: written again, closed again.
    stage.clickDropdown();
    ASSERT_TRUE(stage.dropdown->isOpen());
    QTest::mouseClick(stage.dropdown->rows()[1], Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0), QVariant(QStringLiteral("careful")));
    EXPECT_FALSE(stage.dropdown->isOpen());
}

TEST(SoftDropdownTest, AClickOutsideClosesWithoutWritingAndAClickOnTheControlOnlyCloses)
{
    DropdownStage stage(models, DeckTheme::paperLight(), 260);
    stage.dropdown->setSelection(QStringLiteral("local"));
    QSignalSpy chosen(stage.dropdown, &SoftDropdown::chosen);

    stage.clickDropdown();
    ASSERT_TRUE(stage.dropdown->isOpen());
    // (600, 560) in window coordinates is far from the control, so this click only dismisses:
    // there is no signal and the selection stays "local".
    stage.clickWindowAt({ 600, 560 });
    EXPECT_FALSE(stage.dropdown->isOpen());
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(stage.dropdown->selection(), QVariant(QStringLiteral("local")));

    stage.clickDropdown();
    ASSERT_TRUE(stage.dropdown->isOpen());
    // The control's centre in window coordinates. `processEvents` runs pending events before the
    // popover's state is checked.
    stage.clickWindowAt(stage.dropdown->geometry().center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(stage.dropdown->isOpen());

    stage.clickDropdown();
    ASSERT_TRUE(stage.dropdown->isOpen());
    // Escape on the popover also closes it, and after three dismissals `chosen` has still never
    // fired.
    QTest::keyClick(stage.dropdown->popover(), Qt::Key_Escape);
    EXPECT_FALSE(stage.dropdown->isOpen());
    EXPECT_EQ(chosen.count(), 0);
}

TEST(SoftDropdownTest, ListIsExactlyItsWidthAtMost420TallAndOpensAtTheTop)
{
    SoftOptions many;
    // Thirty options with integer values and long notes, enough to exceed the list's height cap.
    for (int i = 0; i < 30; ++i) {
        many.append({ i, QStringLiteral("Model %1").arg(i),
            QStringLiteral("A long description that wraps onto a second line in the list") });
    }
    DropdownStage stage(many, DeckTheme::paperDark(), 320);
    stage.dropdown->setSelection(29); // the last row: the list still opens at the top
    stage.clickDropdown();
    ASSERT_TRUE(stage.dropdown->isOpen());
    QScrollArea* list = stage.dropdown->list();
    // The list is clamped to `maxListHeight` with a visible scroll bar, scrolled to the top even
    // though the last row is selected.
    EXPECT_EQ(list->size(), QSize(320, SoftDropdown::maxListHeight));
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    // Long notes wrap: a row with a note is taller than one line of each.
    EXPECT_GT(stage.dropdown->rows()[0]->height(), 2 * 8 + 30);
    stage.dropdown->close();

    // A short list is as tall as its rows; an empty one is just its insets.
    DropdownStage few(models, DeckTheme::paperDark(), 320);
    few.clickDropdown();
    EXPECT_LT(few.dropdown->list()->height(), SoftDropdown::maxListHeight);
    EXPECT_FALSE(few.dropdown->list()->verticalScrollBar()->isVisible());
    few.dropdown->close();

    DropdownStage none({}, DeckTheme::paperDark(), 260);
    none.clickDropdown();
    ASSERT_TRUE(none.dropdown->isOpen());
    EXPECT_EQ(none.dropdown->list()->size(), QSize(260, 12));
    none.dropdown->close();
}

TEST(SoftDropdownTest, EveryMatchingRowIsMarkedInTheCopperOfTheSurroundings)
{
    // The third option shares "b" with the second and adds a note.
    const SoftOptions twins
        = { option("a", "Alpha"), option("b", "Beta"), option("b", "Bravo", "Same value") };
    // Runs once with surroundings unset and once with them dark. `value_or(false)` treats an unset
    // value as light, which picks `copperDeep` rather than `copperHi`.
    for (std::optional<bool> surround : { std::optional<bool>(), std::optional<bool>(true) }) {
        DeckTheme theme = DeckTheme::paperLight();
        theme.surroundDark = surround;
        const QColor copper = surround.value_or(false) ? Brand::copperHi : Brand::copperDeep;
        SCOPED_TRACE(surround ? "dark surroundings" : "light");
        // A label is given, so the closed text stays "Pick one" even though "b" matches two rows.
        DropdownStage stage(twins, theme, 260, QStringLiteral("Pick one"));
        stage.dropdown->setSelection(QStringLiteral("b"));
        EXPECT_EQ(stage.dropdown->currentText(), QStringLiteral("Pick one"));
        stage.clickDropdown();
        const QList<SoftMenuRow*> rows = stage.dropdown->rows();
        ASSERT_EQ(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // Rows 1 and 2 both carry "b", so both are marked, with a check rectangle and the
            // hover background; row 0 has neither and a transparent background.
            const bool on = i > 0;
            EXPECT_EQ(rows[i]->isOn(), on);
            EXPECT_EQ(rows[i]->checkRect().isEmpty(), !on);
            EXPECT_EQ(rows[i]->background(), on ? theme.hover : QColor(Qt::transparent));
            EXPECT_EQ(rows[i]->copper(), copper);
        }
        // The check mark is drawn in that copper.
        const QImage image = rows[1]->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect check = rows[1]->checkRect().toAlignedRect();
        // Starts at 255 * 3 and keeps the smallest distance of any pixel in the check rectangle,
        // so a single on-colour pixel is enough to pass.
        int closest = 255 * 3;
        for (int y = check.top(); y <= check.bottom(); ++y) {
            for (int x = check.left(); x <= check.right(); ++x)
                closest = std::min(closest, distance(image.pixel(x, y), copper.rgb()));
        }
        EXPECT_LE(closest, 12);
        stage.dropdown->close();
    }
}

TEST(SoftDropdownTest, HoverSwitchesTheTileToTheWrittenCardsPaper)
{
    const DeckTheme& theme = DeckTheme::paperLight();
    DropdownStage stage(models, theme, 260);
    stage.dropdown->setSelection(QStringLiteral("fast"));
    auto tileAt = [&] {
        // Samples the centre column six pixels above the bottom, in the tile's lower half below
        // the text.
        const QImage image = stage.dropdown->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return image.pixel(image.width() / 2, image.height() - 6); // the tile's lower half, below the text
    };
    EXPECT_LE(distance(tileAt(), theme.card.rgb()), 1);
    // The global point is the control's position (40, 30) plus the local point (5, 5), which gives
    // (45, 35).
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(45, 35));
    QCoreApplication::sendEvent(stage.dropdown, &enter);
    EXPECT_TRUE(stage.dropdown->hovered());
    EXPECT_LE(distance(tileAt(), theme.cardUser.rgb()), 1);
    // A leave event brings the tile back to the card colour.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(stage.dropdown, &leave);
    EXPECT_LE(distance(tileAt(), theme.card.rgb()), 1);
}

} // namespace
