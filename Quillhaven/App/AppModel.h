#pragma once

#include "App/AppEnvironment.h"
#include "App/AppPrompts.h"
#include "App/DeckFiles.h"
#include "App/KeyCheckOutcome.h"
#include "App/LibraryJobs.h"
#include "App/LibraryRecovery.h"
#include "App/OpenRouterKeyCheck.h"
#include "App/OtherDeckSearch.h"
#include "App/SettingsTab.h"
#include "App/StoredDecks.h"
#include "Session/OpenDeckPointer.h"
#include "Session/SessionHost.h"
#include "Store/CardSearchHit.h"
#include "Store/ProjectSummary.h"
#include "Support/ThreadPoolRunner.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

class BuildCommands;
class DealerStore;
class LinkedPages;
class OpenDeck;
class Preferences;
class ProjectSession;
class SettingsStore;
struct PreparedDeck;
struct Project;

// The one application-wide model: the settings, the dealer lenses, the open library (or
// why it could not be opened), the project list, the one open deck and whether the
// machine is online. Made once by the shell and handed to whoever needs it.
//
// While the library is open a session is open; while it is not, `storeError` says why
// and no session exists. Switching decks never loses work: the open deck's save lands
// first, and when it fails the person decides. GUI thread only.
//
// The library's work (opening, checking and backing it up, loading, listing, removing,
// duplicating, importing and exporting) runs on one worker thread (`LibraryJobs`), one job
// after another in the order asked; each result comes back to this thread while the model
// lives and is applied then. The model never waits for the library. Its jobs apart from
// opening and switching decks live in classes of their own (`LibraryRecovery`,
// `OtherDeckSearch`, `DeckFiles`, `StoredDecks`, `OpenRouterKeyCheck`), which the model
// owns and passes its calls on to.
class AppModel final : public QObject, public SessionHost {
    Q_OBJECT
public:
    // Starts opening the library and the first deck on a worker: the one opened last,
    // else the most recently updated, else a new one. Until the library answers there is
    // neither a store nor an error, and no session unless one is opened meanwhile.
    explicit AppModel(AppEnvironment environment, QObject* parent = nullptr);
    ~AppModel() override;

    Preferences& prefs() const { return *m_prefs; }
    // Saves the deck with that id as a deck file the person places: the open deck as it
    // is now, unsaved edits included, else the stored one (read off the GUI thread); a
    // deck in neither does nothing.
    void exportDeck(const QUuid& id);
    // The questions and alerts of the desktop, for the commands that ask them.
    AppPrompts& prompts() const { return m_env.prompts; }
    DealerStore& dealers() const { return *m_dealers; }
    SettingsStore& settings() const { return *m_settings; }
    SessionClock& clock() const { return m_env.clock; }
    // The build side each session is handed as it opens, the open one and those still
    // going at once; without one there are no builds. Whoever made the build side hands it
    // in, and takes it back before it goes.
    void setBuilds(BuildCommands* builds);

    // The library file, fixed for the life of the model.
    const QString& libraryPath() const { return m_libraryPath; }
    const std::optional<QString>& storeError() const { return m_storeError; }
    const QList<ProjectSummary>& summaries() const { return m_summaries; }
    ProjectSession* session() const { return m_session.get(); }
    // The same deck as views read it.
    OpenDeck* openDeck() const;
    bool isOnline() const { return m_online; }
    void setOnline(bool online);
    bool showSplash() const { return m_showSplash; }
    void setShowSplash(bool show);
    // The desktop's wish for less motion, as whoever reads the desktop passes it on.
    void setReduceMotion(bool on) { m_reduceMotion = on; }

    // ---- Library recovery

