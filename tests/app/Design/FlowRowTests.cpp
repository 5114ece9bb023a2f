/*
 * Checks FlowRow's wrapping, both through the static measure and arrange, which take a list of
 * sizes, and as a layout placing real child widgets. Items go left to right with spacing between
 * them and wrap when the next one would pass the width; rows sit 8 apart and are as tall as their
 * tallest item.
 */
#include "Design/Paint/FlowRow.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qh {
namespace {

QList<QSizeF> widths(std::initializer_list<qreal> list, qreal height = 20)
{
    QList<QSizeF> sizes;
    for (qreal w : list)
        sizes.append(QSizeF(w, height));
    return sizes;
}

// The third 100-wide item ends exactly at 320 (100 + 10 + 100 + 10 + 100) and stays; at 319 it
// wraps to y = 20 + 8 = 28. An item wider than the row sits alone at its own size.
TEST(FlowRow, WrapsWhenTheGapAndTheNextItemPassTheEdge)
{
    const struct {
        const char* name;
        QList<QSizeF> sizes;
        qreal spacing;
        std::optional<qreal> width;
        QSizeF measured;
        QList<QPointF> origins;
    } cases[] = {
        { "nothing", {}, 10, 320, { 320, 0 }, {} },
        { "the third ends at the edge", widths({ 100, 100, 100 }), 10, 320, { 320, 20 },
            { { 0, 0 }, { 110, 0 }, { 220, 0 } } },
        { "one short of it wraps", widths({ 100, 100, 100 }), 10, 319, { 319, 48 },
            { { 0, 0 }, { 110, 0 }, { 0, 28 } } },
        { "rows as tall as their tallest", { { 50, 20 }, { 50, 30 }, { 300, 24 } }, 10, 200, { 200, 62 },
            { { 0, 0 }, { 60, 0 }, { 0, 38 } } },
        { "no width measures 500", widths({ 200, 200, 200 }), 0, std::nullopt, { 500, 48 },
            { { 0, 0 }, { 200, 0 }, { 0, 28 } } },
        { "width 0: a row each", widths({ 10, 10, 10 }), 4, 0, { 0, 76 },
            { { 0, 0 }, { 0, 28 }, { 0, 56 } } },
        { "too wide sits alone", widths({ 600, 50 }), 10, 400, { 400, 48 }, { { 0, 0 }, { 0, 28 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlowRow::measure(c.sizes, c.spacing, c.width), c.measured);
        // Placing in the measured width gives the same rows, offset by the bounds.
        const QRectF bounds(QPointF(7, 3), QSizeF(c.width.value_or(FlowRow::unspecifiedWidth), 1000));
        const QList<QRectF> placed = FlowRow::arrange(c.sizes, c.spacing, bounds);
        ASSERT_EQ(placed.size(), c.origins.size());
        for (qsizetype i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].topLeft(), c.origins[i] + bounds.topLeft()) << i;
            EXPECT_EQ(placed[i].size(), c.sizes[i]) << i; // never squeezed
        }
    }
}

// The hidden second child takes no space: the visible heights are 20, 22 and 23, so at 320 all
// three fit in one row 23 tall, and at 319 the last wraps, giving 22 + 8 + 23 = 53.
TEST(FlowRow, LaysOutWidgetsAtTheirSizeHintsAndSkipsHiddenOnes)
{
    QWidget host;
    auto* row = new FlowRow(10, &host);
    QList<QWidget*> children;
    for (int i = 0; i < 4; ++i) {
        auto* child = new QWidget(&host);
        child->setFixedSize(100, 20 + i);
        row->addWidget(child);
        children.append(child);
    }
    children[1]->hide();
    EXPECT_EQ(row->heightForWidth(320), 23);
    EXPECT_EQ(row->heightForWidth(319), 22 + 8 + 23);
    row->setGeometry(QRect(0, 0, 319, 100));
    EXPECT_EQ(children[0]->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(children[2]->geometry(), QRect(110, 0, 100, 22));
    EXPECT_EQ(children[3]->geometry(), QRect(0, 30, 100, 23));
    EXPECT_EQ(row->sizeHint().width(), 500);
}

} // namespace
} // namespace qh
