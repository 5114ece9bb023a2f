#include "App/AppModel.h"

#include "App/DealerStore.h"
#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "Dealing/LinkedPageExcerpts.h"
#include "Design/Theme/ThemeID.h"
#include "Model/Project.h"
#include "Session/BuildCommands.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Sources/LinkedPages.h"
#include "Store/ProjectStore.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

namespace qh {

AppModel::AppModel(AppEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_env(environment)
    , m_libraryPath(m_env.libraryPath())
    , m_recovery(m_jobs, m_env.prompts, m_libraryPath, m_env.renameFile)
    , m_deckFiles(m_jobs, m_env.prompts)
    , m_storedDecks(m_jobs, [this](QList<ProjectSummary> summaries) { setSummaries(std::move(summaries)); })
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
    m_keyCheck = std::make_unique<OpenRouterKeyCheck>(*m_prefs);
    m_linkedPages = std::make_shared<LinkedPages>();
    connect(&m_jobs, &LibraryJobs::workDone, this, &AppModel::workDone);
    openLibrary();
}

OpenDeck* AppModel::openDeck() const
{
    return m_session.get();
}

void AppModel::setBuilds(BuildCommands* builds)
{
    m_builds = builds;
    if (m_session)
        m_session->useBuilds(builds);
    for (const QPointer<ProjectSession>& retired : std::as_const(m_retired)) {
        if (retired)
            retired->useBuilds(builds);
    }
}

AppModel::~AppModel()
{
    // Library work not yet started never starts; the one job running is waited for, and
    // what it posts back is dropped with this object. The same for key checks.
    m_search.cancel();
    m_keyCheck->stop();
    m_jobs.stop();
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

std::shared_ptr<HeightMeasurer> AppModel::heightMeasurer() const
{
    return m_env.measurer ? m_env.measurer : SessionHost::heightMeasurer();
}

QString AppModel::themeWord() const
{
    return themeIDWord(themeIDFromWord(m_prefs->theme()).value_or(ThemeID::Paper));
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
    showSettings(page == SettingsPage::Thinking ? SettingsTab::Thinking
            : page == SettingsPage::Build       ? SettingsTab::Build
                                                : SettingsTab::Model);
}

void AppModel::showSettings(SettingsTab tab)
{
    Q_EMIT settingsRequested(tab);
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

bool AppModel::checkOpenRouterKey(const QString& key, OpenDeckPointer session, QObject* receiver,
    std::function<void(const KeyCheckOutcome&)> done)
{
    return m_keyCheck->check(key, receiver, std::move(done), [session] {
        if (session)
            session->deals().modelBecameReady();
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
        std::optional<PreparedDeck> deck;
    };
    const QString path = m_libraryPath;
    const std::optional<QUuid> last = m_settings->lastProject();
    m_jobs.run(
        [path, last](LibraryJobs::Worker& worker) {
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
            std::optional<Project> deck;
            if (last)
                deck = worker.store->load(*last);
            if (!deck && !result.summaries.isEmpty())
                deck = worker.store->load(result.summaries.first().id);
            if (deck)
                result.deck = PreparedDeck::prepare(std::move(*deck));
            return result;
        },
        [this](Opened opened) {
            // The worker keeps its own handle on the same store; this one is for sessions.
            m_store = opened.error ? nullptr : m_jobs.workerStore();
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
                open(std::move(*opened.deck));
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
    if (std::optional<QString> kept = m_recovery.setAside()) {
        setStoreError(std::move(kept));
        return;
    }
    retryLibrary();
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
        self->m_recovery.backUp([self, finish](const Expected<QString, QString>& made) {
            if (!made)
                self->m_env.prompts.showError(made.error());
            else if (self->m_session)
                self->m_session->notify(QStringLiteral("Library backed up"), std::nullopt, 5.0);
            finish();
        });
    });
}

void AppModel::restoreLibraryBackup()
{
    if (m_store)
        return;
    m_recovery.restoreBackup([this](std::optional<QString> error) {
        if (error) {
            setStoreError(std::move(error));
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
        if (!m_jobs.isStopping())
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
    m_deckFiles.exportCopy(
        copy, [this] { post(QStringLiteral("Exported a copy. Your unsaved work is still open.")); });
}

void AppModel::searchLibrary(const QString& query, const QUuid& excluding, QObject* receiver,
    std::function<void(const QList<CardSearchHit>&)> done)
{
    if (!m_store) {
        m_search.cancel();
        return;
    }
    m_search.search(query, excluding, otherDeckHits, receiver, std::move(done));
}

void AppModel::exportDeck(const QUuid& id)
{
    if (m_session && m_session->project().id == id) {
        m_deckFiles.saveDeckFile(m_session->project());
        return;
    }
    if (!m_store)
        return;
    m_storedDecks.loadDeck(id, [this](std::optional<Project> deck) {
        if (deck)
            m_deckFiles.saveDeckFile(*deck);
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
    open(PreparedDeck(project), std::move(opened));
}

void AppModel::open(PreparedDeck deck, std::function<void(ProjectSession*)> opened)
{
    const quint64 ask = ++m_switches;
    const auto finish = [this, deck = std::move(deck), ask, opened = std::move(opened)](bool leave) {
        if (leave && ask == m_switches)
            replaceSession(deck);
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
    m_jobs.hold();
    m_session->edits().commitDraft();
    settleOpenSession([this, finish](bool leave) { m_jobs.release([&] { finish(leave); }); });
}

void AppModel::replaceSession(const PreparedDeck& deck)
{
    if (m_session)
        m_session->discard();
    const QUuid id = deck.project.id;
    std::unique_ptr<ProjectSession> old
        = std::exchange(m_session, std::make_unique<ProjectSession>(deck, *this, m_env.clock, m_builds));
    Q_EMIT sessionChanged();
    // The old session may be what called us; it goes once control is back in the loop.
    if (old) {
        m_retired.removeIf([](const QPointer<ProjectSession>& gone) { return gone.isNull(); });
        m_retired.append(old.get());
        old.release()->deleteLater();
    }
    m_settings->setLastProject(id);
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
            m_session->navigator().reveal(*focus, true);
        return;
    }
    if (!m_store)
        return;
    m_jobs.run(
        [id](LibraryJobs::Worker& worker) -> std::optional<PreparedDeck> {
            std::optional<Project> loaded = worker.store ? worker.store->load(id) : std::nullopt;
            if (!loaded)
                return std::nullopt;
            return PreparedDeck::prepare(std::move(*loaded));
        },
        [this, focus](std::optional<PreparedDeck> project) {
            if (!project)
                return;
            open(std::move(*project), [this, focus](ProjectSession* opened) {
                if (!opened || !focus)
                    return;
                QTimer::singleShot(revealDelayMs, this, [this, card = *focus] {
                    if (m_session)
                        m_session->navigator().reveal(card, true);
                });
            });
        });
}

void AppModel::remove(const QUuid& id)
{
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
    m_storedDecks.remove(id, wasOpen, [this, id, openCopy](StoredDecks::Outcome removed) {
        if (removed.error) {
            // Counted as a change, the returned deck is saved again with its edits.
            if (openCopy && m_session && m_session->isDiscarded() && m_session->project().id == id)
                open(*openCopy, [](ProjectSession* returned) {
                    if (returned)
                        returned->countAsChanged();
                });
            post(*removed.error);
            return;
        }
        for (const RunningBuild& build : m_builds ? m_builds->runningBuilds() : QList<RunningBuild> {}) {
            if (build.projectID == id)
                m_builds->stopBuild(build.id);
        }
        const bool stillOpen = m_session && m_session->project().id == id;
        if (stillOpen)
            m_session->discard();
        if (m_store)
            setSummaries(std::move(removed.summaries));
        if (!stillOpen)
            return;
        // The discarded deck has nothing to save, so the switch is made at once.
        if (removed.deck)
            open(*removed.deck);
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
    m_storedDecks.duplicate(id, std::move(onTable), m_env.clock.now(), [this](AddedDeck duplicated) {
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
        m_session->edits().rename(trimmed);
        return;
    }
    m_storedDecks.rename(id, trimmed, [this](const StoredDecks::Outcome& renamed) {
        if (renamed.error)
            post(*renamed.error);
        if (m_store)
            setSummaries(renamed.summaries);
    });
}

void AppModel::importDeck(const QString& path)
{
    m_deckFiles.importDeck(path, m_env.clock.now(), [this](AddedDeck imported) {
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