    // Opens the library again and, when it opens, the first deck.
    void retryLibrary();
    // Whether library work asked for (a switch's save among it) has not come back yet;
    // `workDone` when it all has.
    bool isWorking() const { return m_jobs.isWorking(); }
    // Sets the library files aside under a dated name and starts an empty library.
    void startNewLibrary();
    // Shows the backups folder in the file manager.
    void revealBackups() { m_recovery.revealBackups(m_store.get()); }
    // Saves the open deck, then backs the library up at once, both off this thread. With
    // no deck open, or when the save fails, nothing more happens (the session reports its
    // own save failure); a backup that fails is shown in an alert, one that works in the
    // deck's notice "Library backed up". `done` runs at the end while `receiver` lives.
    void backupNow(QObject* receiver, std::function<void()> done);
    // The sentence of the last failed automatic backup, read off this thread; `done` runs
    // while `receiver` lives, with nothing when there is none or no library.
    void readBackupError(QObject* receiver, std::function<void(const std::optional<QString>&)> done)
    {
        m_recovery.readBackupError(receiver, std::move(done));
    }
    // Lets the person choose a backup and puts a checked copy of it in place of the
    // library, which is set aside. Only while the library failed to open.
    void restoreLibraryBackup();

    // ---- Deck operations

    // Makes `project` the open deck once the open deck's save has landed, off this
    // thread. `opened`, when given, hears the new session, or none when the person chose
    // to stay on the open deck whose save failed, or a later switch replaced this one.
    void open(const Project& project, std::function<void(ProjectSession*)> opened = {});
    // Opens a deck the library's worker prepared as it loaded it.
    void open(PreparedDeck deck, std::function<void(ProjectSession*)> opened = {});
    // Opens a fresh "New project", unless the open deck already is an empty new one.
    void newProject();
    // Opens a stored deck (unless open) and reveals `focus` centred.
    void open(const QUuid& id, const std::optional<QUuid>& focus = std::nullopt);
    void remove(const QUuid& id);
    // Stores a copy with fresh identities and opens it; the open deck is copied as it
    // is on the table, unsaved changes included.
    void duplicate(const QUuid& id);
    void rename(const QUuid& id, const QString& name);

    // ---- Searching

    // The cards of decks other than `excluding` whose text matches `query`, best first, at
    // most `otherDeckHits`, from the library's worker. A newer search supersedes an older
    // one: its query stops and its answer is dropped. `done` runs while `receiver` lives;
    // without a library, or for a query blank once trimmed, it never runs.
    void searchLibrary(const QString& query, const QUuid& excluding, QObject* receiver,
        std::function<void(const QList<CardSearchHit>&)> done);
    // Stops the search on its way, if any; its answer is dropped.
    void cancelLibrarySearch() { m_search.cancel(); }
    static constexpr int otherDeckHits = 6;
    void importDeck(const QString& path);
    void presentImport();

    // ---- Connecting a model

    // Where key checks are sent and how long they may take; tests point them at a
    // server of their own.
    using KeyCheckEndpoint = OpenRouterKeyCheck::Endpoint;
    void setKeyCheckEndpoint(KeyCheckEndpoint endpoint) { m_keyCheck->setEndpoint(std::move(endpoint)); }

    // Checks an OpenRouter key, trimmed, with one tiny request (the person's ordinary
    // model) on a worker thread; a blank key does nothing and gives false. Back on this
    // thread the outcome is applied whether or not anyone still waits for it: the accepted
    // key is stored first, and only when the key store took it does OpenRouter become the
    // provider and the agent program choice clear. Then `done` runs while `receiver`
    // lives, and then, after a success, `session` (while it lives) hears that a model is
    // ready. The key never appears in an outcome's sentence.
    bool checkOpenRouterKey(const QString& key, OpenDeckPointer session, QObject* receiver,
        std::function<void(const KeyCheckOutcome&)> done);
    // Whether a key check is on its way: its outcome not yet applied.
    bool checkingKey() const { return m_keyCheck->checking(); }

    // Build mode's reach into decks the session doesn't hold, on the library's worker;
    // each answer comes back on this thread while the model lives, in the order asked.
    // A stored deck, nothing when the library has none or isn't open.
    void loadDeck(const QUuid& id, std::function<void(std::optional<Project>)> done)
    {
        m_storedDecks.loadDeck(id, std::move(done));
    }
    // Every stored deck but the one named `leavingOut`, a deck of its id alone in its place.
    void loadDecks(std::optional<QUuid> leavingOut, std::function<void(QList<Project>)> done)
    {
        m_storedDecks.loadDecks(leavingOut, std::move(done));
    }
    // Saves a stored deck; the project list is refreshed either way.
    void saveDeck(const Project& deck, std::function<void(std::optional<QString> error)> done)
    {
        m_storedDecks.saveDeck(deck, std::move(done));
    }
    // Drops every stored deck's references to build snapshots.
    void clearBuildSnapshots(std::function<void(std::optional<QString> error)> done)
    {
        m_storedDecks.clearBuildSnapshots(std::move(done));
    }

