#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "BenchLibrary.h"
#include "BigDeck.h"
#include "Canvas/CanvasWidget.h"
#include "Chrome/ChromeLayer.h"
#include "Chrome/ChromeShade.h"
#include "Dock/ContextStrip.h"
#include "Dock/DockLayer.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "app/Session/SessionStage.h"
#include "support/KeychainInMemory.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace qh {
namespace {

class DockBenchHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }
};

// The big deck as a settled deck holds it, each card hanging from the card 100 serials
// before it (the first row from its left neighbour), so paths run 100 cards deep.
Project settledBigDeck(int count)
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

const QSize dockFullHd(1920, 1080);

QUuid dockCardWithSerial(const Project& deck, qint64 serial)
{
    for (const Card& card : deck.cards) {
        if (card.serial == serial)
            return card.id;
    }
    return {};
}

// A session of the big deck with the table and, when asked, the dock's band over it.
struct DockTable {
    explicit DockTable(bool band)
        : session(settledBigDeck(10000), host, clock)
        , store(dir.filePath(QStringLiteral("Settings.json")), {})
        , prefs(store, keychain)
    {
        prefs.setShowHints(true);
        session.navigator().resizeViewport(QSizeF(dockFullHd));
        session.navigator().placeCamera(Camera { 16000, 13000, 1 });
        window.resize(dockFullHd);
        canvas = new CanvasWidget(session, &window);
        canvas->resize(dockFullHd);
        if (band) {
            dock = new DockLayer(session, prefs, DeckTheme::paperLight(), {}, &window);
            dock->resize(dockFullHd);
        }
        image = QImage(dockFullHd, QImage::Format_RGB32);
        session.navigator().selectOnly(cardAt(5050));
    }
    QUuid cardAt(qint64 serial) const { return dockCardWithSerial(session.project(), serial); }

    DockBenchHost host;
    ManualClock clock;
    ProjectSession session;
    QTemporaryDir dir;
    SettingsStore store;
    KeychainInMemory keychain;
    Preferences prefs;
    QWidget window;
    CanvasWidget* canvas = nullptr;
    DockLayer* dock = nullptr;
    QImage image;
};

// The same deck under the whole chrome as the deck's view stacks it: the shade (the
// gradients and the shadows), then the top bar, the dock band with the strip and the
// trail of a focused card, and the open legend.
struct ChromeTable {
    ChromeTable()
        : app(library.openApp())
        , session(settledBigDeck(10000), host, clock)
    {
        Preferences& prefs = app->prefs();
        prefs.setShowHints(true);
        prefs.setCanvasKeyMinimized(false);
        session.navigator().resizeViewport(QSizeF(dockFullHd));
        session.navigator().placeCamera(Camera { 16000, 13000, 1 });
        window.resize(dockFullHd);
        canvas = new CanvasWidget(session, &window);
        canvas->resize(dockFullHd);
        const DeckTheme theme = DeckTheme::paperLight();
        ChromeServices services;
        services.dock = [&prefs](ProjectSession& s, const DeckTheme& t) -> QWidget* {
            return new DockLayer(s, prefs, t, {});
        };
        chrome = new ChromeLayer(*app, session, theme, services, &window);
        shade = new ChromeShade(session, *chrome, theme, &window);
        shade->resize(dockFullHd);
        chrome->resize(dockFullHd);
        chrome->raise();
        session.navigator().selectOnly(dockCardWithSerial(session.project(), 5050));
        window.show();
        bench::BenchLibrary::waitFor([&] { return chrome->isVisible(); });
        QCoreApplication::processEvents();
        image = QImage(dockFullHd, QImage::Format_RGB32);
    }

    bench::BenchLibrary library;
    std::unique_ptr<AppModel> app;
    DockBenchHost host;
    ManualClock clock;
    ProjectSession session;
    QWidget window;
    CanvasWidget* canvas = nullptr;
    ChromeShade* shade = nullptr;
    ChromeLayer* chrome = nullptr;
    QImage image;
};

// The floor and the measured work, taken in turns and each at its quickest, so a busy
// machine slows neither more than the other.
struct DockTimings {
    double floor;
    double measured;
};

