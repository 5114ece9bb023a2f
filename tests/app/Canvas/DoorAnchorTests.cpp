#include "Canvas/CanvasWidget.h"
#include "app/Session/SessionStage.h"

#include "Faces/CardMeasurer.h"
#include "Faces/FaceData.h"
#include "Faces/FaceLayout.h"
#include "Layout/CardLayout.h"

#include "app/Design/PixelProbe.h"
#include "app/Session/DealingTestSupport.h"

#include <QApplication>
#include <QMouseEvent>

namespace qh::sessiontest {

namespace {

// Where the connectors of a table meet: the card "A long shared table" at (0, 0) with
// four doors, its last door walked to "Who cooks" on its right, and the starting card far
// off to the left. The door rows sit well below the card's middle.
class DoorAnchorTest : public DealingTest {
protected:
    void SetUp() override
    {
        DealingTest::SetUp();
        host.reduceMotionOn = true; // fresh connectors are whole from their first frame
        host.measurer = std::make_shared<CardMeasurer>(); // door rows from the real faces
        project
            = makeDeck(QStringLiteral("Doors"), { "Where do we eat?", "A long shared table", "Who cooks" });
        for (const Card& card : project.cards)
            (card.serial == 0 ? rootID : card.serial == 1 ? tableID : cooksID) = card.id;
        const QUuid lastDoor = QUuid::createUuid();
        project.cards.update(tableID, [&](Card& card) {
            card.body = QStringLiteral("Everyone brings one dish and one question.");
            for (const char* label : { "Who sets the table?", "What if it rains?", "How often?" })
                card.doors.append(Door { QUuid::createUuid(), QString::fromUtf8(label), {}, false, {} });
            card.doors.append(Door { lastDoor, QStringLiteral("Who cooks?"), {}, false, cooksID });
        });
        project.cards.update(cooksID, [&](Card& card) {
            card.parentID = tableID;
            card.viaDoorID = lastDoor;
            card.depth = 2;
        });
        place(rootID, { -3000, 0 });
        place(tableID, { 0, 0 });
        place(cooksID, { 600, 0 });
    }

    void place(const QUuid& id, QPointF at)
    {
        project.cards.update(id, [&](Card& card) {
            card.x = at.x();
            card.y = at.y();
            card.branch = card.origin == CardOrigin::Root ? -1 : 1;
            card.userPositioned = true;
            const CardMeasurer::Result measured = CardMeasurer::measureFace(card, false);
            card.height = measured.height;
            card.themeHeights = measured.perTheme;
            card.metrics = Card::currentMetrics;
        });
    }

    // Opens the deck on a 1000 × 800 table whose camera shows world (400, 200) in the
    // middle, so a view point is the world point moved by (100, 200).
    void show()
    {
        open(project);
        SessionStage::view(*session).setCamera(Camera { 400, 200, 1 });
        canvas = std::make_unique<CanvasWidget>(*session);
        canvas->resize(1000, 800);
        SessionStage::view(*session).setViewport({ 1000, 800 });
    }
    static QPointF view(QPointF world) { return world + QPointF(100, 200); }

    const Card& table() const { return *project.cards.find(tableID); }
    // Door i's row on the table card's face (the table's theme is paper, light).
    FaceLayout::DoorRow doorRow(int i) const
    {
        return FaceLayout(FaceData(table()), DeckTheme::paperLight()).parts().doors.at(i);
    }

    // The view heights at which connectors cross the column x: the middles of the runs
    // of pixels where the table differs from the same table drawn without connectors.
    QList<double> connectorsAcross(int x)
    {
        canvas->setConnectionStyle(ConnectionStyle::Ink);
        const QImage with = canvas->grab().toImage();
        canvas->setConnectionStyle(ConnectionStyle::None);
        const QImage without = canvas->grab().toImage();
        canvas->setConnectionStyle(ConnectionStyle::Ink);
        QList<std::pair<int, int>> runs;
        for (int y = 0; y < with.height(); ++y) {
            if (test::distance(with.pixel(x, y), without.pixel(x, y)) <= 30)
                continue;
            if (!runs.isEmpty() && y - runs.last().second <= 2)
                runs.last().second = y;
            else
                runs.append({ y, y });
        }
        QList<double> middles;
        for (const auto& [first, last] : runs)
            middles.append((first + last) / 2.0);
        return middles;
    }

