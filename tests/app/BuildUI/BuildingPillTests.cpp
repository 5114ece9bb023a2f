/*
 * Tests the building pill, the control that appears while BuildState holds any live build. It
 * covers the pill's counted title, the RunList in its popover with each row's elapsed clock, the
 * show and stop callbacks, the fade and scale transition, and the pulse that RunTick shares across
 * rows. A ManualClock drives RunTick, so time and timers move only when a test advances the clock.
 * PillShown bundles the clock, tick, state, pill and stage, and records every show and stop call.
 * Rows are compared as "label|deck|detail" strings.
 */
#include "BuildUI/BuildingPill.h"

#include "BuildSide/BuildState.h"
#include "BuildUI/RunList.h"
#include "BuildUI/RunTick.h"
#include "Controls/PaperPopover.h"
#include "Controls/SoftButton.h"
#include "Design/Brand/Brand.h"
#include "support/ManualClock.h"

#include "TestEnvironment.h"
#include "app/Design/WidgetShot.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qh {
namespace {

using namespace std::chrono_literals;

// Derives both ids from n so they are reproducible, with a different constant in the fourth field
// so a build's id never equals its project's id. The label is "Build n".
LiveBuild pillBuild(int n, const QString& deck, BuildRun::Status status, const QDateTime& startedAt)
{
    LiveBuild build;
    build.id = QUuid(uint(n), 0, 0, 0xB0, 0, 0, 0, 0, 0, 0, 0);
    build.projectID = QUuid(uint(n), 0, 0, 0xDE, 0, 0, 0, 0, 0, 0, 0);
    build.deckName = deck;
    build.label = QStringLiteral("Build %1").arg(n);
    build.run.status = status;
    build.run.startedAt = startedAt;
    return build;
}

// The pill in a chrome-coloured window, over builds the test publishes.
struct PillShown {
    // Members are built in declaration order, so the clock, tick and build state exist before the
    // pill that uses them. The pill's first callback records each (deck, card) pair shown and its
    // second records each stopped card; the stage then hosts the pill.
    explicit PillShown(const DeckTheme& theme = DeckTheme::paperLight())
        : tick(clock)
        , pill(new BuildingPill(&builds, theme, tick,
              { [this](const QUuid& deck, const QUuid& card) {
                   shown.append({ deck, card });
               },
                  [this](const QUuid& card) { stopped.append(card); } }))
        , stage(theme, pill)
    {
    }
    // Yields an empty list while the popover's run list doesn't exist, which is the case before
    // the pill is first clicked.
    QStringList rowLabels() const
    {
        QStringList labels;
        if (RunList* list = pill->list())
            for (const RunRow* row : list->rows())
                labels << row->build().label + u'|' + row->build().deckName + u'|' + row->detail();
        return labels;
    }

    ManualClock clock;
    RunTick tick;
    BuildState builds;
    BuildingPill* pill;
    test::Stage stage;
    QList<std::pair<QUuid, QUuid>> shown;
    QList<QUuid> stopped;
};

TEST(BuildingPillTest, ReadsTheCountOfEveryLiveBuildAndShowsOnlyWhileThereIsOne)
{
    const struct {
        qsizetype count;
        QString title;
    } cases[] = { { 1, "Building" }, { 2, "Building 2" }, { 12, "Building 12" } };
    for (const auto& c : cases)
        EXPECT_EQ(BuildingPill::title(c.count), c.title);

    PillShown shown;
    // With no builds published the pill stays hidden.
    EXPECT_FALSE(shown.pill->isVisible());
    const QDateTime now = shown.clock.now();
    // A build queued behind another in the same folder counts too.
    shown.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, now) });
    EXPECT_TRUE(shown.pill->isVisible());
    EXPECT_EQ(shown.pill->title(), "Building");
    shown.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, now),
        pillBuild(2, "Lantern", BuildRun::Status::Queued, now) });
    EXPECT_EQ(shown.pill->title(), "Building 2");
    // A longer title widens the pill, measured against a pill built over no state at all.
    EXPECT_GT(shown.pill->sizeHint().width(),
        BuildingPill(nullptr, DeckTheme::paperLight(), shown.tick, {}).sizeHint().width());
}

