#include "App/AppModel.h"
#include "App/LookupPool.h"
#include "App/Preferences.h"
#include "Composer/ComposerBuildRow.h"
#include "Composer/RootComposer.h"
#include "Controls/SoftButton.h"
#include "Design/Theme/ThemeID.h"
#include "Settings/BuildSettings.h"

#include "BenchLibrary.h"
#include "StallWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace qh {
namespace {

// Claude Code installed and Codex not; every search counted, each taking `delayMs`.
struct CountedPrograms {
    std::shared_ptr<std::atomic<int>> searches = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> delayMs = std::make_shared<std::atomic<int>>(0);

    AgentPrograms programs() const
    {
        AgentPrograms agents = AgentPrograms::none();
        agents.find = [searches = searches, delayMs = delayMs](AgentKind kind) -> std::optional<QString> {
            ++*searches;
            if (const int delay = *delayMs)
                QThread::msleep(delay);
            if (kind == AgentKind::ClaudeCode)
                return QStringLiteral("/usr/local/bin/claude");
            return std::nullopt;
        };
        return agents;
    }
};

BuildSettings::Services quietServices()
{
    BuildSettings::Services services;
    services.lister = [](AgentKind, const QString&, bool, bool,
                          const CancellationToken&) -> Expected<AgentModelChoice::Entries, QString> {
        return AgentModelChoice::Entries {};
    };
    services.setUp = [](AgentKind, AgentSetup::Step, QObject*, AgentSetup::Told) {};
    return services;
}

// The Build pane and the composer in Build, shown side by side.
struct BuildViews {
    BuildViews(AppModel& app, const DeckTheme& theme)
        : pane(app.prefs(), theme, quietServices())
        , composer(app, *app.session(), theme.rootStyle(), [] {})
    {
        pane.resize(603, 1100);
        composer.adjustSize();
        pane.show();
        composer.show();
    }
    bool detected() const
    {
        return composer.buildRow()
            && composer.buildRow()->agentForm() != ComposerBuildRow::AgentItem::Looking;
    }
    void draw()
    {
        benchmark::DoNotOptimize(pane.grab());
        benchmark::DoNotOptimize(composer.grab());
    }

    BuildSettings pane;
    RootComposer composer;
};

void waitUntil(const std::function<bool()>& done)
{
    bench::BenchLibrary::waitFor(done);
}

// The programs' answers kept by the settings, as after a first detection.
void knowAgents(Preferences& prefs)
{
    for (const AgentKind kind : Preferences::builders())
        prefs.seekBuildPath(kind);
    waitUntil([&] {
        for (const AgentKind kind : Preferences::builders()) {
            if (!prefs.knownBuildPath(kind))
                return false;
        }
        return true;
    });
}

// The median of the times, in seconds.
double median(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return times.isEmpty() ? 0 : times.at(times.size() / 2);
}

// Seconds one drawing of the views takes.
double timedDraw(BuildViews& views)
{
    QElapsedTimer timer;
    timer.start();
    views.draw();
    return timer.nsecsElapsed() / 1e9;
}

// Drawing the Build pane and the composer's Build row 100 times once the views' own
// detection has answered, against drawing them once in views made with the agents
// already known: the views never look for a program while they draw, so each later
// drawing costs no more than the first. ratio = the median drawing after detection / the
// median single drawing of views made with the agents known, measured in the same run
// (medians, as other work shares the machine); searches_while_drawing must be 0.
void BM_BuildViewsDrawAfterDetection(benchmark::State& state)
{
    bench::BenchLibrary library;
    CountedPrograms programs;
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);
    QList<double> after;
    QList<double> known;
    int searchesWhileDrawing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<AppModel> app = library.openApp(true, programs.programs());
        app->prefs().setComposerBuilds(true);
        {
            // The views look for the programs themselves, on a worker.
            BuildViews views(*app, theme);
            waitUntil([&] { return views.detected(); });
            // The rows replaced on the answer go as the program's event loop lets them go.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            views.draw(); // laid out and shaped once
            const int before = *programs.searches;
            for (int i = 0; i < 100; ++i)
                after.append(timedDraw(views));
            searchesWhileDrawing += *programs.searches - before;
        }
        for (int round = 0; round < 5; ++round) {
            // The agents known before the views are made, then drawn once.
            app->prefs().recheckAgents();
            knowAgents(app->prefs());
            BuildViews views(*app, theme);
            views.draw();
            known.append(timedDraw(views));
        }
        app.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["after_detection_ms"] = median(after) * 1e3;
    state.counters["known_ms"] = median(known) * 1e3;
    state.counters["searches_while_drawing"] = searchesWhileDrawing;
    state.counters["ratio"] = median(after) / median(known);
}
BENCHMARK(BM_BuildViewsDrawAfterDetection)->Iterations(8)->Unit(benchmark::kMillisecond);

// "Check again" in the Build pane, with the composer's Build row shown too, while each
// program look-up takes 2 s as the login shell's PATH does on a first read: until the
// pane names the program found again. Reported: the longest stretch the GUI thread is
// busy without a break (target under 16 ms), and on standard error what fills each
// stretch longer than a frame.
void BM_CheckAgainWhileLookupTakesTwoSeconds(benchmark::State& state)
{
    bench::BenchLibrary library;
    CountedPrograms programs;
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);
    double longest = 0;
    double waited = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<AppModel> app = library.openApp(true, programs.programs());
        app->prefs().setComposerBuilds(true);
        auto views = std::make_unique<BuildViews>(*app, theme);
        waitUntil([&] { return views->detected(); });
        views->draw();
        *programs.delayMs = 2000;
        SoftButton* again = nullptr;
        for (SoftButton* button : views->pane.findChildren<SoftButton*>()) {
            if (button->label() == QStringLiteral("Check again") && button->isVisible())
                again = button;
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        bench::StallWatch watch;
        watch.span(QStringLiteral("Check again pressed"), [&] {
            if (again)
                again->click();
            else
                app->prefs().recheckAgents();
        });
        watch.runUntil([&] { return views->detected(); }, 20000);
        // A few more frames, as the person goes on using the window.
        watch.runUntil([&] { return timer.elapsed() > 2300; }, 5000);
        state.PauseTiming();
        waited += timer.nsecsElapsed() / 1e9;
        longest = std::max(longest, watch.longestMs());
        QTextStream(stderr) << "check again: longest GUI-thread stall "
                            << QString::number(watch.longestMs(), 'f', 1) << " ms\n"
                            << watch.report();
        *programs.delayMs = 0;
        views.reset();
        LookupPool::instance()->waitForDone();
        app.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["until_found_ms"] = waited / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_CheckAgainWhileLookupTakesTwoSeconds)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
