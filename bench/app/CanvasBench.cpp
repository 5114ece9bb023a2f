#include "BigDeck.h"
#include "Canvas/CanvasBands.h"
#include "Canvas/CanvasScene.h"
#include "Canvas/CanvasWidget.h"
#include "Session/CameraMath.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "support/ManualClock.h"

#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace qh {
namespace {

class CanvasBenchHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }
};

// The big deck as a settled deck holds it: measured and placed by hand, so opening
// neither measures nor tidies, each card hanging from the card above it (the first
// row from its left neighbour), so connectors are as short as a tidied deck's.
Project settledDeck(int count)
{
    Project deck = bench::bigDeck(count);
    QList<QUuid> bySerial(count);
    for (const Card& card : deck.cards)
        bySerial[card.serial] = card.id;
    for (const QUuid& id : deck.cards.keys())
        deck.cards.update(id, [&](Card& card) {
            if (card.serial >= 100)
                card.parentID = bySerial[card.serial - 100];
            else if (card.serial > 0)
                card.parentID = bySerial[card.serial - 1];
            card.userPositioned = true;
            card.metrics = Card::currentMetrics;
            card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
        });
    return deck;
}

const QSize fullHd(1920, 1080);
const Camera middle { 16000, 13000, 1 };

// A session and the table over it, painting into an image of the view's size.
struct Table {
    explicit Table(Project deck, Camera camera = middle)
        : session(std::move(deck), host, clock)
    {
        session.navigator().resizeViewport(QSizeF(fullHd));
        session.navigator().placeCamera(camera);
        canvas = std::make_unique<CanvasWidget>(session);
        canvas->resize(fullHd);
        image = QImage(fullHd, QImage::Format_RGB32);
    }
    void frame() { canvas->render(&image); }

    CanvasBenchHost host;
    ManualClock clock;
    ProjectSession session;
    std::unique_ptr<CanvasWidget> canvas;
    QImage image;
};

double secondsPerFrame(Table& table, int frames)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        table.frame();
    return timer.nsecsElapsed() / 1e9 / frames;
}

// The big table's deck cut down to the cards its cull rectangle lays out.
Project onlyLaidOut(const Table& big, const Camera& camera)
{
    const QRectF cull = CanvasBands::cull(CameraMath::visibleWorldRect(camera, QSizeF(fullHd)));
    Project only = big.session.project();
    for (const QUuid& id : only.cards.keys())
        if (!only.cards.find(id)->frame().intersects(cull))
            only.cards.remove(id);
    return only;
}

// Times warm frames of the big table and, as the floor in the same run, of a table
// holding only the cards laid out in the same view: the rest of the deck should cost
// nothing per frame.
void frameAgainstLaidOut(benchmark::State& state, const Camera& camera)
{
    Table big(settledDeck(10000), camera);
    const Project only = onlyLaidOut(big, camera);
    Table small(only, camera);
    big.frame();
    small.frame(); // warm
    for (auto _ : state)
        big.frame();
    const double floor = secondsPerFrame(small, 20);
    const double measured = secondsPerFrame(big, 20);
    state.counters["cards_in_view"] = double(only.cards.size());
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = measured / floor;
}

// A 1920 × 1080 frame at scale 1 of a 10,000-card deck, warm cache, over the same frame
// of a deck holding only the cards laid out in it. ratio <= 1.5.
void BM_CanvasFrameBigDeck(benchmark::State& state)
{
    frameAgainstLaidOut(state, middle);
}
BENCHMARK(BM_CanvasFrameBigDeck)->Unit(benchmark::kMillisecond);

