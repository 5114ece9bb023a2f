#include "BuildUI/BuildActionRow.h"
#include "BuildUI/BuildDetailWords.h"
#include "BuildUI/DetailLine.h"
#include "BuildUI/DetailMotion.h"
#include "BuildUI/DetailText.h"
#include "BuildUI/DiffView.h"
#include "BuildUI/ElidedLabel.h"
#include "Controls/SoftButton.h"
#include "Faces/BuildSymbol.h"
#include "Faces/FileChip.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace qh {
namespace {

const QString partsDiff = QStringLiteral("diff --git a/index.html b/index.html\n"
                                         "@@ -1,3 +1,3 @@\n"
                                         " <html>\n"
                                         "-<p>dim</p>\n"
                                         "+<p>glow</p>\n");

// A diff in a window of its own, its lines shown.
struct ShownDiff {
    ShownDiff()
    {
        view = new DiffView(DeckTheme::paperLight(), &window);
        view->setText(partsDiff);
        view->setGeometry(0, 0, 400, view->heightForWidth(400));
        window.resize(400, view->height());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The middle of a line, at a character's left edge plus a little.
    QPoint at(int line, int column) const
    {
        const QString& text = view->lines().at(line).text;
        const qreal x = 8 + QFontMetricsF(DetailText::mono(11)).horizontalAdvance(text.left(column)) + 1;
        return QPointF(x, 6 + (line + 0.5) * DiffView::lineHeight).toPoint();
    }

    QWidget window;
    DiffView* view;
};

TEST(DiffViewSelectionTest, DraggingSelectsAcrossLinesAndTheKeysCopyIt)
{
    ShownDiff shown;
    ASSERT_EQ(shown.view->lines().size(), 4);
    EXPECT_EQ(shown.view->spotAt(shown.at(2, 3)), (DiffView::Spot { 2, 3 }));
    EXPECT_EQ(shown.view->spotAt(QPoint(390, 1000)), (DiffView::Spot { 3, 12 })) << "below the last line";

    // From "<p>" of the removed line to the end of "glow".
    QTest::mousePress(shown.view, Qt::LeftButton, {}, shown.at(2, 1));
    QTest::mouseMove(shown.view, shown.at(3, 7));
    QTest::mouseRelease(shown.view, Qt::LeftButton, {}, shown.at(3, 7));
    EXPECT_EQ(shown.view->selectedText(), "<p>dim</p>\n+<p>glo");
    EXPECT_TRUE(shown.view->hasFocus());

    // Shift and the arrows move the end; Shift-click moves it too.
    QTest::keyClick(shown.view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(shown.view->selectedText(), "<p>dim</p>\n+<p>glow");
    QTest::keyClick(shown.view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(shown.view->selectedText(), "<p>dim<");
    QTest::mouseClick(shown.view, Qt::LeftButton, Qt::ShiftModifier, shown.at(1, 0));
    EXPECT_EQ(shown.view->selectedText(), " <html>\n-");

    QTest::keyClick(shown.view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), " <html>\n-");
    QTest::keyClick(shown.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(shown.view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "@@ -1,3 +1,3 @@\n <html>\n-<p>dim</p>\n+<p>glow</p>");

    // A new text clears the selection; copying nothing leaves the clipboard alone.
    shown.view->setText(partsDiff + QStringLiteral(" </html>\n"));
    EXPECT_EQ(shown.view->selectedText(), "");
    QTest::keyClick(shown.view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "@@ -1,3 +1,3 @@\n <html>\n-<p>dim</p>\n+<p>glow</p>");

    // The selection shows as a wash behind the text.
    const auto probe = [&] {
        const QImage image = shown.view->grab().toImage();
        return image.pixelColor((QPointF(shown.at(1, 0)) * image.devicePixelRatio()).toPoint());
    };
    const QColor plain = probe();
    QTest::keyClick(shown.view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_NE(probe(), plain);
}

TEST(DetailLineTest, ABulletsInlineMarkdownShowsBoldAndCodeWithoutItsMarks)
{
    const QFont font = QFont(QStringLiteral("Sans"), 13);
    DetailLine line(QStringLiteral("dot"), Qt::red, QStringLiteral("Run **npm test** before `git push`"),
        font, Qt::black);
    line.setInlineMarkdown();
    EXPECT_EQ(line.text(), "Run **npm test** before `git push`");
    EXPECT_EQ(line.shownText(), "Run npm test before git push");
    ASSERT_EQ(line.formats().size(), 2);
    const QTextLayout::FormatRange bold = line.formats().at(0);
    EXPECT_EQ(line.shownText().mid(bold.start, bold.length), "npm test");
    EXPECT_EQ(bold.format.fontWeight(), QFont::Bold);
    const QTextLayout::FormatRange code = line.formats().at(1);
    EXPECT_EQ(line.shownText().mid(code.start, code.length), "git push");
    // Set in a font whose letters all take one width, whatever the font says of itself.
    const QFontMetricsF codeMetrics(code.format.font());
    EXPECT_EQ(codeMetrics.horizontalAdvance(u'i'), codeMetrics.horizontalAdvance(u'W'));
    EXPECT_EQ(codeMetrics.horizontalAdvance(u'0'), codeMetrics.horizontalAdvance(u'W'));

    // Not Markdown that parses: the text as written. A line feed breaks the line.
    DetailLine plain(QStringLiteral("dot"), Qt::red, QStringLiteral("a ** b `c"), font, Qt::black);
    plain.setInlineMarkdown();
    EXPECT_EQ(plain.shownText(), "a ** b `c");
    EXPECT_TRUE(plain.formats().isEmpty());
    DetailLine broken(QStringLiteral("dot"), Qt::red, QStringLiteral("one\ntwo"), font, Qt::black);
    broken.setInlineMarkdown();
    DetailLine whole(QStringLiteral("dot"), Qt::red, QStringLiteral("one two"), font, Qt::black);
    whole.setInlineMarkdown();
    EXPECT_GT(broken.heightForWidth(300), whole.heightForWidth(300) * 1.5);

    // Wrapped to a narrow width it grows, and paints ink.
    EXPECT_GT(line.heightForWidth(90), line.heightForWidth(600));
    line.resize(600, line.heightForWidth(600));
    QImage image(line.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    line.render(&image);
    int inked = 0;
    for (int x = 20; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            inked += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(inked, 50);
}

// The columns of the area that hold ink darker than the paper: their first and last.
std::pair<int, int> inkColumns(const QImage& image, const QRect& area, const QColor& paper)
{
    int first = -1;
    int last = -1;
    const QRect inside = area.intersected(image.rect());
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < qGray(paper.rgb()) - 60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return { first, last };
}

QImage shot(QWidget& widget, const QColor& paper)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(paper);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A check's, a criterion's or a plan item's mark shows before its text in the design's
// own faces, which are sized in pixels; a code stretch is a little smaller than the text.
TEST(DetailLineTest, TheMarkShowsBeforeTheTextInThePixelSizedFaces)
{
    const DeckTheme theme = DeckTheme::paperLight();
    const QFont font = DetailText::brand(12.5, FontWeight::Semibold);
    ASSERT_LT(font.pointSizeF(), 0) << "sized in pixels";
    DetailLine line(
        QStringLiteral("checkmark.circle"), theme.gain(), QStringLiteral("Tests pass"), font, theme.ink);
    line.resize(300, line.heightForWidth(300));
    const QImage image = shot(line, theme.card);
    const QColor gain = theme.gain();
    int marked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 14; ++x) {
            const QColor seen = image.pixelColor(x, y);
            marked += std::abs(seen.red() - gain.red()) + std::abs(seen.green() - gain.green())
                    + std::abs(seen.blue() - gain.blue())
                < 90;
        }
    EXPECT_GT(marked, 8) << "the check mark in the gain colour";

    DetailLine code(QStringLiteral("dot"), theme.muted, QStringLiteral("Run `npm test`"), font, theme.ink);
    code.setInlineMarkdown();
    ASSERT_EQ(code.formats().size(), 1);
    const QFont codeFont = code.formats().at(0).format.font();
    EXPECT_GT(codeFont.pixelSize(), 10) << "sized in pixels, near the text's size";
    EXPECT_LE(codeFont.pixelSize(), font.pixelSize());
}

// Monospaced text is sized in pixels like every other text of the design: a diff line of
// size 11 is as wide as an 11-pixel face draws it, and a changed file's chip names it at
// 10.5, rounded to whole pixels.
TEST(DetailTextTest, MonospacedTextIsSizedLikeTheRestOfTheDesign)
{
    EXPECT_EQ(FileChip::font().pixelSize(), 11);

    ShownDiff shown;
    const QImage image = shown.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = image.devicePixelRatio();
    // "+<p>glow</p>", the fourth line: twelve characters of about 0.6 of the size each.
    const QRect line
        = QRectF(0, (6 + 3 * DiffView::lineHeight) * dpr, image.width(), DiffView::lineHeight * dpr)
              .toAlignedRect();
    const QColor band = image.pixelColor(image.width() - 3, line.center().y());
    const auto [first, last] = inkColumns(image, line, band);
    ASSERT_GE(first, 0);
    const qreal width = (last - first + 1) / dpr;
    EXPECT_GT(width, 12 * 11 * 0.45);
    EXPECT_LT(width, 12 * 11 * 0.72) << "drawn " << width << " wide";
}

// The buttons under a stopped run read on one line: "Carry on", a tile, and the quiet
// "Show folder" and "Copy summary" centre their labels at the same height.
TEST(BuildActionRowTest, TheLabelsOfTilesAndQuietButtonsStandOnOneLine)
{
    const DeckTheme theme = DeckTheme::paperLight();
    using Style = BuildDetailPlan::Action::Style;
    BuildActionRow row({ { "Carry on", CommandID::RetryBuild, Style::Secondary },
                           { "Show folder", CommandID::ShowBuildFolder, Style::Quiet },
                           { "Copy summary", CommandID::ShowBuildFolder, Style::Quiet, true } },
        theme);
    row.resize(600, row.heightForWidth(600) > 0 ? row.heightForWidth(600) : row.sizeHint().height());
    row.show();
    QCoreApplication::processEvents();
    const QImage image = shot(row, theme.card);
    // The tops of the labels' letters: descenders would move a middle.
    QList<int> tops;
    for (const QString& title :
        { QStringLiteral("Carry on"), QStringLiteral("Show folder"), QStringLiteral("Copy summary") }) {
        SoftButton* button = row.button(title);
        ASSERT_TRUE(button);
        const QRect area(button->mapTo(&row, QPoint()), button->size());
        // The first row holding the label's own colour (the tile's edge and shade are not).
        const QColor ink = SoftButton::textColor(button->kind(), theme);
        int top = -1;
        for (int y = area.top(); y <= area.bottom() && top < 0; ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor seen = image.pixelColor(x, y);
                if (std::abs(seen.red() - ink.red()) + std::abs(seen.green() - ink.green())
                        + std::abs(seen.blue() - ink.blue())
                    < 60) {
                    top = y;
                    break;
                }
            }
        ASSERT_GE(top, 0) << title.toStdString();
        tops.append(top);
    }
    // "Carry on" and "Copy summary" both start with a capital C; "Show folder" with ascenders.
    EXPECT_NEAR(tops.at(0), tops.at(2), 1.5) << "Carry on and Copy summary";
    EXPECT_NEAR(tops.at(0), tops.at(1), 3) << "Carry on and Show folder";
}

// An earlier attempt's label tells when it started to the minute, in every locale.
TEST(BuildDetailWordsTest, AnEarlierAttemptsLabelShowsNoSeconds)
{
    BuildRun earlier;
    earlier.status = BuildRun::Status::Failed;
    earlier.startedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 41, 27), QTimeZone::systemTimeZone());
    for (const QLocale& locale : { QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
             QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Japanese, QLocale::Japan) }) {
        SCOPED_TRACE(locale.name().toStdString());
        const QString label = BuildDetailWords::attemptLabel(earlier, locale);
        EXPECT_TRUE(label.contains(QStringLiteral("41"))) << label.toStdString();
        EXPECT_FALSE(label.contains(QStringLiteral("27"))) << label.toStdString();
        EXPECT_TRUE(label.contains(QStringLiteral(" \u00B7 "))) << label.toStdString();
    }
}

TEST(DetailMotionTest, RunsOnlyWhileAWidgetMovesAndStillUnderReduceMotion)
{
    QWidget detail;
    auto* motion = new DetailMotion(false, &detail);
    auto* inner = new QWidget(&detail);
    auto* diff = new DiffView(DeckTheme::paperLight(), inner);
    EXPECT_EQ(DetailMotion::of(diff), motion) << "found from any depth";
    QWidget outside;
    EXPECT_EQ(DetailMotion::of(&outside), nullptr);

    detail.show();
    EXPECT_TRUE(motion->running()) << "a diff without text is being read";
    EXPECT_EQ(motion->movers(), 1);
    diff->setText(partsDiff);
    EXPECT_FALSE(motion->running());
    diff->setText(std::nullopt);
    EXPECT_TRUE(motion->running());
    diff->hide();
    EXPECT_FALSE(motion->running());
    diff->show();
    EXPECT_TRUE(motion->running());
    delete diff;
    EXPECT_EQ(motion->movers(), 0);
    EXPECT_FALSE(motion->running());

    // The clock's frames repaint what moves.
    auto* spinning = new DiffView(DeckTheme::paperLight(), &detail);
    spinning->show();
    EXPECT_TRUE(test::waitFor([&] { return motion->seconds() > 0.05; }));

    DetailMotion still(true);
    QWidget widget;
    still.setMoving(&widget, true);
    EXPECT_TRUE(still.running());
    EXPECT_TRUE(still.reduceMotion());
}

TEST(ElidedLabelTest, TakesTheWidthItHasAndShortensInTheMiddle)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new ElidedLabel(&row);
    const QString path = QStringLiteral("~/projects/clients/harbour-bakery/website/public/2024/spring");
    label->setFullText(path);
    layout->addWidget(label, 1);
    auto* button = new QWidget(&row);
    button->setFixedWidth(80);
    layout->addWidget(button);
    EXPECT_EQ(label->minimumSizeHint().width(), 0) << "never pushes its row wider";

    row.resize(label->sizeHint().width() + 80, 30);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), path) << "room for all of it";

