/*
 * Owns one open deck: the live Project, its undo stack, saving, and the helpers it forwards
 * operations to. changeTo, changeToAndSave and restore end in replaceDeck, which bumps the
 * revision, updates view and search, and schedules a save and a tidy; a named change also pushes
 * an undo step holding the deck from before. Saves are debounced on the clock, run in the store's
 * background and come back matched by generation, so only the newest counts. changeToAndSave ties
 * a step to its save and puts the deck back when that save fails. Construction repairs the loaded
 * deck before adopting the prepared tidy or tidying.
 */
#include "Session/ProjectSession.h"

#include "Layout/DeckFrames.h"
#include "Session/BridgeFinder.h"
#include "Session/BuildCommands.h"
#include "Session/CardDoors.h"
#include "Session/DeckUndoCommand.h"
#include "Session/EchoScout.h"
#include "Session/HeightMeasurer.h"
#include "Session/PreparedDeck.h"
#include "Session/PublishedField.h"
#include "Session/SayMore.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionLandings.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Session/SessionReplay.h"
#include "Session/SessionThinking.h"
#include "Session/StaleRefresh.h"
#include "Session/Synthesis.h"
#include "Store/ProjectStore.h"
#include "Support/TaskMailbox.h"
#include "Support/ThreadGuard.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace qh {

namespace {

// landedNotice shows once the constructor turns landed cards back; libraryUnavailable is the error
// of a save now without a store; stoppedOnClose fills the empty body of a build found stopped.
const QString landedNotice
    = QStringLiteral("Your landed cards are now documents. Their text and source cards are preserved.");
const QString libraryUnavailable
    = QStringLiteral("The library is unavailable. Export your work before switching projects.");
const QString stoppedOnClose = QStringLiteral("Stopped when Quillhaven closed.");

// Whether a deck holds anything a write must keep: cards, or a starting thought not sent.
bool holdsAnything(const Project& deck)
{
    // A deck with neither is not written unless its stored copy may hold cards, so a blank new
    // deck never reaches the store while emptying a saved one does.
    return !deck.cards.isEmpty() || deck.unsentThought.has_value();
}

// The deck before a change whose save failed, with what came since without being a
// step (the build side's records) carried over, except on the cards the change made,
// removed or rewrote: those go back as they were.
Project unmadeChange(const Project& before, const Project& live, const QSet<QUuid>& touched)
{
    // Starting from the deck before with the live build records, each touched card goes back as it
    // was, and a card the change added is dropped; untouched cards keep the build records that
    // arrived since.
    Project back = before.carryingBuilds(live);
    for (const QUuid& id : touched) {
        if (const Card* card = before.cards.find(id))
            back.cards.insert(id, *card);
        else
            back.cards.remove(id);
    }
    return back;
}

} // namespace

// MARK: Construction and lifecycle

