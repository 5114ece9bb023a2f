#include "Session/ProjectSession.h"

#include "Session/DeckUndoCommand.h"
#include "Store/ProjectStore.h"
#include "Support/ThreadGuard.h"

#include <QCoreApplication>
#include <QPointer>

namespace qh {

namespace {

const QString landedNotice
    = QStringLiteral("Your landed cards are now documents. Their text and source cards are preserved.");
const QString libraryUnavailable
    = QStringLiteral("The library is unavailable. Export your work before switching projects.");
const QString stoppedOnClose = QStringLiteral("Stopped when Quillhaven closed.");

// Runs `job` on the GUI thread for a session that may be gone by then. The pointer is
// only read there, never on the thread that posts.
template<class F>
void postToSession(QPointer<ProjectSession> session, F&& job)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [session, job = std::forward<F>(job)]() mutable {
            if (session)
                job(*session);
        },
        Qt::QueuedConnection);
}

} // namespace

// MARK: Construction and lifecycle

ProjectSession::ProjectSession(Project project, SessionHost& host, SessionClock& clock, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_clock(clock)
    , m_project(std::move(project))
    , m_lastSavedCamera(m_project.camera)
    , m_storedMayHoldCards(!m_project.cards.isEmpty())
    , m_camera(m_project.camera)
{
    m_undoStack.setUndoLimit(undoLimit);
    const bool hadCards = !m_project.cards.isEmpty();
    if (!m_project.root())
        m_camera = Camera {};

    bool restored = false;
    changeProjectInPlace([&](Project& deck) { restored = deck.restoreLandedCards(); });

    // A set-aside card is never kept, decided or a ground rule; each repair is a change.
    for (const QUuid& id : m_project.cards.sortedKeys()) {
        if (!m_project.cards.find(id)->isSetAside())
            continue;
        changeProjectInPlace(
            [&](Project& deck) { deck.cards.update(id, [](Card& c) { c.decided = false; }); });
        changeProjectInPlace(
            [&](Project& deck) { deck.cards.update(id, [](Card& c) { c.groundRule.reset(); }); });
        changeProjectInPlace([&](Project& deck) { deck.cards.update(id, [](Card& c) { c.kept = false; }); });
        changeProjectInPlace(
            [&](Project& deck) { deck.cards.update(id, [](Card& c) { c.keptAt.reset(); }); });
    }

    if (restored)
        setNotice(Notice { QUuid::createUuid(), landedNotice, std::nullopt, {} });
    markStaleBuilds();
    measureMissingHeights();
    if (ProjectStore* store = m_host.store(); store && hadCards) {
        if (store->isReadOnly())
            setSaveError(StoreError::newerLibrary().description());
        else if (store->isIncomplete(m_project.id))
            setSaveError(StoreError::incomplete().description());
    }
    tidy(false);
    if (restored)
        scheduleSave();
}

ProjectSession::~ProjectSession() = default;

QString ProjectSession::provisionalName(const QString& thought)
{
    QStringList words;
    QString word;
    for (const QChar c : thought) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    QList<uint> name = words.mid(0, 5).join(QLatin1Char(' ')).toUcs4();
    while (!name.isEmpty() && QChar::isPunct(name.first()))
        name.removeFirst();
    while (!name.isEmpty() && QChar::isPunct(name.last()))
        name.removeLast();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(name.constData()), name.size());
}

void ProjectSession::notify(const QString& text, const std::optional<QString>& actionTitle, double seconds,
    std::function<void()> action)
{
    setNotice(Notice { QUuid::createUuid(), text, actionTitle, std::move(action) });
    m_noticeWait.reset();
    m_noticeWait = m_clock.after(std::chrono::milliseconds(qRound64(seconds * 1000)),
        [this] { animate(Motion::easeOut(0.25), [this] { setNotice(std::nullopt); }); });
}

void ProjectSession::setNotice(std::optional<Notice> value)
{
    // Notices have no equality: every assignment is news.
    m_notice = std::move(value);
    Q_EMIT noticeChanged(m_motion);
}

