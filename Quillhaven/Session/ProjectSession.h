#pragma once

#include "Dealing/DealerProfile.h"
#include "Dealing/GeneratedDeal.h"
#include "Layout/CardLayout.h"
#include "Model/Project.h"
#include "Model/SourceDoc.h"
#include "Providers/AIError.h"
#include "Session/AnchorStore.h"
#include "Session/DealingTasks.h"
#include "Session/Draft.h"
#include "Session/FreshInfo.h"
#include "Session/HeightMeasurer.h"
#include "Session/LayoutShape.h"
#include "Session/Motion.h"
#include "Session/Notice.h"
#include "Session/PendingSlot.h"
#include "Session/SessionClock.h"
#include "Session/SessionHost.h"
#include "Session/StaleRefresh.h"
#include "Sources/SourceReadError.h"
#include "Store/StoreError.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QHash>
#include <QObject>
#include <QPointF>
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

class DeckUndoCommand;

// The controller of the one open deck: the deck value, all per-window canvas state and
// the work the session started. Views read its fields, listen to the `<field>Changed`
// signals and change anything only through its operations. GUI thread only.
//
// Publishing: a setter signals only when the value really changes; an equal value is
// stored silently. A field's hook (focus, pending slots, search query, the thinking
// panel's busy flag, the deck) runs on every assignment, equal or not. A change made
// inside animate() carries that motion on its signal.
//
// Every change of the deck passes one funnel: the order of a change (mutate and its
// kin: change a copy, refresh stale marks, stamp updatedAt, assign, register the undo
// step), then afterProjectChange(), which counts it, recomputes what derives from the
// deck and schedules a save (0.7 s after the last change, off the GUI thread) and a tidy.
class ProjectSession : public QObject {
    Q_OBJECT

public:
    enum class OpenSide {
        Front,
        Back,
    };

    static constexpr std::chrono::milliseconds saveDelay { 700 };
    static constexpr double noticeSeconds = 5;
    static constexpr int undoLimit = 60;

    // Makes the session ready to show: repairs the deck as it opens, marks builds that
    // died with the program, measures missing heights, reports a library that will refuse
    // to save it, and tidies once.
    ProjectSession(Project project, SessionHost& host, SessionClock& clock, QObject* parent = nullptr);
    ~ProjectSession() override;

    // ---- The deck and the change funnel

    const Project& project() const { return m_project; }
    // Assigns the deck. An equal value tells no view, yet counts as a change.
    void setProject(Project value);
    // Changes the deck where it stands; views are told and the change counts once.
    template<class F>
    void changeProjectInPlace(F&& change)
    {
        change(m_project);
        afterProjectChange();
        Q_EMIT projectChanged(m_motion);
    }

    // The order of a change made on the person's behalf, given the deck before and the
    // changed copy: refresh stale marks, stamp updatedAt, assign, then register the undo
    // step under `undoName` (none: a change that is never an undo step).
    void commitChange(const Project& before, Project after, const std::optional<QString>& undoName);
    // The same order on a copy of the current deck changed by `change(Project&)`.
    template<class F>
    void mutate(const QString& undoName, F&& change)
    {
        Project after = m_project;
        change(after);
        commitChange(m_project, std::move(after), undoName);
    }
    template<class F>
    void mutateWithoutUndo(F&& change)
    {
        Project after = m_project;
        change(after);
        commitChange(m_project, std::move(after), std::nullopt);
    }
    // A change that must be on disk before it can be undone: saved at once; on failure
    // the deck goes back and false is returned. Refused once the session is discarded.
    template<class F>
    bool mutateDurably(const QString& undoName, F&& change)
    {
        Project after = m_project;
        change(after);
        return commitDurably(m_project, std::move(after), undoName);
    }

    // ---- Undo

    // Whole-deck steps, at most undoLimit; the shell binds it to the Edit menu.
    QUndoStack& undoStack() { return m_undoStack; }

    // ---- Saving