ProjectSession::ProjectSession(
    PreparedDeck deck, SessionHost& host, SessionClock& clock, BuildCommands* builds, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_clock(clock)
    , m_builds(builds)
    , m_project(std::move(deck.project))
    , m_lastSavedCamera(m_project.camera)
    , m_storedMayHoldCards(holdsAnything(m_project))
    , m_anchors(host.heightMeasurer())
    , m_view(m_project, m_motion, m_project.root() ? m_project.camera : Camera {})
    , m_panels(m_motion)
    , m_search(m_project, m_motion)
    , m_replay(m_motion)
    , m_measurer(host.heightMeasurer())
    , m_navigator(std::make_unique<SessionNavigator>(seams()))
    , m_overlays(std::make_unique<SessionOverlays>(seams()))
    , m_edits(std::make_unique<SessionEdits>(seams()))
    , m_thinking(std::make_unique<SessionThinking>(seams()))
    , m_landings(std::make_unique<SessionLandings>(seams()))
    , m_replayer(std::make_unique<SessionReplay>(seams()))
    , m_sayMore(std::make_unique<SayMore>(seams()))
    , m_synthesis(std::make_unique<Synthesis>(seams()))
    , m_bridges(std::make_unique<BridgeFinder>(seams()))
    , m_doors(std::make_unique<CardDoors>(seams()))
    , m_echoes(std::make_unique<EchoScout>(seams()))
{
    // A push at this limit drops the oldest step; registerUndo copes with the index then staying
    // put.
    m_undoStack.setUndoLimit(undoLimit);
    // A thought never sent fills the composer only while there is no starting card, the only time
    // the composer shows.
    if (m_project.unsentThought && !m_project.root())
        m_composerText = *m_project.unsentThought;
    // Each move of the undo index lets followUndoOffer withdraw an Undo notice that no longer
    // points at the latest step.
    connect(&m_undoStack, &QUndoStack::indexChanged, this, &ProjectSession::followUndoOffer);
    // Read before the repairs below, so only a deck that loaded with cards is checked for
    // incomplete or read-only storage.
    const bool hadCards = !m_project.cards.isEmpty();

    // restored later decides the landed notice, whether the prepared tidy is set aside, and the
    // save scheduled at the end.
    bool restored = false;
    rewriteDeck([&](Project& deck) { restored = deck.restoreLandedCards(); });

    // A set-aside card is never kept, decided or a ground rule; each repair is a change.
    // The few set aside are found first: sorting every key of a large deck costs more.
    QList<QUuid> setAside;
    for (const Card& card : m_project.cards) {
        if (card.isSetAside())
            setAside.append(card.id);
    }
    // Sorted so the repairs run in ascending id order, whatever order the map iterates in.
    std::sort(setAside.begin(), setAside.end());
    for (const QUuid& id : std::as_const(setAside)) {
        rewriteDeck([&](Project& deck) { deck.cards.update(id, [](Card& c) { c.decided = false; }); });
        rewriteDeck([&](Project& deck) { deck.cards.update(id, [](Card& c) { c.groundRule.reset(); }); });
        rewriteDeck([&](Project& deck) { deck.cards.update(id, [](Card& c) { c.kept = false; }); });
        rewriteDeck([&](Project& deck) { deck.cards.update(id, [](Card& c) { c.keptAt.reset(); }); });
    }

    // Set directly rather than through notify, so no wait clears this notice; it stays until
    // another notice replaces it.
    if (restored)
        setNotice(Notice { QUuid::createUuid(), landedNotice, std::nullopt, {} });
    // Builds recorded as active but no longer running are marked stopped before missing heights
    // are measured.
    markStaleBuilds();
    measureMissingHeights();
    // Read-only storage wins over an incomplete load for the error shown; m_loadedIncomplete also
    // blocks saving by design.
    if (ProjectStore* store = m_host.store(); store && hadCards) {
        m_loadedIncomplete = store->isIncomplete(m_project.id);
        if (store->isReadOnly())
            setSaveError(StoreError::newerLibrary().description());
        else if (m_loadedIncomplete)
            setSaveError(StoreError::incomplete().description());
    }
    // The prepared tidy counts only when prepare ran it and no landed card came back, since
    // restoring them changes the tree the tidy was made for.
    if (deck.tidyShape && !restored)
        adoptPreparedTidy(deck.tidyMoved, *deck.tidyShape);
    else
        tidy(false);
    // A save is scheduled so the restored documents reach the store.
    if (restored)
        scheduleSave();
}

ProjectSession::~ProjectSession()
{
    // The stack clears itself as it goes, after the notice it would look at is gone.
    disconnect(&m_undoStack, nullptr, this, nullptr);
}

void ProjectSession::scoutEcho(Badge<SessionStage>, const QUuid& after)
{
    m_echoes->scout(after);
}

// MARK: The model's operations beside the dealing controller, and the hand edits views
// and the command list start through the session

std::optional<AIError> ProjectSession::refuseUnready()
{
    // Gives nullopt when ready; otherwise the error goes to reactToError, a missing key also opens
    // the model settings, and the caller gets the error to stop on.
    std::optional<AIError> readiness = readinessError();
    if (readiness) {
        reactToError(*readiness, false);
        if (readiness->kind() == AIError::Kind::MissingKey)
            m_host.openSettings(SessionHost::SettingsPage::Model);
    }
    return readiness;
}

// This and the operations below forward to the helper that owns them, each made from seams() in
// the constructor.
void ProjectSession::requestDoors(const QUuid& cardID, bool replacing, bool deep)
{
    m_doors->request(cardID, replacing, deep);
}

void ProjectSession::removeDoor(const QUuid& doorID, const QUuid& cardID)
{
    m_doors->remove(doorID, cardID);
}

QString ProjectSession::doorDraft(const QUuid& cardID) const
{
    return m_doors->draft(cardID);
}

void ProjectSession::setDoorDraft(const QUuid& cardID, const QString& text)
{
    m_doors->setDraft(cardID, text);
}

void ProjectSession::elaborate(const QUuid& cardID, bool deep, bool web, std::function<void()> then)
{
    m_sayMore->elaborate(cardID, deep, web, std::move(then));
}

void ProjectSession::lookUp(const QUuid& cardID)
{
    m_sayMore->lookUp(cardID);
}

void ProjectSession::toggleExpanded(const QUuid& cardID)
{
    m_sayMore->toggleExpanded(cardID);
}

void ProjectSession::synthesize(const QList<QUuid>& ids)
{
    m_synthesis->synthesize(ids);
}

void ProjectSession::scoutBridges(bool force)
{
    m_bridges->scout(force);
}

void ProjectSession::beginDraft(QPointF at)
{
    m_edits->beginDraft(at);
}

void ProjectSession::connectCards(const QUuid& a, const QUuid& b)
{
    m_edits->connectCards(a, b);
}

void ProjectSession::disconnectLink(const QUuid& linkID)
{
    m_edits->disconnectLink(linkID);
}

void ProjectSession::toggleDecision(const QUuid& id)
{
    m_edits->toggleDecision(id);
}

bool ProjectSession::reduceMotion() const
{
    return m_host.reduceMotion();
}

QString ProjectSession::provisionalName(const QString& thought)
{
    // Splits on white space, joins the first five words with single spaces and trims punctuation
    // from both ends. Example: "  What   if...?" gives words What and if...?, joined "What
    // if...?", and the trailing "...?" goes, leaving "What if". A thought of only punctuation
    // gives an empty name.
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
    // Working in UCS-4 lets QChar::isPunct test whole code points, including those outside the
    // basic plane.
    QList<uint> name = words.mid(0, 5).join(QLatin1Char(' ')).toUcs4();
    while (!name.isEmpty() && QChar::isPunct(name.first()))
        name.removeFirst();
    while (!name.isEmpty() && QChar::isPunct(name.last()))
        name.removeLast();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(name.constData()), name.size());
}