void ProjectSession::cancelAll()
{
    m_dealing.cancelAll();
    if (m_harnessTask)
        m_harnessTask->cancel();
    m_harnessTask.reset();
    setHarnessBusy(false);
}

void ProjectSession::discard()
{
    m_discarded = true;
    m_saveWait.reset();
    cancelAll();
    m_sourceReadsEnded.cancel();
    m_undoStack.clear();
}

// MARK: Builds

void ProjectSession::markStaleBuilds()
{
    QSet<QUuid> running;
    for (const RunningBuild& build : m_host.runningBuilds())
        running.insert(build.id);
    QList<QUuid> stale;
    for (const Card& card : m_project.cards) {
        if (card.build && card.build->isActive() && !running.contains(card.id))
            stale.append(card.id);
    }
    if (stale.isEmpty())
        return;
    const QDateTime now = m_clock.now();
    mutateWithoutUndo([&](Project& deck) {
        for (const QUuid& id : std::as_const(stale)) {
            deck.cards.update(id, [&](Card& card) {
                BuildRun run = *card.build;
                run.status = BuildRun::Status::Stopped;
                if (!run.endedAt)
                    run.endedAt = now;
                run.question.reset();
                card.build = std::move(run);
                if (card.body.isEmpty())
                    card.body = stoppedOnClose;
            });
        }
    });
}

void ProjectSession::stopBuilds(const QSet<QUuid>& under)
{
    QSet<QUuid> ids = under;
    for (const QUuid& id : under) {
        for (const Card& below : m_project.descendants(id))
            ids.insert(below.id);
    }
    for (const RunningBuild& build : m_host.runningBuilds()) {
        if (ids.contains(build.id))
            m_host.stopBuild(build.id);
    }
}

// MARK: The change funnel

void ProjectSession::setProject(Project value)
{
    const bool changed = !(value == m_project);
    m_project = std::move(value);
    afterProjectChange();
    if (changed)
        Q_EMIT projectChanged(m_motion);
}

void ProjectSession::afterProjectChange()
{
    ++m_projectRevision;
    recomputeFamily();
    if (!m_searchQuery.isEmpty())
        recomputeSearch();
    scheduleSave();
    scheduleTidy();
}

Project ProjectSession::assignChange(const Project& before, Project after)
{
    Project restoring = before; // `before` may be the live deck, which the assignment replaces
    StaleRefresh::refresh(after, restoring, false);
    after.updatedAt = m_clock.now();
    setProject(std::move(after));
    return restoring;
}

void ProjectSession::commitChange(
    const Project& before, Project after, const std::optional<QString>& undoName)
{
    Project restoring = assignChange(before, std::move(after));
    if (undoName)
        registerUndo(std::move(restoring), *undoName);
}

bool ProjectSession::commitDurably(const Project& before, Project after, const QString& undoName)
{
    if (m_discarded)
        return false;
    Project restoring = assignChange(before, std::move(after));
    const ThreadGuard::Allowed waiting(ThreadGuard::Waiver::DurableChange);
    if (flushSaveNow()) {
        registerUndo(std::move(restoring), undoName);
        return true;
    }
    setProject(std::move(restoring));
    m_saveWait.reset();
    return false;
}

// MARK: Undo

void ProjectSession::registerUndo(Project restoring, const QString& name)
{
    m_undoStack.push(new DeckUndoCommand(*this, std::move(restoring), name));
}

void ProjectSession::restore(Project restored)
{
    setProject(std::move(restored));
    afterRestore();
}

