#include "BigDeck.h"
#include "BuildMode/LiveBuild.h"
#include "BuildSide/BuildState.h"
#include "Canvas/CanvasBands.h"
#include "Canvas/CanvasWidget.h"
#include "Canvas/WorldPainter.h"
#include "Session/CameraMath.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "app/Session/QuietBuilds.h"
#include "support/ManualClock.h"

#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

namespace qh {
namespace {

class FaceBenchHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    bool reduceMotion() const override { return false; } // the streak and the dots move
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }
};

// The running cards' builds, so that opening the deck doesn't mark them stopped.
class FaceBenchBuilds final : public QuietBuilds {
public:
    QList<RunningBuild> runningBuilds() const override { return running; }
    void stopBuild(const QUuid&) override { }

    QList<RunningBuild> running;
};

const QSize buildFullHd(1920, 1080);
// The smallest scale that still draws full faces, so that as many build cards as can be
// are in view with their live parts.
const Camera buildCamera { 16000, 13000, 0.7 };

BuildStep benchStep(int i)
{
    BuildStep step;
    step.id = QStringLiteral("s%1").arg(i);
    step.kind = i % 3 == 0 ? BuildStep::Kind::Edit : BuildStep::Kind::Command;
    step.title = QStringLiteral("npm run build --step %1").arg(i);
    step.state = BuildStep::State::Ok;
    step.at = bench::someTime;
    return step;
}

// The big deck, settled, with up to 100 of the cards in view carrying a build run: running,
// with their live builds published, or done with a changed file.
struct BuildTable {
    explicit BuildTable(bool running)
    {
        Project deck = bench::bigDeck(10000);
        // Each card hangs from the card above it, so connectors are as short as a
        // tidied deck's.
        QList<QUuid> bySerial(10000);
        for (const Card& card : deck.cards)
            bySerial[card.serial] = card.id;
        const QRectF view = CameraMath::visibleWorldRect(buildCamera, QSizeF(buildFullHd));
        QList<LiveBuild> lives;
        for (const QUuid& id : deck.cards.keys()) {
            deck.cards.update(id, [&](Card& card) {
                if (card.serial >= 100)
                    card.parentID = bySerial[card.serial - 100];
                else if (card.serial > 0)
                    card.parentID = bySerial[card.serial - 1];
                card.userPositioned = true;
                card.metrics = Card::currentMetrics;
                card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
                if (card.origin == CardOrigin::Root || builds.size() >= 100 || !view.intersects(card.frame()))
                    return;
                BuildRun run;
                run.folder = QStringLiteral("/tmp/site");
                run.startedAt = bench::someTime;
                run.steps = { benchStep(0), benchStep(1), benchStep(2) };
                run.status = running ? BuildRun::Status::Running : BuildRun::Status::Done;
                if (!running) {
                    run.endedAt = bench::someTime.addSecs(80);
                    run.changes
                        = { FileChange { QStringLiteral("index.html"), FileChange::Kind::Added, 40, 0 } };
                    run.before = QStringLiteral("a");
                    run.after = QStringLiteral("b");
                }
                card.build = run;
                card.doors.clear();
                builds.append(card.id);
                LiveBuild live;
                live.id = card.id;
                live.run = run;
                live.activity = QStringLiteral("Writing the page");
                lives.append(live);
            });
        }
        if (running)
            for (const QUuid& id : std::as_const(builds))
                runs.running.append(RunningBuild(id, deck.id));
        session = std::make_unique<ProjectSession>(std::move(deck), host, clock, &runs);
        session->navigator().resizeViewport(QSizeF(buildFullHd));
        session->navigator().placeCamera(buildCamera);
        canvas = std::make_unique<CanvasWidget>(*session);
        canvas->setBuildState(&state);
        canvas->resize(buildFullHd);
        if (running)
            state.publish(lives);
        image = QImage(buildFullHd, QImage::Format_RGB32);
    }
    void frame() { canvas->render(&image); }
    double secondsPerFrame(int frames)
    {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i)
            frame();
        return timer.nsecsElapsed() / 1e9 / frames;
    }

    FaceBenchHost host;
    FaceBenchBuilds runs;
    ManualClock clock;
    BuildState state;
    std::unique_ptr<ProjectSession> session;
    std::unique_ptr<CanvasWidget> canvas;
    QImage image;
    QList<QUuid> builds;
};

// A 1920 × 1080 frame of a 10,000-card deck with the build cards in view running (live
// steps, streaks, dots, clocks over their images) against the same frame with those runs
// done. ratio <= 1.3.
void BM_BuildCardsRunningFrame(benchmark::State& state)
{
    BuildTable running(true);
    BuildTable done(false);
    running.frame();
    done.frame(); // warm
    for (auto _ : state)
        running.frame();
    const double floor = done.secondsPerFrame(20);
    const double measured = running.secondsPerFrame(20);
    state.counters["build_cards_in_view"] = double(running.builds.size());
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_BuildCardsRunningFrame)->Unit(benchmark::kMillisecond);

// A streamed step reaching a running card in view (its face made again and the frame
// painted) against a frame that repaints one still card whose face changed. ratio <= 2;
// images_per_100_steps counts the card faces made again for 100 steps, half of which
// change only a step's output.
void BM_BuildStepReachesCard(benchmark::State& state)
{
    BuildTable table(true);
    table.frame();
    const QUuid card = table.builds.value(0);
    LiveBuild live = *table.state.run(card);
    int n = 3;
    auto step = [&] {
        // Every other event only adds output to the latest step, which the card doesn't show.
        if (n % 2 == 0)
            live.run.steps.last().output = QStringLiteral("output %1").arg(n);
        else
            live.run.steps.append(benchStep(n));
        ++n;
        QList<LiveBuild> runs = table.state.runs();
        for (LiveBuild& each : runs)
            if (each.id == card)
                each = live;
        table.state.publish(runs);
        table.frame();
    };
    for (auto _ : state)
        step();

    // The floor: one still card's face changes (kept and unkept) and the frame is painted.
    QUuid still;
    for (const Card& c : table.session->project().cards)
        if (!c.build && c.frame().intersects(CameraMath::visibleWorldRect(buildCamera, QSizeF(buildFullHd)))
            && c.origin != CardOrigin::Root) {
            still = c.id;
            break;
        }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i) {
        table.session->edits().toggleKeep({ still });
        table.frame();
    }
    const double floor = timer.nsecsElapsed() / 1e9 / 20;
    const qint64 before = table.canvas->world().faceChanges();
    timer.restart();
    for (int i = 0; i < 100; ++i)
        step();
    const double measured = timer.nsecsElapsed() / 1e9 / 100;
    state.counters["images_per_100_steps"] = double(table.canvas->world().faceChanges() - before);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_BuildStepReachesCard)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
