// ProjectSession's members for dealing: its work off the GUI thread, readiness, what the
// dealing controller asks of it (DealingSeams), the opening deal and walking a door.
#include "Session/EchoScout.h"
#include "Session/PreviewFeed.h"
#include "Session/ProjectSession.h"

#include "Session/BuildCommands.h"
#include "Session/DealtCard.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionThinking.h"
#include "Session/StartingCard.h"
#include "Sources/SourceReader.h"
#include "Support/TaskRunner.h"

#include <QCoreApplication>
#include <QPointer>

namespace qh {

// Running the model's work, readiness, and what the dealing controller asks of the
// session as it starts deals, walks doors and lands their answers.

namespace {

// The door operation that choose sends to reuseEcho instead of a new deal.
const QString reuseOperation = QStringLiteral("reuse");

// Returns a pointer into the card's own door list, so it holds only until that card changes.
const Door* doorOf(const Card& card, const QUuid& doorID)
{
    for (const Door& door : card.doors) {
        if (door.id == doorID)
            return &door;
    }
    return nullptr;
}

// Stands in for the back end of a host that gives none: nothing can be asked.
class NoModel final : public AIProvider {
public:
    using AIProvider::complete;
    // Every request fails with a missing-key error, so reactToError sets needsKey instead of a
    // deal going anywhere.
    Expected<QString, AIError> complete(
        const AIRequest&, const PartialTextCallback&, const CancellationToken&) const override
    {
        return Unexpected(AIError::missingKey());
    }
};

} // namespace

// MARK: Running work

Dealer ProjectSession::makeDealer(bool deep) const
{
    // deep picks which provider the host makes. With none, NoModel answers instead.
    std::shared_ptr<const AIProvider> provider = m_host.makeProvider(deep);
    if (!provider)
        provider = std::make_shared<NoModel>();
    return Dealer(std::move(provider), profile(), m_host.dealerPause(), m_host.linkedPages());
}

void ProjectSession::runOffThread(std::function<std::function<void(ProjectSession&)>()> work)
{
    // The work runs through the host's task runner for this session. The closure it returns is
    // applied to the session, and an empty one is skipped.
    m_host.taskRunner().runFor(
        this, std::move(work), [this](const std::function<void(ProjectSession&)>& then) {
            if (then)
                then(*this);
        });
}

void ProjectSession::runAfter(double seconds, std::function<void()> action)
{
    // Each wait is stored under its own increasing key, so erasing one never touches another.
    const quint64 key = m_nextDelayedRun++;
    m_delayedRuns[key] = m_clock.after(
        std::chrono::milliseconds(qRound64(seconds * 1000)), [this, key, action = std::move(action)] {
            // Forgetting the wait may end this closure; keep what runs after it.
            const std::function<void()> run = action;
            ProjectSession* self = this;
            const quint64 own = key;
            self->m_delayedRuns.erase(own);
            run();
        });
}

void ProjectSession::trackSlots(const QList<QUuid>& slotIDs, SlotJob job)
{
    trackSlotsWithID(QUuid::createUuid(), slotIDs, std::move(job));
}

std::optional<QUuid> ProjectSession::trackSlotsWithID(
    const QUuid& taskID, const QList<QUuid>& slotIDs, SlotJob job)
{
    // The slots are tracked under taskID. The job gets the handle's cancellation token, and finish
    // runs after the follow-up, or alone when the job returned none.
    const DealingTasks::Handle handle = m_dealingController.tasks().track(taskID, slotIDs);
    runOffThread([handle, job = std::move(job)]() -> std::function<void(ProjectSession&)> {
        std::function<void(ProjectSession&)> then = job(handle.token);
        return [handle, then = std::move(then)](ProjectSession& session) {
            if (then)
                then(session);
            session.m_dealingController.tasks().finish(handle);
        };
    });
    return taskID;
}

// MARK: Readiness

std::optional<AIError> ProjectSession::readinessError() const
{
    // Readiness depends only on whether dealing is configured. Otherwise it reports a missing key.
    if (m_host.dealingSettings().configured)
        return std::nullopt;
    return AIError::missingKey();
}

void ProjectSession::reactToError(const AIError& error, bool explainedInPlace)
{
    switch (error.kind()) {
    case AIError::Kind::MissingKey:
        // A missing key only sets a flag, with no notice. modelBecameReady clears the flag later.
        m_dealingController.state().setNeedsKey(true);
        return;
    case AIError::Kind::ModelUnavailable:
    case AIError::Kind::InvalidKey: {
        // When the error is already shown in place, no second notice is raised.
        if (explainedInPlace)
            return;
        QPointer<ProjectSession> self(this);
        notify(error.headline() + QStringLiteral(". ") + error.detail(), QStringLiteral("Settings"),
            noticeSeconds, [self] {
                if (self)
                    self->m_host.openSettings(SessionHost::SettingsPage::Model);
            });
        return;
    }
    default:
        return;
    }
}

void ProjectSession::modelBecameReady()
{
    // Runs only after a missing key was flagged. The opening is dealt only when the root has no
    // children and no pending slot under it, so it is never dealt twice.
    if (!m_dealingController.state().needsKey())
        return;
    m_dealingController.state().setNeedsKey(false);
    const std::optional<Card> root = m_project.root();
    if (!root || !m_project.children(root->id).isEmpty())
        return;
    for (const PendingSlot& slot : std::as_const(m_dealingController.state().pending())) {
        if (slot.parentID == root->id)
            return;
    }
    dealOpening();
}

DealerProfile ProjectSession::profile() const
{
    // The deck's own dealer wins. Without one, the settings' default dealer is used.
    return m_host.dealerProfile(m_project.dealerID.value_or(m_host.dealingSettings().defaultDealerID));
}

// MARK: What the dealing controller asks

const Project& ProjectSession::dealtDeck() const
{
    return m_project;
}

void ProjectSession::commitDealt(Project after, const std::optional<QString>& undoName)
{
    changeTo(std::move(after), undoName);
}

QString ProjectSession::provisionalDeckName(const QString& thought) const
{
    return provisionalName(thought);
}

void ProjectSession::openModelSettings()
{
    m_host.openSettings(SessionHost::SettingsPage::Model);
}

DealingSettings ProjectSession::dealingSettings() const
{
    return m_host.dealingSettings();
}

void ProjectSession::trackDeal(const QUuid& taskID, const QList<QUuid>& slotIDs, DealingSeams::Job job)
{
    // Wraps a DealingSeams job so its plain follow-up runs as a session closure. A job that
    // returns nothing stays empty.
    trackSlotsWithID(taskID, slotIDs,
        [job = std::move(job)](const CancellationToken& token) -> std::function<void(ProjectSession&)> {
            std::function<void()> then = job(token);
            if (!then)
                return {};
            return [then = std::move(then)](ProjectSession&) { then(); };
        });
}

PartialTextCallback ProjectSession::previewsFor(const QList<QUuid>& slotIDs)
{
    return PreviewFeed::make(*this, slotIDs)->callback();
}

void ProjectSession::measureDealt(Card& card, bool rootRow)
{
    edits().measureEdited(card, rootRow);
}

qint64 ProjectSession::nextRootBranch() const
{
    return m_edits->nextRootBranch();
}

std::optional<double> ProjectSession::doorAnchor(const Card& card, const QUuid& doorID) const
{
    return m_anchors.door(card, doorID, m_host.themeWord());
}

void ProjectSession::dealFromSource(const QUuid& sourceID)
{
    m_sources.dealFromSource(sourceID);
}

void ProjectSession::showDealt(const QList<QRectF>& places)
{
    navigator().showDealt(places);
}

void ProjectSession::focusWalked(const QUuid& cardID)
{
    m_view.setFocusID(cardID);
}

void ProjectSession::revealWalked(const QUuid& target)
{
    edits().expandAncestors(target);
    edits().commitDraft();
    m_view.setSelection({ target });
    m_view.setFocusID(target);
}

void ProjectSession::explored(const Card& card, const Card& parent, bool latest)
{
    // Focus counts as free when nothing has focus, or when the parent or the new card has it.
    const bool focusFree = !m_view.focusID() || m_view.focusID() == parent.id || m_view.focusID() == card.id;
    if (latest && focusFree && !m_panels.openCardID() && !m_panels.deckOpen()) {
        m_view.setFocusID(card.id);
        m_view.setSelection({ card.id });
        // Still looking at the card whose door they walked, the person waits on this
        // answer: it lands in view. Looking elsewhere, they are told where it is.
        if (navigator().seenArea().intersects(parent.frame()))
            navigator().showDealt({ card.frame() });
    }

    // Every landed card goes through announceUnseen, with no message of its own.
    announceUnseen(card.id, std::nullopt, noticeSeconds);
    // Cards with no doors ask for doors unless they are endings. Each landing then also starts a
    // bridge scout and an echo scout for the card.
    if (card.doors.isEmpty() && !card.isEnding())
        requestDoors(card.id, false, false);
    scoutBridges(false);
    m_echoes->scout(card.id);
}

QList<QUuid> ProjectSession::placeHand(
    const QList<GeneratedCard>& cards, const QList<QUuid>& slotIDs, const Card& parent, Project& after)
{
    return m_dealingController.placeHand(cards, slotIDs, parent, after);
}

void ProjectSession::arriveHand(const QList<QUuid>& placed, QPointF from, const QList<QUuid>& slotIDs)
{
    m_dealingController.arriveHand(placed, from, slotIDs);
}

// MARK: The opening deal

bool ProjectSession::isUntitled(const QString& name)
{
    // Only these three exact names count as untitled.
    return name == u"New project" || name == u"New exploration" || name == u"Untitled";
}

void ProjectSession::startProject(const QString& thought, bool rootRow)
{
    const Card root = StartingCard::make(thought, m_clock.now(), *m_host.heightMeasurer(), rootRow);
    change(
        QStringLiteral("Start Project"), [&](Project& deck) { StartingCard::insert(deck, root, thought); });
}

void ProjectSession::submitRoot(const QString& text)
{
    const QString thought = text.trimmed();
    // A root is only started while the deck has none, and never for blank text.
    if (thought.isEmpty() || m_project.root())
        return;
    startProject(thought, false);
    // The new root gets focus before the opening deal starts.
    if (const std::optional<Card> root = m_project.root())
        m_view.setFocusID(root->id);
    dealOpening();
}

void ProjectSession::dealOpening()
{
    m_dealingController.dealOpening();
}

void ProjectSession::dealAnotherDirection()
{
    m_dealingController.dealAnotherDirection();
}

// MARK: Walking a door

void ProjectSession::choose(const QUuid& doorID, const QUuid& cardID, bool deep, bool web)
{
    const Card* echo = m_project.cards.find(cardID);
    const Door* reuse = echo ? doorOf(*echo, doorID) : nullptr;
    // Only an echo card with echo data and a door whose operation is reuse goes to reuseEcho.
    // Every other door is walked.
    if (reuse && echo->origin == CardOrigin::Echo && reuse->operation == reuseOperation && echo->echo) {
        thinking().reuseEcho(*echo, *reuse, deep, web);
        return;
    }
    walkDoor(doorID, cardID, deep, web);
}

void ProjectSession::walkDoor(const QUuid& doorID, const QUuid& cardID, bool deep, bool web)
{
    const Card* card = m_project.cards.find(cardID);
    const Door* door = card ? doorOf(*card, doorID) : nullptr;
    if (!door)
        return;
    // A card with an agent's question takes the door as its answer; a build card's door
    // asks the build side for the next run. Every other door deals.
    if (card->asks) {
        answerAgent(cardID, QString(door->label));
        return;
    }
    if (card->isBuild()) {
        buildNext(doorID, cardID);
        return;
    }
    m_dealingController.walkDoor(doorID, cardID, deep, web);
}

// MARK: The build side

void ProjectSession::buildNext(const QUuid& doorID, const QUuid& cardID)
{
    const Card* card = m_project.cards.find(cardID);
    const Door* door = card ? doorOf(*card, doorID) : nullptr;
    if (!door)
        return;
    // A door walked before leads to its card; one whose card is gone builds anew.
    if (door->targetID && m_project.cards.contains(*door->targetID)) {
        revealWalked(*door->targetID);
        return;
    }
    if (m_builds)
        m_builds->buildNext(*this, doorID, cardID);
}

} // namespace qh