    // (Re)starts the save debounce.
    void scheduleSave();
    // Writes the whole deck now; true when it is safe (written, or nothing to write).
    bool flushSaveNow();
    const std::optional<QString>& saveError() const { return m_saveError; }
    void setSaveError(std::optional<QString> value);
    qint64 projectRevision() const { return m_projectRevision; }
    qint64 savedRevision() const { return m_savedRevision; }
    qint64 saveGeneration() const { return m_saveGeneration; }
    const Camera& lastSavedCamera() const { return m_lastSavedCamera; }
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
    bool reduceMotion() const { return m_host.reduceMotion(); }

    // ---- Notices

    const std::optional<Notice>& notice() const { return m_notice; }
    void setNotice(std::optional<Notice> value);
    // Shows a notice and clears it `seconds` later unless a newer one replaced it.
    void notify(const QString& text, const std::optional<QString>& actionTitle = std::nullopt,
        double seconds = noticeSeconds, std::function<void()> action = {});

    // ---- Lifecycle

    // A project name from a starting thought: its first five words, without the
    // punctuation at either end.
    static QString provisionalName(const QString& thought);
    // Cancels the model and thinking-panel work; pending slots stay.
    void cancelAll();
    // Ends the session for good: nothing is saved any more, the waiting save and the
    // model work are cancelled, and the undo steps are dropped.
    void discard();
    bool isDiscarded() const { return m_discarded; }

    SessionHost& host() const { return m_host; }
    SessionClock& clock() const { return m_clock; }

    // ---- Builds

    // Marks the runs that still claim to be active while no build runs for them.
    void markStaleBuilds();
    // Stops the builds of the given cards and of everything below them.
    void stopBuilds(const QSet<QUuid>& under);

    // ---- Published fields

    AnchorStore& anchors() { return m_anchors; }
    const AnchorStore& anchors() const { return m_anchors; }

    // Canvas
    const Camera& camera() const { return m_camera; }
    const QSizeF& viewport() const { return m_viewport; }
    const QSet<QUuid>& selection() const { return m_selection; }
    const std::optional<QUuid>& focusID() const { return m_focusID; }
    const QSet<QUuid>& family() const { return m_family; }
    const std::optional<QRectF>& marquee() const { return m_marquee; }
    const QHash<QUuid, QSizeF>& dragOffsets() const { return m_dragOffsets; }
    const std::optional<int>& doorCursor() const { return m_doorCursor; }
    bool optionHeld() const { return m_optionHeld; }
    const QList<QUuid>& unseenResponses() const { return m_unseenResponses; }
    // Dealing
    const QList<PendingSlot>& pending() const { return m_pending; }
    const QHash<QUuid, FreshInfo>& fresh() const { return m_fresh; }
    const QSet<QUuid>& freshLinks() const { return m_freshLinks; }
    const std::optional<Draft>& draft() const { return m_draft; }
    const std::optional<QUuid>& addingDoorTo() const { return m_addingDoorTo; }
    bool needsKey() const { return m_needsKey; }
    const QSet<QUuid>& busyCards() const { return m_busyCards; }
    const QSet<QUuid>& researching() const { return m_researching; }
    const QSet<QUuid>& webResearching() const { return m_webResearching; }
    bool synthesizing() const { return m_synthesizing; }
    const QList<QRectF>& synthesisSlots() const { return m_synthesisSlots; }
    int synthesisCount() const { return m_synthesisCount; }
    const std::optional<AIError>& synthesisError() const { return m_synthesisError; }
    bool bridgeSearching() const { return m_bridgeSearching; }
    const QList<QUuid>& gathering() const { return m_gathering; }
    const QPointF& gatherCenter() const { return m_gatherCenter; }
    const std::optional<QUuid>& keptPulse() const { return m_keptPulse; }
    bool editingRoot() const { return m_editingRoot; }
    // Panels
    const std::optional<QUuid>& openCardID() const { return m_openCardID; }
    const OpenSide& openSide() const { return m_openSide; }
    bool focusNotesOnOpen() const { return m_focusNotesOnOpen; }
    bool deckOpen() const { return m_deckOpen; }
    bool searchOpen() const { return m_searchOpen; }
    const QString& searchQuery() const { return m_searchQuery; }
    const QList<Card>& searchMatches() const { return m_searchMatches; }
    bool showDealers() const { return m_showDealers; }
    bool showLook() const { return m_showLook; }
    bool harnessBusy() const { return m_harnessBusy; }
    const std::optional<QDateTime>& harnessStartedAt() const { return m_harnessStartedAt; }
    const std::optional<QString>& harnessError() const { return m_harnessError; }
    bool landing() const { return m_landing; }
    const std::optional<QUuid>& openLandingID() const { return m_openLandingID; }
    bool editingLanding() const { return m_editingLanding; }
    bool echoSearching() const { return m_echoSearching; }
    const std::optional<QSet<QUuid>>& replayVisible() const { return m_replayVisible; }

