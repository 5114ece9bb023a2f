#include "Canvas/CanvasWidget.h"
#include "Composer/SlotView.h"
#include "Composer/WaitLineTimer.h"
#include "Session/ProjectSession.h"
#include "app/Session/SessionStage.h"
#include "support/ManualClock.h"

#include "app/App/AppTestSupport.h"

#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace std::chrono_literals;

namespace {

const QDateTime waitStart(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());

TEST(WaitLineTurns, FallOnWholeSecondsFromCreation)
{
    struct Case {
        const char* name;
        qint64 createdMs; // from start
        qint64 nowMs;
        qint64 turnMs;
    };
    const Case cases[] = {
        { "just made", 0, 0, 1000 },
        { "within the first second", 0, 999, 1000 },
        { "on a turn, the next one", 0, 1000, 2000 },
        { "its own phase", 250, 19'600, 20'250 },
        { "made a little in the future reads 0 until a second past", 400, 0, 1400 },
        { "long ago", -765'300, 0, 700 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WaitLineTimer::nextTurn(waitStart.addMSecs(c.createdMs), waitStart.addMSecs(c.nowMs)),
            waitStart.addMSecs(c.turnMs));
    }
}

// Five lines of three phases share the one wait, and each is redrawn exactly when its
// own count of seconds turns, never between.
TEST(WaitLineTimer, OneWaitRedrawsEachLineWhenItsSecondTurns)
{
    ManualClock clock(waitStart);
    WaitLineTimer lines(clock);
    EXPECT_EQ(clock.pendingCount(), 0);
    const qint64 phases[] = { 0, 0, 0, 300, -4'650 }; // created this long after start
    const int turns[] = { 3, 3, 3, 2, 3 }; // in the three seconds below
    QHash<QUuid, QList<QDateTime>> redrawn;
    QList<QUuid> ids;
    for (const qint64 phase : phases) {
        const QUuid id = QUuid::createUuid();
        ids.append(id);
        lines.show(id, waitStart.addMSecs(phase), [&, id] { redrawn[id].append(clock.now()); });
        EXPECT_EQ(clock.pendingCount(), 1);
    }
    ASSERT_TRUE(lines.nextWake());
    EXPECT_EQ(*lines.nextWake(), waitStart.addMSecs(350)) << "the longest-waiting line turns first";

    for (int step = 0; step < 300; ++step) {
        clock.advance(10ms);
        ASSERT_EQ(clock.pendingCount(), 1);
    }
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const QList<QDateTime>& times = redrawn.value(ids[i]);
        ASSERT_EQ(times.size(), turns[i]);
        for (const QDateTime& time : times)
            EXPECT_EQ(WaitLineTimer::nextTurn(waitStart.addMSecs(phases[i]), time.addMSecs(-1)), time);
    }

    // A line shown again keeps one entry; hiding every line leaves no wait behind.
    lines.show(ids[0], waitStart, {});
    EXPECT_EQ(lines.lineCount(), 5);
    for (const QUuid& id : ids)
        lines.hide(id);
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_FALSE(lines.nextWake());
}

// Records the regions the table repaints.
class PaintRecorder final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    QList<QRegion> regions;
};

class WaitLinesOnTableTest : public apptest::AppTest {
protected:
    PendingSlot slot(PendingSlot::Kind kind, QPointF at, qint64 ageMs, bool showsError = true)
    {
        PendingSlot made;
        made.id = QUuid::createUuid();
        made.kind = kind;
        made.rect = QRectF(at, QSizeF(300, 236));
        made.label = QStringLiteral("Waiting");
        made.showsError = showsError;
        made.createdAt = clock.now().addMSecs(-ageMs);
        return made;
    }
    // Where a slot's waiting line lies on a table at scale 1 centred on (0, 0), 1000 × 800.
    QRect lineOnTable(const PendingSlot& shown)
    {
        SlotView view(shown, DeckTheme::paperLight(), *app->session(), *app, {});
        return view.statusRect().translated(500, 400).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
};

// With Reduce Motion nothing on a waiting slot moves but its words: the table draws no
// frames, and each second only the waiting lines are repainted, by one timer.
TEST_F(WaitLinesOnTableTest, OnlyTheWaitingLinesAreRepaintedAsTheirSecondsTurn)
{
    AppModel& model = start();
    model.setReduceMotion(true);
    ProjectSession& session = *model.session();
    SessionStage::view(session).setCamera(Camera { 0, 0, 1 });
    CanvasWidget canvas(session);
    canvas.resize(1000, 800);
    SessionStage::view(session).setViewport({ 1000, 800 });
    canvas.setSlotItemMaker(SlotView::maker(session, model, DeckTheme::paperLight(), {}));

    // The opening hand, 5.4 s old: its first slot speaks for all three. A door's slot
    // made 200 ms ago has a line of its own, on another phase.
    const PendingSlot first = slot(PendingSlot::Deal { 0 }, { -480, -300 }, 5'400);
    const PendingSlot second = slot(PendingSlot::Deal { 1 }, { -150, -300 }, 5'400, false);
    const PendingSlot third = slot(PendingSlot::Deal { 2 }, { 180, -300 }, 5'400, false);
    const PendingSlot door = slot(PendingSlot::Door {}, { -150, 40 }, 200);
    const int waitsBefore = clock.pendingCount();
    SessionStage::dealing(session).setPending({ first, second, third, door });
    EXPECT_EQ(clock.pendingCount(), waitsBefore + 1) << "one timer for every line";

    PaintRecorder recorder;
    canvas.installEventFilter(&recorder);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    ASSERT_TRUE(test::waitFor([&] { return !recorder.regions.isEmpty(); }));
    QCoreApplication::processEvents(); // whatever else showing it asked to repaint
    EXPECT_FALSE(canvas.drawsFrames());

    const QRect firstLine = lineOnTable(first);
    const QRect doorLine = lineOnTable(door);
    ASSERT_FALSE(firstLine.isEmpty());
    const auto paintsAfter = [&](std::chrono::milliseconds by) {
        recorder.regions.clear();
        clock.advance(by);
        // The repaints the turn asked for; a table drawing frames would have its frame
        // timer running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        EXPECT_FALSE(canvas.drawsFrames());
        QRegion painted;
        for (const QRegion& region : std::as_const(recorder.regions))
            painted += region;
        return painted;
    };
    EXPECT_TRUE(paintsAfter(500ms).isEmpty()) << "no line has turned yet";
    EXPECT_EQ(paintsAfter(100ms), QRegion(firstLine)) << "6 s on the opening hand";
    EXPECT_EQ(paintsAfter(200ms), QRegion(doorLine)) << "1 s on the door's slot";
    EXPECT_TRUE(paintsAfter(150ms).isEmpty());
    EXPECT_EQ(paintsAfter(2'000ms), QRegion(firstLine) + doorLine);

    const int waitsWithLines = clock.pendingCount();
    SessionStage::dealing(session).setPending({});
    EXPECT_EQ(clock.pendingCount(), waitsWithLines - 1) << "the timer stops with the last line";
}

} // namespace
