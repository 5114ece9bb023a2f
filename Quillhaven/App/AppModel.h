#pragma once

#include "App/AppEnvironment.h"
#include "App/AppPrompts.h"
#include "Session/SessionHost.h"
#include "Session/ThreadPoolRunner.h"
#include "Store/ProjectSummary.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace qh {

class DealerStore;
class Preferences;
class ProjectSession;
class SettingsStore;
struct Project;

// The one application-wide model: the settings, the dealer lenses, the open library (or
// why it could not be opened), the project list, the one open deck and whether the
// machine is online. Made once by the shell and handed to whoever needs it.
//
// While the library is open a session is open; while it is not, `storeError` says why
// and no session exists. Switching decks never loses work: the open deck's save is
// flushed first, and when it fails the person decides. GUI thread only.
class AppModel final : public QObject, public SessionHost {
    Q_OBJECT
public:
    // Opens the library and the first deck: the one opened last, else the most recently
    // updated, else a new one.
    explicit AppModel(AppEnvironment environment, QObject* parent = nullptr);
    ~AppModel() override;

    Preferences& prefs() const { return *m_prefs; }
    DealerStore& dealers() const { return *m_dealers; }
    SettingsStore& settings() const { return *m_settings; }

    // The library file, fixed for the life of the model.
    const QString& libraryPath() const { return m_libraryPath; }
    const std::optional<QString>& storeError() const { return m_storeError; }
    const QList<ProjectSummary>& summaries() const { return m_summaries; }
    ProjectSession* session() const { return m_session.get(); }
    bool isOnline() const { return m_online; }
    void setOnline(bool online);
    bool showSplash() const { return m_showSplash; }
    void setShowSplash(bool show);

    // ---- Library recovery

    // Opens the library again and, when it opens, the first deck.
    void retryLibrary();
    // Sets the library files aside under a dated name and starts an empty library.
    void startNewLibrary();
    // Shows the backups folder in the file manager.
    void revealBackups();
    // Lets the person choose a backup and puts a checked copy of it in place of the
    // library, which is set aside. Only while the library failed to open.
    void restoreLibraryBackup();

    // ---- Deck operations

    // Makes `project` the open deck. False when the person chose to stay on the open
    // deck whose save failed.
    bool open(const Project& project);
    // Opens a fresh "New project", unless the open deck already is an empty new one.
    void newProject();
    // Opens a stored deck (unless open) and reveals `focus` centred.
    void open(const QUuid& id, const std::optional<QUuid>& focus = std::nullopt);
    void remove(const QUuid& id);
    // Stores a copy with fresh identities and opens it; the open deck is copied as it
    // is on the table, unsaved changes included.
    void duplicate(const QUuid& id);
    void rename(const QUuid& id, const QString& name);
    void importDeck(const QString& path);
    void presentImport();

    // ---- SessionHost

    ProjectStore* store() const override { return m_store.get(); }
    void setSummaries(QList<ProjectSummary> summaries) override;
    QList<RunningBuild> runningBuilds() const override { return {}; }
    void stopBuild(const QUuid&) override { }
    bool reduceMotion() const override { return false; }
    std::shared_ptr<HeightMeasurer> heightMeasurer() const override;
    std::shared_ptr<const AIProvider> makeProvider(bool deep) const override;
    TaskRunner& taskRunner() const override { return m_runner; }
    DealingSettings dealingSettings() const override;
    DealerProfile dealerProfile(const QString& id) const override;
    void turnOnWebSearch() override;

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

private:
    void openLibrary();
    void openInitialProject();
    // A fresh "New project", which reaches the library with its first save.
    bool openNewProject();
    void setStoreError(std::optional<QString> error);
    void refreshSummaries();
    void post(const QString& text);
    // Asks until the open deck's save works or the person leaves; false to stay.
    bool settleOpenSession();
    void exportCopy();
    void watchNetwork();

    AppEnvironment m_env;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<DealerStore> m_dealers;
    std::unique_ptr<Preferences> m_prefs;
    QString m_libraryPath;
    std::unique_ptr<ProjectStore> m_store;
    std::optional<QString> m_storeError;
    QList<ProjectSummary> m_summaries;
    std::unique_ptr<ProjectSession> m_session;
    QList<QPointer<ProjectSession>> m_retired;
    bool m_online = true;
    bool m_showSplash = true;
    // The model work of dealing; declared last so it ends first, before what jobs use.
    mutable ThreadPoolRunner m_runner;
};

} // namespace qh