    // Canvas
    void setCamera(Camera value);
    void setViewport(QSizeF value);
    void setSelection(QSet<QUuid> value);
    void setFocusID(std::optional<QUuid> value);
    void setFamily(QSet<QUuid> value);
    void setMarquee(std::optional<QRectF> value);
    void setDragOffsets(QHash<QUuid, QSizeF> value);
    void setDoorCursor(std::optional<int> value);
    void setOptionHeld(bool value);
    void setUnseenResponses(QList<QUuid> value);
    // Dealing
    void setPending(QList<PendingSlot> value);
    void setFresh(QHash<QUuid, FreshInfo> value);
    void setFreshLinks(QSet<QUuid> value);
    void setDraft(std::optional<Draft> value);
    void setAddingDoorTo(std::optional<QUuid> value);
    void setNeedsKey(bool value);
    void setBusyCards(QSet<QUuid> value);
    void setResearching(QSet<QUuid> value);
    void setWebResearching(QSet<QUuid> value);
    void setSynthesizing(bool value);
    void setSynthesisSlots(QList<QRectF> value);
    void setSynthesisCount(int value);
    void setSynthesisError(std::optional<AIError> value);
    void setBridgeSearching(bool value);
    void setGathering(QList<QUuid> value);
    void setGatherCenter(QPointF value);
    void setKeptPulse(std::optional<QUuid> value);
    void setEditingRoot(bool value);
    // Panels
    void setOpenCardID(std::optional<QUuid> value);
    void setOpenSide(OpenSide value);
    void setFocusNotesOnOpen(bool value);
    void setDeckOpen(bool value);
    void setSearchOpen(bool value);
    void setSearchQuery(QString value);
    void setSearchMatches(QList<Card> value);
    void setShowDealers(bool value);
    void setShowLook(bool value);
    void setHarnessBusy(bool value);
    void setHarnessStartedAt(std::optional<QDateTime> value);
    void setHarnessError(std::optional<QString> value);
    void setLanding(bool value);
    void setOpenLandingID(std::optional<QUuid> value);
    void setEditingLanding(bool value);
    void setEchoSearching(bool value);
    void setReplayVisible(std::optional<QSet<QUuid>> value);

    // ---- Heights, tidy, camera, selection, focus and search
    // (ProjectSessionLayout.cpp, ProjectSessionNavigation.cpp)

    // Measures card faces for every operation that places or changes a card.
    HeightMeasurer& heightMeasurer() const;
    // Measures, a batch per turn of the event loop, the cards whose heights are missing
    // or were made under other rules, then pushes apart the cards that now overlap.
    void measureMissingHeights();
    // Queues one tidy for the end of this turn of the event loop, whatever the changes.
    void scheduleTidy();
    // Keeps a deck not arranged by hand in the tidy tree, pending slots included; only
    // when its layout shape changed since the last tidy.
    void tidy(bool animated);
    // Lays the whole deck out afresh, forgetting hand placement; an undo step.
    void tidyUp();

    // Camera. World points are those of card frames; the camera shows its centre at the
    // middle of the canvas view, `scale` view points per world point.
    QPointF worldPoint(QPointF viewPoint) const;
    QPointF screenPoint(QPointF worldPoint) const;
    QRectF visibleWorldRect() const;
    // While the deck has no starting card, the starting-thought composer shows.
    bool composerVisible() const;
    // Pointer zoom and scrolling; the canvas calls cameraSettled() when the gesture ends.
    void zoom(double factor, QPointF anchor);
    void pan(QSizeF delta);
    void zoomStep(bool in);
    void zoomToActual();
    void fitAll();
    void fit(const QRectF& rect, bool animated, double maxScale);
    // Moves the camera as little as needed to show rect in the clear band.
    void ensureVisible(const QRectF& rect, bool animated);
    // Unfolds, selects, focuses and shows the card.
    void reveal(const QUuid& id, bool center);
    // After every camera move: saves the camera and forgets the new cards now seen.
    void cameraSettled();

