#pragma once

#include "Model/Project.h"
#include "Session/AnchorStore.h"
#include "Session/BuildWrites.h"
#include "Session/DealingController.h"
#include "Session/DealingSeams.h"
#include "Session/DeckDealing.h"
#include "Session/DeckSearch.h"
#include "Session/LayoutShape.h"
#include "Session/Motion.h"
#include "Session/Notice.h"
#include "Session/OpenDeck.h"
#include "Session/PanelState.h"
#include "Session/ReplayState.h"
#include "Session/SessionSeams.h"
#include "Session/SessionViewState.h"
#include "Session/SourceImport.h"
#include "Session/SourceImportHost.h"
#include "Session/UndoableDeck.h"
#include "Support/Badge.h"
#include "Support/SessionClock.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUndoStack>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace qh {

class BridgeFinder;
class BuildCommands;
class BuildRequestJob;
class BuildSideKey;
class CardDoors;
class DeckUndoCommand;
class EchoScout;
class HeightMeasurer;
class SessionEdits;
class SessionLandings;
class SessionNavigator;
class SessionOverlays;
class SayMore;
class SessionReplay;
class SessionThinking;
class TaskRunner;
class StoreError;
struct ProjectSummary;
class Synthesis;
struct BuildGoal;
struct FileChange;
struct PreparedDeck;
struct SessionStage;