TEST(BuildingPillTest, ListsEveryDecksBuildsOldestFirstWithTheirClocks)
{
    PillShown shown;
    const QDateTime now = shown.clock.now();
    // Started 3599 s and 247 s ago, so the clocks read 59:59 and 4:07; the queued build reads
    // "waiting". Rows keep this order, oldest first.
    shown.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, now.addSecs(-3599)),
        pillBuild(2, "Orchard", BuildRun::Status::Running, now.addSecs(-247)),
        pillBuild(3, "Lantern", BuildRun::Status::Queued, now) });
    QTest::mouseClick(shown.pill, Qt::LeftButton);
    ASSERT_TRUE(shown.pill->isOpen());
    EXPECT_EQ(shown.rowLabels(),
        QStringList({ "Build 1|Lantern|· 59:59", "Build 2|Orchard|· 4:07", "Build 3|Lantern|· waiting" }));
    // One second hand and one pulse for both running rows; the waiting row has neither.
    EXPECT_EQ(shown.tick.clocks(), 2);
    EXPECT_EQ(shown.tick.pulses(), 2);
    EXPECT_EQ(shown.clock.pendingCount(), 2);
    // One more second takes 3599 s to 3600 s, and the clock switches to hours: 1:00:00. The 247 s
    // build reaches 248 s, shown as 4:08.
    shown.clock.advance(1s);
    EXPECT_EQ(shown.rowLabels(),
        QStringList({ "Build 1|Lantern|· 1:00:00", "Build 2|Orchard|· 4:08", "Build 3|Lantern|· waiting" }));

    // The waiting build starts: its clock starts at 0:00 from its new start; the first
    // build ends and its row goes.
    shown.builds.setRuns({ pillBuild(2, "Orchard", BuildRun::Status::Running, now.addSecs(-247)),
        pillBuild(3, "Lantern", BuildRun::Status::Running, shown.clock.now()) });
    // Build 3 now starts at the current clock, so it reads 0:00. Build 2 still reads 4:08 because
    // the clock already moved one second past `now`.
    EXPECT_EQ(shown.rowLabels(), QStringList({ "Build 2|Orchard|· 4:08", "Build 3|Lantern|· 0:00" }));
    // Two more seconds: 248 s becomes 250 s (4:10) and build 3 reaches 0:02.
    shown.clock.advance(2s);
    EXPECT_EQ(shown.rowLabels(), QStringList({ "Build 2|Orchard|· 4:10", "Build 3|Lantern|· 0:02" }));
    // With build 1 gone the title counts the two left.
    EXPECT_EQ(shown.pill->title(), "Building 2");
}

TEST(BuildingPillTest, ShowClosesThePopoverFirstAndStopLeavesItOpen)
{
    PillShown shown;
    const LiveBuild build = pillBuild(4, "Orchard", BuildRun::Status::Running, shown.clock.now());
    shown.builds.setRuns({ build });
    QTest::mouseClick(shown.pill, Qt::LeftButton);
    ASSERT_TRUE(shown.pill->list());
    RunRow* row = shown.pill->list()->rows().front();
    // Stop reports the build's id and leaves the popover open.
    row->stopButton()->click();
    EXPECT_EQ(shown.stopped, QList<QUuid>({ build.id }));
    EXPECT_TRUE(shown.pill->isOpen());
    // Show reports the build's project and id as a pair and then closes the popover, which the
    // test waits for.
    row->showButton()->click();
    ASSERT_EQ(shown.shown.size(), 1);
    EXPECT_EQ(shown.shown.front(), std::pair(build.projectID, build.id));
    EXPECT_TRUE(test::waitFor([&] { return !shown.pill->isOpen(); }));
}

TEST(BuildingPillTest, GoesWithTheLastBuildTogetherWithItsPopoverAndStopsTicking)
{
    PillShown shown;
    shown.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, shown.clock.now()) });
    QTest::mouseClick(shown.pill, Qt::LeftButton);
    ASSERT_TRUE(shown.pill->isOpen());
    EXPECT_TRUE(shown.tick.ticking());
    // Publishing no builds starts the fade-out. Afterwards the popover closes, the tick stops and
    // no timers remain pending on the clock.
    shown.builds.setRuns({});
    EXPECT_TRUE(test::waitFor([&] { return !shown.pill->isVisible(); })) << "it fades out, then goes";
    EXPECT_TRUE(test::waitFor([&] { return !shown.pill->isOpen(); }));
    EXPECT_FALSE(shown.tick.ticking());
    EXPECT_EQ(shown.clock.pendingCount(), 0);
    // A click on the pill again is a click on a hidden control: nothing opens.
    shown.builds.setRuns({ pillBuild(2, "Lantern", BuildRun::Status::Queued, shown.clock.now()) });
    EXPECT_TRUE(shown.pill->isVisible());
    EXPECT_FALSE(shown.pill->isOpen());
    EXPECT_FALSE(shown.tick.ticking()) << "a waiting build shows no clock";
}