    // Selection and dragging. extend: Shift or Ctrl held; subtree: Alt held. The
    // translation is in world points.
    void select(const QUuid& id, bool extend);
    void dragChanged(const QUuid& id, QSizeF translation, bool subtree);
    // One "Move" of the dragged cards, then the dropped ones eased off the cards below.
    void dragEnded(const QUuid& id);

    // Focus and keyboard navigation.
    void recomputeFamily();
    void moveFocus(CardLayout::Direction direction);
    void focusParent();
    void focusLatestChild();
    void moveDoorCursor(int step);
    // Opens the focused card, or walks the door under the cursor.
    void activateFocused(bool deep, bool web);
    // Reveals the nearest card above `from` with a door not yet walked, cursor on it.
    void backToFork(const QUuid& from);
    void focusBranch();

    // Card search.
    void recomputeSearch();

    // ---- Card marks, hand edits, own cards and the replay
    // (ProjectSessionMarks.cpp, ProjectSessionEdits.cpp, ProjectSessionReplay.cpp)

    // Marks. Ids without a card are ignored.
    void toggleKeep(const QSet<QUuid>& ids);
    void toggleGroundRule(const QUuid& id);
    void toggleSetAside(const QUuid& id);
    void setAside(const QUuid& id, const std::optional<QString>& reason);
    void restoreFromSetAside(const QUuid& id);
    // Typed reasons are kept as typed and are never undo steps.
    void updateSetAsideReason(const QUuid& id, const QString& reason);
    void toggleCollapse(const QUuid& id);
    // Unfolds the folded cards above `of`, never `of` itself; no undo step.
    void expandAncestors(const QUuid& of);

    // Hand edits.
    void updateCard(const QUuid& id, const QString& title, const QString& body);
    // Notes are stored per keystroke, exactly as typed, and are never undo steps.
    void setNotes(const QUuid& id, const QString& notes);
    void copyText(const QUuid& id) const;
    void addDoor(const QString& label, const QUuid& to);
    void openBack(const QUuid& id, bool focusNotes);
    void beginReply(const QUuid& to);
    // Deletes the cards with their branches; the starting card only with every card.
    void deleteCards(const QSet<QUuid>& ids);
    void rename(const QString& name);

    // Own cards and growth.
    qint64 nextRootBranch() const;
    // Turns the open draft, if it has any text, into a card; afterwards no draft is open.
    void commitDraft();
    // Slides a card that grew over others to a free place nearby; no undo step.
    void resolveGrowth(const QUuid& id);
    // Drops from the unseen list the cards the person has seen.
    void forgetSeen();

    // The replay of how the deck grew.
    void startReplay();
    void stopReplay();
    bool isReplaying() const { return m_replay != nullptr; }

    // ---- Dealing
    // (ProjectSessionDealing.cpp, ProjectSessionSlots.cpp, ProjectSessionDoors.cpp,
    // ProjectSessionMore.cpp, ProjectSessionBridges.cpp, ProjectSessionUnseen.cpp)
    //
    // Every action asks the model on a copy of the deck through the host's task runner;
    // the answer comes back to the GUI thread and lands only while what it answers is
    // still there (its slots pending, its cards and doors in the deck, the session not
    // discarded). Otherwise it is dropped without a word.

    // Readiness: missingKey while no model can be used.
    std::optional<AIError> readinessError() const;
    // The reaction to an error that stops an action; explainedInPlace: the caller shows
    // it already. A missing key always brings up the key entry.
    void handle(const AIError& error, bool explainedInPlace);
    // A model just became usable: deals the opening hand when it never was.
    void modelBecameReady();
    // The deck's dealer lens.
    DealerProfile profile() const;

