#include "App/AppModel.h"

#include "App/DealerStore.h"
#include "App/LibraryFiles.h"
#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "Dealing/LinkedPageExcerpts.h"
#include "Export/Exporter.h"
#include "Model/Project.h"
#include "Providers/ChatCompletionsProvider.h"
#include "Session/ProjectSession.h"
#include "Sources/LinkedPages.h"
#include "Store/Exchange.h"
#include "Store/LibraryBackups.h"
#include "Store/ProjectStore.h"
#include "Support/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace qh {

namespace {

// A deck written to the library with the list that now holds it, or why it wasn't.
struct AddedDeck {
    std::optional<Project> project;
    std::optional<QString> error;
    QList<ProjectSummary> summaries;
};

AddedDeck addToLibrary(ProjectStore* store, Project project)
{
    AddedDeck result;
    if (store) {
        if (auto saved = store->save(project); !saved) {
            result.error = saved.error().description();
            return result;
        }
        result.summaries = store->summaries();
    }
    result.project = std::move(project);
    return result;
}

// The library's own words for a failure, or the sentence the operation gives when it
// has none.
QString failureText(const QString& description, const QString& fallback)
{
    return description.trimmed().isEmpty() ? fallback : description;
}

QString freshUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Removes a copy of a library, its companions and its backups folder when it goes.
class StagingCopy {
public:
    explicit StagingCopy(QString path)
        : m_path(std::move(path))
    {
    }
    ~StagingCopy()
    {
        LibraryFiles::removeAll(m_path);
        QDir(LibraryBackups::directoryFor(m_path)).removeRecursively();
    }
    StagingCopy(const StagingCopy&) = delete;
    StagingCopy& operator=(const StagingCopy&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

Expected<void, QString> copyFile(const QString& from, const QString& to)
{
    QFile file(from);
    if (!file.copy(to))
        return Unexpected(file.errorString());
    return {};
}

} // namespace

AppModel::AppModel(AppEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_env(environment)
{
    // The network watch goes first. Its GLib backend registers GIO's D-Bus types on this
    // thread; the key store's first read does the same on its own thread, and GLib
    // deadlocks when both do it at once, leaving the program without a window.
    watchNetwork();
    m_dealers = std::make_unique<DealerStore>();
    m_settings = std::make_unique<SettingsStore>(
        m_env.settingsPath.isEmpty() ? SettingsStore::defaultPath() : m_env.settingsPath,
        std::exchange(m_env.settings, {}));
    m_prefs = std::make_unique<Preferences>(*m_settings, m_env.keychain, m_env.agents);
    m_libraryPath = m_env.libraryPath();
    m_linkedPages = std::make_shared<LinkedPages>();
    m_storeWork.setMaxThreadCount(1);
    openLibrary();
}

QList<RunningBuild> AppModel::runningBuilds() const
{
    return m_builds ? m_builds->runningBuilds() : QList<RunningBuild> {};
}

void AppModel::stopBuild(const QUuid& cardID)
{
    if (m_builds)
        m_builds->stopBuild(cardID);
}

void AppModel::buildCard(ProjectSession& session, const QUuid& cardID)
{
    if (m_builds)
        m_builds->buildCard(session, cardID);
}

void AppModel::performBuild(ProjectSession& session, const BuildAction& action, const QUuid& cardID)
{
    if (m_builds)
        m_builds->performBuild(session, action, cardID);
}

bool AppModel::canPerformBuild(
    const ProjectSession& session, const BuildAction& action, const QUuid& cardID) const
{
    return m_builds && m_builds->canPerformBuild(session, action, cardID);
}

void AppModel::buildNext(ProjectSession& session, const QUuid& doorID, const QUuid& cardID)
{
    if (m_builds)
        m_builds->buildNext(session, doorID, cardID);
}

void AppModel::answerAgent(ProjectSession& session, const QUuid& askCardID, const QString& answer)
{
    if (m_builds)
        m_builds->answerAgent(session, askCardID, answer);
}

void AppModel::startGoalBuild(
    ProjectSession& session, const QString& instruction, const QUuid& from, const BuildGoal& goal)
{
    if (m_builds)
        m_builds->startGoalBuild(session, instruction, from, goal);
}

std::shared_ptr<const Snapshots> AppModel::workspaceSnapshots() const
{
    return m_builds ? m_builds->workspaceSnapshots() : nullptr;
}

AppModel::~AppModel()
{
    // Library work not yet started never starts; the one job running is waited for, and
    // what it posts back is dropped with this object. The same for key checks.
    m_stopping.cancel();
    m_searching.cancel();
    m_storeWork.clear();
    for (const CancellationToken& token : std::as_const(m_keyChecks))
        token.cancel();
    m_storeWork.waitForDone();
    m_keyCheckPool.waitForDone();
    // Sessions retired but not yet deleted still point at this model and its library.
    for (const QPointer<ProjectSession>& retired : std::as_const(m_retired))
        delete retired.data();
    if (m_session)
        m_session->discard();
    m_session.reset();
}

void AppModel::setOnline(bool online)
{
    if (online == m_online)
        return;
    m_online = online;
    Q_EMIT onlineChanged();
}

void AppModel::setShowSplash(bool show)
{
    if (show == m_showSplash)
        return;
    m_showSplash = show;
    Q_EMIT showSplashChanged();
}

void AppModel::setSummaries(QList<ProjectSummary> summaries)
{
    if (summaries == m_summaries)
        return;
    m_summaries = std::move(summaries);
    Q_EMIT summariesChanged();
}

template<class Work, class Done>
void AppModel::inBackground(Work work, Done done)
{
    using Result = std::invoke_result_t<Work&, LibraryWorker&>;
    ++m_working;
    const QPointer<AppModel> self(this);
    m_storeWork.start([self, token = m_stopping, worker = m_worker, work = std::move(work),
                          done = std::move(done)]() mutable {
        if (token.isCancelled())
            return;
        auto result = std::make_shared<Result>(work(*worker));
        // The destructor cancels and waits for this job, so while it runs the model lives
        // and the call can be queued to it; a call still queued when it goes is dropped.
        QMetaObject::invokeMethod(
            self.data(),
            [self, result, done = std::move(done)]() mutable {
                if (!self)
                    return;
                --self->m_working;
                done(std::move(*result));
                if (self && self->m_working == 0)
                    Q_EMIT self->workDone();
            },
            Qt::QueuedConnection);
    });
}

std::shared_ptr<HeightMeasurer> AppModel::heightMeasurer() const
{
    return m_env.measurer ? m_env.measurer : SessionHost::heightMeasurer();
}

std::shared_ptr<const AIProvider> AppModel::makeProvider(bool deep) const
{
    return m_prefs->makeProvider(deep);
}

DealingSettings AppModel::dealingSettings() const
{
    const Preferences& prefs = *m_prefs;
    DealingSettings settings;
    settings.configured = prefs.isConfigured();
    settings.webAvailable = prefs.webAvailable();
    settings.webAlways = prefs.webSearch() == WebSearchMode::Always;
    settings.webSwitchedOff = !prefs.agentKind() && prefs.providerKind() == ProviderConfig::Kind::OpenRouter
        && prefs.webSearch() == WebSearchMode::Off;
    settings.deepByDefault = prefs.deepByDefault();
    settings.bridgeFrequency = prefs.bridgeFrequency();
    settings.model = prefs.modelID(false);
    settings.deepModel = prefs.modelID(true);
    settings.defaultDealerID = prefs.defaultDealerID();
    settings.echoes = prefs.echoes();
    settings.agentWrites = prefs.agentKind().has_value();
    return settings;
}

DealerProfile AppModel::dealerProfile(const QString& id) const
{
    return m_dealers->profile(id);
}

void AppModel::turnOnWebSearch()
{
    m_prefs->setWebSearch(WebSearchMode::OnDemand);
}

void AppModel::openSettings(SettingsPage page)
{
    Q_EMIT settingsRequested(page == SettingsPage::Thinking ? SettingsTab::Thinking : SettingsTab::Model);
}

LinkedPageStep AppModel::linkedPages() const
{
    return LinkedPageExcerpts::step(m_linkedPages);
}

void AppModel::watchNetwork()
{
    // Without a backend nothing is known of the network, so the machine counts as online.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    const auto apply = [this](QNetworkInformation::Reachability reachability) {
        setOnline(reachability != QNetworkInformation::Reachability::Disconnected);
    };
    connect(info, &QNetworkInformation::reachabilityChanged, this, apply, Qt::QueuedConnection);
    apply(info->reachability());
}

// ---- Connecting a model

bool AppModel::checkOpenRouterKey(const QString& key, QPointer<ProjectSession> session, QObject* receiver,
    std::function<void(const KeyCheckOutcome&)> done)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return false;
    const ProviderConfig config(
        ProviderConfig::Kind::OpenRouter, m_keyCheckEndpoint.base, trimmed, m_prefs->model());
    const HttpLimits limits = m_keyCheckEndpoint.limits;
    const quint64 check = m_nextKeyCheck++;
    const CancellationToken token;
    m_keyChecks.insert(check, token);
    QPointer<QObject> watcher(receiver);
    m_keyCheckPool.start([this, check, config, limits, token, trimmed, session, watcher, done] {
        Expected<void, AIError> pinged = ChatCompletionsProvider(config, limits).ping(token);
        // The destructor waits for this thread before this object goes, so the call can
        // be queued to it; a call still queued then is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, check, trimmed, pinged, session, watcher, done] {
                finishKeyCheck(check, trimmed, pinged, session, watcher, done);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void AppModel::finishKeyCheck(quint64 check, const QString& key, Expected<void, AIError> pinged,
    const QPointer<ProjectSession>& session, const QPointer<QObject>& receiver,
    const std::function<void(const KeyCheckOutcome&)>& done)
{
    m_keyChecks.remove(check);
    const auto finish = [session, receiver, done](const KeyCheckOutcome& outcome) {
        if (receiver && done)
            done(outcome);
        if (outcome.succeeded() && session)
            session->modelBecameReady();
    };
    if (!pinged) {
        AIError error = pinged.error();
        // A service that echoes what it was sent must not show the key.
        if (error.kind() == AIError::Kind::Server && error.payload().contains(key))
            error = AIError::server(QString(error.payload()).replace(key, QStringLiteral("…")));
        KeyCheckOutcome outcome;
        outcome.refusal = error;
        finish(outcome);
        return;
    }
    // Still a check on its way until the key store has answered.
    m_keyChecks.insert(check, CancellationToken());
    m_prefs->setOpenRouterKey(key, [this, check, finish](const Expected<void, KeychainError>& stored) {
        m_keyChecks.remove(check);
        KeyCheckOutcome outcome;
        if (!stored) {
            outcome.storeFailure = stored.error();
        } else {
            m_prefs->setProviderKind(ProviderConfig::Kind::OpenRouter);
            m_prefs->setAgentKind(std::nullopt);
        }
        finish(outcome);
    });
}

// ---- Library

void AppModel::setStoreError(std::optional<QString> error)
{
    if (error == m_storeError)
        return;
    m_storeError = std::move(error);
    Q_EMIT storeErrorChanged();
}

void AppModel::openLibrary()
{
    struct Opened {
        std::optional<QString> error;
        bool readOnly = false;
        QList<ProjectSummary> summaries;
        std::optional<Project> deck;
    };
    const QString path = m_libraryPath;
    const std::optional<QUuid> last = m_settings->lastProject();
    inBackground(
        [path, last](LibraryWorker& worker) {
            Opened result;
            worker.store.reset();
            auto opened = ProjectStore::open(path);
            if (!opened) {
                result.error = opened.error().description();
                return result;
            }
            worker.store = std::shared_ptr<ProjectStore>(std::move(*opened));
            result.summaries = worker.store->summaries();
            // The deck opened last, else the most recently updated one.
            if (last)
                result.deck = worker.store->load(*last);
            if (!result.deck && !result.summaries.isEmpty())
                result.deck = worker.store->load(result.summaries.first().id);
            return result;
        },
        [this](Opened opened) {
            // The worker keeps its own handle on the same store; this one is for sessions.
            m_store = opened.error ? nullptr : m_worker->store;
            setStoreError(opened.error);
            Q_EMIT storeChanged();
            if (!m_store)
                return;
            setSummaries(std::move(opened.summaries));
            // A deck opened meanwhile (a capture, say) stays open, and is saved now that
            // there is a library to save it in.
            if (m_session) {
                m_session->scheduleSave();
                return;
            }
            if (opened.deck)
                open(*opened.deck);
            else
                newProject();
        });
}

void AppModel::retryLibrary()
{
    openLibrary();
}

void AppModel::startNewLibrary()
{
    // Offered only on the library-problem screen: a library that is open is never moved.
    if (m_store)
        return;
    const QFileInfo library(m_libraryPath);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
    const QString target = library.dir().filePath(
        QStringLiteral("%1 (set aside %2-%3).sqlite").arg(library.completeBaseName(), stamp, freshUuid()));
    if (auto moved = LibraryFiles::moveAside(m_libraryPath, target, m_env.renameFile); !moved) {
        setStoreError(QStringLiteral("Couldn't preserve the existing library: ") + moved.error());
        return;
    }
    retryLibrary();
}

void AppModel::revealBackups()
{
    m_env.prompts.showFolder(
        m_store ? m_store->backupDirectory() : LibraryBackups::directoryFor(m_libraryPath));
}

void AppModel::backupNow(QObject* receiver, std::function<void()> done)
{
    const QPointer<QObject> target(receiver);
    const auto finish = [target, done] {
        if (target && done)
            done();
    };
    if (!m_session) {
        finish();
        return;
    }
    const QPointer<AppModel> self(this);
    m_session->saveNowThen([self, finish](bool saved) {
        if (!self || !saved || !self->m_store) {
            finish();
            return;
        }
        self->inBackground(
            [](LibraryWorker& worker) -> Expected<QString, QString> {
                if (!worker.store)
                    return Unexpected(QStringLiteral("The library isn't open."));
                auto made = worker.store->backupNow();
                if (!made)
                    return Unexpected(made.error().description());
                return *made;
            },
            [self, finish](const Expected<QString, QString>& made) {
                if (!made)
                    self->m_env.prompts.showError(made.error());
                else if (self->m_session)
                    self->m_session->notify(QStringLiteral("Library backed up"), std::nullopt, 5.0);
                finish();
            });
    });
}

void AppModel::readBackupError(QObject* receiver, std::function<void(const std::optional<QString>&)> done)
{
    const QPointer<QObject> target(receiver);
    inBackground(
        [](LibraryWorker& worker) { return worker.store ? worker.store->backupError() : std::nullopt; },
        [target, done](const std::optional<QString>& error) {
            if (target)
                done(error);
        });
}

void AppModel::restoreLibraryBackup()
{
    if (m_store)
        return;
    const auto chosen = m_env.prompts.chooseBackup(LibraryBackups::directoryFor(m_libraryPath));
    if (!chosen)
        return;
    const QString library = m_libraryPath;
    const LibraryFiles::Rename renameFile = m_env.renameFile;
    inBackground(
        [chosen = *chosen, library, renameFile](LibraryWorker&) -> Expected<void, QString> {
            const QDir folder = QFileInfo(library).dir();
            const StagingCopy staging(folder.filePath(QStringLiteral("Restore-%1.sqlite").arg(freshUuid())));
            if (auto copied = copyFile(chosen, staging.path()); !copied)
                return copied;
            QString backup;
            {
                auto opened = ProjectStore::open(staging.path());
                if (!opened)
                    return Unexpected(opened.error().description());
                if ((*opened)->isReadOnly())
                    return Unexpected(StoreError::newerLibrary().description());
                auto checked = (*opened)->backupNow();
                if (!checked)
                    return Unexpected(checked.error().description());
                backup = *checked;
            }
            const QString aside
                = folder.filePath(QStringLiteral("Library (before restore %1).sqlite").arg(freshUuid()));
            if (auto moved = LibraryFiles::moveAside(library, aside, renameFile); !moved)
                return moved;
            return copyFile(backup, library);
        },
        [this](Expected<void, QString> restored) {
            if (!restored) {
                setStoreError(QStringLiteral("Couldn't restore the backup: ") + restored.error());
                return;
            }
            retryLibrary();
        });
}

// ---- Decks

void AppModel::post(const QString& text)
{
    if (m_session)
        m_session->notify(text, std::nullopt, noticeSeconds);
}

void AppModel::settleOpenSession(std::function<void(bool leave)> leave)
{
    const QPointer<ProjectSession> session = m_session.get();
    const qint64 revision = session->projectRevision();
    const QPointer<AppModel> self(this);
    // A session that goes before its save answers (replaced meanwhile) drops the answer:
    // the switch is then decided as staying, once.
    auto answered = std::make_shared<bool>(false);
    std::function<void(bool)> once = [answered, leave = std::move(leave)](bool go) {
        if (!std::exchange(*answered, true))
            leave(go);
    };
    // Not while the model itself goes: nothing is told then.
    connect(session.data(), &QObject::destroyed, this, [this, once] {
        if (!m_stopping.isCancelled())
            once(false);
    });
    session->saveNowThen([self, session, revision, leave = std::move(once)](bool saved) {
        // The deck was replaced or removed meanwhile: this switch has nothing left to do.
        if (!self || !session || session != self->m_session.get()) {
            if (self)
                leave(false);
            return;
        }
        // Edits made while the save was on its way are saved too before the deck goes.
        if (saved && !session->isDiscarded() && session->projectRevision() != revision) {
            self->settleOpenSession(leave);
            return;
        }
        if (saved) {
            leave(true);
            return;
        }
        switch (self->m_env.prompts.askSaveFailure(*session)) {
        case AppPrompts::SaveFailureChoice::Stay:
            leave(false);
            return;
        case AppPrompts::SaveFailureChoice::Retry:
            self->settleOpenSession(leave);
            return;
        case AppPrompts::SaveFailureChoice::Export:
            self->exportCopy();
            leave(false);
            return;
        case AppPrompts::SaveFailureChoice::Discard:
            leave(true);
            return;
        }
    });
}

void AppModel::exportCopy()
{
    Project copy = m_session->project();
    copy.camera = m_session->view().camera();
    const auto path
        = m_env.prompts.chooseExportFile(Exporter::sanitized(copy.name) + QStringLiteral(".quillhaven"));
    if (!path)
        return;
    inBackground(
        [copy = std::move(copy), path = *path](LibraryWorker&) -> Expected<void, QString> {
            const auto bytes = Exchange::encode(copy);
            if (!bytes)
                return Unexpected(bytes.error().reason());
            return FileReplace::write(path, *bytes);
        },
        [this](Expected<void, QString> written) {
            if (!written) {
                m_env.prompts.showError(written.error());
                return;
            }
            post(QStringLiteral("Exported a copy. Your unsaved work is still open."));
        });
}

void AppModel::searchLibrary(const QString& query, const QUuid& excluding, QObject* receiver,
    std::function<void(const QList<CardSearchHit>&)> done)
{
    cancelLibrarySearch();
    if (!m_store || query.trimmed().isEmpty())
        return;
    const quint64 count = ++m_searchCount;
    CancellationToken cancel = m_searching;
    QPointer<QObject> listener(receiver);
    inBackground(
        [query, excluding, cancel](LibraryWorker& worker) -> QList<CardSearchHit> {
            if (!worker.store || cancel.isCancelled())
                return {};
            return worker.store->search(query, otherDeckHits, excluding, cancel);
        },
        [this, count, cancel, listener, done = std::move(done)](const QList<CardSearchHit>& hits) {
            if (count != m_searchCount || cancel.isCancelled() || !listener)
                return;
            done(hits);
        });
}

void AppModel::cancelLibrarySearch()
{
    m_searching.cancel();
    m_searching = CancellationToken();
}

void AppModel::exportDeck(const QUuid& id)
{
    if (m_session && m_session->project().id == id) {
        saveDeckFile(m_session->project());
        return;
    }
    if (!m_store)
        return;
    inBackground([id](LibraryWorker& worker) { return worker.store ? worker.store->load(id) : std::nullopt; },
        [this](std::optional<Project> deck) {
            if (deck)
                saveDeckFile(*deck);
        });
}

void AppModel::loadDeck(const QUuid& id, std::function<void(std::optional<Project>)> done)
{
    inBackground([id](LibraryWorker& worker) { return worker.store ? worker.store->load(id) : std::nullopt; },
        std::move(done));
}

void AppModel::loadDecks(std::function<void(QList<Project>)> done)
{
    inBackground(
        [](LibraryWorker& worker) {
            QList<Project> decks;
            if (!worker.store)
                return decks;
            for (const ProjectSummary& summary : worker.store->summaries())
                if (std::optional<Project> deck = worker.store->load(summary.id))
                    decks.append(std::move(*deck));
            return decks;
        },
        std::move(done));
}

void AppModel::saveDeck(const Project& deck, std::function<void(std::optional<QString> error)> done)
{
    struct Saved {
        std::optional<QString> error;
        std::optional<QList<ProjectSummary>> summaries;
    };
    inBackground(
        [deck](LibraryWorker& worker) {
            Saved saved;
            if (!worker.store) {
                saved.error = QStringLiteral("The library is unavailable.");
                return saved;
            }
            if (const Expected<void, StoreError> written = worker.store->save(deck); !written)
                saved.error = written.error().description();
            saved.summaries = worker.store->summaries();
            return saved;
        },
        [this, done = std::move(done)](Saved saved) {
            if (saved.summaries)
                setSummaries(std::move(*saved.summaries));
            done(std::move(saved.error));
        });
}

void AppModel::clearBuildSnapshots(std::function<void(std::optional<QString> error)> done)
{
    inBackground(
        [](LibraryWorker& worker) -> std::optional<QString> {
            if (!worker.store)
                return QStringLiteral("The library is unavailable.");
            if (const Expected<void, StoreError> cleared = worker.store->clearBuildSnapshots(); !cleared)
                return cleared.error().description();
            return std::nullopt;
        },
        std::move(done));
}

void AppModel::saveDeckFile(const Project& deck)
{
    const QString extension = Exchange::fileExtension();
    const auto path = m_env.prompts.chooseSaveFile(Exporter::sanitized(deck.name) + u'.' + extension,
        QStringLiteral("Quillhaven deck (*.%1)").arg(extension), extension);
    if (!path)
        return;
    inBackground(
        [deck, path = *path](LibraryWorker&) -> Expected<void, QString> {
            const auto bytes = Exchange::encode(deck);
            if (!bytes)
                return Unexpected(bytes.error().reason());
            return FileReplace::write(path, *bytes);
        },
        [this](Expected<void, QString> written) {
            if (!written)
                m_env.prompts.alert(QStringLiteral("Couldn't export"), written.error());
        });
}

QString AppModel::variationsFolder() const
{
    if (m_libraryPath.isEmpty())
        return {};
    return QFileInfo(m_libraryPath).absoluteDir().filePath(QStringLiteral("Variations"));
}

void AppModel::open(const Project& project, std::function<void(ProjectSession*)> opened)
{
    const quint64 ask = ++m_switches;
    const auto finish = [this, project, ask, opened = std::move(opened)](bool leave) {
        if (leave && ask == m_switches)
            replaceSession(project);
        else
            leave = false;
        if (opened)
            opened(leave ? m_session.get() : nullptr);
    };
    if (!m_session) {
        finish(true);
        return;
    }
    // The open deck's save counts as library work until the switch is decided.
    ++m_working;
    m_session->commitDraft();
    settleOpenSession([this, finish](bool leave) {
        --m_working;
        finish(leave);
        if (m_working == 0)
            Q_EMIT workDone();
    });
}

void AppModel::replaceSession(const Project& project)
{
    if (m_session)
        m_session->discard();
    std::unique_ptr<ProjectSession> old
        = std::exchange(m_session, std::make_unique<ProjectSession>(project, *this, m_env.clock));
    Q_EMIT sessionChanged();
    // The old session may be what called us; it goes once control is back in the loop.
    if (old) {
        m_retired.removeIf([](const QPointer<ProjectSession>& gone) { return gone.isNull(); });
        m_retired.append(old.get());
        old.release()->deleteLater();
    }
    m_settings->setLastProject(project.id);
}

void AppModel::newProject()
{
    if (m_session && m_session->project().cards.isEmpty() && m_session->composerVisible())
        return;
    openNewProject();
}

void AppModel::openNewProject()
{
    open(Project::create(QUuid::createUuid(), QStringLiteral("New project"), m_env.clock.now()));
}

void AppModel::open(const QUuid& id, const std::optional<QUuid>& focus)
{
    if (m_session && m_session->project().id == id) {
        if (focus)
            m_session->reveal(*focus, true);
        return;
    }
    if (!m_store)
        return;
    inBackground([id](LibraryWorker& worker) { return worker.store ? worker.store->load(id) : std::nullopt; },
        [this, focus](std::optional<Project> project) {
            if (!project)
                return;
            open(*project, [this, focus](ProjectSession* opened) {
                if (!opened || !focus)
                    return;
                QTimer::singleShot(revealDelayMs, this, [this, card = *focus] {
                    if (m_session)
                        m_session->reveal(card, true);
                });
            });
        });
}

void AppModel::remove(const QUuid& id)
{
    struct Removed {
        std::optional<QString> error;
        QList<ProjectSummary> summaries;
        std::optional<Project> next;
    };
    const bool wasOpen = m_session && m_session->project().id == id;
    // The open deck stops saving before the library removes it: a save falling due before
    // the removal comes back would write it again. Should the removal fail, the deck
    // returns from this copy, unsaved edits and all.
    std::optional<Project> openCopy;
    if (wasOpen) {
        openCopy = m_session->project();
        openCopy->camera = m_session->view().camera();
        m_session->discard();
    }
    inBackground(
        [id, wasOpen](LibraryWorker& worker) {
            Removed result;
            const QString couldNot = QStringLiteral("Couldn't delete that deck.");
            if (!worker.store) {
                result.error = couldNot;
                return result;
            }
            if (auto removed = worker.store->remove(id); !removed) {
                result.error = failureText(removed.error().description(), couldNot);
                return result;
            }
            result.summaries = worker.store->summaries();
            // The deck that takes the open one's place.
            if (wasOpen && !result.summaries.isEmpty())
                result.next = worker.store->load(result.summaries.first().id);
            return result;
        },
        [this, id, openCopy](Removed removed) {
            if (removed.error) {
                // Counted as a change, the returned deck is saved again with its edits.
                if (openCopy && m_session && m_session->isDiscarded() && m_session->project().id == id)
                    open(*openCopy, [](ProjectSession* returned) {
                        if (returned)
                            returned->rewriteDeck([](Project&) {});
                    });
                post(*removed.error);
                return;
            }
            for (const RunningBuild& build : runningBuilds()) {
                if (build.projectID == id)
                    stopBuild(build.id);
            }
            const bool stillOpen = m_session && m_session->project().id == id;
            if (stillOpen)
                m_session->discard();
            if (m_store)
                setSummaries(std::move(removed.summaries));
            if (!stillOpen)
                return;
            // The discarded deck has nothing to save, so the switch is made at once.
            if (removed.next)
                open(*removed.next);
            else
                openNewProject();
        });
}

void AppModel::duplicate(const QUuid& id)
{
    if (!m_store)
        return;
    // The open deck is copied as it stands, so its unsaved edits survive: duplicating is
    // the way out of a deck that can't be saved.
    std::optional<Project> onTable;
    if (m_session && m_session->project().id == id) {
        onTable = m_session->project();
        onTable->camera = m_session->view().camera();
    }
    const QDateTime now = m_env.clock.now();
    inBackground(
        [id, onTable, now](LibraryWorker& worker) {
            const QString couldNot = QStringLiteral("Couldn't duplicate that deck.");
            AddedDeck refused;
            refused.error = couldNot;
            if (!worker.store)
                return refused;
            // A deck the list shows but the library can't give back is a failure the
            // person is told of, not a click that does nothing.
            const std::optional<Project> source = onTable ? onTable : worker.store->load(id);
            if (!source)
                return refused;
            Project copy = Exchange::reidentified(*source);
            copy.name = source->name + QStringLiteral(" copy");
            copy.createdAt = copy.updatedAt = now;
            AddedDeck added = addToLibrary(worker.store.get(), std::move(copy));
            if (added.error)
                added.error = failureText(*added.error, couldNot);
            return added;
        },
        [this](AddedDeck duplicated) {
            if (duplicated.error) {
                post(*duplicated.error);
                return;
            }
            if (!duplicated.project)
                return;
            setSummaries(std::move(duplicated.summaries));
            open(*duplicated.project);
        });
}

void AppModel::rename(const QUuid& id, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    if (m_session && m_session->project().id == id) {
        m_session->rename(trimmed);
        return;
    }
    struct Renamed {
        std::optional<QString> error;
        QList<ProjectSummary> summaries;
    };
    inBackground(
        [id, trimmed](LibraryWorker& worker) {
            Renamed result;
            const QString couldNot = QStringLiteral("Couldn't rename that deck.");
            if (!worker.store) {
                result.error = couldNot;
                return result;
            }
            if (auto renamed = worker.store->rename(id, trimmed); !renamed)
                result.error = failureText(renamed.error().description(), couldNot);
            result.summaries = worker.store->summaries();
            // A deck gone from the library meanwhile renames nothing: say so.
            const bool listed = std::any_of(result.summaries.cbegin(), result.summaries.cend(),
                [&](const ProjectSummary& summary) { return summary.id == id; });
            if (!result.error && !listed)
                result.error = couldNot;
            return result;
        },
        [this](Renamed renamed) {
            if (renamed.error)
                post(*renamed.error);
            if (m_store)
                setSummaries(std::move(renamed.summaries));
        });
}

void AppModel::importDeck(const QString& path)
{
    const QDateTime now = m_env.clock.now();
    inBackground(
        [path, now](LibraryWorker& worker) {
            AddedDeck refused;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                refused.error = QStringLiteral("Couldn't import that file.");
                return refused;
            }
            auto decoded = Exchange::decode(file.readAll(), true);
            if (!decoded) {
                refused.error = decoded.error().description();
                return refused;
            }
            Project project = std::move(*decoded);
            project.updatedAt = now;
            return addToLibrary(worker.store.get(), std::move(project));
        },
        [this](AddedDeck imported) {
            if (imported.error) {
                post(*imported.error);
                return;
            }
            if (m_store)
                setSummaries(std::move(imported.summaries));
            open(*imported.project, [this, name = imported.project->name](ProjectSession* opened) {
                if (opened)
                    post(QStringLiteral("Imported “%1”").arg(name));
            });
        });
}

void AppModel::presentImport()
{
    if (const auto path = m_env.prompts.chooseImportFile())
        importDeck(*path);
}

} // namespace qh