template<class Floor, class Measured>
DockTimings quickestInTurns(int times, Floor&& floor, Measured&& measured)
{
    DockTimings best { 1e9, 1e9 };
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        floor();
        best.floor = std::min(best.floor, timer.nsecsElapsed() / 1e9);
        timer.restart();
        measured();
        best.measured = std::min(best.measured, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

// A 1920 × 1080 frame of the 10,000-card deck at scale 1 with the dock, the strip and
// the trail of a focused card over it, against the canvas frame alone, measured in the
// same run. ratio <= 1.3.
void BM_DockOverCanvasFrame(benchmark::State& state)
{
    DockTable table(true);
    table.window.render(&table.image);
    table.canvas->render(&table.image); // warm
    for (auto _ : state)
        table.window.render(&table.image);
    const DockTimings t = quickestInTurns(
        30, [&] { table.canvas->render(&table.image); }, [&] { table.window.render(&table.image); });
    state.counters["floor_ms"] = t.floor * 1e3;
    state.counters["ratio"] = t.measured / t.floor;
}
BENCHMARK(BM_DockOverCanvasFrame)->Unit(benchmark::kMillisecond);

// A 1920 × 1080 frame of the 10,000-card deck at scale 1 under the whole chrome (the
// gradients, the bar, the open legend, the dock, the strip and the trail of a focused
// card) against the canvas frame alone, measured in the same run. ratio <= 1.3.
void BM_WholeChromeOverCanvasFrame(benchmark::State& state)
{
    ChromeTable table;
    table.window.render(&table.image);
    table.canvas->render(&table.image); // warm
    for (auto _ : state)
        table.window.render(&table.image);
    const auto canvas = [&] { table.canvas->render(&table.image); };
    const auto frame = [&] { table.window.render(&table.image); };
    const DockTimings t = quickestInTurns(50, canvas, frame);
    state.counters["floor_ms"] = t.floor * 1e3;
    state.counters["ratio"] = t.measured / t.floor;
    // Where the time goes: the frame without the shade, and without any chrome.
    table.shade->hide();
    state.counters["no_shade_ms"] = quickestInTurns(30, canvas, frame).measured * 1e3;
    table.chrome->hide();
    state.counters["no_chrome_ms"] = quickestInTurns(30, canvas, frame).measured * 1e3;
}
BENCHMARK(BM_WholeChromeOverCanvasFrame)->Unit(benchmark::kMillisecond);

// Arrow-key focus moves on that deck with the hints and the trail showing, against the
// same moves with no band. ratio <= 1.15.
void BM_DockFocusMoves(benchmark::State& state)
{
    DockTable shown(true);
    DockTable bare(false);
    // Each key press is its own turn of the event loop, as in the program.
    const auto moves = [](DockTable& table) {
        for (int i = 0; i < 10; ++i) {
            table.session.navigator().moveFocus(
                i % 2 ? CardLayout::Direction::Left : CardLayout::Direction::Right);
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < 10; ++i) {
            table.session.navigator().moveFocus(
                i % 2 ? CardLayout::Direction::Up : CardLayout::Direction::Down);
            QCoreApplication::processEvents();
        }
    };
    moves(shown);
    moves(bare); // warm
    for (auto _ : state)
        moves(shown);
    // Enough turns that each side meets a quiet moment of a busy machine.
    const DockTimings t = quickestInTurns(
        25, [&] { moves(bare); }, [&] { moves(shown); });
    state.counters["floor_ms"] = t.floor * 1e3;
    state.counters["ratio"] = t.measured / t.floor;
}
BENCHMARK(BM_DockFocusMoves)->Unit(benchmark::kMillisecond);

// Laying out the strip's three renderings for a done build-run card. Reported.
void BM_StripRenderingsOfADoneRun(benchmark::State& state)
{
    DockTable table(false);
    const QUuid id = table.cardAt(5050);
    SessionStage::rewriteDeck(table.session, [&](Project& deck) {
        deck.cards.update(id, [](Card& card) {
            BuildRun run;
            run.folder = QStringLiteral("/nowhere");
            run.status = BuildRun::Status::Done;
            run.preview = QStringLiteral("index.html");
            run.before = QStringLiteral("a");
            run.after = QStringLiteral("b");
            run.changes = { FileChange {} };
            card.build = run;
        });
    });
    table.session.navigator().selectOnly(id);
    ContextStrip strip(table.session, DeckTheme::paperLight(), {});
    // A width that moves by a point makes the strip lay out its renderings again.
    int step = 0;
    for (auto _ : state)
        strip.setAvailableWidth(1920 + (step++ % 2));
}
BENCHMARK(BM_StripRenderingsOfADoneRun)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qh
