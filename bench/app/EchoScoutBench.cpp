#include "BigDeck.h"
#include "Providers/AIProvider.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Store/ProjectStore.h"
#include "app/Session/SessionStage.h"
#include "support/ManualClock.h"
#include "support/OnDemandRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <thread>

namespace qh {
namespace {

// The model says yes to the first card of the shortlist, at once.
class EchoYes final : public AIProvider {
public:
    using AIProvider::complete;
    Expected<QString, AIError> complete(
        const AIRequest&, const PartialTextCallback&, const CancellationToken&) const override
    {
        return QStringLiteral(R"({"found": true, "from": "e1", "to": "", "cards": [{"type": "idea", )"
                              R"("title": "The rota again", "body": "The other deck settled on a rota.", )"
                              R"("doors": ["How did it work?"]}]})");
    }
};

class EchoBenchHost final : public SessionHost {
public:
    ProjectStore* store() const override { return library; }
    void setSummaries(QList<ProjectSummary>) override { }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return provider; }
    TaskRunner& taskRunner() const override { return runner; }
    DealingSettings dealingSettings() const override
    {
        DealingSettings settings;
        settings.echoes = true;
        return settings;
    }

    ProjectStore* library = nullptr;
    std::shared_ptr<const AIProvider> provider = std::make_shared<EchoYes>();
    mutable OnDemandRunner runner;
};

// Runs `work` on a thread of its own, as the pool would, and gives its seconds.
double onWorker(const std::function<void()>& work)
{
    QElapsedTimer timer;
    std::thread worker([&] {
        timer.start();
        work();
    });
    worker.join();
    return timer.nsecsElapsed() / 1e9;
}

double onGui(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// One echo scout after a walked door on a 10,000-card deck, against a library holding
// 2,000 kept cards of another deck: the GUI thread's share of the scout's whole time
// (the shortlist off the GUI thread, the question, the echo card placed). The model
// answers at once, so the share is the most it can be. Reported, no target.
void BM_EchoScoutGuiShare(benchmark::State& state)
{
    QTemporaryDir folder;
    std::unique_ptr<ProjectStore> store;
    onWorker([&] {
        auto opened = ProjectStore::open(folder.filePath(QStringLiteral("Library.sqlite")));
        if (opened)
            store = std::move(*opened);
    });
    if (!store) {
        state.SkipWithError("no library");
        return;
    }
    Project other = bench::bigDeck(2000);
    other.name = QStringLiteral("Supper club");
    for (const QUuid& id : other.cards.keys())
        other.cards.update(id, [](Card& card) { card.kept = true; });
    onWorker([&] { benchmark::DoNotOptimize(store->save(other)); });

    EchoBenchHost host;
    host.library = store.get();
    ManualClock clock;
    Project deck = bench::bigDeck(10'000);
    const QUuid walked = deck.cards.sortedKeys().back();
    ProjectSession session(std::move(deck), host, clock);
    QCoreApplication::processEvents();
    while (host.runner.waiting() > 0) { // the opening's own work, out of the timing
        onWorker([&] { host.runner.runNext(); });
        QCoreApplication::processEvents();
    }

    double gui = 0;
    double worker = 0;
    int echoes = 0;
    for (auto _ : state) {
        // Each round starts past the cooldown, with no echo excluded.
        SessionStage::changeWithoutUndo(session, [](Project& project) { project.lastEchoSerial.reset(); });
        const int before = session.project().cards.size();
        gui += onGui([&] { SessionStage::scoutEcho(session, walked); });
        while (host.runner.waiting() > 0) {
            worker += onWorker([&] { host.runner.runNext(); });
            gui += onGui([] { QCoreApplication::processEvents(); });
        }
        echoes += session.project().cards.size() > before;
    }
    const double rounds = double(state.iterations());
    state.counters["gui_ms"] = gui / rounds * 1e3;
    state.counters["worker_ms"] = worker / rounds * 1e3;
    state.counters["gui_share"] = gui / (gui + worker);
    state.counters["echoes"] = echoes / rounds;
}
BENCHMARK(BM_EchoScoutGuiShare)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
