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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInformation>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace qh {

namespace {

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
    m_dealers = std::make_unique<DealerStore>();
    m_settings = m_env.settingsPath.isEmpty() ? std::make_unique<SettingsStore>()
                                              : std::make_unique<SettingsStore>(m_env.settingsPath);
    m_prefs = std::make_unique<Preferences>(*m_settings, m_env.keychain, m_env.agents);
    m_libraryPath = m_env.libraryPath();
    m_linkedPages = std::make_shared<LinkedPages>();
    openLibrary();
    watchNetwork();
    refreshSummaries();
    openInitialProject();
}

AppModel::~AppModel()
{
    // A check still on its way is cancelled and waited for; what it posts back is dropped
    // with this object.
    for (const CancellationToken& token : std::as_const(m_keyChecks))
        token.cancel();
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

void AppModel::refreshSummaries()
{
    setSummaries(m_store ? m_store->summaries() : QList<ProjectSummary> {});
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
    KeyCheckOutcome outcome;
    if (!pinged) {
        AIError error = pinged.error();
        // A service that echoes what it was sent must not show the key.
        if (error.kind() == AIError::Kind::Server && error.payload().contains(key))
            error = AIError::server(QString(error.payload()).replace(key, QStringLiteral("…")));
        outcome.refusal = error;
    } else if (auto stored = m_prefs->setOpenRouterKey(key); !stored) {
        outcome.storeFailure = stored.error();
    } else {
        m_prefs->setProviderKind(ProviderConfig::Kind::OpenRouter);
        m_prefs->setAgentKind(std::nullopt);
    }
    if (receiver && done)
        done(outcome);
    if (outcome.succeeded() && session)
        session->modelBecameReady();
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
    auto opened = ProjectStore::open(m_libraryPath);
    if (opened) {
        m_store = std::move(*opened);
        setStoreError(std::nullopt);
    } else {
        m_store.reset();
        setStoreError(opened.error().description());
    }
    Q_EMIT storeChanged();
}

void AppModel::openInitialProject()
{
    if (!m_store)
        return;
    if (const auto last = m_settings->lastProject()) {
        if (auto project = m_store->load(*last)) {
            open(*project);
            return;
        }
    }
    if (!m_summaries.isEmpty()) {
        if (auto project = m_store->load(m_summaries.first().id)) {
            open(*project);
            return;
        }
    }
    newProject();
}

void AppModel::retryLibrary()
{
    openLibrary();
    if (!m_store)
        return;
    refreshSummaries();
    openInitialProject();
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

void AppModel::restoreLibraryBackup()
{
    if (m_store)
        return;
    const auto chosen = m_env.prompts.chooseBackup(LibraryBackups::directoryFor(m_libraryPath));
    if (!chosen)
        return;
    const QDir folder = QFileInfo(m_libraryPath).dir();
    const auto restored = [&]() -> Expected<void, QString> {
        const StagingCopy staging(folder.filePath(QStringLiteral("Restore-%1.sqlite").arg(freshUuid())));
        if (auto copied = copyFile(*chosen, staging.path()); !copied)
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
        if (auto moved = LibraryFiles::moveAside(m_libraryPath, aside, m_env.renameFile); !moved)
            return moved;
        return copyFile(backup, m_libraryPath);
    }();
    if (!restored) {
        setStoreError(QStringLiteral("Couldn't restore the backup: ") + restored.error());
        return;
    }
    retryLibrary();
}

// ---- Decks

void AppModel::post(const QString& text)
{
    if (m_session)
        m_session->notify(text, std::nullopt, noticeSeconds);
}

bool AppModel::settleOpenSession()
{
    if (m_session->flushSaveNow())
        return true;
    for (;;) {
        switch (m_env.prompts.askSaveFailure(*m_session)) {
        case AppPrompts::SaveFailureChoice::Stay:
            return false;
        case AppPrompts::SaveFailureChoice::Retry:
            if (m_session->flushSaveNow())
                return true;
            break;
        case AppPrompts::SaveFailureChoice::Export:
            exportCopy();
            return false;
        case AppPrompts::SaveFailureChoice::Discard:
            return true;
        }
    }
}

void AppModel::exportCopy()
{
    Project copy = m_session->project();
    copy.camera = m_session->camera();
    const auto path
        = m_env.prompts.chooseExportFile(Exporter::sanitized(copy.name) + QStringLiteral(".quillhaven"));
    if (!path)
        return;
    const auto bytes = Exchange::encode(copy);
    if (!bytes) {
        m_env.prompts.showError(bytes.error().reason());
        return;
    }
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        m_env.prompts.showError(file.errorString());
        return;
    }
    post(QStringLiteral("Exported a copy. Your unsaved work is still open."));
}

void AppModel::exportDeck(const QUuid& id)
{
    std::optional<Project> deck;
    if (m_session && m_session->project().id == id)
        deck = m_session->project();
    else if (m_store)
        deck = m_store->load(id);
    if (!deck)
        return;
    const auto path = m_env.prompts.chooseSaveFile(
        Exporter::sanitized(deck->name) + u'.' + Exchange::fileExtension(),
        QStringLiteral("Quillhaven deck (*.%1)").arg(Exchange::fileExtension()), Exchange::fileExtension());
    if (!path)
        return;
    const auto bytes = Exchange::encode(*deck);
    QString failure;
    if (!bytes) {
        failure = bytes.error().reason();
    } else {
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit())
            failure = file.errorString();
    }
    if (!failure.isEmpty())
        m_env.prompts.alert(QStringLiteral("Couldn't export"), failure);
}

bool AppModel::open(const Project& project)
{
    if (m_session) {
        m_session->commitDraft();
        if (!settleOpenSession())
            return false;
        m_session->discard();
    }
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
    return true;
}

void AppModel::newProject()
{
    if (m_session && m_session->project().cards.isEmpty() && m_session->composerVisible())
        return;
    openNewProject();
}

bool AppModel::openNewProject()
{
    return open(Project::create(QUuid::createUuid(), QStringLiteral("New project"), m_env.clock.now()));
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
    const auto project = m_store->load(id);
    if (!project || !open(*project) || !focus)
        return;
    QTimer::singleShot(revealDelayMs, this, [this, card = *focus] {
        if (m_session)
            m_session->reveal(card, true);
    });
}

void AppModel::remove(const QUuid& id)
{
    const bool wasOpen = m_session && m_session->project().id == id;
    if (m_store) {
        if (auto removed = m_store->remove(id); !removed) {
            post(removed.error().description());
            return;
        }
    }
    for (const RunningBuild& build : runningBuilds()) {
        if (build.projectID == id)
            stopBuild(build.id);
    }
    if (wasOpen)
        m_session->discard();
    refreshSummaries();
    if (!wasOpen)
        return;
    if (!m_summaries.isEmpty() && m_store) {
        if (auto next = m_store->load(m_summaries.first().id); next && open(*next))
            return;
    }
    openNewProject();
}

void AppModel::duplicate(const QUuid& id)
{
    if (!m_store)
        return;
    // The open deck is copied as it stands, so its unsaved edits survive: duplicating is
    // the way out of a deck that can't be saved.
    std::optional<Project> source;
    if (m_session && m_session->project().id == id) {
        source = m_session->project();
        source->camera = m_session->camera();
    } else {
        source = m_store->load(id);
    }
    if (!source)
        return;
    Project copy = Exchange::reidentified(*source);
    copy.name = source->name + QStringLiteral(" copy");
    copy.createdAt = copy.updatedAt = m_env.clock.now();
    if (auto saved = m_store->save(copy); !saved) {
        post(saved.error().description());
        return;
    }
    refreshSummaries();
    open(copy);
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
    if (m_store) {
        if (auto renamed = m_store->rename(id, trimmed); !renamed)
            post(renamed.error().description());
    }
    refreshSummaries();
}

void AppModel::importDeck(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        post(QStringLiteral("Couldn't import that file."));
        return;
    }
    auto decoded = Exchange::decode(file.readAll(), true);
    if (!decoded) {
        post(decoded.error().description());
        return;
    }
    Project project = std::move(*decoded);
    project.updatedAt = m_env.clock.now();
    if (m_store) {
        if (auto saved = m_store->save(project); !saved) {
            post(saved.error().description());
            return;
        }
    }
    refreshSummaries();
    if (open(project))
        post(QStringLiteral("Imported “%1”").arg(project.name));
}

void AppModel::presentImport()
{
    if (const auto path = m_env.prompts.chooseImportFile())
        importDeck(*path);
}

} // namespace qh