    row.resize(240, 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(label->width(), 160);
    const QString shown = label->text();
    EXPECT_TRUE(shown.startsWith("~/proj")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("spring")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), 160);
    EXPECT_GT(
        label->fontMetrics().horizontalAdvance(shown), 160 - 3 * label->fontMetrics().averageCharWidth())
        << "it uses the width it has";
    EXPECT_EQ(label->fullText(), path);
}

// Every symbol the build card's parts name has a drawing of its own, never the small
// ring a name without one gets, and no two of them look alike.
TEST(BuildSymbolTest, EverySymbolOfTheBuildPartsIsDrawnAndTellsApart)
{
    const auto drawn = [](const QString& name) {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        BuildSymbol::paint(painter, name, QRectF(4, 4, 40, 40), Qt::black);
        return image;
    };
    const QImage unknown = drawn(QStringLiteral("no.such.symbol"));
    const QStringList names = { "terminal", "pencil", "doc.text", "magnifyingglass", "globe", "list.bullet",
        "person.2", "wrench.and.screwdriver", "exclamationmark.triangle", "eye", "questionmark.bubble",
        "text.bubble", "square.on.square", "arrow.uturn.backward", "arrow.uturn.forward", "arrow.clockwise",
        "arrow.up.right", "folder", "play.fill", "stop.fill", "hand.raised", "checkmark.circle.fill",
        "info.circle", "xmark.octagon.fill" };
    QList<QImage> images;
    for (const QString& name : names) {
        const QImage image = drawn(name);
        EXPECT_NE(image, unknown) << name.toStdString();
        for (qsizetype i = 0; i < images.size(); ++i)
            EXPECT_NE(image, images.at(i))
                << name.toStdString() << " looks like " << names.at(i).toStdString();
        images.append(image);
    }
}

} // namespace
} // namespace qh
