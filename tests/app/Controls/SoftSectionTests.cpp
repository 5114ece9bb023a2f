/*
 * Tests the layout and look of a section that frames rows on a paper panel with an optional title
 * and footer. It also covers rows made of a label, an optional detail and a trailing control, a
 * copper upper-case kicker, a status dot with its text, and text that can be selected. Sizes are
 * checked through heightForWidth and child geometry. Colours are checked by grabbing widgets to
 * images and comparing pixels within small distances.
 */
#include "app/Design/PixelProbe.h"

#include "Controls/PaperPanel.h"
#include "Controls/SoftKicker.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftStatus.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"
#include "Design/Theme/DeckTheme.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

QImage grabbed(QWidget& widget)
{
    // Converting the grab to RGB32 lets pixel() be compared directly with the rgb() of theme
    // colours.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(SoftSectionTest, AbsentTitleOrFooterLeavesNoGap)
{
    // The paper is inset from the section by these shadow margins on each side.
    const QMargins room = PaperPanel::shadowMargins();
    struct Case {
        std::optional<QString> title, footer;
    };
    // Every combination of title and footer, present or absent.
    const Case cases[] = {
        { std::nullopt, std::nullopt },
        { QStringLiteral("Model"), std::nullopt },
        { std::nullopt, QStringLiteral("Keys stay on this computer.") },
        { QStringLiteral("Model"), QStringLiteral("Keys stay on this computer.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "title " << c.title.has_value() << " footer " << c.footer.has_value());
        SoftSection section(c.title, DeckTheme::paperLight(), c.footer);
        section.addRow(new SoftRow(
            QStringLiteral("Temperature"), std::nullopt, DeckTheme::paperLight(), false, block({ 120, 20 })));
        section.resize(480, section.heightForWidth(480));
        section.show();
        const QRect paper = section.paperRect();
        EXPECT_EQ(paper.width(), 480 - room.left() - room.right());
        if (c.title)
            EXPECT_EQ(paper.top() - (section.kicker()->geometry().bottom() + 1), SoftSection::gap);
        else
            EXPECT_EQ(paper.top(), room.top());
        if (c.footer) {
            EXPECT_EQ(section.footer()->geometry().top() - (paper.bottom() + 1), SoftSection::gap);
            // The section ends at whichever is lower: the footer's bottom, or the paper plus its
            // bottom shadow margin.
            EXPECT_EQ(section.height(),
                std::max(section.footer()->geometry().bottom() + 1, paper.bottom() + 1 + room.bottom()));
        } else {
            EXPECT_EQ(section.height(), paper.bottom() + 1 + room.bottom());
        }
        // One row: 11 above and below a 20-pt control, inside the panel's 4-pt insets.
        EXPECT_EQ(paper.height(), 4 + 11 + 20 + 11 + 4);
    }
}

TEST(SoftSectionTest, LongFooterWrapsAndGrowsTheSection)
{
    // Repeated eight times so the footer wraps over several lines at width 320.
    const QString note = QStringLiteral("Cards you keep are remembered across decks. ").repeated(8);
    SoftSection shortNote(std::nullopt, DeckTheme::paperLight(), QStringLiteral("Short."));
    SoftSection longNote(std::nullopt, DeckTheme::paperLight(), note);
    // The long footer adds more than 20 over a short one, and it is taller at 320 than at 640
    // because it wraps into fewer lines when wider.
    EXPECT_GT(longNote.heightForWidth(320), shortNote.heightForWidth(320) + 20);
    EXPECT_GT(longNote.heightForWidth(320), longNote.heightForWidth(640));
}

TEST(SoftRowTest, DividerRunsFromTheIndentToTheEdge)
{
    const DeckTheme& theme = DeckTheme::paperLight();
    QWidget host;
    // The host is filled with the card colour, so any pixel a row leaves unpainted reads as card.
    host.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, theme.card);
    host.setPalette(palette);
    auto* divided = new SoftRow(QStringLiteral("Keep"), std::nullopt, theme, true, block({ 40, 20 }), &host);
    auto* last = new SoftRow(QStringLiteral("Keep"), std::nullopt, theme, false, block({ 40, 20 }), &host);
    divided->setGeometry(0, 0, 300, divided->sizeHint().height());
    last->setGeometry(0, 100, 300, last->sizeHint().height());
    // The divided row is one pixel taller than the last row, whose content is 11 + 20 + 11 = 42.
    EXPECT_EQ(divided->height(), last->height() + 1);
    EXPECT_EQ(last->height(), 11 + 20 + 11);
    const QImage image = grabbed(host);
    const int line = divided->height() - 1;
    // Left of the inset, the divider row shows bare card.
    EXPECT_EQ(image.pixel(8, line), theme.card.rgb());
    // From the inset to the last column, x = 299, the line has the rule colour composed over card,
    // within 1.
    EXPECT_LE(distance(image.pixel(SoftRow::inset, line), over(theme.rule, theme.card.rgb())), 1);
    EXPECT_LE(distance(image.pixel(299, line), over(theme.rule, theme.card.rgb())), 1);
    // The last row, built with false, draws no line at its bottom.
    EXPECT_EQ(image.pixel(150, 100 + last->height() - 1), theme.card.rgb());
}

TEST(SoftRowTest, ControlStaysAtTheRightAndCentredAsTheDetailWraps)
{
    const QString detail
        = QStringLiteral("How far the dealer may wander from the starting thought. ").repeated(5);
    QWidget* trailing = block({ 120, 20 });
    SoftRow row(QStringLiteral("Temperature"), detail, DeckTheme::paperLight(), false, trailing);
    row.resize(420, row.heightForWidth(420));
    row.show();
    // More than 30 over the one-line height of 42 shows that the detail wrapped.
    EXPECT_GT(row.height(), 11 + 20 + 11 + 30);
    // The control's right edge sits inset pixels from the row's right edge; the -1 is because
    // QRect::right() is inclusive.
    EXPECT_EQ(trailing->geometry().right(), 420 - SoftRow::inset - 1);
    // The control stays centred vertically in the taller row, within a pixel.
    EXPECT_NEAR(trailing->geometry().center().y(), row.height() / 2, 1);
}

TEST(SoftRowTest, LabelStaysCentredBesideATallerControl)
{
    QWidget* trailing = block({ 80, 60 });
    SoftRow row(QStringLiteral("Dealing"), std::nullopt, DeckTheme::paperLight(), false, trailing);
    // Sized to its hint so the row fits the 60-tall control.
    row.resize(420, row.sizeHint().height());
    row.show();
    const QList<SoftText*> texts = row.findChildren<SoftText*>();
    ASSERT_EQ(texts.size(), 1);
    const QRect label = texts.first()->geometry();
    // The label keeps its own text height, below 30, instead of stretching to the control, and it
    // is centred on the control.
    EXPECT_LT(label.height(), 30);
    EXPECT_NEAR(label.center().y(), trailing->geometry().center().y(), 1);
}

TEST(SoftKickerTest, ShowsUpperCaseInEveryLocaleInTheCopperOfTheDarkness)
{
    const QLocale previous;
    // Under Turkish rules a lower-case i upper-cases to a dotted capital, so the plain "I"
    // expected here shows the kicker ignores the default locale. text() keeps the original casing.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    SoftKicker kicker(QStringLiteral("Build in this folder"), DeckTheme::paperLight());
    EXPECT_EQ(kicker.displayText(), QStringLiteral("BUILD IN THIS FOLDER"));
    EXPECT_EQ(kicker.text(), QStringLiteral("Build in this folder"));
    // Restores the default locale so the change does not reach later tests.
    QLocale::setDefault(previous);

    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Copied so surroundDark can be changed without touching the shared theme.
        DeckTheme theme = dark ? DeckTheme::paperDark() : DeckTheme::paperLight();
        theme.surroundDark = !dark; // the kicker follows isDark alone
        kicker.setTheme(theme);
        const QColor copper = dark ? Brand::copperHi : Brand::copperDeep;
        EXPECT_EQ(kicker.color(), copper);
        kicker.resize(kicker.sizeHint());
        // The arch is filled: its middle, a little below the half circle, is copper.
        QImage image = kicker.grab().toImage();
        // Half the arch's width across, and 2 pixels below the widget's middle.
        const QPoint inArch(int(SoftKicker::Style {}.arch.width() / 2), kicker.height() / 2 + 2);
        EXPECT_LE(distance(image.pixel(inArch), copper.rgb()), 2);
    }
}

TEST(SoftStatusTest, DotIsGreenInEveryThemeOrCopperAndStandsOnTheBaseline)
{
    struct Case {
        bool ok, dark;
        QColor dot;
    };
    const Case cases[] = {
        { true, false, QColor(0x6E, 0x8A, 0x3F) },
        { true, true, QColor(0x6E, 0x8A, 0x3F) },
        { false, false, Brand::copper },
        { false, true, Brand::copper },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ok " << c.ok << " dark " << c.dark);
        SoftStatus status(c.ok, QStringLiteral("Claude Code is ready"),
            c.dark ? DeckTheme::paperDark() : DeckTheme::paperLight());
        status.resize(300, status.heightForWidth(300));
        status.show();
        // The dot is green in both themes when ok and copper otherwise.
        EXPECT_EQ(status.dotColor(), c.dot);
        const QImage image = status.grab().toImage();
        EXPECT_LE(distance(image.pixel(status.dotRect().center().toPoint()), c.dot.rgb()), 1);
        const auto* text = status.findChild<SoftText*>();
        // The dot's bottom equals the text's top plus its first baseline, minus one, so the dot
        // stands on the first line's baseline.
        EXPECT_DOUBLE_EQ(status.dotRect().bottom(), text->geometry().top() + text->firstBaseline() - 1);
        // The text starts 14 pixels in, to the right of the dot.
        EXPECT_EQ(text->geometry().left(), 14);
    }
}

// Plain text lets clicks through; selectable text takes a drag, a double click, Ctrl+A
// and Ctrl+C, and draws what is chosen on a wash of its ink.
TEST(SoftTextTest, SelectableTextSelectsByDragWordAndAllAndCopies)
{
    const QFont font = Brand::text(13, FontWeight::Regular, false);
    SoftText plain(QStringLiteral("Alpha beta"), font, Qt::black);
    // Plain text lets mouse events pass through and takes no focus.
    EXPECT_TRUE(plain.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(plain.focusPolicy(), Qt::NoFocus);

    SoftText text(QStringLiteral("Alpha beta gamma"), font, Qt::black);
    text.setSelectable(true);
    text.resize(400, text.heightForWidth(400));
    EXPECT_FALSE(text.testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage unselected = grabbed(text);
    const int middle = text.height() / 2;
    // The advance of "Alpha" plus one pixel, so the drag ends just past the word.
    const int afterAlpha = int(QFontMetricsF(font).horizontalAdvance(QStringLiteral("Alpha"))) + 1;
    QTest::mousePress(&text, Qt::LeftButton, {}, QPoint(0, middle));
    QTest::mouseMove(&text, QPoint(afterAlpha, middle));
    QTest::mouseRelease(&text, Qt::LeftButton, {}, QPoint(afterAlpha, middle));
    EXPECT_EQ(text.selectedText(), "Alpha");
    EXPECT_NE(grabbed(text), unselected) << "the selection is drawn";

    // The advance of "Alpha beta ga" lands inside "gamma", and a double click there selects that
    // whole word.
    const int inGamma = int(QFontMetricsF(font).horizontalAdvance(QStringLiteral("Alpha beta ga")));
    QTest::mouseDClick(&text, Qt::LeftButton, {}, QPoint(inGamma, middle));
    EXPECT_EQ(text.selectedText(), "gamma");

    // The clipboard is cleared first, so finding the text there afterwards proves that Ctrl+C
    // copied it.
    QApplication::clipboard()->clear();
    QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(text.selectedText(), "Alpha beta gamma");
    EXPECT_EQ(QApplication::clipboard()->text(), "Alpha beta gamma");

    // A new text starts with nothing chosen.
    text.setText(QStringLiteral("Other"));
    // setText drops the old selection.
    EXPECT_EQ(text.selectedText(), "");
}

} // namespace
