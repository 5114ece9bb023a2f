/*
 * Lays out and paints build cards in each state a person meets, across several themes, and checks
 * the painted pixels against the layout. The checks cover painted height against measured height,
 * chips staying inside the column, the copper streak, working dot and clock over the still image,
 * and step rows and headlines fading in and out. buildSamples makes the cards and withLive fills
 * in the live part as the table does. FaceLayout places the parts, FacePainter paints the still
 * image, and BuildMotion paints what moves on top of it for a given Moment. The last tests probe
 * help and presses on a CanvasCard, write specimen sheets, and send strip chips through a
 * ProjectSession to a FakeHost.
 */
#include "BuildMode/LiveBuild.h"
#include "Design/Brand/Brand.h"
#include "FaceSamples.h"
#include "Faces/BuildLive.h"
#include "Faces/BuildMotion.h"
#include "Faces/BuildResultStrip.h"
#include "Faces/CanvasCard.h"
#include "Faces/CardCommand.h"
#include "Faces/CardMeasurer.h"
#include "Faces/FacePainter.h"
#include "Faces/WorkingDot.h"
#include "Faces/WorkingEdge.h"
#include "app/Session/SessionTestSupport.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace qh {
namespace {

// Every sample starts at this moment, so clock text such as "0:07" follows from the seconds added
// to it.
const QDateTime started(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

BuildStep buildStep(BuildStep::Kind kind, const QString& title, BuildStep::State state = BuildStep::State::Ok)
{
    BuildStep step;
    step.id = title;
    step.kind = kind;
    step.title = title;
    step.state = state;
    return step;
}

// A build card in each state a person meets.
struct BuildSample {
    const char* name;
    Card card;
};

// Later tests pick samples by their place in this list: 1 is running, 3 done, 6 undone and 7 the
// way not kept, so reordering the list changes what those tests check.
QList<BuildSample> buildSamples()
{
    auto card = [](BuildRun::Status status) {
        Card c = test::dealtCard(
            QStringLiteral("Make a landing page"), QStringLiteral("A page with a sign-up form."));
        BuildRun run;
        run.status = status;
        run.folder = QStringLiteral("/tmp/site");
        run.startedAt = started;
        c.build = run;
        return c;
    };
    Card queued = card(BuildRun::Status::Queued);
    Card running = card(BuildRun::Status::Running);
    running.build->steps = { buildStep(BuildStep::Kind::Command, QStringLiteral("npm install")),
        buildStep(BuildStep::Kind::Edit, QStringLiteral("index.html")),
        buildStep(BuildStep::Kind::Command, QStringLiteral("npm test"), BuildStep::State::Running) };
    // waiting keeps running's three steps and adds a question with two answers.
    Card waiting = running;
    waiting.build->question = BuildQuestion {
        QStringLiteral("Should the form ask for a name as well as an email address, or only "
                       "the email address, which is quicker to fill in?"),
        { QStringLiteral("Both"), QStringLiteral("Email only") }
    };
    // done carries every part a strip can show: a 95-second duration, both snapshots, one added
    // file of 40 lines, a hidden page, three checks with Lint failing, a note, a refusal and one
    // earlier attempt.
    Card done = card(BuildRun::Status::Done);
    done.build->endedAt = started.addSecs(95);
    done.build->before = QStringLiteral("a");
    done.build->after = QStringLiteral("b");
    done.build->changes
        = { FileChange { QStringLiteral("site/index.html"), FileChange::Kind::Added, 40, 0 } };
    done.build->preview = QStringLiteral("index.html");
    done.build->previewHidden = true;
    done.build->checks = QList<BuildCheck> { BuildCheck { QStringLiteral("Tests"), true, {}, {} },
        BuildCheck { QStringLiteral("Lint"), false, QStringLiteral("2 problems"), {} },
        BuildCheck { QStringLiteral("Page"), true, {}, {} } };
    done.build->notes = { QStringLiteral("Used plain CSS") };
    done.build->denied = { QStringLiteral("rm -rf") };
    done.build->attempts = QList<BuildAttempt>(1);
    Card shown = done;
    // With the flag absent the page is not hidden, so this card shows its page.
    shown.build->previewHidden.reset();
    Card failed = card(BuildRun::Status::Failed);
    Card undone = done;
    undone.build->undone = true;
    // One of three ways, finished with a page and changes: not kept yet (the most actions
    // a strip offers), with its page hidden as well, kept, and set aside.
    Card way = shown;
    way.build->variant
        = BuildVariant::make(QUuid::createUuid(), 1, 3, QStringLiteral("/tmp/site"), {}, false);
    Card wayHidden = way;
    wayHidden.build->previewHidden = true;
    Card kept = way;
    kept.build->variant->kept = true;
    // The copy of way is not kept already; this card is the one set aside.
    Card setAside = way;
    setAside.build->variant->kept = false;
    setAside.setAside = true;
    return { { "queued", queued }, { "running", running }, { "waiting", waiting }, { "done", done },
        { "done with its page", shown }, { "failed", failed }, { "undone", undone }, { "way not kept", way },
        { "way not kept, its page hidden", wayHidden }, { "way kept", kept }, { "way set aside", setAside } };
}

// Six themes, light and dark, for the height test.
QList<DeckTheme> buildThemes()
{
    return { DeckTheme::paperLight(), DeckTheme::paperDark(), DeckTheme::midnight(), DeckTheme::indexLight(),
        DeckTheme::printDark(), DeckTheme::playLight() };
}

// Scans up from the bottom row and returns the first row with a pixel more than faintly opaque
// (alpha above 8), or -1 for an image with no ink. This works only on images filled transparent,
// where the paper is not counted.
int lowestInkRow(const QImage& image)
{
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 8)
                return y;
    }
    return -1;
}