// The pill grows in from 0.9 of its size as it fades in, pulses its dot while it shows,
// and shrinks and fades out when the last build ends; under Reduce Motion it shows and
// goes at once with a still dot.
TEST(BuildingPillTest, ComesAndGoesWithATransitionAndPulsesItsDot)
{
    // scaleAt maps the transition's progress, from 0 to 1, onto the pill's scale, 0.9 to 1.
    EXPECT_DOUBLE_EQ(BuildingPill::scaleAt(0), 0.9);
    EXPECT_DOUBLE_EQ(BuildingPill::scaleAt(1), 1);

    PillShown shown;
    // Presence is 0 and there is no pulse before any build is published.
    EXPECT_EQ(shown.pill->presence(), 0);
    EXPECT_FALSE(shown.pill->pulsing());
    shown.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, shown.clock.now()) });
    EXPECT_TRUE(shown.pill->isVisible());
    EXPECT_TRUE(shown.pill->moving());
    // Just after the pill shows, presence is still under half, so it comes in over time rather
    // than jumping.
    EXPECT_LT(shown.pill->presence(), 0.5);
    EXPECT_TRUE(shown.pill->pulsing());
    ASSERT_TRUE(test::waitFor([&] { return !shown.pill->moving(); }));
    EXPECT_EQ(shown.pill->presence(), 1);

    shown.builds.setRuns({});
    // Emptying the builds stops the pulse at once while the pill stays visible to fade out.
    EXPECT_TRUE(shown.pill->isVisible()) << "still fading out";
    EXPECT_TRUE(shown.pill->moving());
    EXPECT_FALSE(shown.pill->pulsing());
    ASSERT_TRUE(test::waitFor([&] { return !shown.pill->isVisible(); }));
    EXPECT_EQ(shown.pill->presence(), 0);

    // Back before it has gone: it turns round and comes in again.
    shown.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, shown.clock.now()) });
    ASSERT_TRUE(test::waitFor([&] { return !shown.pill->moving(); }));
    // Removed and re-added straight after: the pill must end fully in and visible.
    shown.builds.setRuns({});
    shown.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, shown.clock.now()) });
    ASSERT_TRUE(test::waitFor([&] { return !shown.pill->moving(); }));
    EXPECT_TRUE(shown.pill->isVisible());
    EXPECT_EQ(shown.pill->presence(), 1);

    PillShown still;
    // Reduce Motion set on the pill itself: showing and hiding skip the transition, presence jumps
    // to 1 and the dot doesn't pulse.
    still.pill->setReduceMotion(true);
    still.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, still.clock.now()) });
    EXPECT_TRUE(still.pill->isVisible());
    EXPECT_FALSE(still.pill->moving());
    EXPECT_EQ(still.pill->presence(), 1);
    EXPECT_FALSE(still.pill->pulsing());
    still.builds.setRuns({});
    EXPECT_FALSE(still.pill->isVisible());
}

// A row's dot as painted now: its pixels one by one, the row standing still around it.
QImage rowDot(RunRow* row)
{
    // Grabs only the dot's rectangle, so comparing two images ignores the rest of the row.
    return row->grab(row->dotRect()).toImage();
}

