/*
 * Tests ToolSymbol. Every name that names() lists is known to has(), paints only inside a square
 * of side(size) centred in its cell, and leaves visible ink. An unknown name paints nothing and
 * paint returns false, and a heavier line weight inks more pixels. Each symbol is also laid into a
 * specimen sheet for viewing.
 */
#include "app/Design/PixelProbe.h"
#include "app/Design/WidgetShot.h"

#include "Design/Paint/ToolSymbol.h"

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

// How many pixels of a picture differ from its ground.
int inked(const QImage& image, QRgb ground)
{
    // Counts pixels whose distance from the ground exceeds 40, so faint antialiasing is ignored.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += distance(image.pixel(x, y), ground) > 40 ? 1 : 0;
    return count;
}

TEST(ToolSymbols, EveryNamedSymbolDrawsInsideItsSquareAndUnknownNamesDrawNothing)
{
    QStringList names = ToolSymbol::names();
    ASSERT_FALSE(names.isEmpty());
    // removeDuplicates returns how many it removed, so zero means every name is unique.
    EXPECT_EQ(names.removeDuplicates(), 0);
    // One 40-wide cell per name, side by side.
    QImage sheet(QSize(40 * int(names.size()), 40), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(ToolSymbol::has(name));
        // Drawn 14 points high centred in a 40-point cell, nothing lands outside the square.
        const QImage cell = picture(QSize(40, 40), 2, Qt::white, [&](QPainter& painter) {
            EXPECT_TRUE(ToolSymbol::paint(painter, name, QRectF(0, 0, 40, 40), 14, Qt::black, 1.4));
        });
        // side(14)/2 is half the symbol's side in points, doubled for the picture's ratio of 2,
        // plus one pixel for antialiasing. The square is centred at (40, 40), the middle of the
        // 80-pixel cell.
        const qreal half = ToolSymbol::side(14) / 2 * 2 + 1; // device pixels, with a pixel of blur
        const QRect square
            = QRectF(QPointF(40, 40) - QPointF(half, half), QSizeF(2 * half, 2 * half)).toAlignedRect();
        int outside = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                if (!square.contains(x, y) && distance(cell.pixel(x, y), qRgb(255, 255, 255)) > 40)
                    ++outside;
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inked(cell, qRgb(255, 255, 255)), 20) << "draws something";
        QPainter painter(&sheet);
        // The 80-pixel cell is scaled down to 40 and placed in its name's column.
        painter.drawImage(QPointF(40 * names.indexOf(name), 0), cell.scaled(40, 40));
    }
    saveSpecimen(sheet, QStringLiteral("tool-symbols"));

    // An unknown name makes paint return false and leaves the picture blank.
    const QImage none = picture(QSize(20, 20), 1, Qt::white, [](QPainter& painter) {
        EXPECT_FALSE(ToolSymbol::paint(
            painter, QStringLiteral("no.such.symbol"), QRectF(0, 0, 20, 20), 14, Qt::black));
    });
    EXPECT_EQ(inked(none, qRgb(255, 255, 255)), 0);
    // An empty name is not a known symbol.
    EXPECT_FALSE(ToolSymbol::has(QString()));
}

TEST(ToolSymbols, AHeavierWeightInksMore)
{
    const auto drawn = [](qreal weight) {
        return inked(picture(QSize(30, 30), 2, Qt::white,
                         [&](QPainter& painter) {
                             ToolSymbol::paint(painter, QStringLiteral("magnifyingglass"),
                                 QRectF(0, 0, 30, 30), 13, Qt::black, weight);
                         }),
            qRgb(255, 255, 255));
    };
    EXPECT_GT(drawn(1.6), drawn(1.0));
}

} // namespace
