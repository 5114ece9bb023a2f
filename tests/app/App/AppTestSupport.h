#pragma once

#include "App/AppModel.h"
#include "App/AppPrompts.h"
#include "App/DealerStore.h"
#include "App/LibraryFiles.h"
#include "App/SettingsStore.h"
#include "Store/ProjectStore.h"
#include "support/KeychainInMemory.h"
#include "support/ManualClock.h"

#include "app/App/TestFiles.h"
#include "app/Session/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>

namespace qh::apptest {

// Answers from a script: each save-failure question takes the next answer, which may
// first change the world (mend the library, say); panels answer with what is queued.
class ScriptedPrompts final : public AppPrompts {
public:
    SaveFailureChoice askSaveFailure(const OpenDeck&) override
    {
        ++questions;
        if (answers.empty())
            return SaveFailureChoice::Stay;
        auto next = std::move(answers.front());
        answers.pop_front();
        return next();
    }
    std::optional<QString> chooseExportFile(const QString& name) override
    {
        proposedNames.append(name);
        return exportFile;
    }
    std::optional<QString> chooseImportFile() override { return importFile; }
    std::optional<QString> chooseBackup(const QString& folder) override
    {
        backupFolders.append(folder);
        return backup;
    }
    void showError(const QString& text) override { errors.append(text); }
    void showFolder(const QString& folder) override { shownFolders.append(folder); }
    QList<QUrl> chooseSourceFiles() override
    {
        ++sourceChoices;
        return sourceFiles;
    }
    std::optional<QString> chooseSaveFile(const QString& name, const QString&, const QString&) override
    {
        proposedNames.append(name);
        return saveFile;
    }
    void alert(const QString& message, const QString& detail) override
    {
        errors.append(message + u'|' + detail);
    }
    bool confirm(const QString& message, const QString&, const QString& accept) override
    {
        confirmations.append(message + u'|' + accept);
        return confirmAnswer;
    }

    void chooseFolder(const QString& message, const QString& accept, const QString& start,
        std::function<void(std::optional<QString>)> chosen) override
    {
        folderPanels.append({ message, accept, start });
        if (whileFolderPanelShows)
            whileFolderPanelShows();
        chosen(folder);
    }

    std::deque<std::function<SaveFailureChoice()>> answers;
    // What each folder panel said (message, accepting button, start) and the folder it
    // gives.
    QList<QStringList> folderPanels;
    std::optional<QString> folder;
    // What changes in the world while the folder panel is open, before it answers.
    std::function<void()> whileFolderPanelShows;
    QStringList confirmations;
    bool confirmAnswer = false;
    int questions = 0;
    std::optional<QString> exportFile;
    std::optional<QString> saveFile;
    std::optional<QString> importFile;
    std::optional<QString> backup;
    QStringList proposedNames;
    QStringList backupFolders;
    QStringList errors;
    QStringList shownFolders;
    QList<QUrl> sourceFiles;
    int sourceChoices = 0;
};

// An application model over a library in a temporary folder, named by
// QUILLHAVEN_LIBRARY, with its settings beside it.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previousLibrary = qgetenv("QUILLHAVEN_LIBRARY");
        qputenv("QUILLHAVEN_LIBRARY", libraryPath().toUtf8());
    }
    void TearDown() override
    {
        app.reset();
        QCoreApplication::processEvents();
        qputenv("QUILLHAVEN_LIBRARY", previousLibrary);
    }

    QString libraryPath() const { return folder.filePath("Library.sqlite"); }

    // The model over the temporary library; unless told not to, once its library and
    // first deck have come back from the worker.
    AppModel& start(bool brandExport = false, bool waitForLibrary = true)
    {
        app.reset();
        AppEnvironment environment { brandExport, folder.filePath("Settings.json"), keychain, prompts,
            clock };
        environment.settings = readSettings(environment.settingsPath);
        environment.agents = agents;
        if (renameFile)
            environment.renameFile = renameFile;
        app = std::make_unique<AppModel>(std::move(environment));
        if (waitForLibrary)
            settle();
        return *app;
    }

    // Waits until the library work the model was asked for has come back.
    void settle()
    {
        ASSERT_TRUE(test::waitFor([this] { return !app || !app->isWorking(); }, 20000));
    }

    // Asks the model to open `deck` and waits until the switch is decided, once the open
    // deck's save has landed: the new session, or none when the model stayed.
    ProjectSession* switchTo(const Project& deck)
    {
        auto answer = std::make_shared<std::optional<ProjectSession*>>();
        app->open(deck, [answer](ProjectSession* opened) { *answer = opened; });
        EXPECT_TRUE(test::waitFor([answer] { return answer->has_value(); }, 30000)) << "no switch";
        return answer->value_or(nullptr);
    }

    // Stores decks straight into the library, before the model opens it.
    void seed(const QList<Project>& decks)
    {
        const bool saved = sessiontest::offGuiThread([&] {
            auto store = ProjectStore::open(libraryPath());
            if (!store)
                return false;
            for (const Project& deck : decks) {
                if (!(*store)->save(deck))
                    return false;
            }
            return true;
        });
        ASSERT_TRUE(saved);
    }

    // Lets the model's work, queued saves and their completions finish.
    void drain()
    {
        for (int round = 0; round < 4; ++round) {
            settle();
            if (app && app->store())
                sessiontest::offGuiThread([this] { app->store()->summaries(); });
            QCoreApplication::processEvents();
        }
    }

    void breakWrites() const { sessiontest::breakWritesOf(libraryPath()); }
    void mendWrites() const { sessiontest::mendWritesOf(libraryPath()); }

    QTemporaryDir folder;
    QByteArray previousLibrary;
    KeychainInMemory keychain;
    ScriptedPrompts prompts;
    ManualClock clock;
    // The agent programs the model finds; set before `start`.
    AgentPrograms agents = AgentPrograms::none();
    // How the model renames library files; none for the real one. Set before `start`.
    LibraryFiles::Rename renameFile;
    std::unique_ptr<AppModel> app;
};

} // namespace qh::apptest