    void click(QPointF at)
    {
        for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(canvas.get(), &event);
        }
    }

    Project project;
    QUuid rootID, tableID, cooksID;
    std::unique_ptr<CanvasWidget> canvas;
};

TEST_F(DoorAnchorTest, ConnectorsLeaveTheRowOfTheirDoor)
{
    show();
    const double lastDoor = doorRow(3).rect.center().y();
    ASSERT_GT(lastDoor - table().height / 2, 40) << "the last door's row lies well below the card's middle";

    // Just right of the card: the connector to the card reached through the last door.
    const int x = int(view(QPointF(table().width + 6, 0)).x());
    QList<double> lines = connectorsAcross(x);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_NEAR(lines.first(), view(QPointF(0, lastDoor)).y(), 2);
    EXPECT_EQ(session->anchors().door(table(), table().doors.last().id, QStringLiteral("paper")),
        std::round(lastDoor * 2) / 2);

    // A slot dealt through the first door: its connector leaves that door's row.
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.kind = PendingSlot::Door { tableID, table().doors.first().id };
    slot.parentID = tableID;
    slot.branch = 1;
    slot.rect = QRectF(600, 400, 300, 236);
    SessionStage::dealing(*session).setPending({ slot });
    lines = connectorsAcross(x);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NEAR(lines.first(), view(QPointF(0, doorRow(0).rect.center().y())).y(), 2);
    EXPECT_NEAR(lines.last(), view(QPointF(0, lastDoor)).y(), 2);
}

TEST_F(DoorAnchorTest, AWalkedDoorsSlotIsPlacedLevelWithItsDoor)
{
    // Nothing beside the card but a narrow card just right of the second door's row: the
    // slot takes the first spot whose connector, leaving that row, passes clear of it,
    // which is not the spot a connector leaving the card's middle would take.
    place(cooksID, { 0, 1200 });
    const FaceLayout::DoorRow row = doorRow(1);
    const double door = row.rect.center().y();
    Card post = makeCard(QStringLiteral("Post"), 3);
    post.parentID = rootID;
    post.depth = 1;
    post.userPositioned = true;
    post.setFrame(QRectF(table().width + 15, door - 50, 40, 100));
    post.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), 100 } };
    post.metrics = Card::currentMetrics;
    project.cards.insert(post.id, post);
    project.nextSerial = 4;
    const QSizeF size(300, 236);
    const QPointF fromMiddle = CardLayout::placeChild(table(), size, 1, project, {}, std::nullopt);
    const QPointF fromDoor = CardLayout::placeChild(table(), size, 1, project, {}, door);
    ASSERT_NE(fromMiddle, fromDoor);

    show();
    canvas->grab(); // the person sees the card before walking one of its doors
    click(view(row.rect.center()));
    ASSERT_EQ(session->dealing().pending().size(), 1);
    const PendingSlot slot = session->dealing().pending().first();
    EXPECT_EQ(slot.kind, PendingSlot::Kind(PendingSlot::Door { tableID, table().doors.at(1).id }));
    EXPECT_EQ(slot.rect.topLeft(), fromDoor);
}

TEST_F(DoorAnchorTest, ADoorsRowIsKnownBeforeItsCardIsEverPainted)
{
    // No table at all: the session alone walks the second door, and its slot is placed
    // level with the door's row as the face measures it.
    place(cooksID, { 0, 1200 });
    const double door = doorRow(1).rect.center().y();
    open(project);
    EXPECT_EQ(session->anchors().door(table(), table().doors.at(1).id, QStringLiteral("paper")),
        std::round(door * 2) / 2);
    session->choose(table().doors.at(1).id, tableID, false, false);
    ASSERT_EQ(session->dealing().pending().size(), 1);
    EXPECT_EQ(session->dealing().pending().first().rect.topLeft(),
        CardLayout::placeChild(table(), PendingSlot::size, 1, project, {}, std::round(door * 2) / 2));
}

} // namespace

} // namespace qh::sessiontest