// The running rows' dots pulse on the one shared beat, each beat repainting the dot
// alone and only where it can be seen; a waiting row doesn't pulse, and under Reduce
// Motion no dot moves.
TEST(BuildingPillTest, TheRowsDotsPulseOnTheSharedBeatRepaintingOnlyTheDot)
{
    PillShown shown;
    const QDateTime now = shown.clock.now();
    shown.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, now),
        pillBuild(2, "Orchard", BuildRun::Status::Running, now),
        pillBuild(3, "Lantern", BuildRun::Status::Queued, now) });
    QTest::mouseClick(shown.pill, Qt::LeftButton);
    ASSERT_TRUE(shown.pill->list());
    const QList<RunRow*> rows = shown.pill->list()->rows();
    ASSERT_EQ(rows.size(), 3);
    // The running row pulses; the queued third row doesn't.
    EXPECT_TRUE(rows[0]->pulsing());
    EXPECT_FALSE(rows[2]->pulsing());
    EXPECT_TRUE(shown.tick.pulsing());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.pill->popover()));
    QApplication::processEvents();
    // The popover must be exposed and laid out before a row's dot can count as in view.
    EXPECT_TRUE(rows[0]->dotInView());

    // The paint events the rows get on one beat.
    struct PaintLog : QObject {
        QList<std::pair<QObject*, QRect>> painted;
        // Records each paint event's widget and rectangle, and returns false so painting still
        // happens.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted.append({ watched, static_cast<QPaintEvent*>(event)->rect() });
            return false;
        }
    } log;
    for (RunRow* row : rows)
        row->installEventFilter(&log);
    const QImage before = rowDot(rows[0]);
    // Ten pulse frames move the shared pulse phase past 0.3 s.
    shown.clock.advance(std::chrono::milliseconds(RunTick::pulseFrameMs * 10));
    EXPECT_GT(shown.tick.pulseSeconds(), 0.3);
    ASSERT_TRUE(test::waitFor([&] { return !log.painted.isEmpty(); }));
    QApplication::processEvents();
    // Every logged paint must come from a running row and lie inside that row's dot rectangle.
    for (const auto& [row, rect] : std::as_const(log.painted)) {
        EXPECT_NE(row, rows[2]) << "a waiting row stands still";
        EXPECT_TRUE(static_cast<RunRow*>(row)->dotRect().contains(rect)) << "only the dot repaints";
    }
    EXPECT_NE(rowDot(rows[0]), before) << "the ring grew";
    // Closes the popover so the next pill starts clean.
    shown.pill->popover()->close();

    // Under Reduce Motion the dots stand still from the start.
    PillShown still;
    // Reduce Motion set on the shared tick rather than the pill: the rows stop pulsing.
    still.tick.setReduceMotion(true);
    still.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, still.clock.now()) });
    QTest::mouseClick(still.pill, Qt::LeftButton);
    ASSERT_TRUE(still.pill->list());
    RunRow* row = still.pill->list()->rows().front();
    EXPECT_FALSE(row->pulsing());
    EXPECT_FALSE(still.tick.pulsing());
    const QImage stillBefore = rowDot(row);
    still.clock.advance(std::chrono::milliseconds(RunTick::pulseFrameMs * 10));
    EXPECT_EQ(rowDot(row), stillBefore);
    // Only the clock's second-hand timer remains; the pulse timer never starts.
    EXPECT_EQ(still.clock.pendingCount(), 1) << "the second hand alone";
    still.pill->popover()->close();
}

// More dots in view than the crowd allows stand still together, and the beat slows to
// a look once a second.
TEST(BuildingPillTest, ACrowdOfDotsStandsStill)
{
    PillShown shown;
    QList<LiveBuild> many;
    // One more running build than RunTick::pulseCrowd allows.
    for (int n = 1; n <= RunTick::pulseCrowd + 1; ++n)
        many.append(pillBuild(n, "Lantern", BuildRun::Status::Running, shown.clock.now()));
    shown.builds.setRuns(many);
    QTest::mouseClick(shown.pill, Qt::LeftButton);
    ASSERT_TRUE(shown.pill->list());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.pill->popover()));
    QApplication::processEvents();
    // One frame lets the tick count the dots in view and mark itself crowded.
    shown.clock.advance(std::chrono::milliseconds(RunTick::pulseFrameMs));
    EXPECT_TRUE(shown.tick.crowded());
    QApplication::processEvents();
    RunRow* row = shown.pill->list()->rows().front();
    const QImage still = rowDot(row);
    shown.clock.advance(std::chrono::milliseconds(RunTick::pulseFrameMs * 10));
    QApplication::processEvents();
    // Ten frames later the first row's dot is unchanged: crowded dots stand still.
    EXPECT_EQ(rowDot(row), still);
    shown.pill->popover()->close();
}

