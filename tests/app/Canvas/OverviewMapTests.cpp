/*
 * Checks OverviewMap's static helpers: regions grouping each branch under the start card, regionAt
 * picking among them, countText wording, and the fade and showsTitles thresholds by scale.
 */
#include "Canvas/OverviewMap.h"

#include "CanvasTestSupport.h"

namespace qh::canvastest {

TEST(OverviewMapTests, RegionsHeadEachBranchOfTheStart)
{
    TestDeck deck;
    // Cards 1 and 2 hang from the start; 3 hangs from 1 and 4 from 3. Branch 1 therefore holds 1,
    // 3 and 4 (count 3) and branch 2 only card 2.
    deck.root(0, { 0, 0, 380, 200 })
        .add(1, { 0, 400, 300, 200 }, 0)
        .add(2, { 1000, 400, 300, 200 }, 0)
        .add(3, { 0, 800, 300, 200 }, 1)
        .add(4, { 0, 1200, 300, 200 }, 3);
    QList<OverviewMap::Region> regions = OverviewMap::regions(deck.project);
    ASSERT_EQ(regions.size(), 2);
    // Cards 1, 3 and 4 span x 0 to 300 and y 400 to 1400; grown by 70 on each side this gives
    // (−70, 330) with size 440 × 1140.
    EXPECT_EQ(regions[0].rect, QRectF(-70, 330, 440, 1140));
    EXPECT_EQ(regions[0].count, 3);
    EXPECT_EQ(regions[0].title, QStringLiteral("Card 1"));
    EXPECT_EQ(regions[1].count, 1);
    EXPECT_EQ(OverviewMap::countText(1), QStringLiteral("1 card"));
    EXPECT_EQ(OverviewMap::countText(7), QStringLiteral("7 cards"));

    // Folded cards neither count nor widen their region; the heading card stays.
    deck.change(3, [](Card& card) { card.collapsed = true; });
    regions = OverviewMap::regions(deck.project);
    EXPECT_EQ(regions[0].count, 2);
    // With card 3 folded, card 4 beneath it drops out: the region ends at card 3's bottom 1000
    // plus 70, which is 1070, and the count is 2.
    EXPECT_EQ(regions[0].rect, QRectF(-70, 330, 440, 740));

    // An empty deck and a deck with only its start card both give no regions.
    EXPECT_TRUE(OverviewMap::regions(TestDeck().project).isEmpty());
    TestDeck alone;
    alone.root(0, { 0, 0, 380, 200 });
    EXPECT_TRUE(OverviewMap::regions(alone.project).isEmpty());
}

TEST(OverviewMapTests, TheSmallestRegionUnderAPointWins)
{
    const QList<OverviewMap::Region> regions {
        { 0, QRectF(0, 0, 1000, 1000), QStringLiteral("big"), 5 },
        { 1, QRectF(100, 100, 200, 200), QStringLiteral("small"), 1 },
        { 2, QRectF(100, 100, 200, 200), QStringLiteral("same size, later"), 1 },
    };
    // Both small regions have the same rect, so this checks the smaller area wins over "big"
    // without telling the tie apart.
    EXPECT_EQ(OverviewMap::regionAt(QPointF(150, 150), regions), QRectF(100, 100, 200, 200));
    EXPECT_EQ(OverviewMap::regionAt(QPointF(500, 500), regions), QRectF(0, 0, 1000, 1000));
    EXPECT_EQ(OverviewMap::regionAt(QPointF(0, 0), regions), QRectF(0, 0, 1000, 1000)); // min edges inside
    EXPECT_FALSE(OverviewMap::regionAt(QPointF(1000, 500), regions)); // max edges outside
    EXPECT_FALSE(OverviewMap::regionAt(QPointF(-1, 5), regions));
}

TEST(OverviewMapTests, FadeAndTitles)
{
    EXPECT_NEAR(OverviewMap::fade(0.2), 0.35, 1e-9);
    EXPECT_EQ(OverviewMap::fade(0.1), 1);
    EXPECT_GE(OverviewMap::fade(0.19999), 0.35);
    EXPECT_TRUE(OverviewMap::showsTitles(0.18));
    EXPECT_FALSE(OverviewMap::showsTitles(0.16)); // faded past 0.9
    EXPECT_FALSE(OverviewMap::showsTitles(0.139));
}

} // namespace qh::canvastest