    // ---- SessionHost

    // The open library, for the sessions' background saves; none while it is opening.
    ProjectStore* store() const override { return m_store.get(); }
    void setSummaries(QList<ProjectSummary> summaries) override;
    bool reduceMotion() const override { return m_reduceMotion; }
    std::shared_ptr<HeightMeasurer> heightMeasurer() const override;
    QString themeWord() const override;
    std::shared_ptr<const AIProvider> makeProvider(bool deep) const override;
    TaskRunner& taskRunner() const override { return m_runner; }
    DealingSettings dealingSettings() const override;
    DealerProfile dealerProfile(const QString& id) const override;
    void turnOnWebSearch() override;
    LinkedPageStep linkedPages() const override;
    // Asks whoever shows the settings window for that page (`settingsRequested`).
    void openSettings(SettingsPage page) override;
    void showSettings(SettingsTab tab);
    QList<QUrl> chooseSourceFiles() override { return m_env.prompts.chooseSourceFiles(); }
    QList<ProjectSummary> projectSummaries() const override { return m_summaries; }
    void openProject(const Project& project, std::function<void(ProjectSession*)> opened) override
    {
        open(project, std::move(opened));
    }
    QString variationsFolder() const override;

    // The delay before a deck opened by id reveals its focus card.
    static constexpr int revealDelayMs = 150;
    static constexpr double noticeSeconds = 5.0;

Q_SIGNALS:
    void storeChanged();
    void storeErrorChanged();
    void summariesChanged();
    void sessionChanged();
    void onlineChanged();
    void showSplashChanged();
    void settingsRequested(SettingsTab tab);
    void workDone();

private:
    void openLibrary();
    // A fresh "New project", which reaches the library with its first save.
    void openNewProject();
    // The open session gives way to a new one on `project`.
    void replaceSession(const PreparedDeck& deck);
    void setStoreError(std::optional<QString> error);
    void post(const QString& text);
    // Saves the open deck off this thread, and again while edits came meanwhile; when a
    // save fails, asks until one works or the person leaves. `leave` hears false to stay.
    void settleOpenSession(std::function<void(bool leave)> leave);
    void exportCopy();
    void watchNetwork();

    AppEnvironment m_env;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<DealerStore> m_dealers;
    std::unique_ptr<Preferences> m_prefs;
    QString m_libraryPath;
    std::shared_ptr<ProjectStore> m_store;
    std::optional<QString> m_storeError;
    QList<ProjectSummary> m_summaries;
    // Pages linked by model steps, read at most once in ten minutes.
    std::shared_ptr<LinkedPages> m_linkedPages;
    std::unique_ptr<ProjectSession> m_session;
    BuildCommands* m_builds = nullptr;
    QList<QPointer<ProjectSession>> m_retired;
    // Switches asked for; a switch still waiting for its save gives way to a later one.
    quint64 m_switches = 0;
    bool m_online = true;
    bool m_showSplash = true;
    bool m_reduceMotion = false;

    // The library's worker: one thread, jobs in order. Stopped first at destruction, so
    // jobs not yet started never start.
    LibraryJobs m_jobs;
    LibraryRecovery m_recovery;
    OtherDeckSearch m_search { m_jobs };
    DeckFiles m_deckFiles;
    StoredDecks m_storedDecks;
    // The key checks; the destructor cancels and waits for them first thing.
    std::unique_ptr<OpenRouterKeyCheck> m_keyCheck;
    // The model work of dealing; declared last so it ends first, before what jobs use.
    mutable ThreadPoolRunner m_runner;
};

} // namespace qh