QMetaObject::Connection ProjectSession::onProjectChanged(
    const QObject* context, std::function<void(Motion)> react)
{
    return connect(this, &ProjectSession::projectChanged, context, std::move(react));
}

void ProjectSession::notify(const QString& text, const std::optional<QString>& actionTitle, double seconds,
    std::function<void()> action)
{
    // setNotice also withdraws any Undo offer; the earlier notice's wait is dropped so it can't
    // clear this one. Example: the default five seconds become 5000 ms, then the notice fades over
    // 0.25 s.
    setNotice(Notice { QUuid::createUuid(), text, actionTitle, std::move(action) });
    m_noticeWait.reset();
    m_noticeWait = m_clock.after(std::chrono::milliseconds(qRound64(seconds * 1000)),
        [this] { animate(Motion::easeOut(0.25), [this] { setNotice(std::nullopt); }); });
}

void ProjectSession::offerUndo(const QString& text)
{
    const QUndoCommand* step = latestStep();
    if (!step)
        return;
    QPointer<ProjectSession> self(this);
    // The button undoes only while the session lives and its step is still the latest, so a late
    // press can't undo a different step.
    notify(text, QStringLiteral("Undo"), noticeSeconds, [self, step] {
        if (self && self->latestStep() == step)
            self->m_undoStack.undo();
    });
    // Set after notify, because the setNotice inside notify clears m_undoOffer.
    m_undoOffer = step;
}

void ProjectSession::setNotice(std::optional<Notice> value)
{
    // Notices have no equality: every assignment is news.
    m_notice = std::move(value);
    // A new notice is no longer an Undo offer, so followUndoOffer won't later clear it.
    m_undoOffer = nullptr;
    Q_EMIT noticeChanged(m_motion);
}

void ProjectSession::cancelAll()
{
    // Stops the dealing tasks and the thinking step, then clears the harness busy flag directly.
    m_dealingController.tasks().cancelAll();
    m_thinking->cancelStep();
    m_dealingController.state().setHarnessBusy(false);
}

void ProjectSession::discard()
{
    // m_discarded turns later saves and changeToAndSave into no-ops; the pending save wait is
    // dropped too.
    m_discarded = true;
    m_saveWait.reset();
    cancelAll();
    m_sources.endReads();
    m_undoStack.clear();
}

// MARK: Builds

