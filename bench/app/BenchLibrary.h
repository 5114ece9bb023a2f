#pragma once

#include "App/AppModel.h"
#include "App/AppPrompts.h"
#include "Model/Project.h"
#include "Session/ProjectSession.h"
#include "Store/ProjectStore.h"
#include "support/KeychainInMemory.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace qh::bench {

// Answers every question of the application model without a dialog: stay, cancel.
class SilentPrompts final : public AppPrompts {
public:
    SaveFailureChoice askSaveFailure(const OpenDeck&) override { return SaveFailureChoice::Stay; }
    std::optional<QString> chooseExportFile(const QString&) override { return std::nullopt; }
    std::optional<QString> chooseImportFile() override { return std::nullopt; }
    std::optional<QString> chooseBackup(const QString&) override { return std::nullopt; }
    void showError(const QString&) override { }
    void showFolder(const QString&) override { }
};

// A library in a temporary folder, named by QUILLHAVEN_LIBRARY while this lives, with
// what an application model over it needs.
class BenchLibrary {
public:
    BenchLibrary()
        : m_previous(qgetenv("QUILLHAVEN_LIBRARY"))
    {
        qputenv("QUILLHAVEN_LIBRARY", path().toUtf8());
    }
    ~BenchLibrary() { qputenv("QUILLHAVEN_LIBRARY", m_previous); }

    QString path() const { return m_folder.filePath("Library.sqlite"); }

    // Stores the decks before a model opens the library.
    void seed(const QList<Project>& decks) const
    {
        auto store = ProjectStore::open(path());
        for (const Project& deck : decks)
            (void)(*store)->save(deck);
    }

    // The model over the library, finding `agents`; unless told not to, once its library
    // and first deck have come back from the worker.
    std::unique_ptr<AppModel> openApp(bool settle = true, AgentPrograms agents = AgentPrograms::none())
    {
        const QString settings = m_folder.filePath("Settings.json");
        AppEnvironment environment { false, settings, m_keychain, m_prompts, clock,
            SettingsStore::read(settings) };
        environment.agents = std::move(agents);
        auto app = std::make_unique<AppModel>(std::move(environment));
        if (settle)
            waitFor([&] { return !app->isWorking(); });
        return app;
    }

    // Runs the event loop until `done` holds.
    static void waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Opens the stored deck and waits until it is the open one.
    static void openAndWait(AppModel& app, const QUuid& id)
    {
        app.open(id);
        waitFor([&] { return app.session() && app.session()->project().id == id; });
    }

    // Seconds to load the deck from the library, on average over a few loads: the floor
    // of the benchmarks that open it.
    static double loadSeconds(AppModel& app, const QUuid& id)
    {
        QElapsedTimer timer;
        timer.start();
        const int rounds = 5;
        for (int i = 0; i < rounds; ++i)
            benchmark::DoNotOptimize(app.store()->load(id));
        return timer.nsecsElapsed() / 1e9 / rounds;
    }

    ManualClock clock;

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
    KeychainInMemory m_keychain;
    SilentPrompts m_prompts;
};

} // namespace qh::bench