    // The starting thought becomes the root card, and the opening hand is dealt.
    void submitRoot(const QString& text);
    void dealOpening();
    // Walks a door: reveals its card when walked before, else deals the answer into a
    // slot beside the card.
    void choose(const QUuid& doorID, const QUuid& cardID, bool deep, bool web);
    void dealAnotherDirection();

    // Slots. fail: the failure path of every tracked task.
    void fail(const QList<QUuid>& slotIDs, const AIError& error);
    void retry(const QUuid& slotID);
    void cancelSlot(const QUuid& slotID);
    void cancelDeal();
    void dismissSlot(const QUuid& slotID);
    // Runs `job` as a tracked task filling the slots: the job runs on the task runner
    // with the task's token and gives back what to do on the GUI thread, which runs
    // only while the session lives; the task is forgotten afterwards either way.
    using SlotJob = std::function<std::function<void(ProjectSession&)>(const CancellationToken&)>;
    void trackSlots(const QList<QUuid>& slotIDs, SlotJob job);
    const DealingTasks& dealingTasks() const { return m_dealing; }
    const std::optional<QUuid>& latestDoorSlot() const { return m_latestDoorSlot; }

    // Doors of a card.
    void requestDoors(const QUuid& cardID, bool replacing, bool deep);
    void removeDoor(const QUuid& doorID, const QUuid& cardID);
    // The text typed into a card's own-door field; the empty text forgets it.
    QString doorDraft(const QUuid& cardID) const { return m_doorDrafts.value(cardID); }
    void setDoorDraft(const QUuid& cardID, const QString& text);

    // A free draft centred near a table point.
    void beginDraft(QPointF at);

    // Say more, look it up, expand. `then` runs exactly once, also when nothing starts.
    void elaborate(const QUuid& cardID, bool deep, bool web, std::function<void()> then = {});
    void lookUp(const QUuid& cardID);
    void toggleExpanded(const QUuid& cardID);
    // Pushes apart the cards that overlap after some grew; no undo step.
    void makeRoom();

    // Make sense of the given cards.
    void synthesize(const QList<QUuid>& ids);

    // Bridges, connections and decisions. (`connect` would hide QObject::connect.)
    void scoutBridges(bool force);
    void connectCards(const QUuid& a, const QUuid& b);
    void disconnectLink(const QUuid& linkID);
    void toggleDecision(const QUuid& id);

    // A new starting thought throws away every card but the root and deals afresh.
    void rethink(const QString& thought, bool forceRedeal);
    void setDealer(const QString& id);

    // Cards that landed out of sight.
    void announceUnseen(const QUuid& id, const std::optional<QString>& message, double seconds);
    void showNextUnseen();
    // Ends the arrival of the cards two seconds from now.
    void clearFreshLater(const QList<QUuid>& ids);

    // ---- Sources
    // (ProjectSessionSources.cpp)
    //
    // Files, web pages and pasted text become source cards under the starting card, each
    // dealing three cards of its own at once. Files and pages are read off the GUI thread;
    // what comes back lands only while the session lives and is not discarded.

    // Reads one page into a document on a worker thread; stops soon after the token is
    // cancelled.
    using WebSourceReader = std::function<Expected<SourceDoc, SourceReadError>(
        const QUrl& url, const CancellationToken& token)>;
    // Reads a page the person gave: its own host may be on their network, but no redirect
    // may lead there.
    static WebSourceReader defaultWebSourceReader();
    // The gap between the places of the addresses of one call.
    static constexpr double sourceSpacing = 340;