void ProjectSession::markStaleBuilds()
{
    // With no build commands nothing counts as running, so every active build record is marked
    // stopped.
    QSet<QUuid> running;
    for (const RunningBuild& build : m_builds ? m_builds->runningBuilds() : QList<RunningBuild> {})
        running.insert(build.id);
    QList<QUuid> stale;
    for (const Card& card : m_project.cards) {
        if (card.build && card.build->isActive() && !running.contains(card.id))
            stale.append(card.id);
    }
    if (stale.isEmpty())
        return;
    const QDateTime now = m_clock.now();
    // Kept out of undo: the stop keeps an end time already set, else takes now, clears the open
    // question, and fills only an empty body.
    changeWithoutUndo([&](Project& deck) {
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
    // Each id brings its descendants; only running builds among them are asked to stop.
    QSet<QUuid> ids = under;
    for (const QUuid& id : under) {
        for (const Card& below : m_project.descendants(id))
            ids.insert(below.id);
    }
    if (!m_builds)
        return;
    for (const RunningBuild& build : m_builds->runningBuilds()) {
        if (ids.contains(build.id))
            m_builds->stopBuild(build.id);
    }
}

// MARK: The change funnel

void ProjectSession::countAsChanged()
{
    rewriteDeck([](Project&) {});
}

void ProjectSession::replaceDeck(Project deck)
{
    // Equality only decides the signal: afterProjectChange runs even for an equal deck, bumping
    // the revision and scheduling a save and a tidy.
    const bool changed = !(deck == m_project);
    m_project = std::move(deck);
    afterProjectChange();
    if (changed)
        Q_EMIT projectChanged(m_motion);
}

void ProjectSession::afterProjectChange()
{
    ++m_projectRevision;
    // Followed change by change, the starting card is found from the few cards each one
    // changed; the tidy, after several changes, could only walk the whole deck for it.
    rootCard();
    // So are the frames a placement asks about, once a placement asked for them.
    CardLayout::DeckFrames::keepUp(m_project.cards);
    m_view.recomputeFamily();
    m_search.deckChanged();
    scheduleSave();
    scheduleTidy();
}

Project ProjectSession::assignChange(Project after)
{
    // Returns the deck from before, which the caller turns into an undo step or keeps to take the
    // change back.
    Project restoring = m_project; // the assignment replaces the live deck
    StaleRefresh::refresh(after, restoring, false);
    after.updatedAt = m_clock.now();
    replaceDeck(std::move(after));
    return restoring;
}

void ProjectSession::changeTo(Project after, const std::optional<QString>& undoName)
{
    Project restoring = assignChange(std::move(after));
    // Only a named change is the person's step: it bumps m_personSteps, which changeToAndSave
    // callbacks compare, and gets its undo step at once.
    if (undoName) {
        ++m_personSteps;
        registerUndo(std::move(restoring), *undoName);
    }
}

void ProjectSession::changeToAndSave(
    Project after, const std::optional<QString>& undoName, std::function<void(bool saved)> done)
{
    // A discarded session reports failure and leaves the deck as it is.
    if (m_discarded) {
        if (done)
            done(false);
        return;
    }
    Project restoring = assignChange(std::move(after));
    // A different revision when the save answers means other changes came in between.
    const qint64 revision = m_projectRevision;
    // Only a change under a name is the person's step; the build side's come unnamed.
    const qint64 steps = undoName ? ++m_personSteps : m_personSteps;
    // The cards this change made, removed or rewrote: what a failed save takes back.
    QSet<QUuid> touched;
    // Example: before holds A and B, after holds B changed and a new C; touched is {A, B, C}.
    for (const Card& card : m_project.cards) {
        const Card* old = restoring.cards.find(card.id);
        if (!old || !(*old == card))
            touched.insert(card.id);
    }
    for (const Card& card : restoring.cards) {
        if (!m_project.cards.contains(card.id))
            touched.insert(card.id);
    }
    QPointer<ProjectSession> self(this);
    flushSave([self, revision, steps, touched, restoring = std::move(restoring), undoName,
                  done = std::move(done)](bool saved) mutable {
        // A step of the person's since owns the deck now: neither an undo step to a deck
        // from before it, nor a step back over it. What is no step (heights measured,
        // the tidy, the build side's records) neither displaces this step nor is lost
        // when it goes back.
        const bool untouched = self && self->m_personSteps == steps;
        // A named change gets its undo step only once saved.
        if (saved && untouched && undoName)
            self->registerUndo(std::move(restoring), *undoName);
        if (!saved && untouched && !self->m_discarded) {
            // Other changes since mean only the touched cards go back; replaceDeck then schedules
            // a save, which the reset below drops.
            if (self->m_projectRevision != revision)
                restoring = unmadeChange(restoring, self->m_project, touched);
            self->replaceDeck(std::move(restoring));
            self->m_saveWait.reset();
        }
        // done hears the result even when the session is gone by then.
        if (done)
            done(saved);
    });
}

// MARK: Undo

void ProjectSession::registerUndo(Project restoring, const QString& name)
{
    m_undoStack.push(new DeckUndoCommand(*this, std::move(restoring), name));
    // A push at the undo limit keeps the index, so the stack may not signal it.
    followUndoOffer();
}

const QUndoCommand* ProjectSession::latestStep() const
{
    // index counts the steps done, so command(index - 1) is the one undo would revert; none at 0.
    const int index = m_undoStack.index();
    return index > 0 ? m_undoStack.command(index - 1) : nullptr;
}

void ProjectSession::followUndoOffer()
{
    // Nothing to do without an offer or while its step is still latest; otherwise the offer and
    // its wait go and the notice fades out over 0.25 s.
    if (!m_undoOffer || latestStep() == m_undoOffer)
        return;
    m_undoOffer = nullptr;
    m_noticeWait.reset();
    animate(Motion::easeOut(0.25), [this] { setNotice(std::nullopt); });
}

void ProjectSession::restore(Project restored)
{
    // Restoring counts as the person's step, so a save callback still pending from an older change
    // neither adds its step nor reverts.
    ++m_personSteps;
    remeasureMixedBuilds(restored);
    replaceDeck(std::move(restored));
    afterRestore();
}

void ProjectSession::remeasureMixedBuilds(Project& restored) const
{
    QList<QUuid> mixed;
    // Only cards in both decks whose build records differ are measured again, inside the restored
    // deck before it replaces the live one.
    for (const Card& card : restored.cards) {
        const Card* live = m_project.cards.find(card.id);
        if (card.build && live && live->build && !(*live->build == *card.build))
            mixed.append(card.id);
    }
    // In the same swap as the undo: heights are never a change of their own.
    m_measurer->remeasure(restored, mixed);
}

void ProjectSession::afterRestore()
{
    Project repaired = m_project;
    // The refresh is applied only when it changes something, sparing another revision and save.
    StaleRefresh::refresh(repaired, m_project, true);
    if (!(repaired == m_project))
        replaceDeck(std::move(repaired));

    // Selection, focus, the open card and pending slots are pruned to cards that still exist; with
    // no starting card left, no slot stays.
    QSet<QUuid> selected;
    for (const QUuid& id : std::as_const(m_view.selection())) {
        if (m_project.cards.contains(id))
            selected.insert(id);
    }
    m_view.setSelection(std::move(selected));
    if (m_view.focusID() && !m_project.cards.contains(*m_view.focusID()))
        m_view.setFocusID(std::nullopt);
    if (m_panels.openCardID() && !m_project.cards.contains(*m_panels.openCardID()))
        m_panels.setOpenCardID(std::nullopt);

    QList<PendingSlot> slots = m_dealingController.state().pending();
    slots.removeIf([&](const PendingSlot& slot) { return !m_project.cards.contains(slot.parentID); });
    m_dealingController.state().setPending(std::move(slots));
    if (!m_project.root())
        m_dealingController.state().setPending({});
}

// MARK: Saving

void ProjectSession::scheduleSave()
{
    // Each call replaces the wait, so a burst of changes saves once, saveDelay after the last.
    m_saveWait.reset();
    m_saveWait = m_clock.after(saveDelay, [this] { flushSave(); });
}

void ProjectSession::keepUnsentThought()
{
    std::optional<QString> kept;
    // Kept as typed, only when the composer shows and the text isn't blank; an unchanged value
    // makes no change at all.
    if (composerVisible() && !m_composerText.trimmed().isEmpty())
        kept = m_composerText;
    if (kept == m_project.unsentThought)
        return;
    changeWithoutUndo([&kept](Project& deck) { deck.unsentThought = kept; });
}

bool ProjectSession::mayWriteEmptyDeck() const
{
    return m_storedMayHoldCards;
}

void ProjectSession::flushSave(std::function<void(bool)> done)
{
    m_saveWait.reset();
    // Nothing to write, or a discarded session, counts as saved; no store counts as failed.
    if (m_discarded || (!holdsAnything(m_project) && !mayWriteEmptyDeck())) {
        if (done)
            done(true);
        return;
    }
    ProjectStore* store = m_host.store();
    if (!store) {
        if (done)
            done(false);
        return;
    }
    Project copy = m_project;
    // The copy carries the view's current camera, which the live deck need not hold.
    copy.camera = m_view.camera();
    // A newer generation makes saveCompleted ignore this one's answer.
    const qint64 generation = ++m_saveGeneration;
    const qint64 revision = m_projectRevision;
    const Camera camera = m_view.camera();
    QPointer<ProjectSession> self(this);
    // `done` hears how the save went even when the session went meanwhile, so the answer
    // goes to the application.
    const auto box = std::make_shared<const TaskMailbox>(QCoreApplication::instance(), CancellationToken());
    const auto completed = [box, self, generation, revision, camera, done](
                               std::optional<bool> wroteCards, std::optional<StoreError> error) {
        box->post([=] {
            if (self)
                self->saveCompleted(generation, revision, camera, wroteCards, error);
            if (done)
                done(!error);
        });
    };
    // Deck unchanged since the last good save: only the camera is written, and wroteCards stays
    // unset so m_storedMayHoldCards keeps its value.
    if (revision == m_savedRevision) {
        store->saveCameraInBackground(
            camera, copy.id, [completed](auto error) { completed(std::nullopt, std::move(error)); });
        return;
    }
    const bool hasCards = holdsAnything(copy);
    // Raised before the write, so if this save fails, a deck emptied afterwards is still written.
    if (hasCards)
        m_storedMayHoldCards = true;
    store->saveInBackground(
        copy, [completed, hasCards](auto error) { completed(hasCards, std::move(error)); });
}

void ProjectSession::saveNowThen(std::function<void(bool saved)> done)
{
    flushSave(std::move(done));
}

void ProjectSession::saveCompleted(qint64 generation, qint64 revision, const Camera& camera,
    std::optional<bool> wroteCards, const std::optional<StoreError>& error)
{
    if (generation != m_saveGeneration)
        return; // a newer save supersedes this one, error and all
    if (!error) {
        m_savedRevision = revision;
        m_lastSavedCamera = camera;
        // A full save records whether it wrote cards: once an empty deck is saved, later empty
        // decks are not written again.
        if (wroteCards)
            m_storedMayHoldCards = *wroteCards;
    }
    saveFinished(error);
    // Summaries are refreshed after every current save, failed or not.
    refreshSummaries();
}

void ProjectSession::refreshSummaries()
{
    ProjectStore* store = m_host.store();
    if (!store) {
        m_host.setSummaries({});
        return;
    }
    // The mailbox is tied to the session, so the summaries reach the host only while it lives.
    const auto box = std::make_shared<const TaskMailbox>(this, CancellationToken());
    store->summariesInBackground([box, this](QList<ProjectSummary> summaries) {
        box->post([this, summaries = std::move(summaries)]() mutable {
            m_host.setSummaries(std::move(summaries));
        });
    });
}

void ProjectSession::saveFinished(const std::optional<StoreError>& error)
{
    setSaveError(error ? std::optional(error->description()) : std::nullopt);
}

bool ProjectSession::flushSaveNow()
{
    // Writes on the calling thread; unlike flushSave it sets the library error when there is no
    // store, and bumping the generation makes any background save still out be ignored.
    m_saveWait.reset();
    if (m_discarded)
        return true;
    if (!holdsAnything(m_project) && !mayWriteEmptyDeck())
        return true;
    ProjectStore* store = m_host.store();
    if (!store) {
        setSaveError(libraryUnavailable);
        return false;
    }
    Project copy = m_project;
    copy.camera = m_view.camera();
    ++m_saveGeneration;
    const bool hasCards = holdsAnything(copy);
    if (hasCards)
        m_storedMayHoldCards = true;
    const auto written = store->save(copy);
    if (!written) {
        saveFinished(written.error());
        return false;
    }
    m_savedRevision = m_projectRevision;
    m_lastSavedCamera = m_view.camera();
    m_storedMayHoldCards = hasCards;
    saveFinished(std::nullopt);
    return true;
}

bool ProjectSession::saveBlockedByDesign() const
{
    const ProjectStore* store = m_host.store();
    // Saving is blocked with no store, a read-only library or a deck that loaded incomplete.
    return !store || store->isReadOnly() || m_loadedIncomplete;
}

void ProjectSession::setSaveError(std::optional<QString> value)
{
    publishField(*this, m_saveError, std::move(value), &ProjectSession::saveErrorChanged, m_motion);
}

TaskRunner& ProjectSession::taskRunner() const
{
    return m_host.taskRunner();
}

QList<ProjectSummary> ProjectSession::projectSummaries() const
{
    return m_host.projectSummaries();
}

} // namespace qh