void ProjectSession::afterRestore()
{
    Project repaired = m_project;
    StaleRefresh::refresh(repaired, m_project, true);
    if (!(repaired == m_project))
        setProject(std::move(repaired));

    QSet<QUuid> selected;
    for (const QUuid& id : std::as_const(m_selection)) {
        if (m_project.cards.contains(id))
            selected.insert(id);
    }
    setSelection(std::move(selected));
    if (m_focusID && !m_project.cards.contains(*m_focusID))
        setFocusID(std::nullopt);
    if (m_openCardID && !m_project.cards.contains(*m_openCardID))
        setOpenCardID(std::nullopt);

    QList<PendingSlot> slots = m_pending;
    slots.removeIf([&](const PendingSlot& slot) { return !m_project.cards.contains(slot.parentID); });
    setPending(std::move(slots));
    if (!m_project.root())
        setPending({});
}

// MARK: Saving

void ProjectSession::scheduleSave()
{
    m_saveWait.reset();
    m_saveWait = m_clock.after(saveDelay, [this] { flushSave(); });
}

bool ProjectSession::mayWriteEmptyDeck() const
{
    return m_storedMayHoldCards;
}

void ProjectSession::flushSave()
{
    m_saveWait.reset();
    if (m_discarded)
        return;
    if (m_project.cards.isEmpty() && !mayWriteEmptyDeck())
        return;
    ProjectStore* store = m_host.store();
    if (!store)
        return;
    Project copy = m_project;
    copy.camera = m_camera;
    const qint64 generation = ++m_saveGeneration;
    const qint64 revision = m_projectRevision;
    const Camera camera = m_camera;
    QPointer<ProjectSession> self(this);
    if (revision == m_savedRevision) {
        store->saveCameraInBackground(camera, copy.id, [self, generation, revision, camera](auto error) {
            postToSession(self, [=](ProjectSession& session) {
                session.saveCompleted(generation, revision, camera, std::nullopt, error);
            });
        });
        return;
    }
    const bool hasCards = !copy.cards.isEmpty();
    if (hasCards)
        m_storedMayHoldCards = true;
    store->saveInBackground(copy, [self, generation, revision, camera, hasCards](auto error) {
        postToSession(self, [=](ProjectSession& session) {
            session.saveCompleted(generation, revision, camera, hasCards, error);
        });
    });
}

void ProjectSession::saveCompleted(qint64 generation, qint64 revision, const Camera& camera,
    std::optional<bool> wroteCards, const std::optional<StoreError>& error)
{
    if (generation != m_saveGeneration)
        return; // a newer save supersedes this one, error and all
    if (!error) {
        m_savedRevision = revision;
        m_lastSavedCamera = camera;
        if (wroteCards)
            m_storedMayHoldCards = *wroteCards;
    }
    saveFinished(error);
    refreshSummaries();
}

void ProjectSession::refreshSummaries()
{
    ProjectStore* store = m_host.store();
    if (!store) {
        m_host.setSummaries({});
        return;
    }
    QPointer<ProjectSession> self(this);
    store->summariesInBackground([self](QList<ProjectSummary> summaries) {
        postToSession(self, [summaries = std::move(summaries)](ProjectSession& session) mutable {
            session.m_host.setSummaries(std::move(summaries));
        });
    });
}

void ProjectSession::saveFinished(const std::optional<StoreError>& error)
{
    setSaveError(error ? std::optional(error->description()) : std::nullopt);
}

bool ProjectSession::flushSaveNow()
{
    m_saveWait.reset();
    if (m_discarded)
        return true;
    if (m_project.cards.isEmpty() && !mayWriteEmptyDeck())
        return true;
    ProjectStore* store = m_host.store();
    if (!store) {
        setSaveError(libraryUnavailable);
        return false;
    }
    Project copy = m_project;
    copy.camera = m_camera;
    ++m_saveGeneration;
    const bool hasCards = !copy.cards.isEmpty();
    if (hasCards)
        m_storedMayHoldCards = true;
    const auto written = store->save(copy);
    if (!written) {
        saveFinished(written.error());
        return false;
    }
    m_savedRevision = m_projectRevision;
    m_lastSavedCamera = m_camera;
    m_storedMayHoldCards = hasCards;
    saveFinished(std::nullopt);
    return true;
}