    // Reads file and web addresses into source cards, the n-th near `at` moved right by
    // n × sourceSpacing (without a point, beside the starting card). Other addresses are
    // refused with a notice. Gives a token per background read (the files of one call
    // share one), which a caller may cancel; without a reader, the default one.
    QList<CancellationToken> importSources(const QList<QUrl>& urls, std::optional<QPointF> at = std::nullopt,
        WebSourceReader readWebSource = {});
    // Places the document as a source card near the point (without one, beside the
    // starting card), starting the deck from it when it has no starting card; then
    // selects, focuses and shows the card and deals from it.
    void addSource(const SourceDoc& document, std::optional<QPointF> at = std::nullopt);
    // Takes the clipboard as a source: a web address, else text, else file addresses.
    void pasteAsSource();
    // Asks the host for files and adds them beside the starting card.
    void presentAddSource();
    // Deals three cards from a source card's document into slots beside it. Does nothing
    // for a card without a document.
    void dealFromSource(const QUuid& sourceID);

Q_SIGNALS:
    void projectChanged(qh::Motion motion);
    void saveErrorChanged(qh::Motion motion);
    void noticeChanged(qh::Motion motion);
    // Canvas
    void cameraChanged(qh::Motion motion);
    void viewportChanged(qh::Motion motion);
    void selectionChanged(qh::Motion motion);
    void focusIDChanged(qh::Motion motion);
    void familyChanged(qh::Motion motion);
    void marqueeChanged(qh::Motion motion);
    void dragOffsetsChanged(qh::Motion motion);
    void doorCursorChanged(qh::Motion motion);
    void optionHeldChanged(qh::Motion motion);
    void unseenResponsesChanged(qh::Motion motion);
    // Dealing
    void pendingChanged(qh::Motion motion);
    void freshChanged(qh::Motion motion);
    void freshLinksChanged(qh::Motion motion);
    void draftChanged(qh::Motion motion);
    void addingDoorToChanged(qh::Motion motion);
    void needsKeyChanged(qh::Motion motion);
    void busyCardsChanged(qh::Motion motion);
    void researchingChanged(qh::Motion motion);
    void webResearchingChanged(qh::Motion motion);
    void synthesizingChanged(qh::Motion motion);
    void synthesisSlotsChanged(qh::Motion motion);
    void synthesisCountChanged(qh::Motion motion);
    void synthesisErrorChanged(qh::Motion motion);
    void bridgeSearchingChanged(qh::Motion motion);
    void gatheringChanged(qh::Motion motion);
    void gatherCenterChanged(qh::Motion motion);
    void keptPulseChanged(qh::Motion motion);
    void editingRootChanged(qh::Motion motion);
    // Panels
    void openCardIDChanged(qh::Motion motion);
    void openSideChanged(qh::Motion motion);
    void focusNotesOnOpenChanged(qh::Motion motion);
    void deckOpenChanged(qh::Motion motion);
    void searchOpenChanged(qh::Motion motion);
    void searchQueryChanged(qh::Motion motion);
    void searchMatchesChanged(qh::Motion motion);
    void showDealersChanged(qh::Motion motion);
    void showLookChanged(qh::Motion motion);
    void harnessBusyChanged(qh::Motion motion);
    void harnessStartedAtChanged(qh::Motion motion);
    void harnessErrorChanged(qh::Motion motion);
    void landingChanged(qh::Motion motion);
    void openLandingIDChanged(qh::Motion motion);
    void editingLandingChanged(qh::Motion motion);
    void echoSearchingChanged(qh::Motion motion);
    void replayVisibleChanged(qh::Motion motion);

private:
    friend class DeckUndoCommand;

    template<class T, class Signal>
    void publish(T& field, T value, Signal signal)
    {
        if (field == value) {
            field = std::move(value);
            return;
        }
        field = std::move(value);
        Q_EMIT(this->*signal)(m_motion);
    }

    // The funnel.
    void afterProjectChange();
    // Steps two to four of the order of a change; gives back the deck before it.
    Project assignChange(const Project& before, Project after);
    bool commitDurably(const Project& before, Project after, const QString& undoName);
    void registerUndo(Project restoring, const QString& name);
    // Puts back a value of an undo step, then repairs what points into the deck.
    void restore(Project restored);
    void afterRestore();

    // Saving.
    void flushSave();
    void saveCompleted(qint64 generation, qint64 revision, const Camera& camera,
        std::optional<bool> wroteCards, const std::optional<StoreError>& error);
    void saveFinished(const std::optional<StoreError>& error);
    void refreshSummaries();
    bool mayWriteEmptyDeck() const;

    void harnessBusyHook(bool wasBusy);

    SessionHost& m_host;
    SessionClock& m_clock;
    Motion m_motion;