// The face with its live part filled in as the table fills it.
FaceData withLive(const Card& card)
{
    // Only a face whose build isActive() gets a live part. That part is made from a copy of the
    // run with an activity and a three-item plan appended: one item done, one active, one neither.
    // Passing whether the run is queued chooses the waiting wording for the headline.
    FaceData data(card);
    if (data.build && data.build->isActive()) {
        LiveBuild live;
        live.run = *card.build;
        live.activity = QStringLiteral("Writing the page");
        BuildStep plan = buildStep(BuildStep::Kind::Plan, QStringLiteral("plan"));
        plan.plan = QList<PlanItem> { { QStringLiteral("Read"), true, false },
            { QStringLiteral("Write"), false, true }, { QStringLiteral("Test"), false, false } };
        live.run.steps.append(plan);
        data.build->live = BuildLive(&live, data.build->status == BuildRun::Status::Queued);
    }
    return data;
}

// The image is as wide as the layout and extra rows taller than its height rounded up, so ink
// painted below the measured height still lands on the image, where the test can see it.
QImage paintFace(const FaceLayout& layout, const QColor& paper, int extra = 40)
{
    QImage image(
        int(layout.width()), int(std::ceil(layout.height())) + extra, QImage::Format_ARGB32_Premultiplied);
    image.fill(paper);
    QPainter painter(&image);
    FacePainter::paint(painter, layout);
    return image;
}

TEST(BuildParts, PaintExactlyTheMeasuredHeightInEveryStateAndTheme)
{
    // For each sample and theme, the laid-out height rounded up must equal the height the measurer
    // keeps for that theme. With the moving parts painted on top, the lowest ink must sit at or
    // above that height and within 40 rows of it.
    for (const BuildSample& sample : buildSamples()) {
        SCOPED_TRACE(sample.name);
        const CardMeasurer::Result measured = CardMeasurer::measureFace(sample.card, false);
        const FaceData live = withLive(sample.card);
        for (const DeckTheme& theme : buildThemes()) {
            SCOPED_TRACE(themeIDWord(theme.id).toStdString() + (theme.isDark ? " dark" : " light"));
            const FaceLayout layout(live, theme);
            EXPECT_EQ(std::ceil(layout.height()), measured.perTheme.value(themeIDWord(theme.id)))
                << "the live part keeps the measured height";
            QImage image = paintFace(layout, Qt::transparent, 60);
            {
                QPainter painter(&image);
                // 4000 seconds after the start puts the clock past the hour, so the longer form
                // with hours is painted too.
                BuildMotion::Moment moment { 0.9, started.addSecs(4000), false };
                BuildMotion::paint(painter, layout, moment);
            }
            EXPECT_LE(lowestInkRow(image), int(std::ceil(layout.height())));
            EXPECT_GT(lowestInkRow(image), int(layout.height()) - 40) << "the lowest part is painted";
        }
    }
}

