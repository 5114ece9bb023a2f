#include "Canvas/CellGrid.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace qh {

namespace {
QList<QUuid> sorted(QList<QUuid> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}
using test::testId;
} // namespace

TEST(CellGridTests, FindsWhatMeetsAnAreaOnce)
{
    CellGrid grid(600);
    grid.insert(testId(1), QRectF(0, 0, 300, 200));
    grid.insert(testId(2), QRectF(550, 550, 200, 200)); // across four cells
    grid.insert(testId(3), QRectF(-5000, -5000, 100, 100));
    EXPECT_EQ(sorted(grid.query(QRectF(0, 0, 1000, 1000))), sorted({ testId(1), testId(2) }));
    EXPECT_EQ(grid.query(QRectF(700, 700, 10, 10)), QList<QUuid> { testId(2) });
    EXPECT_EQ(grid.query(QRectF(-5001, -5001, 2, 2)), QList<QUuid> { testId(3) });
    // Touching edges do not meet.
    EXPECT_TRUE(grid.query(QRectF(300, 0, 100, 100)).isEmpty());
}

TEST(CellGridTests, MovingAndRemovingTouchOnlyTheItem)
{
    CellGrid grid(600);
    grid.insert(testId(1), QRectF(0, 0, 300, 200));
    grid.insert(testId(2), QRectF(100, 100, 300, 200));
    grid.insert(testId(1), QRectF(3000, 3000, 300, 200));
    EXPECT_EQ(grid.query(QRectF(0, 0, 600, 600)), QList<QUuid> { testId(2) });
    EXPECT_EQ(grid.query(QRectF(3000, 3000, 10, 10)), QList<QUuid> { testId(1) });
    EXPECT_EQ(grid.rect(testId(1)), QRectF(3000, 3000, 300, 200));
    grid.remove(testId(2));
    grid.remove(testId(9)); // not there: nothing happens
    EXPECT_TRUE(grid.query(QRectF(0, 0, 600, 600)).isEmpty());
    EXPECT_EQ(grid.size(), 1);
    grid.insert(testId(3), QRectF(0, 0, 10, 10)); // takes the freed place
    EXPECT_EQ(grid.query(QRectF(0, 0, 600, 600)), QList<QUuid> { testId(3) });
}

TEST(CellGridTests, HugeAndBrokenRectanglesAreAlwaysCandidates)
{
    CellGrid grid(600);
    const double inf = std::numeric_limits<double>::infinity();
    grid.insert(testId(1), QRectF(-1e7, -1e7, 2e7, 2e7));
    grid.insert(testId(2), QRectF(0, 0, inf, 10));
    grid.insert(testId(3), QRectF(0, 0, 10, 10));
    EXPECT_EQ(sorted(grid.query(QRectF(5, 5, 1, 1))), sorted({ testId(1), testId(2), testId(3) }));
    // An area too large for the cells still finds everything that meets it.
    EXPECT_EQ(sorted(grid.query(QRectF(-1e6, -1e6, 2e6, 2e6))), sorted({ testId(1), testId(2), testId(3) }));
}

// Long and short items mixed, moved between sizes and removed, against testing every
// rectangle: a long item (a tree edge across the table) is found from any small area
// along it, and one made short again leaves the cells it lay in while it was long.
TEST(CellGridTests, AgreesWithTestingEveryItemForItemsOfEverySize)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-20000, 20000);
    std::uniform_real_distribution<double> size(0, 1);
    auto anyRect = [&] {
        // Lengths from a few points to most of the area, on a log scale.
        const double w = std::pow(10.0, 0.5 + 4 * size(random));
        const double h = std::pow(10.0, 0.5 + 4 * size(random));
        return QRectF(place(random), place(random), w, h);
    };
    CellGrid grid(600);
    QHash<QUuid, QRectF> items;
    for (int i = 0; i < 400; ++i) {
        items.insert(testId(i), anyRect());
        grid.insert(testId(i), items.value(testId(i)));
    }
    for (int i = 0; i < 400; i += 3) { // moved, often to another size
        items.insert(testId(i), anyRect());
        grid.insert(testId(i), items.value(testId(i)));
    }
    for (int i = 1; i < 400; i += 7) {
        items.remove(testId(i));
        grid.remove(testId(i));
    }
    ASSERT_EQ(grid.size(), items.size());
    for (int q = 0; q < 300; ++q) {
        const QRectF area(place(random), place(random), 50 + 3000 * size(random), 50 + 3000 * size(random));
        QList<QUuid> expected;
        for (auto it = items.constBegin(); it != items.constEnd(); ++it)
            if (it.value().intersects(area))
                expected.append(it.key());
        ASSERT_EQ(sorted(grid.query(area)), sorted(expected)) << "query " << q;
    }
}

} // namespace qh