    // The deck and saving.
    Project m_project;
    qint64 m_projectRevision = 0;
    qint64 m_savedRevision = -1;
    qint64 m_saveGeneration = 0;
    Camera m_lastSavedCamera;
    // Whether the library's copy of this deck may still hold cards: it opened with
    // cards, or a full write with cards was started since the last good write of an
    // empty deck. Only then is an empty deck written, so deleted cards stay deleted.
    bool m_storedMayHoldCards = false;
    std::unique_ptr<SessionClock::Wait> m_saveWait;
    std::optional<QString> m_saveError;
    bool m_discarded = false;
    QUndoStack m_undoStack;

    // Notices.
    std::optional<Notice> m_notice;
    std::unique_ptr<SessionClock::Wait> m_noticeWait;

    // Published fields.
    AnchorStore m_anchors;
    // Canvas
    Camera m_camera;
    QSizeF m_viewport { 1280, 820 };
    QSet<QUuid> m_selection;
    std::optional<QUuid> m_focusID;
    QSet<QUuid> m_family;
    std::optional<QRectF> m_marquee;
    QHash<QUuid, QSizeF> m_dragOffsets;
    std::optional<int> m_doorCursor;
    bool m_optionHeld { false };
    QList<QUuid> m_unseenResponses;
    // Dealing
    QList<PendingSlot> m_pending;
    QHash<QUuid, FreshInfo> m_fresh;
    QSet<QUuid> m_freshLinks;
    std::optional<Draft> m_draft;
    std::optional<QUuid> m_addingDoorTo;
    bool m_needsKey { false };
    QSet<QUuid> m_busyCards;
    QSet<QUuid> m_researching;
    QSet<QUuid> m_webResearching;
    bool m_synthesizing { false };
    QList<QRectF> m_synthesisSlots;
    int m_synthesisCount { 0 };
    std::optional<AIError> m_synthesisError;
    bool m_bridgeSearching { false };
    QList<QUuid> m_gathering;
    QPointF m_gatherCenter;
    std::optional<QUuid> m_keptPulse;
    bool m_editingRoot { false };
    // Panels
    std::optional<QUuid> m_openCardID;
    OpenSide m_openSide { OpenSide::Front };
    bool m_focusNotesOnOpen { false };
    bool m_deckOpen { false };
    bool m_searchOpen { false };
    QString m_searchQuery;
    QList<Card> m_searchMatches;
    bool m_showDealers { false };
    bool m_showLook { false };
    bool m_harnessBusy { false };
    std::optional<QDateTime> m_harnessStartedAt;
    std::optional<QString> m_harnessError;
    bool m_landing { false };
    std::optional<QUuid> m_openLandingID;
    bool m_editingLanding { false };
    bool m_echoSearching { false };
    std::optional<QSet<QUuid>> m_replayVisible;

    // Bookkeeping of work the session started.
    QHash<QUuid, QString> m_doorDrafts; // own-door text typed per card
    DealingTasks m_dealing; // model tasks by task id, and the slots they fill
    std::optional<CancellationToken> m_harnessTask;
    std::optional<QUuid> m_latestDoorSlot;
    // The opening deal of a changed starting thought, which joins its undo step.
    std::optional<QUuid> m_rethinkDeal;
    std::map<quint64, std::unique_ptr<SessionClock::Wait>> m_laterWaits; // fresh clearing, gathering
    quint64 m_nextLaterWait = 0;

