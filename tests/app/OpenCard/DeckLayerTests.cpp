/*
 * Checks the static functions behind the deck of kept cards. They give each card's tilt,
 * elevation, entrance delay and animation pose by index, and the laid-out face with its hit
 * testing. They also give the deck header's count line and column count, landings in newest-first
 * order, and the land menu's titles. Each call is given an index, a hover amount, a time, a width
 * or a project, so most tests are tables of expected values.
 */
#include "OpenCard/DeckCard.h"
#include "OpenCard/DeckLayer.h"
#include "OpenCard/LandMenu.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(DeckCard, TiltElevationAndEntranceDelay)
{
    // Tilt repeats every three cards as -0.8, 0.6, -0.3. The delay grows by 0.03 per index and
    // stops at 0.36, which index 12 reaches, so index 40 waits as long.
    const struct {
        int index;
        double tilt;
        double delay;
    } cases[] = {
        { 0, -0.8, 0 },
        { 1, 0.6, 0.03 },
        { 2, -0.3, 0.06 },
        { 3, -0.8, 0.09 },
        { 4, 0.6, 0.12 },
        { 5, -0.3, 0.15 },
        { 12, -0.8, 0.36 },
        { 40, 0.6, 0.36 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(DeckCard::tilt(c.index, false), c.tilt);
        // Hovered, any card stands upright with no tilt.
        EXPECT_EQ(DeckCard::tilt(c.index, true), 0);
        EXPECT_NEAR(DeckCard::entranceDelay(c.index), c.delay, 1e-12);
    }
    // Elevation depends only on hover: 0.15 at rest and 0.8 hovered.
    EXPECT_EQ(DeckCard::elevation(false), 0.15);
    EXPECT_EQ(DeckCard::elevation(true), 0.8);
}

TEST(DeckCard, EntranceAndHoverPoses)
{
    // Before its delay a card waits hidden 30 below; the thirteenth waits as long as the
    // fortieth; long after, every card stands in place, and a hovered one stands upright.
    const struct {
        int index;
        double hover;
        double seconds;
        double drop;
        double opacity;
        double tilt;
        double elevation;
    } cases[] = {
        { 0, 0, 0, 30, 0, -0.8, 0.15 },
        { 1, 0, 0.029, 30, 0, 0.6, 0.15 },
        { 12, 0, 0.359, 30, 0, -0.8, 0.15 },
        { 40, 0, 0.359, 30, 0, 0.6, 0.15 },
        { 2, 0, 10, 0, 1, -0.3, 0.15 },
        { 2, 1, 10, 0, 1, 0, 0.8 },
        { 1, 0.5, 10, 0, 1, 0.3, 0.475 },
    };
    // A hover of 0.5 on index 1 lands halfway: a tilt of 0.3 between 0.6 and 0, and an elevation
    // of 0.475 between 0.15 and 0.8, so the pose blends linearly with hover.
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("index %1 at %2 s").arg(c.index).arg(c.seconds).toStdString());
        const DeckCard::Pose pose = DeckCard::pose(c.index, c.hover, c.seconds);
        EXPECT_NEAR(pose.drop, c.drop, 1e-3);
        EXPECT_NEAR(pose.opacity, c.opacity, 1e-3);
        EXPECT_NEAR(pose.tilt, c.tilt, 1e-9);
        EXPECT_NEAR(pose.elevation, c.elevation, 1e-9);
    }
    // Midway it is on its way, and the later card is behind the earlier one.
    const DeckCard::Pose first = DeckCard::pose(0, 0, 0.2);
    const DeckCard::Pose fifth = DeckCard::pose(4, 0, 0.2);
    EXPECT_GT(first.opacity, fifth.opacity);
    EXPECT_LT(first.drop, fifth.drop);
    EXPECT_GT(fifth.drop, 0);
    // By the end of entranceLength for 25 cards, even the last one, index 24, has all but settled.
    EXPECT_LE(DeckCard::pose(24, 0, DeckCard::entranceLength(25)).drop, 0.03);
}

TEST(DeckCard, FacesAreLaidOutAtTheDeckWidthAndHitUnderTheTilt)
{
    Card card;
    card.title = QStringLiteral("A kept card");
    // Wider than the deck's 300, which layoutOf must override.
    card.width = 420; // expanded on the table
    Door door;
    door.label = QStringLiteral("Where next?");
    card.doors = { door };
    const FaceLayout face = DeckCard::layoutOf(card, DeckTheme::paperLight());
    EXPECT_EQ(face.width(), 300);
    // Somewhere in the face lies the door; it answers under the tilt as upright.
    bool found = false;
    for (qreal y = 0; y < face.height() && !found; y += 2)
        found = DeckCard::controlAt(face, 0, false, QPointF(150, y)).kind == FaceControl::Kind::Door;
    EXPECT_TRUE(found);
}

TEST(DeckLayer, HeaderColumnsAndLandings)
{
    EXPECT_EQ(DeckLayer::countLine(0), "Nothing kept yet");
    EXPECT_EQ(DeckLayer::countLine(1), "1 card you chose to keep");
    EXPECT_EQ(DeckLayer::countLine(3), "3 cards you chose to keep");
    // Columns are 300 wide with 28 between them, beyond an allowance of 80. So 80 + 300 + 28 + 300
    // = 708 fits two, one unit less fits one, and even a width of 100 gives one.
    EXPECT_EQ(DeckLayer::columns(1080), 3);
    EXPECT_EQ(DeckLayer::columns(80 + 300 + 28 + 300), 2);
    EXPECT_EQ(DeckLayer::columns(80 + 300 + 28 + 299), 1);
    EXPECT_EQ(DeckLayer::columns(100), 1);

    Project project;
    EXPECT_TRUE(DeckLayer::landedNewestFirst(project).isEmpty());
    Landing first;
    first.title = QStringLiteral("First");
    Landing second;
    second.title = QStringLiteral("Second");
    // Stored first then second; the last one stored is shown first.
    project.landings = QList<Landing> { first, second };
    const QList<Landing> shown = DeckLayer::landedNewestFirst(project);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].title, "Second");
}

TEST(LandMenu, OffersWhateverComesNextThenEveryKindAsStored)
{
    const QStringList titles = LandMenu::titles();
    EXPECT_EQ(titles.first(), "Whatever comes next");
    EXPECT_EQ(titles.mid(1),
        (QStringList { "Decision memo", "Product brief (PRD)", "Implementation brief", "Essay outline",
            "Experiment plan", "Project plan", "Pitch", "Checklist" }));
}

} // namespace
} // namespace qh