// The controller of the one open deck: the deck value with its change funnel, undo and
// saving, and the operations on it. What the person sees besides the deck lives in
// objects the session owns and alone changes: view() (camera, selection, focus, marquee,
// drag), panels() (what is open over the table), dealing() (slots, arrivals, the work in
// progress), search() and replay(). Views read them, listen to their `<field>Changed`
// signals and change anything only through the session's operations. GUI thread only.
//
// Publishing: a field signals only when its value really changes; an equal value is
// stored silently. A change made inside animate() carries that motion on its signal.
//
// Every change of the deck passes one funnel: change() and its kin change a copy,
// refresh the stale marks of what changed, stamp updatedAt, assign and register the
// undo step; then afterProjectChange() counts it, recomputes what derives from the deck
// and schedules a save (0.7 s after the last change, off the GUI thread) and a tidy.
class ProjectSession : public QObject,
                       public OpenDeck,
                       public DeckDealing,
                       private UndoableDeck,
                       private BuildWrites,
                       private DealingSeams,
                       private SessionSeams,
                       private SourceImportHost {
    Q_OBJECT

public:
    using OpenSide = PanelState::OpenSide;

    static constexpr std::chrono::milliseconds saveDelay { 700 };
    static constexpr int undoLimit = 60;

    // Makes the session ready to show: repairs the deck as it opens, marks builds that
    // died with the program, measures missing heights, reports a library that will refuse
    // to save it, and tidies once (a prepared deck comes tidied: its tidy counts as the
    // session's own). Without a build side the deck's builds don't run.
    ProjectSession(PreparedDeck deck, SessionHost& host, SessionClock& clock, BuildCommands* builds = nullptr,
        QObject* parent = nullptr);
    ~ProjectSession() override;

    // ---- The deck (its change funnel is private: the owners below, through their seams,
    // the source import, the build side's deck access and requests are its only callers)

    const Project& project() const override { return m_project; }

    // Counts the deck as changed without changing it, so that it is saved again.
    void countAsChanged();

    // ---- Undo

    // Whole-deck steps, at most undoLimit; the shell binds it to the Edit menu.
    QUndoStack& undoStack() { return m_undoStack; }
    const QUndoStack& undoStack() const { return m_undoStack; }

    // ---- Saving

    // (Re)starts the save debounce.
    void scheduleSave() override;
    // Writes the whole deck now; true when it is safe (written, or nothing to write).
    bool flushSaveNow();
    // Writes the whole deck now off this thread; `done` hears, back on this thread while
    // the session lives, whether it is safe (written, or nothing to write).
    void saveNowThen(std::function<void(bool saved)> done);
    const std::optional<QString>& saveError() const override { return m_saveError; }
    // Whether saving can't work as things stand: no library, a read-only one, or a deck
    // the library loaded incompletely (which it refuses to write). Known from the load:
    // reading it asks the library nothing.
    bool saveBlockedByDesign() const;
    // Whether the library loaded this deck with rows it couldn't read.
    bool loadedIncomplete() const { return m_loadedIncomplete; }
    void setSaveError(std::optional<QString> value);
    qint64 projectRevision() const override { return m_projectRevision; }
    qint64 savedRevision() const { return m_savedRevision; }
    qint64 saveGeneration() const { return m_saveGeneration; }
    const Camera& lastSavedCamera() const override { return m_lastSavedCamera; }
    bool isSaveWaiting() const { return m_saveWait != nullptr; }

    // ---- Motion

    // Runs `change` so that every signal it raises carries `motion`.
    template<class F>
    void animate(const Motion& motion, F&& change)
    {
        const Motion outer = m_motion;
        m_motion = motion;
        change();
        m_motion = outer;
    }
    const Motion& currentMotion() const { return m_motion; }
    bool reduceMotion() const override;

    // ---- Notices

    const std::optional<Notice>& notice() const { return m_notice; }
    void setNotice(std::optional<Notice> value);
    // Shows a notice and clears it `seconds` later unless a newer one replaced it.
    void notify(const QString& text, const std::optional<QString>& actionTitle = std::nullopt,
        double seconds = noticeSeconds, std::function<void()> action = {}) override;
    // Shows a notice whose "Undo" takes back the latest undo step. The offer lasts while
    // that step is the latest: once it is undone by any route (the button, Ctrl+Z, the
    // Edit menu) or another step comes after it, the notice goes.
    void offerUndo(const QString& text) override;

    // ---- Lifecycle

    // A project name from a starting thought: its first five words, without the
    // punctuation at either end.
    static QString provisionalName(const QString& thought);
    // Whether a deck still carries a name a new deck has until its starting thought names it.
    static bool isUntitled(const QString& name);
    // Cancels the model and thinking-panel work; pending slots stay.
    void cancelAll();
    // Ends the session for good: nothing is saved any more, the waiting save and the
    // model work are cancelled, and the undo steps are dropped.
    void discard();
    bool isDiscarded() const override { return m_discarded; }

    SessionHost& host() const override { return m_host; }
    SessionClock& clock() const override { return m_clock; }
    // What views read of the application, through the session: where background work
    // runs, how cards are dealt now, and the library's decks.
    TaskRunner& taskRunner() const override;
    DealingSettings dealingSettings() const override;
    QList<ProjectSummary> projectSummaries() const;

    // ---- Builds

    // The build side the deck's builds run on, the command list's build commands among
    // them; none when builds don't run. Whoever made the session hands in another when the
    // build side comes or goes.
    BuildCommands* builds() const override { return m_builds; }
    void useBuilds(BuildCommands* builds) { m_builds = builds; }
    // Marks the runs that still claim to be active while no build runs for them.
    void markStaleBuilds();
    // Stops the builds of the given cards and of everything below them.
    void stopBuilds(const QSet<QUuid>& under) override;
    // "Build this" on a card: asks the build side for a run that builds what it says. Both
    // hand back the request's job, none when nothing was asked for.
    QPointer<BuildRequestJob> buildThis(const QUuid& cardID);
    // The starting thought as a build, through the build side: once an agent and a folder
    // are found, the starting card (the undo step "Start Building") and a build of it, or
    // `ways` builds side by side (two or more). Nothing for white space or when the deck
    // already has its starting card.
    QPointer<BuildRequestJob> submitBuildRoot(const QString& text, int ways = 1);

    // ---- What the person sees besides the deck

    // Where the door rows sit, measured from the card faces.
    const AnchorStore& anchors() const { return m_anchors; }
    const SessionViewState& view() const override { return m_view; }
    const PanelState& panels() const override { return m_panels; }
    const DealingState& dealing() const override { return m_dealingController.state(); }
    // The slots and the tasks filling them.
    const DealingController& dealingController() const { return m_dealingController; }
    const DeckSearch& search() const override { return m_search; }
    const ReplayState& replay() const { return m_replay; }

    // ---- The owners of what the person sees, each with the operations on its state

    // Camera, selection, focus and the keyboard walk.
    SessionNavigator& navigator() const override { return *m_navigator; }
    // The panels and editors over the table.
    SessionOverlays& overlays() const override { return *m_overlays; }
    // Card marks, hand edits, own cards and growth.
    SessionEdits& edits() const override { return *m_edits; }
    // The thinking panel's operations.
    SessionThinking& thinking() const override { return *m_thinking; }
    // Landed documents.
    SessionLandings& landings() const override { return *m_landings; }
    // The replay of how the deck grew.
    SessionReplay& replayer() const override { return *m_replayer; }

    // ---- Heights and tidy (ProjectSessionLayout.cpp)

    // Measures card faces for every operation that places or changes a card.
    HeightMeasurer& heightMeasurer() const override;
    // Measures, a batch per turn of the event loop, the cards whose heights are missing
    // or were made under other rules, then pushes apart the cards that now overlap.
    void measureMissingHeights();
    // Queues one tidy for the end of this turn of the event loop, whatever the changes.
    void scheduleTidy();
    // Keeps a deck not arranged by hand in the tidy tree, pending slots included; only
    // when its layout shape changed since the last tidy.
    void tidy(bool animated) override;
    // Lays the whole deck out afresh, forgetting hand placement; an undo step.
    void tidyUp();

    // While the deck has no starting card, the starting-thought composer shows.
    bool composerVisible() const override;
    // What the composer holds, typed but not sent; it opens with the thought the deck kept.
    const QString& composerText() const { return m_composerText; }
    void setComposerText(const QString& text) { m_composerText = text; }
    // As the program ends: the composer's text, when it is more than white space and the
    // deck still has no starting card, stays with the deck for the next start; otherwise
    // the deck keeps no such thought. No undo step.
    void keepUnsentThought();

    // ---- Builds
    // Tells of a run that just ended on this deck when its card is out of sight.
    void buildFinished(const QUuid& cardID) override;

    // ---- Dealing
    // (ProjectSessionDealing.cpp, ProjectSessionUnseen.cpp; the model's other operations
    // live beside the dealing controller: SayMore, Synthesis, BridgeFinder, CardDoors,
    // EchoScout, each reached through the entry points below)
    //
    // Every action asks the model on a copy of the deck through the host's task runner;
    // the answer comes back to the GUI thread and lands only while what it answers is
    // still there (its slots pending, its cards and doors in the deck, the session not
    // discarded). Otherwise it is dropped without a word.

    // Readiness: missingKey while no model can be used.
    std::optional<AIError> readinessError() const override;
    // The reaction to an error that stops an action; explainedInPlace: the caller shows
    // it already. A missing key always brings up the key entry.
    void reactToError(const AIError& error, bool explainedInPlace) override;
    // A model just became usable: deals the opening hand when it never was.
    void modelBecameReady() override;
    // The deck's dealer lens.
    DealerProfile profile() const override;
    // Nothing while a model can be used; else what stops it, reacted to, the model
    // settings opened for a missing key.
    std::optional<AIError> refuseUnready() override;

    // The starting thought becomes the root card, and the opening hand is dealt.
    void submitRoot(const QString& text) override;
    void dealOpening();
    // Walks a door: reveals its card when walked before, else deals the answer into a
    // slot beside the card.
    void choose(const QUuid& doorID, const QUuid& cardID, bool deep, bool web) override;
    void dealAnotherDirection() override;

    // Slots, through the dealing controller.
    void retry(const QUuid& slotID) override { m_dealingController.retry(slotID); }
    void cancelSlot(const QUuid& slotID) override { m_dealingController.cancelSlot(slotID); }
    void cancelDeal() override { m_dealingController.cancelDeal(); }
    void dismissSlot(const QUuid& slotID) override { m_dealingController.dismissSlot(slotID); }
    // The cards of a streaming reply so far, while the session is not discarded.
    void showPreviews(const QList<QUuid>& slotIDs, const QList<PartialCard>& cards)
    {
        if (!m_discarded)
            m_dealingController.showPreviews(slotIDs, cards);
    }

    // Doors of a card (CardDoors).
    void requestDoors(const QUuid& cardID, bool replacing, bool deep);
    void removeDoor(const QUuid& doorID, const QUuid& cardID) override;
    // The text typed into a card's own-door field; the empty text forgets it.
    QString doorDraft(const QUuid& cardID) const override;
    void setDoorDraft(const QUuid& cardID, const QString& text) override;

    // A free draft centred near a table point (SessionEdits).
    void beginDraft(QPointF at) override;

    // Say more, look it up, expand (SayMore). `then` runs exactly once, also when nothing
    // starts.
    void elaborate(const QUuid& cardID, bool deep, bool web, std::function<void()> then = {}) override;
    void lookUp(const QUuid& cardID) override;
    void toggleExpanded(const QUuid& cardID) override;

    // Make sense of the given cards (Synthesis).
    void synthesize(const QList<QUuid>& ids) override;
    // Bridges (BridgeFinder), connections and decisions (SessionEdits). (`connect` would
    // hide QObject::connect.)
    void scoutBridges(bool force) override;
    void connectCards(const QUuid& a, const QUuid& b);
    void disconnectLink(const QUuid& linkID);
    void toggleDecision(const QUuid& id);

    // A new starting thought throws away every card but the root and deals afresh.
    void rethink(const QString& thought, bool forceRedeal) override;
    void setDealer(const QString& id) override;

    // Cards that landed out of sight.
    void announceUnseen(const QUuid& id, const std::optional<QString>& message, double seconds);
    void showNextUnseen();
    // Ends the arrival of the cards two seconds from now.
    void clearFreshLater(const QList<QUuid>& ids) override;
    // A card put on the table for the person, not dealt (a build card, an agent's
    // question), arrives as a dealt card does, from `from` in world points, at once.
    void markArrived(const QUuid& id, QPointF from);

    // ---- Sources: files, pages and pasted text as source cards (SourceImport)

    SourceImport& sources() override { return m_sources; }

    // ---- For the build side: its writes into the deck, through the funnel. Only the
    // build side's key opens them.
    BuildWrites& buildWrites(Badge<BuildSideKey>) { return *this; }

    // ---- For tests, which stage what the session's own work would set; the key is theirs
    // alone. The owners' seams, and the writes outside the order of a change.
    SessionSeams& seams(Badge<SessionStage>) { return *this; }
    BuildWrites& buildWrites(Badge<SessionStage>) { return *this; }
    void replaceDeck(Badge<SessionStage>, Project deck) { replaceDeck(std::move(deck)); }
    void rewriteDeck(Badge<SessionStage>, const std::function<void(Project&)>& edit) { rewriteDeck(edit); }
    void changeAndSave(Badge<SessionStage>, const std::optional<QString>& undoName,
        const std::function<void(Project&)>& edit, std::function<void(bool saved)> done)
    {
        changeAndSave(undoName, edit, std::move(done));
    }
    void scoutEcho(Badge<SessionStage>, const QUuid& after);

Q_SIGNALS:
    void projectChanged(qh::Motion motion);
    void saveErrorChanged(qh::Motion motion);
    void noticeChanged(qh::Motion motion);

private:
    // What views reach through OpenDeck alone.
    QMetaObject::Connection onProjectChanged(
        const QObject* context, std::function<void(Motion)> react) override;
    QObject* lifetime() override { return this; }
    DeckDealing& deals() override { return *this; }
    void runAnimated(const Motion& motion, const std::function<void()>& change) override
    {
        animate(motion, change);
    }

    // What the owners reach through SessionSeams alone.
    SessionSeams& seams() { return *this; }
    OpenDeck& open() override { return *this; }
    bool discarded() const override { return m_discarded; }
    SessionViewState& viewState() override { return m_view; }
    PanelState& panelState() override { return m_panels; }
    DealingState& dealingState() override { return m_dealingController.state(); }
    DealingTasks& dealingTasks() override { return m_dealingController.tasks(); }
    DeckSearch& searchState() override { return m_search; }
    QList<QRectF> pendingRects() const override { return m_dealingController.pendingRects(); }
    ReplayState& replayState() override { return m_replay; }
    // Serves SessionSeams and BuildWrites alike.
    void commit(Project after, const std::optional<QString>& undoName) override
    {
        changeTo(std::move(after), undoName);
    }

    // What the build side reaches through BuildWrites alone (changeDeck and commit serve
    // it too).
    void changeDeckWithoutUndo(const std::function<void(Project&)>& edit) override
    {
        changeWithoutUndo(edit);
    }
    void changeDeckAndSave(const std::optional<QString>& undoName, const std::function<void(Project&)>& edit,
        std::function<void(bool saved)> done) override
    {
        changeAndSave(undoName, edit, std::move(done));
    }
    void applyBuild(const QUuid& cardID, bool remeasure, const std::function<void(Card&)>& change) override;
    void keptWay(const QUuid& cardID, const QString& real, const std::optional<QString>& before,
        const std::optional<QString>& after, const QList<FileChange>& changes,
        std::function<void(bool saved)> done) override;

    // ---- The change funnel

    // The changes made on the person's behalf: change a copy of the deck, refresh the
    // stale marks of what changed, stamp updatedAt, assign, then register the undo step
    // under `undoName`.
    template<class F>
    void change(const QString& undoName, F&& edit)
    {
        Project after = m_project;
        edit(after);
        changeTo(std::move(after), undoName);
    }
    // The same order, without an undo step.
    template<class F>
    void changeWithoutUndo(F&& edit)
    {
        Project after = m_project;
        edit(after);
        changeTo(std::move(after), std::nullopt);
    }
    // The same order for a changed copy of the deck made elsewhere; without a name, no
    // undo step.
    void changeTo(Project after, const std::optional<QString>& undoName) override;
    // A change that must be on disk before it can be undone: in place at once and saved
    // in the background, its undo step (with a name) made once the save lands. When the
    // save fails the deck goes back, unless something changed it meanwhile. `done` hears
    // whether it was saved, even when the session goes first; refused (false) once the
    // session is discarded.
    template<class F>
    void changeAndSave(const std::optional<QString>& undoName, F&& edit, std::function<void(bool saved)> done)
    {
        Project after = m_project;
        edit(after);
        changeToAndSave(std::move(after), undoName, std::move(done));
    }

    // Outside the order of a change: no stale marks refreshed, no stamp, no undo step;
    // only counted, saved and tidied as every change is. Undo, measuring and the repairs
    // of a deck as it opens use them.
    // Puts this deck in place; views are told only when it differs.
    void replaceDeck(Project deck);
    // Edits the deck where it stands; views are always told.
    template<class F>
    void rewriteDeck(F&& edit)
    {
        edit(m_project);
        afterProjectChange();
        Q_EMIT projectChanged(m_motion);
    }

    void afterProjectChange();
    // Steps two to four of the order of a change; gives back the deck before it.
    Project assignChange(Project after);
    void changeToAndSave(
        Project after, const std::optional<QString>& undoName, std::function<void(bool saved)> done);
    void registerUndo(Project restoring, const QString& name);
    const QUndoCommand* latestStep() const;
    // Clears a notice offering to undo a step that is no longer the latest.
    void followUndoOffer();
    // Puts back a value of an undo step, then repairs what points into the deck.
    void restore(Project restored);
    // Measures again, in `restored`, the build cards an undo step puts back over a live
    // run whose record differs: their faces mix the two, so neither height fits.
    void remeasureMixedBuilds(Project& restored) const;
    const Project& deckNow() const override { return m_project; }
    void restoreDeck(Project restored) override { restore(std::move(restored)); }
    void afterRestore();

    // Saving.
    void flushSave(std::function<void(bool)> done = {});
    void saveCompleted(qint64 generation, qint64 revision, const Camera& camera,
        std::optional<bool> wroteCards, const std::optional<StoreError>& error);
    void saveFinished(const std::optional<StoreError>& error);
    void refreshSummaries();
    bool mayWriteEmptyDeck() const;

    SessionHost& m_host;
    SessionClock& m_clock;
    BuildCommands* m_builds;
    Motion m_motion;

    // The deck and saving.
    Project m_project;
    qint64 m_projectRevision = 0;
    // Counts the person's steps: changes made under an undo name, undos and redos. The
    // writes that are no step of theirs (measured heights, the tidy, the build side's
    // records) leave it alone, so they never displace a step that waits for its save.
    qint64 m_personSteps = 0;
    // Whether the deck lacks its starting card, as of a revision: finding the root scans
    // every card, and the chrome asks at each frame.
    mutable qint64 m_rootlessRevision = -1;
    mutable bool m_rootless = false;
    qint64 m_savedRevision = -1;
    qint64 m_saveGeneration = 0;
    Camera m_lastSavedCamera;
    // Whether the library's copy of this deck may still hold cards (or a thought not
    // sent): it opened with them, or a full write with them was started since the last
    // good write of an empty deck. Only then is an empty deck written, so deleted cards
    // stay deleted.
    bool m_storedMayHoldCards = false;
    std::unique_ptr<SessionClock::Wait> m_saveWait;
    std::optional<QString> m_saveError;
    bool m_discarded = false;
    bool m_loadedIncomplete = false;
    QUndoStack m_undoStack;

    // Notices.
    std::optional<Notice> m_notice;
    std::unique_ptr<SessionClock::Wait> m_noticeWait;
    // The step the notice offers to undo. Only compared, never followed: the offer ends
    // before the stack can delete it.
    const QUndoCommand* m_undoOffer = nullptr;

    // What the person sees besides the deck.
    AnchorStore m_anchors;
    SessionViewState m_view;
    PanelState m_panels;
    DealingController m_dealingController { *this, m_motion, m_clock, [this] { scheduleTidy(); } };
    DeckSearch m_search;
    ReplayState m_replay;

    // Bookkeeping of work the session started.
    QString m_composerText; // the starting thought typed so far
    std::map<quint64, std::unique_ptr<SessionClock::Wait>> m_delayedRuns; // fresh clearing, gathering
    quint64 m_nextDelayedRun = 0;

    // ---- Dealing
    // Runs `job` as a tracked task filling the slots: the job runs on the task runner
    // with the task's token and gives back what to do on the GUI thread, which runs
    // only while the session lives; the task is forgotten afterwards either way.
    using SlotJob = std::function<std::function<void(ProjectSession&)>(const CancellationToken&)>;
    void trackSlots(const QList<QUuid>& slotIDs, SlotJob job);
    Dealer makeDealer(bool deep) const override;
    // Runs `work` on the host's runner; what it gives back runs on the GUI thread while
    // the session lives.
    void runOffThread(std::function<std::function<void(ProjectSession&)>()> work);
    // Runs `action` on the session's clock `seconds` from now, unless the session is gone.
    void runAfter(double seconds, std::function<void()> action);
    std::optional<QUuid> trackSlotsWithID(const QUuid& taskID, const QList<QUuid>& slotIDs, SlotJob job);
    // The source import's hands, through the dealing controller.
    QList<QUuid> placeHand(const QList<GeneratedCard>& cards, const QList<QUuid>& slotIDs, const Card& parent,
        Project& after) override;
    void arriveHand(const QList<QUuid>& placed, QPointF from, const QList<QUuid>& slotIDs) override;
    // What the dealing controller asks of the session (ProjectSessionDealing.cpp).
    const Project& dealtDeck() const override;
    bool dealingDiscarded() const override { return m_discarded; }
    void commitDealt(Project after, const std::optional<QString>& undoName) override;
    QString provisionalDeckName(const QString& thought) const override;
    void openModelSettings() override;
    void trackDeal(const QUuid& taskID, const QList<QUuid>& slotIDs, DealingSeams::Job job) override;
    PartialTextCallback previewsFor(const QList<QUuid>& slotIDs) override;
    void measureDealt(Card& card, bool rootRow) override;
    qint64 nextRootBranch() const override;
    std::optional<double> doorAnchor(const Card& card, const QUuid& doorID) const override;
    void dealFromSource(const QUuid& sourceID) override;
    void showDealt(const QList<QRectF>& places) override;
    void focusWalked(const QUuid& cardID) override;
    void revealWalked(const QUuid& target) override;
    void explored(const Card& card, const Card& parent, bool latest) override;
    // Walks a door as usual, the reuse door of an echo card included.
    void walkDoor(const QUuid& doorID, const QUuid& cardID, bool deep, bool web) override;
    // The build side: a run toward the goal from the goal card, and a walked door of a
    // build card.
    void startGoalBuild(const QString& instruction, const QUuid& from, const BuildGoal& goal) override;
    void buildNext(const QUuid& doorID, const QUuid& cardID);

    // Creates the starting card for the thought, measured with or without the root row,
    // as the undo step "Start Project"; no deal, focus or camera move.
    void startProject(const QString& thought, bool rootRow) override;
    // What the source import asks of the deck (ProjectSessionSources.cpp).
    void tell(const QString& text) override { notify(text); }
    void readOffThread(std::function<Landing()> work) override;
    void trackSourceSlots(
        const QList<QUuid>& slotIDs, std::function<Landing(const CancellationToken&)> job) override;
    DealingController& dealingSlots() override { return m_dealingController; }
    // Serves SourceImportHost and BuildWrites alike.
    void changeDeck(const QString& undoName, const std::function<void(Project&)>& edit) override
    {
        change(undoName, edit);
    }
    void focusOn(const QUuid& cardID) override;
    SourceImport m_sources { *this };

    // ---- Heights and tidy
    void measureBatchFrom(const QList<QUuid>& ids, qsizetype from);
    void settleMeasured();
    // Pushes apart the cards that overlap after some grew; no undo step.
    void makeRoom() override;
    // Takes the tidy a prepared deck came with as the one the session makes as it opens.
    void adoptPreparedTidy(bool moved, const LayoutShape& shape);
    // After measuring, and when a card makes room, overlapping cards are pushed this far
    // apart, in this many passes.
    static constexpr double settleGap = 22;
    static constexpr int settlePasses = 8;
    std::shared_ptr<HeightMeasurer> m_measurer;
    std::optional<LayoutShape> m_tidyShape; // as the last tidy left the deck
    // The starting card, as found for the deck's cards last looked at.
    struct TidyRoot {
        quint64 contents = 0; // of the cards looked at
        std::optional<QUuid> id;
    };
    TidyRoot m_tidyRoot;
    const Card* rootCard();
    bool m_tidyScheduled = false;

    // The owners of the operations; made last, after the state they work on.
    std::unique_ptr<SessionNavigator> m_navigator;
    std::unique_ptr<SessionOverlays> m_overlays;
    std::unique_ptr<SessionEdits> m_edits;
    std::unique_ptr<SessionThinking> m_thinking;
    std::unique_ptr<SessionLandings> m_landings;
    std::unique_ptr<SessionReplay> m_replayer;
    // The model's operations beside the dealing controller, through the same seams.
    std::unique_ptr<SayMore> m_sayMore;
    std::unique_ptr<Synthesis> m_synthesis;
    std::unique_ptr<BridgeFinder> m_bridges;
    std::unique_ptr<CardDoors> m_doors;
    std::unique_ptr<EchoScout> m_echoes;

    // Seams the dealing and build halves of the session plug into; until then they do
    // nothing.
    void changeStartingThought(const QString& thought) override; // rethink, no forced redeal
    void answerAgent(const QUuid& cardID, const QString& answer) override; // the build side
    void walkOwnDoor(const QUuid& doorID, const QUuid& cardID) override; // buildNext or choose(door:)
    void askForMore(const QUuid& cardID) override; // elaborate, then requestDoors
};

} // namespace qh