    // ---- Dealing
    Dealer makeDealer(bool deep) const;
    // Runs `work` on the host's runner; what it gives back runs on the GUI thread while
    // the session lives.
    void runOffThread(std::function<std::function<void(ProjectSession&)>()> work);
    void later(double seconds, std::function<void()> action);
    std::optional<QUuid> trackSlotsWithID(const QUuid& taskID, const QList<QUuid>& slotIDs, SlotJob job);
    void finishOpening(const GeneratedDeal& deal, const QList<QUuid>& slotIDs, const QUuid& taskID);
    // Makes the cards of a hand in the slots still pending, in slot order, children of
    // `parent` on their slots' branches, and inserts them into `after`; gives their ids.
    QList<QUuid> placeHand(
        const QList<GeneratedCard>& cards, const QList<QUuid>& slotIDs, const Card& parent, Project& after);
    // The placed cards fly in from `from` one after another, and the hand's slots go.
    void arriveHand(const QList<QUuid>& placed, QPointF from, const QList<QUuid>& slotIDs);
    void runExplore(const PendingSlot& slot);
    void finishExplore(const QUuid& slotID, const GeneratedCard& generated, QPointF parentCenter);
    void appendSlot(PendingSlot slot);
    void removeSlots(const QSet<QUuid>& ids);
    QList<QRectF> pendingRects(const std::optional<QUuid>& except = std::nullopt) const;
    void landElaboration(const Card& card, bool searched, const Expected<Elaboration, AIError>& answer);
    void finishSynthesis(const QList<GeneratedCard>& generated, const QList<QUuid>& sources);
    void finishScout(bool force, const Expected<std::optional<FoundBridge>, AIError>& found);
    void placeBridge(const QUuid& from, const QUuid& to, const GeneratedCard& generated);
    // Seams of later work; until it lands they change nothing.
    bool bringMemory(const Card& echoCard); // the reuse door of an echo card; true when brought
    void buildNext(const QUuid& doorID, const QUuid& cardID);
    void scoutEcho(const QUuid& after);

    // The names a new deck carries until its starting thought names it.
    static bool isUntitled(const QString& name);

    // ---- Sources
    // Creates the starting card for the thought, measured with or without the root row,
    // as the undo step "Start Project"; no deal, focus or camera move.
    void startProject(const QString& thought, bool rootRow);
    void submitRootQuietly(const QString& text);
    void finishSourceDeal(const GeneratedDeal& deal, const QUuid& sourceID, const QList<QUuid>& slotIDs);
    CancellationToken readPage(const QUrl& url, std::optional<QPointF> at, WebSourceReader reader);
    CancellationToken readFiles(QList<std::pair<QUrl, std::optional<QPointF>>> files);
    // Cancelled when the session is discarded, so reads not yet started never start.
    CancellationToken m_sourceReadsEnded;

    // ---- Heights, tidy, camera, selection, focus and search
    void measureBatchFrom(const QList<QUuid>& ids, qsizetype from);
    void settleMeasured();
    // After measuring, and when a card makes room, overlapping cards are pushed this far
    // apart, in this many passes.
    static constexpr double settleGap = 22;
    static constexpr int settlePasses = 8;
    // The world in view less a margin: what counts when judging whether a card was seen.
    QRectF seenArea() const;
    // Sets the camera, along the camera spring unless Reduce Motion is on.
    void moveCamera(const Camera& target, bool animated);
    void afterFocusChange(const std::optional<QUuid>& old);
    const Card* focusedCard() const;
    // Seam of the dealing actions, which walk the door; until then it does nothing.
    void walkFocusedDoor(const QUuid& doorID, const QUuid& cardID, bool deep, bool web);
    std::shared_ptr<HeightMeasurer> m_measurer = m_host.heightMeasurer();
    std::optional<LayoutShape> m_tidyShape; // as the last tidy left the deck
    bool m_tidyScheduled = false;

    // ---- Card marks, hand edits, own cards and the replay
    void measureEdited(Card& card, bool rootRow);
    // Seams the dealing and build halves of the session plug into; until then they do
    // nothing.
    void changeStartingThought(const QString& thought); // rethink, no forced redeal
    void answerAgent(const QUuid& cardID, const QString& answer); // answerAsk
    void walkOwnDoor(const QUuid& doorID, const QUuid& cardID); // buildNext or choose(door:)
    void askForMore(const QUuid& cardID); // elaborate, then requestDoors
    // The replay's steps, each after the pause before it.
    void replayNextCard();
    void replayShowCard();
    void replayAfterPause();
    void replayClose();
    struct ReplayRun {
        QList<Card> order; // taken when the replay starts
        qsizetype next = 0; // the card about to appear
        std::optional<QRectF> shot; // what the camera last fitted
        std::optional<QUuid> lit; // the card in its own pause
        std::unique_ptr<SessionClock::Wait> wait;
    };
    std::unique_ptr<ReplayRun> m_replay;
};

} // namespace qh