// However many actions a finished card offers, they wrap onto further rows inside the
// card's column rather than run past its edge, in every state and in light and dark.
TEST(BuildParts, ActionsStayInsideTheCard)
{
    for (const BuildSample& sample : buildSamples()) {
        SCOPED_TRACE(sample.name);
        for (const DeckTheme& theme : { DeckTheme::paperLight(), DeckTheme::paperDark() }) {
            SCOPED_TRACE(theme.isDark ? "dark" : "light");
            const FaceLayout layout(withLive(sample.card), theme);
            for (const CardChip::Layout& chip : layout.parts().buildChips) {
                SCOPED_TRACE(chip.title.text().toStdString());
                // inset is the margin kept on both sides of the column.
                EXPECT_GE(chip.rect.left(), FaceLayout::inset);
                EXPECT_LE(chip.rect.right(), layout.width() - FaceLayout::inset);
            }
        }
    }
    // The way not kept yet offers four actions: two rows, each chip clear of the others.
    const FaceLayout way(FaceData(buildSamples().at(7).card), DeckTheme::paperLight());
    const BuildResultStrip::Layout& strip = *way.parts().resultStrip;
    QStringList titles;
    QSet<qreal> rows;
    QList<CardChip::Layout> actions = strip.chips;
    actions.removeIf([](const CardChip::Layout& chip) { return chip.command == CommandID::FixBuildChecks; });
    for (const CardChip::Layout& chip : actions) {
        titles << chip.title.text();
        rows.insert(chip.rect.top());
        // Each pair of chips is compared once from each side, a chip with itself being skipped by
        // address.
        for (const CardChip::Layout& other : actions)
            EXPECT_TRUE(&chip == &other || !chip.rect.intersects(other.rect));
    }
    EXPECT_EQ(titles, QStringList({ "Keep this one", "Open", "Undo", "Folder" }));
    EXPECT_EQ(rows.size(), 2);
    // The last chip's lip must still fall inside the strip.
    EXPECT_LE(actions.last().rect.bottom() + CardChip::lip, strip.rect.bottom());
}

// A running card: the copper streak crosses its top edge and the clock counts over the
// still image.
TEST(BuildParts, RunningCardShowsTheStreakAndTheClock)
{
    const Card running = buildSamples().at(1).card;
    const DeckTheme theme = DeckTheme::paperLight();
    const FaceLayout layout(withLive(running), theme);
    // The clock's rectangle must stay blank in the still image; the clock is drawn only by
    // BuildMotion.
    const QImage still = paintFace(layout, theme.card);
    ASSERT_TRUE(layout.parts().runningFooter && layout.parts().runningFooter->clock);
    const QRect clock = layout.parts().runningFooter->clock->toAlignedRect();
    auto inkIn = [&](const QImage& image, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixelColor(x, y) != theme.card ? 1 : 0;
        return count;
    };
    EXPECT_EQ(inkIn(still, clock), 0) << "the image leaves the clock out";

    QImage moving = still;
    {
        QPainter painter(&moving);
        // Half way: the streak lies across the middle of the top edge.
        BuildMotion::paint(painter, layout, { WorkingEdge::period / 2, started.addSecs(7), false });
    }
    // Two rows down from the top edge at mid-width, where the streak lies half way through its
    // period. x = 5 stays as the still image has it because the 120-point streak is in the middle
    // then.
    const QColor streak = moving.pixelColor(int(layout.width() / 2), 2);
    // Copper is at least as red as the paper, and the pixel must differ from the still one.
    EXPECT_GT(streak.red(), theme.card.red() - 1);
    EXPECT_NE(streak, still.pixelColor(int(layout.width() / 2), 2)) << "copper over the paper";
    EXPECT_EQ(moving.pixelColor(5, 2), still.pixelColor(5, 2)) << "the streak is 120 points long";
    EXPECT_GT(inkIn(moving, clock), 0) << "0:07 is painted in its place";
    EXPECT_EQ(RunningFooter::clockText(layout.parts().runningFooter->since, started.addSecs(7)), "0:07");

    QImage still2 = still;
    {
        QPainter painter(&still2);
        // With Reduce Motion set, the mid-width pixel stays as in the still image, while the clock
        // is drawn all the same.
        BuildMotion::paint(painter, layout, { WorkingEdge::period / 2, started.addSecs(7), true });
    }
    EXPECT_EQ(still2.pixelColor(int(layout.width() / 2), 2), still.pixelColor(int(layout.width() / 2), 2))
        << "no streak under Reduce Motion";
    EXPECT_GT(inkIn(still2, clock), 0) << "the clock still counts";
}

// Reduce Motion: the working dot is a still 6-point dot, the same at every moment.
TEST(BuildParts, ReduceMotionLeavesAStillDot)
{
    const Card running = buildSamples().at(1).card;
    const DeckTheme theme = DeckTheme::paperDark();
    const FaceLayout layout(withLive(running), theme);
    ASSERT_TRUE(layout.parts().buildKicker && layout.parts().buildKicker->working);
    const QPointF centre = layout.parts().buildKicker->mark.center();
    auto at = [&](double seconds, bool still) {
        // Each moment is painted on a fresh image, so two moments can be compared whole.
        QImage image(int(layout.width()), int(layout.height()), QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.card);
        QPainter painter(&image);
        BuildMotion::paint(painter, layout, { seconds, started, still });
        return image;
    };
    const QImage early = at(0.1, true);
    // Under Reduce Motion, 0.1 and 0.9 seconds give identical images.
    EXPECT_EQ(early, at(0.9, true));
    const QColor core = early.pixelColor(centre.toPoint());
    // A tolerance of 12 allows for the edges of the dot blending into the paper.
    EXPECT_NEAR(core.red(), Brand::copper.red(), 12);
    EXPECT_NEAR(core.green(), Brand::copper.green(), 12);
    // 4.5 points out: past the still ring, inside the moving one's.
    const QPoint ringPoint = (centre + QPointF(4.5, 0)).toPoint();
    EXPECT_EQ(early.pixelColor(ringPoint), theme.card);
    EXPECT_NE(at(0.4, false).pixelColor(ringPoint), theme.card);
}