void ProjectSession::setSaveError(std::optional<QString> value)
{
    publish(m_saveError, std::move(value), &ProjectSession::saveErrorChanged);
}

// MARK: Hooks

void ProjectSession::harnessBusyHook(bool wasBusy)
{
    if (m_harnessBusy && !wasBusy)
        setHarnessStartedAt(m_clock.now());
    else if (!m_harnessBusy)
        setHarnessStartedAt(std::nullopt);
}

// MARK: Published fields

void ProjectSession::setCamera(Camera value)
{
    publish(m_camera, std::move(value), &ProjectSession::cameraChanged);
}

void ProjectSession::setViewport(QSizeF value)
{
    publish(m_viewport, std::move(value), &ProjectSession::viewportChanged);
}

void ProjectSession::setSelection(QSet<QUuid> value)
{
    publish(m_selection, std::move(value), &ProjectSession::selectionChanged);
}

void ProjectSession::setFocusID(std::optional<QUuid> value)
{
    const std::optional<QUuid> old = m_focusID;
    publish(m_focusID, std::move(value), &ProjectSession::focusIDChanged);
    afterFocusChange(old);
}

void ProjectSession::setFamily(QSet<QUuid> value)
{
    publish(m_family, std::move(value), &ProjectSession::familyChanged);
}

void ProjectSession::setMarquee(std::optional<QRectF> value)
{
    publish(m_marquee, std::move(value), &ProjectSession::marqueeChanged);
}

void ProjectSession::setDragOffsets(QHash<QUuid, QSizeF> value)
{
    publish(m_dragOffsets, std::move(value), &ProjectSession::dragOffsetsChanged);
}

void ProjectSession::setDoorCursor(std::optional<int> value)
{
    publish(m_doorCursor, std::move(value), &ProjectSession::doorCursorChanged);
}

void ProjectSession::setOptionHeld(bool value)
{
    publish(m_optionHeld, std::move(value), &ProjectSession::optionHeldChanged);
}

void ProjectSession::setUnseenResponses(QList<QUuid> value)
{
    publish(m_unseenResponses, std::move(value), &ProjectSession::unseenResponsesChanged);
}

void ProjectSession::setPending(QList<PendingSlot> value)
{
    publish(m_pending, std::move(value), &ProjectSession::pendingChanged);
    scheduleTidy();
}

void ProjectSession::setFresh(QHash<QUuid, FreshInfo> value)
{
    publish(m_fresh, std::move(value), &ProjectSession::freshChanged);
}

void ProjectSession::setFreshLinks(QSet<QUuid> value)
{
    publish(m_freshLinks, std::move(value), &ProjectSession::freshLinksChanged);
}

void ProjectSession::setDraft(std::optional<Draft> value)
{
    publish(m_draft, std::move(value), &ProjectSession::draftChanged);
}

void ProjectSession::setAddingDoorTo(std::optional<QUuid> value)
{
    publish(m_addingDoorTo, std::move(value), &ProjectSession::addingDoorToChanged);
}

void ProjectSession::setNeedsKey(bool value)
{
    publish(m_needsKey, std::move(value), &ProjectSession::needsKeyChanged);
}

void ProjectSession::setBusyCards(QSet<QUuid> value)
{
    publish(m_busyCards, std::move(value), &ProjectSession::busyCardsChanged);
}

void ProjectSession::setResearching(QSet<QUuid> value)
{
    publish(m_researching, std::move(value), &ProjectSession::researchingChanged);
}

void ProjectSession::setWebResearching(QSet<QUuid> value)
{
    publish(m_webResearching, std::move(value), &ProjectSession::webResearchingChanged);
}

void ProjectSession::setSynthesizing(bool value)
{
    publish(m_synthesizing, std::move(value), &ProjectSession::synthesizingChanged);
}

void ProjectSession::setSynthesisSlots(QList<QRectF> value)
{
    publish(m_synthesisSlots, std::move(value), &ProjectSession::synthesisSlotsChanged);
}

