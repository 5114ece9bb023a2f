#include "App/AgentPrograms.h"
#include "App/DealerStore.h"
#include "App/LookupPool.h"
#include "App/Preferences.h"
#include "App/SettingsRouter.h"
#include "App/SettingsStore.h"
#include "Controls/SoftTextField.h"
#include "Design/Theme/ThemeID.h"
#include "Settings/DealerSettings.h"
#include "Settings/ModelSettings.h"
#include "Shell/SettingsWindow.h"
#include "support/KeychainInMemory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

namespace qh {
namespace {

// Agent lookups that take two seconds, or less once the bench lets them go.
class SlowLookups {
public:
    std::optional<QString> find()
    {
        wait();
        return QStringLiteral("/usr/bin/claude");
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_released.wait_for(lock, std::chrono::seconds(2), [this] { return m_free; });
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
};

// A key pressed and let go, as a person types it.
void typeKey(QWidget* target, Qt::Key key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// Settings on Claude Code whose program lookup and model list answer through `lookups`,
// or at once without them.
struct BenchSettings {
    explicit BenchSettings(SlowLookups* lookups)
        : store(folder.filePath(QStringLiteral("Settings.json")), {})
    {
        AgentPrograms agents = AgentPrograms::none();
        agents.find = [lookups](AgentKind) -> std::optional<QString> {
            return lookups ? lookups->find() : QStringLiteral("/usr/bin/claude");
        };
        prefs = std::make_unique<Preferences>(store, keys, agents);
        prefs->setAgentKind(AgentKind::ClaudeCode);
        services.fetchCatalog
            = [](const CancellationToken&) -> Expected<QList<ModelCatalog::Entry>, QString> {
            return QList<ModelCatalog::Entry> {};
        };
        services.listModels = [lookups](AgentKind, const QString&, bool, bool,
                                  const CancellationToken&) -> Expected<AgentModelChoice::Entries, QString> {
            if (lookups)
                lookups->wait();
            return AgentModelChoice::Entries { { QStringLiteral("opus"), QStringLiteral("Opus"),
                std::nullopt } };
        };
    }

    // Until the program's path is known to the settings, as after a first lookup.
    void answerLookups()
    {
        bool known = false;
        QObject receiver;
        prefs->lookUpAgentPath(&receiver, [&known](const std::optional<QString>&) { known = true; });
        const QDeadlineTimer deadline(10000);
        while (!known && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    QTemporaryDir folder;
    SettingsStore store;
    KeychainInMemory keys;
    std::unique_ptr<Preferences> prefs;
    ModelServices services;
};

// The settings window opened on Model until its first paint.
double openToFirstPaint(BenchSettings& settings, DealerStore& dealers)
{
    SettingsRouter router;
    SettingsView::Panes panes;
    panes.prefs = settings.prefs.get();
    panes.dealers = &dealers;
    panes.model = settings.services;
    QElapsedTimer timer;
    timer.start();
    SettingsWindow window(panes, router, DeckTheme::make(ThemeID::Paper, false));
    benchmark::DoNotOptimize(window.grab());
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The answers of the answered lookups land before the next opening.
    QCoreApplication::processEvents();
    return seconds;
}

// Opening the settings window on Model to its first paint while the card-writing
// program's lookup and its model list each take 2 s, against the same opening with both
// answered: the window never waits for them. ratio = waiting / answered, measured in the
// same run.
void BM_SettingsOpenWhileAgentLookupsWait(benchmark::State& state)
{
    QTemporaryDir folder;
    DealerStore dealers(folder.filePath(QStringLiteral("Dealers.json")), {});
    SlowLookups lookups;
    {
        BenchSettings warm(nullptr);
        openToFirstPaint(warm, dealers); // fonts and first-use caches
    }
    std::list<BenchSettings> waiting;

    double waitingSeconds = 0;
    double answeredSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Fresh settings, so nothing of a lookup is known yet.
        waiting.emplace_back(&lookups);
        state.ResumeTiming();
        waitingSeconds += openToFirstPaint(waiting.back(), dealers);
        state.PauseTiming();
        // Fresh settings too, whose program lookup has answered.
        BenchSettings answered(nullptr);
        answered.answerLookups();
        answeredSeconds += openToFirstPaint(answered, dealers);
        state.ResumeTiming();
    }
    lookups.release();
    LookupPool::instance()->waitForDone();
    QCoreApplication::processEvents();

    const double iterations = double(state.iterations());
    state.counters["waiting_ms"] = waitingSeconds / iterations * 1e3;
    state.counters["answered_ms"] = answeredSeconds / iterations * 1e3;
    state.counters["ratio"] = waitingSeconds / answeredSeconds;
}
BENCHMARK(BM_SettingsOpenWhileAgentLookupsWait)->Iterations(12)->Unit(benchmark::kMillisecond);

// One keystroke in the Dealers pane's name field with 200 custom lenses: the store takes
// the edit and rewrites its file, and the list shows the new name. The pane sits in a
// scroll area 900 high, as the settings window shows it (the list grows with its lenses
// and the pane scrolls), and the frame is what that area shows. Reported; ratio against
// the store's update alone (the same edit and file write, no pane), measured in the same
// run.
// Lets the dealer store's file writes, which run on its worker, come to an end.
void waitForSaves(DealerStore& dealers)
{
    bool done = false;
    dealers.afterSaves([&done] { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_DealerNameKeystrokeWith200Lenses(benchmark::State& state)
{
    BenchSettings settings(nullptr);
    QTemporaryDir folder;
    DealerStore dealers(folder.filePath(QStringLiteral("Dealers.json")), {});
    for (int i = 0; i < 200; ++i) {
        DealerProfile lens = dealers.add();
        lens.name = QStringLiteral("Lens %1").arg(i);
        lens.instructions = QStringLiteral("Look at the deck from side %1 and say what it misses.").arg(i);
        dealers.update(lens);
    }
    waitForSaves(dealers);
    const QString target = dealers.custom().at(100).id;
    QScrollArea view;
    view.setFrameShape(QFrame::NoFrame);
    view.setWidgetResizable(true);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* shown = new DealerSettings(*settings.prefs, dealers, DeckTheme::make(ThemeID::Paper, false));
    view.setWidget(shown);
    view.resize(shown->minimumSizeHint().width() + view.verticalScrollBar()->sizeHint().width(), 900);
    DealerSettings& pane = *shown;
    pane.select(target);
    QWidget* editor = pane.nameField()->editor();
    editor->setFocus();
    typeKey(editor, Qt::Key_End);
    view.grab(); // the papers' shadows are blurred once, when the pane first shows

    double keySeconds = 0;
    double storeSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        typeKey(editor, Qt::Key_A, QStringLiteral("a"));
        benchmark::DoNotOptimize(view.grab());
        keySeconds += timer.nsecsElapsed() / 1e9;

        state.PauseTiming();
        DealerProfile lens = dealers.profile(target);
        lens.name += u'b';
        waitForSaves(dealers);
        timer.restart();
        dealers.update(lens);
        waitForSaves(dealers);
        storeSeconds += timer.nsecsElapsed() / 1e9;
        pane.select(target);
        editor = pane.nameField()->editor();
        typeKey(editor, Qt::Key_End);
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["keystroke_ms"] = keySeconds / iterations * 1e3;
    state.counters["store_ms"] = storeSeconds / iterations * 1e3;
    state.counters["ratio"] = keySeconds / storeSeconds;
}
BENCHMARK(BM_DealerNameKeystrokeWith200Lenses)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