// A step row that has just come fades in as it rises into place over the still image;
// rows a card already showed when it came into view, and every row under Reduce Motion,
// stand in place at once.
TEST(BuildParts, ANewStepRowFadesInRisingIntoPlace)
{
    // rowArrival maps the seconds since a row came to how far in it is: 0 at once, 1 after
    // rowFadeSeconds, more than half at the midpoint. Under Reduce Motion it is 1 straight away.
    EXPECT_EQ(BuildMotion::rowArrival(0, false), 0);
    EXPECT_GT(BuildMotion::rowArrival(BuildMotion::rowFadeSeconds / 2, false), 0.5) << "eased out";
    EXPECT_EQ(BuildMotion::rowArrival(BuildMotion::rowFadeSeconds, false), 1);
    EXPECT_EQ(BuildMotion::rowArrival(0, true), 1);

    const Card running = buildSamples().at(1).card;
    const DeckTheme theme = DeckTheme::paperLight();
    const FaceLayout layout(withLive(running), theme);
    ASSERT_TRUE(layout.parts().liveSteps && !layout.parts().liveSteps->rows.isEmpty());
    const StepLine::Layout row = layout.parts().liveSteps->rows.last();

    // Seen first: all its rows came long ago. A row new to a known card comes now.
    const QHash<QString, double> first = BuildMotion::arrivals(layout, {}, 5, true);
    ASSERT_EQ(first.size(), layout.parts().liveSteps->rows.size() + 1) << "the rows and the headline";
    EXPECT_TRUE(std::isinf(first.value(row.step.id)));
    QHash<QString, double> before = first;
    before.remove(row.step.id);
    before.insert(QStringLiteral("gone"), 1);
    const QHash<QString, double> later = BuildMotion::arrivals(layout, before, 5, false);
    EXPECT_EQ(later.value(row.step.id), 5);
    EXPECT_FALSE(later.contains("gone")) << "only the rows shown are kept";

    const QImage still = paintFace(layout, theme.card);
    // Each moment also checks rowsArriving, which must hold only when motion is not reduced and
    // the moment is before 5 + rowFadeSeconds.
    const auto at = [&](double seconds, bool reduce) {
        QImage image = still;
        QPainter painter(&image);
        BuildMotion::Moment moment { seconds, started, reduce, later };
        BuildMotion::paint(painter, layout, moment);
        EXPECT_EQ(
            BuildMotion::rowsArriving(layout, moment), !reduce && seconds < 5 + BuildMotion::rowFadeSeconds);
        return image;
    };
    const auto inked = [&](const QImage& image) {
        // Counts dark pixels in the last row's part of the step block, starting 20 points in from
        // its left. A pixel counts when its grey is more than 60 below the paper's.
        int count = 0;
        const QRect area
            = row.rect.toAlignedRect().intersected(layout.parts().liveSteps->rect.toAlignedRect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left() + 20; x <= area.right(); ++x)
                count += qGray(image.pixel(x, y)) < qGray(theme.card.rgb()) - 60 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(inked(at(5, false)), 0) << "just come: not there yet";
    EXPECT_GT(inked(at(5 + BuildMotion::rowFadeSeconds / 2, false)), 0);
    EXPECT_EQ(inked(at(5 + BuildMotion::rowFadeSeconds, false)), inked(still)) << "in place once it has come";
    EXPECT_EQ(inked(at(5, true)), inked(still)) << "Reduce Motion: in place at once";

    // A new headline comes in the same way, 3 points below its place at first.
    const LiveSteps::Layout& block = *layout.parts().liveSteps;
    ASSERT_FALSE(block.headline.text().isEmpty());
    // Only the headline's key is stamped new at 5, so the headline is the only part arriving.
    QHash<QString, double> headlineNew = first;
    headlineNew.insert(BuildMotion::headlineKey(block.headline.text()), 5);
    const auto headlineInk = [&](double seconds) {
        QImage image = still;
        QPainter painter(&image);
        BuildMotion::paint(painter, layout, { seconds, started, false, headlineNew });
        int count = 0;
        // The headline's box at its place, clipped to the image.
        const QRect area = QRectF(block.headlineAt, QSizeF(block.rect.width(), block.headline.height()))
                               .toAlignedRect()
                               .intersected(image.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += qGray(image.pixel(x, y)) < qGray(theme.card.rgb()) - 60 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(headlineInk(5), 0);
    EXPECT_GT(headlineInk(5 + BuildMotion::rowFadeSeconds), 0);
}

// A step row that leaves the card fades out where it stood, and a replaced headline fades
// out sinking under the one that replaces it; once faded they are gone, and under Reduce
// Motion they go at once.
TEST(BuildParts, ALeavingRowAndAReplacedHeadlineFadeOut)
{
    // Three recent rows. Then the long first row drops off, a new row joins at the end, and the
    // headline changes.
    const Card running = buildSamples().at(1).card;
    const DeckTheme theme = DeckTheme::paperLight();
    const BuildStep longRow
        = buildStep(BuildStep::Kind::Command, QStringLiteral("Installed every package the page needs"));
    const BuildStep edit = buildStep(BuildStep::Kind::Edit, QStringLiteral("index.html"));
    const BuildStep tests = buildStep(BuildStep::Kind::Command, QStringLiteral("npm test"));
    FaceData before = withLive(running);
    before.build->live.recent = { longRow, edit, tests };
    FaceData after = before;
    after.build->live.headline = QStringLiteral("Checking the page\u2026");
    after.build->live.recent
        = { edit, tests, buildStep(BuildStep::Kind::Command, QStringLiteral("npm run build")) };
    const FaceLayout was(before, theme);
    const FaceLayout now(after, theme);
    ASSERT_TRUE(was.parts().liveSteps && now.parts().liveSteps);

    // departures compares a layout with the last Trail. A card seen first has nothing leaving;
    // afterwards the replaced headline and the row that left become two Leaving entries stamped at
    // 5.
    const BuildMotion::Trail seen = BuildMotion::departures(was, {}, 1);
    EXPECT_TRUE(seen.leaving.isEmpty()) << "a card seen first has nothing leaving";
    const BuildMotion::Trail trail = BuildMotion::departures(now, seen, 5);
    ASSERT_EQ(trail.leaving.size(), 2) << "the old headline and the row that left";
    // Arrival times go from was, seen first at 1, to now at 5, so the new row arrives as the
    // others leave.
    const QHash<QString, double> came
        = BuildMotion::arrivals(now, BuildMotion::arrivals(was, {}, 1, true), 5, false);

    const QImage still = paintFace(now, theme.card);
    const auto at = [&](double seconds, bool leaving, bool reduce = false) {
        QImage image = still;
        QPainter painter(&image);
        BuildMotion::Moment moment { seconds, started, reduce, came,
            leaving ? trail.leaving : QList<BuildMotion::Leaving>() };
        BuildMotion::paint(painter, now, moment);
        return image;
    };
    const auto inkIn = [&](const QImage& image, const QRect& area) {
        int count = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                count += qGray(image.pixel(x, y)) < qGray(theme.card.rgb()) - 60 ? 1 : 0;
        return count;
    };
    // The long row stood in the first slot; what stands there now is short, so the
    // ink past its end is the leaving row's alone.
    const QRect beyond = was.parts().liveSteps->rows.first().rect.toAlignedRect().adjusted(150, 0, 0, 0);
    EXPECT_EQ(inkIn(still, beyond), 0);
    const double early = 5 + BuildMotion::rowFadeSeconds * 0.1;
    EXPECT_GT(inkIn(at(early, true), beyond), 10) << "the row that left, still fading";
    EXPECT_EQ(inkIn(at(5 + BuildMotion::rowFadeSeconds, true), beyond), 0) << "gone once faded";
    EXPECT_EQ(inkIn(at(early, true, true), beyond), 0) << "Reduce Motion: gone at once";
    // rowsArriving holds while anything is still leaving, even with no arrival times given.
    EXPECT_TRUE(BuildMotion::rowsArriving(now, { early, started, false, {}, trail.leaving }));
    // A Trail passed back in once its fade has run drops every leaver.
    EXPECT_TRUE(BuildMotion::departures(now, trail, 5 + BuildMotion::rowFadeSeconds).leaving.isEmpty());

    // The old headline over the new one as it comes in.
    const LiveSteps::Layout& block = *now.parts().liveSteps;
    // 3 points taller to take in the old headline as it sinks.
    const QRect headline
        = QRectF(block.headlineAt, QSizeF(block.rect.width(), block.headline.height() + 3)).toAlignedRect();
    EXPECT_GT(inkIn(at(early, true), headline), inkIn(at(early, false), headline) + 20)
        << "the replaced headline, still fading";
}

// From one hour on the clock reads hours too, and the row makes room for them: the clock
// never runs into the step count.
TEST(BuildParts, PastTheHourTheClockKeepsClearOfTheStepCount)
{
    Card running = buildSamples().at(1).card;
    const DeckTheme theme = DeckTheme::paperLight();
    // An empty project is used, and no live build. hours turns on at 3600 seconds, not at 3599,
    // and a Done run gets no live part.
    const Project deck;
    for (const auto& [seconds, hours] : { std::pair { 3599, false }, std::pair { 3600, true } }) {
        const std::optional<BuildLive> live
            = BuildLive::of(running, BuildRun::Status::Running, deck, nullptr, started.addSecs(seconds));
        ASSERT_TRUE(live);
        EXPECT_EQ(live->hours, hours) << seconds;
    }
    EXPECT_FALSE(BuildLive::of(running, BuildRun::Status::Done, deck, nullptr, started));

    FaceData data = withLive(running);
    // hours is set directly, so the footer lays out room for the clock's longer form.
    data.build->live.hours = true;
    const FaceLayout layout(data, theme);
    ASSERT_TRUE(layout.parts().runningFooter && layout.parts().runningFooter->clock);
    const RunningFooter::Layout& footer = *layout.parts().runningFooter;
    // The clock alone, as it ticks over the card's image: its last ink stands clear of
    // where the image writes "3 steps".
    QImage clock(int(layout.width()), int(std::ceil(layout.height())), QImage::Format_RGB32);
    clock.fill(theme.card);
    {
        QPainter painter(&clock);
        RunningFooter::paintClock(painter, footer, theme, started.addSecs(3723));
    }
    const QImage still = paintFace(layout, theme.card);
    // The clock's row band, two pixels taller at top and bottom.
    const QRect band = footer.clock->toAlignedRect().adjusted(0, -2, 0, 2);
    const auto lastInk = [&](const QImage& image, int from, int to) {
        int last = -1;
        for (int x = from; x < to; ++x)
            for (int y = band.top(); y <= band.bottom(); ++y)
                if (qGray(image.pixel(x, y)) < qGray(theme.card.rgb()) - 40)
                    last = x;
        return last;
    };
    // stateAt is where the step count begins, and the still image must have ink within 30 points
    // after it.
    const int stateAt = int(footer.stateAt.x());
    ASSERT_GT(lastInk(still, stateAt, stateAt + 30), stateAt) << "the step count is written";
    const int clockEnd = lastInk(clock, band.left(), int(layout.width()));
    ASSERT_GT(clockEnd, band.left()) << "1:02:03 is painted";
    EXPECT_LT(clockEnd, stateAt - 3) << "the clock ends before the step count begins";
}

// A finished card names its one file with its chip, light and dark.
TEST(BuildParts, FinishedCardShowsItsFileChips)
{
    // Index 3, the done sample, with one added file.
    const Card done = buildSamples().at(3).card;
    for (const DeckTheme& theme : { DeckTheme::paperLight(), DeckTheme::paperDark() }) {
        SCOPED_TRACE(theme.isDark ? "dark" : "light");
        const FaceLayout layout(FaceData(done), theme);
        ASSERT_TRUE(layout.parts().resultStrip);
        const BuildResultStrip::Layout& strip = *layout.parts().resultStrip;
        ASSERT_EQ(strip.files.size(), 1);
        EXPECT_EQ(strip.files.first().name.text(), "index.html");
        EXPECT_EQ(strip.files.first().path, "site/index.html");
        EXPECT_EQ(strip.texts.first().text.text(), "1 file");
        const QImage image = paintFace(layout, theme.card);
        // The added file's dot must be within 20 of the gain colour in both green and red.
        const QColor dot = image.pixelColor(strip.files.first().dot.center().toPoint());
        EXPECT_NEAR(dot.green(), theme.gain().green(), 20) << "an added file's dot in the gain colour";
        EXPECT_NEAR(dot.red(), theme.gain().red(), 20);
        const QRectF name = QRectF(strip.files.first().nameAt,
            QSizeF(strip.files.first().name.naturalWidth(), strip.files.first().name.height()));
        int ink = 0;
        // The chip's own colour, taken two points in from its corner, is what the name's pixels
        // are counted against.
        const QColor chip = image.pixelColor(strip.files.first().rect.topLeft().toPoint() + QPoint(2, 2));
        for (int y = int(name.top()); y < int(name.bottom()); ++y)
            for (int x = int(name.left()); x < int(name.right()); ++x)
                ink += image.pixelColor(x, y) != chip ? 1 : 0;
        EXPECT_GT(ink, 20) << "the name is written on the chip";
    }
}

// A page check that couldn't be made here reads as neither passed nor failed: no "Fix"
// chip, and its mark and line in the muted ink, never the problem colour.
TEST(BuildParts, APageNotCheckedIsNeitherAPassNorAFailure)
{
    Card done = buildSamples().at(3).card;
    // Tests passed and Page was not checked, so nothing has failed and no Fix chip may appear.
    BuildCheck page { QStringLiteral("Page"), false, {}, {} };
    page.notChecked = true;
    done.build->checks = QList<BuildCheck> { BuildCheck { QStringLiteral("Tests"), true, {}, {} }, page };
    for (const DeckTheme& theme : { DeckTheme::paperLight(), DeckTheme::paperDark() }) {
        SCOPED_TRACE(theme.isDark ? "dark" : "light");
        const FaceLayout layout(FaceData(done), theme);
        ASSERT_TRUE(layout.parts().resultStrip);
        const BuildResultStrip::Layout& strip = *layout.parts().resultStrip;
        EXPECT_FALSE(std::any_of(strip.chips.begin(), strip.chips.end(),
            [](const CardChip::Layout& chip) { return chip.command == CommandID::FixBuildChecks; }));
        ASSERT_EQ(strip.checks.size(), 2);
        const QImage image = paintFace(layout, theme.card);
        // The ring's left edge, half way down: the mark's ink.
        const QRectF icon = strip.checks.at(1).icon;
        // Walks the left half of the icon's middle row and keeps the pixel farthest in lightness
        // from the paper.
        QColor darkest = theme.card;
        for (int x = int(icon.left()); x <= int(icon.center().x()); ++x) {
            const QColor c = image.pixelColor(x, int(icon.center().y()));
            if (std::abs(c.lightness() - theme.card.lightness())
                > std::abs(darkest.lightness() - theme.card.lightness()))
                darkest = c;
        }
        EXPECT_NE(darkest, theme.card) << "the mark is drawn";
        // Muted ink is close to grey, so its red-blue gap must be under half the problem colour's
        // gap.
        EXPECT_LT(std::abs(darkest.red() - darkest.blue()),
            std::abs(theme.problem().red() - theme.problem().blue()) / 2)
            << "in the muted ink, not the problem colour";
    }
}

// The parts that only explain themselves (a file chip, a check, the checks not shown, the
// untracked note, the plan bar) give their help under the pointer and do nothing when
// pressed.
TEST(BuildParts, QuietPartsExplainThemselvesUnderThePointer)
{
    ManualClock clock;
    // untracked drops the after snapshot, the changes and the checks, so the strip shows its note
    // about changes not being tracked.
    Card untracked = buildSamples().at(3).card;
    untracked.build->after.reset();
    untracked.build->changes.clear();
    untracked.build->checks.reset();
    const FaceData done = FaceData(buildSamples().at(3).card);
    const FaceData running = withLive(buildSamples().at(1).card);
    const FaceData bare = FaceData(untracked);
    auto textRect = [](const FaceText& text, QPointF at) {
        return QRectF(at, QSizeF(text.naturalWidth(), text.height()));
    };
    auto stripText = [&](const FaceData& data, const QString& text) {
        const FaceLayout layout(data, DeckTheme::paperLight());
        for (const BuildResultStrip::Text& line : layout.parts().resultStrip->texts)
            if (line.text.text() == text)
                return textRect(line.text, line.at);
        ADD_FAILURE() << "no text " << text.toStdString();
        return QRectF();
    };
    // check(i) gives the text box of the done card's i-th check: 0 is Tests, which has no detail,
    // and 1 is Lint with "2 problems".
    auto check = [&](int i) {
        const FaceLayout layout(done, DeckTheme::paperLight());
        const BuildResultStrip::Check& line = layout.parts().resultStrip->checks.at(i);
        return textRect(line.line.text, line.line.at);
    };
    const FaceLayout doneLayout(done, DeckTheme::paperLight());
    const FaceLayout runningLayout(running, DeckTheme::paperLight());
    ASSERT_TRUE(runningLayout.parts().runningFooter);
    const struct {
        const char* name;
        // A reference into data that outlives the case array.
        const FaceData& data;
        QPointF point;
        QString help;
    } cases[] = {
        { "file chip", done, doneLayout.parts().resultStrip->files.first().rect.center(), "site/index.html" },
        { "check without detail", done, check(0).center(), "Checked by Quillhaven after the run" },
        { "check with detail", done, check(1).center(), "2 problems" },
        { "checks not shown", done, stripText(done, "+1").center(), "Open the card to see every check" },
        { "untracked note", bare, stripText(bare, "Changes weren't tracked for this folder").center(),
            "Undo and the list of changes need git, and a folder under 20,000 files and 600 MB." },
        { "plan bar", running, runningLayout.parts().runningFooter->plan.rect.center(),
            "1 of 3 planned steps done" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasCard::Inputs inputs;
        inputs.data = c.data;
        inputs.theme = DeckTheme::paperLight();
        // A view over each case's data. The control found at the point must give the expected
        // help, must not act, and must give no command when pressed.
        const CanvasCard view(inputs, clock);
        const FaceControl control = view.controlAt(c.point);
        EXPECT_EQ(view.helpText(control), c.help);
        EXPECT_FALSE(control.acts());
        EXPECT_FALSE(view.press(control, Qt::NoModifier));
    }
}
// Writes a sheet of build cards in each state, their moving marks caught mid-way, for a
// person to look at.
TEST(BuildParts, WritesSpecimens)
{
    // The specimen folder is made if it is missing.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR)));
    const QList<BuildSample> samples = buildSamples();
    for (const DeckTheme& theme : { DeckTheme::paperLight(), DeckTheme::paperDark() }) {
        const double scale = 2;
        // Four cards to a row, with the rows rounded up: 11 samples make 3 rows of 360 by 700
        // points, drawn at twice that size.
        const int rows = int(samples.size() + 3) / 4;
        QImage sheet(int(4 * 360 * scale), int(rows * 700 * scale), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(theme.canvas);
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        ManualClock clock;
        for (int i = 0; i < samples.size(); ++i) {
            const FaceData data = withLive(samples.at(i).card);
            const FaceLayout layout(data, theme);
            CanvasCard::Inputs inputs { data, QPointF(), layout.height(), CardRenderState(), std::nullopt,
                theme, DealStyle::Gentle };
            const CanvasCard card(inputs, clock);
            painter.save();
            // Each card sits 30 points in from the corner of its cell.
            painter.translate((i % 4) * 360 + 30, (i / 4) * 700 + 30);
            card.paint(painter);
            // The moving marks at 0.4 of the streak's period, and the clock at 67 seconds.
            BuildMotion::paint(
                painter, card.layout(), { WorkingEdge::period * 0.4, started.addSecs(67), false });
            painter.restore();
        }
        painter.end();
        EXPECT_TRUE(sheet.save(QStringLiteral(QH_SPECIMEN_DIR "/build-faces-%1.png")
                                   .arg(theme.isDark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }
}

} // namespace

namespace sessiontest {
namespace {

// "Undo" on a finished card's strip runs the undo command of the list, which hands the
// card's undo to the build side; "Redo" on an undone one the redo command.
TEST(BuildParts, StripChipsRunTheirCommands)
{
    // FakeHost records the build actions the session hands it. undone is a copy of done, so it
    // gets a new id to take its own place in the deck.
    FakeHost host;
    ManualClock clock;
    Project deck;
    Card done = buildSamples().at(3).card;
    Card undone = buildSamples().at(6).card;
    undone.id = QUuid::createUuid();
    deck.cards.insert(done.id, done);
    deck.cards.insert(undone.id, undone);
    ProjectSession session(deck, host, clock, &host);

    // Finds a chip by its title, presses its centre as a person would, and applies the resulting
    // command to the session. The test fails when no chip has that title.
    auto click = [&](const Card& card, const QString& title) {
        CanvasCard::Inputs inputs;
        inputs.data = FaceData(card);
        inputs.theme = DeckTheme::paperLight();
        const CanvasCard view(inputs, clock);
        const QList<CardChip::Layout>& chips = view.layout().parts().buildChips;
        for (const CardChip::Layout& chip : chips) {
            if (chip.title.text() != title)
                continue;
            const FaceControl control = view.controlAt(chip.rect.center());
            EXPECT_EQ(control.kind, FaceControl::Kind::BuildChip);
            EXPECT_FALSE(view.helpText(control).isEmpty());
            const std::optional<CardCommand> command = view.press(control, Qt::NoModifier);
            return command && command->apply(session);
        }
        ADD_FAILURE() << "no chip " << title.toStdString();
        return false;
    };
    EXPECT_TRUE(click(done, QStringLiteral("Undo")));
    EXPECT_TRUE(click(undone, QStringLiteral("Redo")));
    EXPECT_TRUE(click(done, QStringLiteral("Folder")));
    // The host must receive each action, in the order pressed, with the id of the card it came
    // from.
    const QList<std::pair<QUuid, BuildActionKind>> expected = { { done.id, BuildActionKind::Undo },
        { undone.id, BuildActionKind::Redo }, { done.id, BuildActionKind::ShowFolder } };
    EXPECT_EQ(host.buildActions, expected);
    // The chips are worded as the command list words them on a face.
    EXPECT_EQ(CardChip::title(CommandID::UndoBuild), "Undo");
    EXPECT_EQ(CardChip::title(CommandID::StopBuild), "Stop");
}

} // namespace
} // namespace sessiontest
} // namespace qh