void ProjectSession::setSynthesisCount(int value)
{
    publish(m_synthesisCount, std::move(value), &ProjectSession::synthesisCountChanged);
}

void ProjectSession::setSynthesisError(std::optional<AIError> value)
{
    publish(m_synthesisError, std::move(value), &ProjectSession::synthesisErrorChanged);
}

void ProjectSession::setBridgeSearching(bool value)
{
    publish(m_bridgeSearching, std::move(value), &ProjectSession::bridgeSearchingChanged);
}

void ProjectSession::setGathering(QList<QUuid> value)
{
    publish(m_gathering, std::move(value), &ProjectSession::gatheringChanged);
}

void ProjectSession::setGatherCenter(QPointF value)
{
    publish(m_gatherCenter, std::move(value), &ProjectSession::gatherCenterChanged);
}

void ProjectSession::setKeptPulse(std::optional<QUuid> value)
{
    publish(m_keptPulse, std::move(value), &ProjectSession::keptPulseChanged);
}

void ProjectSession::setEditingRoot(bool value)
{
    publish(m_editingRoot, std::move(value), &ProjectSession::editingRootChanged);
}

void ProjectSession::setOpenCardID(std::optional<QUuid> value)
{
    publish(m_openCardID, std::move(value), &ProjectSession::openCardIDChanged);
}

void ProjectSession::setOpenSide(OpenSide value)
{
    publish(m_openSide, std::move(value), &ProjectSession::openSideChanged);
}

void ProjectSession::setFocusNotesOnOpen(bool value)
{
    publish(m_focusNotesOnOpen, std::move(value), &ProjectSession::focusNotesOnOpenChanged);
}

void ProjectSession::setDeckOpen(bool value)
{
    publish(m_deckOpen, std::move(value), &ProjectSession::deckOpenChanged);
}

void ProjectSession::setSearchOpen(bool value)
{
    publish(m_searchOpen, std::move(value), &ProjectSession::searchOpenChanged);
}

void ProjectSession::setSearchQuery(QString value)
{
    publish(m_searchQuery, std::move(value), &ProjectSession::searchQueryChanged);
    recomputeSearch();
}

void ProjectSession::setSearchMatches(QList<Card> value)
{
    publish(m_searchMatches, std::move(value), &ProjectSession::searchMatchesChanged);
}

void ProjectSession::setShowDealers(bool value)
{
    publish(m_showDealers, std::move(value), &ProjectSession::showDealersChanged);
}

void ProjectSession::setShowLook(bool value)
{
    publish(m_showLook, std::move(value), &ProjectSession::showLookChanged);
}

void ProjectSession::setHarnessBusy(bool value)
{
    const bool wasBusy = m_harnessBusy;
    publish(m_harnessBusy, value, &ProjectSession::harnessBusyChanged);
    harnessBusyHook(wasBusy);
}

void ProjectSession::setHarnessStartedAt(std::optional<QDateTime> value)
{
    publish(m_harnessStartedAt, std::move(value), &ProjectSession::harnessStartedAtChanged);
}

void ProjectSession::setHarnessError(std::optional<QString> value)
{
    publish(m_harnessError, std::move(value), &ProjectSession::harnessErrorChanged);
}

void ProjectSession::setLanding(bool value)
{
    publish(m_landing, std::move(value), &ProjectSession::landingChanged);
}

void ProjectSession::setOpenLandingID(std::optional<QUuid> value)
{
    publish(m_openLandingID, std::move(value), &ProjectSession::openLandingIDChanged);
}

void ProjectSession::setEditingLanding(bool value)
{
    publish(m_editingLanding, std::move(value), &ProjectSession::editingLandingChanged);
}

void ProjectSession::setEchoSearching(bool value)
{
    publish(m_echoSearching, std::move(value), &ProjectSession::echoSearchingChanged);
}

void ProjectSession::setReplayVisible(std::optional<QSet<QUuid>> value)
{
    publish(m_replayVisible, std::move(value), &ProjectSession::replayVisibleChanged);
}

} // namespace qh
