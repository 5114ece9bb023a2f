#include "../ThreadClock.h"
#include "BenchLibrary.h"
#include "BigDeck.h"
#include "Chrome/ChromeLayer.h"
#include "Chrome/SearchControl.h"
#include "Design/Theme/DeckTheme.h"
#include "Session/FoldedCards.h"
#include "Session/ProjectSession.h"
#include "Session/SessionOverlays.h"
#include "Store/ProjectStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <future>
#include <vector>

namespace qh {
namespace {

const QString typedQuery = QStringLiteral("renewal discount");

// A deck of `count` cards of which every `every`th asks about a renewal discount.
Project searchedDeck(int count, int every, const QString& name)
{
    Project deck = bench::bigDeck(count);
    deck.name = name;
    for (const QUuid& id : deck.cards.keys())
        deck.cards.update(id, [every](Card& card) {
            if (card.serial > 0 && card.serial % every == 0)
                card.title = QStringLiteral("Would a renewal discount keep card %1?").arg(card.serial);
        });
    return deck;
}

// The open deck of 500 cards and `others` decks of 200 beside it, seeded; the open deck is
// the newest, so the model opens it.
QUuid seedLibrary(bench::BenchLibrary& library, int others)
{
    Project open = searchedDeck(500, 25, QStringLiteral("Open"));
    QList<Project> decks;
    for (int i = 0; i < others; ++i) {
        decks.append(searchedDeck(200, 20, QStringLiteral("Deck %1").arg(i)));
        decks.back().updatedAt = bench::someTime.addSecs(-1 - i);
    }
    open.updatedAt = bench::someTime.addSecs(60);
    decks.append(open);
    library.seed(decks);
    return open.id;
}

// Runs the event loop, sleeping while there is nothing to do, until `done` holds. The
// library's answers arrive as events and wake the loop, so no fast timer wakes the GUI
// thread while it waits (its time per key would count the waiting, longer for the larger
// library); a slow timer only guards against a wake that never comes.
void waitIdle(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    QTimer guard;
    guard.start(50);
    while (!done() && waited.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop for `ms` milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Typing {
    double guiSecondsPerKey = 0;
    double lastKeyToOthersSeconds = 0; // with keys 30 ms apart
    double idleSearchSeconds = 0; // one search of the whole query on the idle store
};

// Types the query into the search field key by key, twice: once waiting for each key's
// answer (the GUI thread's processor time per key), once with keys 30 ms apart (the time
// from the last key to its rows of other decks).
Typing typeSearchInto(int otherDecks)
{
    bench::BenchLibrary library;
    const QUuid openID = seedLibrary(library, otherDecks);
    std::unique_ptr<AppModel> model = library.openApp();
    AppModel& app = *model;
    bench::BenchLibrary::openAndWait(app, openID);
    ProjectSession& session = *app.session();
    SearchControl control(app, session, DeckTheme::paperLight());
    control.resize(240, 30);
    control.show();
    session.overlays().openSearch();

    Typing typing;
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        session.overlays().closeSearch();
        session.overlays().openSearch();
        waitIdle([&] { return !app.isWorking(); });
        const double start = bench::threadSeconds();
        for (qsizetype k = 1; k <= typedQuery.size(); ++k) {
            session.overlays().setSearchQuery(typedQuery.left(k));
            waitIdle([&] { return !app.isWorking(); });
        }
        typing.guiSecondsPerKey += (bench::threadSeconds() - start) / double(typedQuery.size());
    }
    typing.guiSecondsPerKey /= rounds;

    std::vector<double> latencies;
    for (int round = 0; round < rounds; ++round) {
        session.overlays().closeSearch();
        session.overlays().openSearch();
        waitIdle([&] { return !app.isWorking(); });
        for (qsizetype k = 1; k < typedQuery.size(); ++k) {
            session.overlays().setSearchQuery(typedQuery.left(k));
            runFor(30);
        }
        QElapsedTimer timer;
        timer.start();
        session.overlays().setSearchQuery(typedQuery);
        waitIdle([&] { return !control.elsewhere().isEmpty(); });
        latencies.push_back(timer.nsecsElapsed() / 1e9);
        waitIdle([&] { return !app.isWorking(); });
    }
    std::sort(latencies.begin(), latencies.end());
    typing.lastKeyToOthersSeconds = latencies[latencies.size() / 2];

    std::vector<double> idle;
    ProjectStore* store = app.store();
    for (int round = 0; round < rounds; ++round) {
        idle.push_back(std::async(std::launch::async, [&] {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(
                store->search(typedQuery, AppModel::otherDeckHits, openID, CancellationToken::none()));
            return timer.nsecsElapsed() / 1e9;
        }).get());
    }
    std::sort(idle.begin(), idle.end());
    typing.idleSearchSeconds = idle[idle.size() / 2];
    session.overlays().closeSearch();
    return typing;
}

// Typing "renewal discount" key by key over an open deck of 500 cards, in a library of
// 200 decks of 200 cards, against a library of the open deck and one other: the GUI
// thread's time per key (target ratio <= 1.25). Then with keys 30 ms apart, the time from
// the last key to its rows of other decks against one search of the whole query on the
// idle store (target ratio_latency <= 2.5).
void BM_SearchWhileTyping(benchmark::State& state)
{
    Typing big;
    Typing small;
    for (auto _ : state) {
        small = typeSearchInto(1);
        big = typeSearchInto(199);
    }
    state.counters["gui_ms_per_key"] = big.guiSecondsPerKey * 1e3;
    state.counters["floor_gui_ms_per_key"] = small.guiSecondsPerKey * 1e3;
    state.counters["ratio"] = big.guiSecondsPerKey / small.guiSecondsPerKey;
    state.counters["last_key_to_others_ms"] = big.lastKeyToOthersSeconds * 1e3;
    state.counters["idle_search_ms"] = big.idleSearchSeconds * 1e3;
    state.counters["ratio_latency"] = big.lastKeyToOthersSeconds / big.idleSearchSeconds;
}
BENCHMARK(BM_SearchWhileTyping)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reported: the open deck's matches recomputed for each key of the query at 10,000 cards
// (and the folding of its texts, once per change of the deck), and closing the projects
// popover over that deck.
void BM_SearchInLargeDeck(benchmark::State& state)
{
    const Project deck = searchedDeck(10'000, 25, QStringLiteral("Large"));
    std::vector<double> perKey;
    std::vector<double> folds;
    for (auto _ : state) {
        // The texts are folded once per deck revision, then each key only matches.
        QElapsedTimer folding;
        folding.start();
        const FoldedCards folded(deck);
        folds.push_back(folding.nsecsElapsed() / 1e9);
        for (qsizetype k = 1; k <= typedQuery.size(); ++k) {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(folded.matches(deck, typedQuery.left(k)));
            perKey.push_back(timer.nsecsElapsed() / 1e9);
        }
    }
    std::sort(perKey.begin(), perKey.end());
    std::sort(folds.begin(), folds.end());
    state.counters["matches_ms_per_key"] = perKey[perKey.size() / 2] * 1e3;
    state.counters["fold_ms"] = folds[folds.size() / 2] * 1e3;

    bench::BenchLibrary library;
    library.seed({ deck });
    std::unique_ptr<AppModel> model = library.openApp();
    AppModel& app = *model;
    bench::BenchLibrary::openAndWait(app, deck.id);
    ChromeLayer chrome(app, *app.session(), DeckTheme::paperLight());
    chrome.resize(1200, 800);
    chrome.show();
    std::vector<double> closes;
    for (int round = 0; round < 5; ++round) {
        chrome.setShowProjects(true);
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        chrome.setShowProjects(false);
        QCoreApplication::processEvents();
        closes.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(closes.begin(), closes.end());
    state.counters["close_projects_ms"] = closes[closes.size() / 2] * 1e3;
}
BENCHMARK(BM_SearchInLargeDeck)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