// Rows scrolled out of sight keep their pulse but repaint nothing on its beat.
TEST(BuildingPillTest, ARowOutOfSightDoesNotRepaintItsDot)
{
    // Hosts a RunList directly in a 90 px scroll area, without a pill, so only the first of eight
    // rows is in view.
    ManualClock clock;
    RunTick tick(clock);
    BuildState builds;
    QList<LiveBuild> live;
    for (int n = 1; n <= 8; ++n)
        live.append(pillBuild(n, "Lantern", BuildRun::Status::Running, clock.now()));
    builds.setRuns(live);
    QScrollArea area;
    auto* list = new RunList(builds, DeckTheme::paperLight(), tick, {}, {});
    list->setFixedWidth(302);
    area.setWidget(list);
    area.resize(330, 90);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QApplication::processEvents();
    EXPECT_TRUE(list->rows().front()->dotInView());
    EXPECT_FALSE(list->rows().back()->dotInView());
    // Scrolling to the bottom swaps which ends of the list are in view.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_FALSE(list->rows().front()->dotInView());
    EXPECT_TRUE(list->rows().back()->dotInView());
}

// The copper dot and the label, in the light and the dark chrome; the rows' marks: the
// copper dot while running, a hollow ring while waiting.
TEST(BuildingPillTest, PaintsTheCopperDotAndItsLabelLightAndDark)
{
    // Runs each check in the light and the dark theme.
    for (const DeckTheme& theme : { DeckTheme::paperLight(), DeckTheme::paperDark() }) {
        SCOPED_TRACE(theme.isDark ? "dark" : "light");
        PillShown shown(theme);
        shown.builds.setRuns({ pillBuild(1, "Lantern", BuildRun::Status::Running, shown.clock.now()),
            pillBuild(2, "Lantern", BuildRun::Status::Queued, shown.clock.now()) });
        ASSERT_TRUE(test::waitFor([&] { return !shown.pill->moving(); })) << "all the way in";
        QApplication::processEvents();
        const QImage pill = shown.stage.shot();
        const qreal ratio = pill.devicePixelRatio();
        // Samples the dot's centre: the pill's left pad plus 5.5 logical pixels across, at half
        // its height, scaled by the device pixel ratio into image pixels.
        const QPoint dot
            = (QPointF(BuildingPill::Style {}.pad.width() + 5.5, pill.height() / ratio / 2) * ratio)
                  .toPoint();
        const QColor centre = pill.pixelColor(dot);
        // Counts the dot as copper when the summed channel differences stay under 40.
        EXPECT_LT(std::abs(centre.red() - Brand::copper.red())
                + std::abs(centre.green() - Brand::copper.green())
                + std::abs(centre.blue() - Brand::copper.blue()),
            40)
            << centre.name().toStdString();
        // The label's ink lands right of the dot.
        const QImage label = pill.copy(QRect(int((BuildingPill::Style {}.pad.width() + 18) * ratio), 0,
            pill.width() - int((BuildingPill::Style {}.pad.width() + 18) * ratio), pill.height()));
        EXPECT_GT(test::inkedShare(label), 0.04);

        QTest::mouseClick(shown.pill, Qt::LeftButton);
        ASSERT_TRUE(shown.pill->list());
        // The popover's paper follows the pill's theme.
        EXPECT_EQ(shown.pill->popover()->isDarkPaper(), theme.isDark);
        const QList<RunRow*> rows = shown.pill->list()->rows();
        ASSERT_EQ(rows.size(), 2);
        QApplication::processEvents();
        for (RunRow* row : rows) {
            const QImage picture = row->grab().toImage();
            const qreal r = picture.devicePixelRatio();
            // Samples the mark at its horizontal middle and the row's vertical middle.
            const QColor mark
                = picture.pixelColor((QPointF(RunRow::Style {}.mark / 2, row->height() / 2.0) * r).toPoint());
            // Only red and green are compared, each within 20, to tell copper from the waiting
            // ring.
            const bool copper = std::abs(mark.red() - Brand::copper.red()) < 20
                && std::abs(mark.green() - Brand::copper.green()) < 20;
            // A running row must show copper and a waiting row must not.
            EXPECT_EQ(copper, row->running()) << row->build().label.toStdString();
        }
        // Saves the opened popover as a per-theme specimen.
        test::saveSpecimen(shown.pill->popover()->grab().toImage(),
            theme.isDark ? QStringLiteral("building-pill-dark") : QStringLiteral("building-pill-light"));
        shown.pill->popover()->close();
    }
}

} // namespace
} // namespace qh