// The table's first look at a tidied 10,000-card deck as a switch to it builds it: the
// cards, tree edges and links placed in the spatial indexes. It runs on the GUI thread
// before the deck's first frame, so it must stay well inside one stall's budget.
void BM_CanvasSceneBuild(benchmark::State& state)
{
    const PreparedDeck prepared = PreparedDeck::prepare(bench::bigDeck(10000));
    const Project& deck = prepared.project;
    state.counters["tidied"] = prepared.tidyShape ? 1 : 0;
    const QString theme = QStringLiteral("paper");
    for (auto _ : state) {
        CanvasScene scene;
        scene.sync(deck, theme);
        benchmark::DoNotOptimize(scene.revision());
        state.PauseTiming(); // the scene's teardown is not the build
        scene = CanvasScene();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CanvasSceneBuild)->Unit(benchmark::kMillisecond);

// The same frame with the card images painted afresh (a cold cache), for the record.
void BM_CanvasFrameCold(benchmark::State& state)
{
    Table big(settledDeck(10000));
    for (auto _ : state) {
        big.canvas->imageCache().clear();
        big.frame();
    }
}
BENCHMARK(BM_CanvasFrameCold)->Unit(benchmark::kMillisecond);

// The overview of 10,000 cards at 0.06 (all of it) and 0.18 (titles shown), against the
// 16.7 ms of a frame at 60 Hz.
void BM_CanvasOverview(benchmark::State& state)
{
    const double scale = double(state.range(0)) / 100;
    Table big(settledDeck(10000), Camera { 16000, 13000, scale });
    big.frame();
    for (auto _ : state)
        big.frame();
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_CanvasOverview)->Arg(6)->Arg(18)->Unit(benchmark::kMillisecond);

// Panning the overview of 10,000 cards at 0.06: each frame moves the camera 7.3 view
// points right and 3.65 down, back and forth over 584 points, against the 16.7 ms of a
// frame at 60 Hz; slowest_ms is the worst single frame.
void BM_CanvasOverviewPan(benchmark::State& state)
{
    constexpr double scale = 0.06;
    Table big(settledDeck(10000), Camera { 16000, 13000, scale });
    big.frame();
    int step = 0;
    double slowest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        ++step;
        const int leg = step % 160;
        const double dx = (leg < 80 ? leg : 160 - leg) * 7.3 / scale;
        timer.start();
        big.session.navigator().placeCamera(Camera { 16000 + dx, 13000 + dx / 2, scale });
        big.frame();
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
    }
    state.counters["frame_budget_ms"] = 16.7;
    // The frames that draw the map again, as a pan leaves the margin drawn around the view.
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_CanvasOverviewPan)->Unit(benchmark::kMillisecond);

// Zooming the overview of 10,000 cards around 0.06: every frame a new scale while the
// camera moves, the map kept at 0.06 drawn stretched and what a zoom out uncovers
// drawn straight, against the 16.7 ms of a frame at 60 Hz.
void BM_CanvasOverviewZoom(benchmark::State& state)
{
    Table big(settledDeck(10000), Camera { 16000, 13000, 0.06 });
    big.frame();
    int step = 0;
    for (auto _ : state) {
        ++step;
        const int leg = step % 40;
        const double scale = 0.055 + (leg < 20 ? leg : 40 - leg) * 0.0005;
        big.session.navigator().placeCamera(Camera { 16000, 13000, scale });
        big.frame();
    }
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_CanvasOverviewZoom)->Unit(benchmark::kMillisecond);

// A warm frame at 0.25, the title band with the most cards in view, over the same
// frame of a deck holding only the cards laid out in it. ratio <= 1.5.
void BM_CanvasFrameTitles(benchmark::State& state)
{
    frameAgainstLaidOut(state, Camera { 16000, 13000, 0.25 });
}
BENCHMARK(BM_CanvasFrameTitles)->Unit(benchmark::kMillisecond);

// One step of dragging 50 selected cards: the session's offsets and the frame that
// follows, over a frame of the same table standing still (the floor, measured in the
// same run). ratio <= 1.5.
void BM_CanvasDragStep(benchmark::State& state)
{
    Table big(settledDeck(10000));
    const QRectF visible = CameraMath::visibleWorldRect(middle, QSizeF(fullHd));
    QSet<QUuid> chosen;
    for (const Card& card : big.session.project().cards) {
        if (chosen.size() < 50 && card.frame().intersects(visible))
            chosen.insert(card.id);
    }
    // Selected as a marquee over them would.
    big.session.navigator().stretchMarquee(visible);
    big.session.navigator().endMarquee(chosen);
    const QUuid grabbed = *chosen.cbegin();
    big.frame();
    const double floor = secondsPerFrame(big, 20); // the same table standing still
    int step = 0;
    for (auto _ : state) {
        ++step;
        big.session.navigator().dragChanged(grabbed, QSizeF(step % 40, step % 30), false);
        big.frame();
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i) {
        ++step;
        big.session.navigator().dragChanged(grabbed, QSizeF(step % 40, step % 30), false);
        big.frame();
    }
    const double measured = timer.nsecsElapsed() / 1e9 / 20;
    big.session.navigator().dragEnded(grabbed);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_CanvasDragStep)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
