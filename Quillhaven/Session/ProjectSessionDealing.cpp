#include "Session/PreviewFeed.h"
#include "Session/ProjectSession.h"

#include "Context/StalenessCheck.h"
#include "Session/DealtCard.h"
#include "Sources/SourceReader.h"

#include <QCoreApplication>
#include <QPointer>

namespace qh {

// The opening deal, walking doors and another direction: slots on the table, the model
// asked on a copy of the deck, and the answer landed where its slot stood.

namespace {

constexpr int linkLimit = 4;
constexpr int handSize = 3;
const QString reuseOperation = QStringLiteral("reuse");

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
    std::shared_ptr<const AIProvider> provider = m_host.makeProvider(deep);
    if (!provider)
        provider = std::make_shared<NoModel>();
    return Dealer(std::move(provider), profile(), m_host.dealerPause(), m_host.linkedPages());
}

void ProjectSession::runOffThread(std::function<std::function<void(ProjectSession&)>()> work)
{
    QPointer<ProjectSession> self(this);
    m_host.taskRunner().run([self, work = std::move(work)] {
        std::function<void(ProjectSession&)> then = work();
        // The pointer is read on the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, then = std::move(then)] {
                if (self && then)
                    then(*self);
            },
            Qt::QueuedConnection);
    });
}

void ProjectSession::runAfter(double seconds, std::function<void()> action)
{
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
    if (m_host.dealingSettings().configured)
        return std::nullopt;
    return AIError::missingKey();
}

void ProjectSession::reactToError(const AIError& error, bool explainedInPlace)
{
    switch (error.kind()) {
    case AIError::Kind::MissingKey:
        m_dealingController.state().setNeedsKey(true);
        return;
    case AIError::Kind::ModelUnavailable:
    case AIError::Kind::InvalidKey: {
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
    return m_host.dealerProfile(m_project.dealerID.value_or(m_host.dealingSettings().defaultDealerID));
}

// MARK: What the dealing controller asks

void ProjectSession::dealFromSource(const QUuid& sourceID)
{
    m_sources.dealFromSource(sourceID);
}

// MARK: The opening deal

bool ProjectSession::isUntitled(const QString& name)
{
    return name == u"New project" || name == u"New exploration" || name == u"Untitled";
}

void ProjectSession::startProject(const QString& thought, bool rootRow)
{
    Card root;
    root.id = QUuid::createUuid();
    root.kind = CardKind::Idea;
    root.origin = CardOrigin::Root;
    root.title = thought;
    root.branch = -1;
    root.depth = 0;
    root.width = 380;
    root.height = CardGeometry::defaultHeight;
    root.createdAt = m_clock.now();
    edits().measureEdited(root, rootRow);
    root.x = -root.width / 2;
    root.y = -root.height / 2;
    change(QStringLiteral("Start Project"), [&](Project& deck) {
        root.serial = deck.allocateSerial();
        deck.cards.insert(root.id, root);
        if (isUntitled(deck.name))
            deck.name = provisionalName(thought);
    });
}

void ProjectSession::submitRoot(const QString& text)
{
    const QString thought = text.trimmed();
    if (thought.isEmpty() || m_project.root())
        return;
    startProject(thought, false);
    if (const std::optional<Card> root = m_project.root())
        m_view.setFocusID(root->id);
    dealOpening();
}

void ProjectSession::dealOpening()
{
    if (!m_project.root())
        return;
    m_dealingController.state().setNeedsKey(false);
    QList<PendingSlot> others = m_dealingController.state().pending();
    others.removeIf(
        [](const PendingSlot& slot) { return std::holds_alternative<PendingSlot::Deal>(slot.kind); });
    m_dealingController.state().setPending(std::move(others));

    const std::optional<AIError> readiness = readinessError();
    if (!readiness) {
        Card root = *m_project.root();
        const double stored = root.height;
        edits().measureEdited(root, true);
        if (root.height != stored)
            changeWithoutUndo([&](Project& deck) { deck.cards.insert(root.id, root); });
    }

    const Card root = *m_project.root();
    const DealingSettings settings = m_host.dealingSettings();
    const bool web = settings.webAvailable && settings.webAlways;
    const bool link = !SourceReader::links(root.title, linkLimit).isEmpty();
    QList<PendingSlot> hand;
    QList<QRectF> reserved;
    QList<QUuid> ids;
    for (int index = 0; index < handSize; ++index) {
        const QPointF corner
            = CardLayout::placeChild(root, PendingSlot::size, index, m_project, reserved, std::nullopt);
        PendingSlot slot;
        slot.id = QUuid::createUuid();
        slot.kind = PendingSlot::Deal { index };
        slot.parentID = root.id;
        slot.branch = index;
        slot.rect = QRectF(corner, PendingSlot::size);
        slot.showsError = index == 0;
        slot.web = web;
        slot.link = link;
        slot.createdAt = m_clock.now();
        reserved.append(slot.rect);
        ids.append(slot.id);
        hand.append(slot);
    }
    if (readiness) {
        reactToError(*readiness, false);
        return;
    }
    animate(Motion::easeOut(0.25),
        [&] { m_dealingController.state().setPending(m_dealingController.state().pending() + hand); });
    QList<QRectF> places;
    for (const PendingSlot& slot : std::as_const(hand))
        places.append(slot.rect);
    navigator().showDealt(places);

    const Project snapshot = m_project;
    const Dealer dealer = makeDealer(false);
    const QUuid taskID = QUuid::createUuid();
    const PartialTextCallback previews = PreviewFeed::make(*this, ids)->callback();
    trackSlotsWithID(taskID, ids,
        [dealer, snapshot, web, ids, taskID, previews](
            const CancellationToken& token) -> std::function<void(ProjectSession&)> {
            Expected<GeneratedDeal, AIError> dealt = dealer.deal(snapshot, handSize, web, previews, token);
            if (!dealt)
                return [ids, error = dealt.error()](
                           ProjectSession& session) { session.m_dealingController.fail(ids, error); };
            return [ids, taskID, deal = *dealt](
                       ProjectSession& session) { session.finishOpening(deal, ids, taskID); };
        });
}

void ProjectSession::finishOpening(
    const GeneratedDeal& deal, const QList<QUuid>& slotIDs, const QUuid& taskID)
{
    const bool joinsRethink = m_rethinkDeal == taskID;
    if (joinsRethink)
        m_rethinkDeal.reset();
    const std::optional<Card> root = m_project.root();
    const bool anyPending = std::any_of(m_dealingController.state().pending().begin(),
        m_dealingController.state().pending().end(),
        [&](const PendingSlot& slot) { return slotIDs.contains(slot.id); });
    if (m_discarded || !root || !anyPending)
        return;

    Project after = m_project;
    const QList<QUuid> placed = placeHand(deal.cards, slotIDs, *root, after);
    if (deal.deckTitle && after.name == provisionalName(root->title))
        after.name = *deal.deckTitle;
    changeTo(std::move(after), joinsRethink ? std::nullopt : std::optional<QString>(QStringLiteral("Deal")));
    arriveHand(placed, root->center(), slotIDs);
    // Measured, the cards may stand taller than their slots did.
    QList<QRectF> frames;
    for (const QUuid& id : placed) {
        if (const Card* card = m_project.cards.find(id))
            frames.append(card->frame());
    }
    navigator().showDealt(frames);
}

QList<QUuid> ProjectSession::placeHand(
    const QList<GeneratedCard>& cards, const QList<QUuid>& slotIDs, const Card& parent, Project& after)
{
    const QDateTime now = m_clock.now();
    const QString dealerName = profile().name;
    const Project checked = after; // as it was before the new cards
    std::optional<StalenessCheck> check;
    QList<std::pair<Card, PendingSlot>> hand;
    for (qsizetype i = 0; i < cards.size() && i < slotIDs.size(); ++i) {
        const auto slot = std::find_if(m_dealingController.state().pending().begin(),
            m_dealingController.state().pending().end(),
            [&](const PendingSlot& s) { return s.id == slotIDs[i]; });
        if (slot == m_dealingController.state().pending().end())
            continue; // cancelled meanwhile
        Card card = DealtCard::make(cards[i], slot->id, CardOrigin::Ai, now, dealerName);
        card.serial = after.allocateSerial();
        card.parentID = parent.id;
        card.branch = slot->branch;
        card.depth = parent.depth + 1;
        if (slot->preview)
            DealtCard::takePreviewDoorIDs(card, slot->id);
        // The cards of this hand are new, so none of them is behind another's receipt.
        DealtCard::markStale(card, checked, check);
        edits().measureEdited(card, false);
        hand.append({ card, *slot });
    }

    // The cards around the hand's slots are found once; each card placed joins them.
    QList<QRectF> areas;
    for (const auto& [card, slot] : std::as_const(hand))
        areas.append(QRectF(slot.rect.topLeft(), QSizeF(card.width, card.height)));
    Project near = DealtCard::cardsNear(after, areas);
    QList<QUuid> placed;
    for (auto& [card, slot] : hand) {
        const QPointF corner = DealtCard::placeAtSlot(
            card, slot.rect, parent, slot.branch, after, m_dealingController.pendingRects(slot.id), &near);
        card.x = corner.x();
        card.y = corner.y();
        after.cards.insert(card.id, card);
        near.cards.insert(card.id, card);
        placed.append(card.id);
    }
    return placed;
}

void ProjectSession::arriveHand(const QList<QUuid>& placed, QPointF from, const QList<QUuid>& slotIDs)
{
    QHash<QUuid, CardEntrance> fresh = m_dealingController.state().fresh();
    for (qsizetype p = 0; p < placed.size(); ++p) {
        // A card already drawn on its slot as it streamed makes no second entrance.
        if (!fresh.contains(placed[p]))
            fresh.insert(placed[p],
                CardEntrance { from, double(p) * PendingSlot::handStagger, false,
                    m_dealingController.showedPreview(placed[p]), {}, 0 });
    }
    m_dealingController.state().setFresh(std::move(fresh));
    animate(Motion::easeOut(0.2),
        [&] { m_dealingController.removeSlots(QSet<QUuid>(slotIDs.begin(), slotIDs.end())); });
    clearFreshLater(placed);
}

// MARK: Walking a door

void ProjectSession::choose(const QUuid& doorID, const QUuid& cardID, bool deep, bool web)
{
    const Card* echo = m_project.cards.find(cardID);
    const Door* reuse = echo ? doorOf(*echo, doorID) : nullptr;
    if (reuse && echo->origin == CardOrigin::Echo && reuse->operation == reuseOperation && echo->echo) {
        thinking().reuseEcho(*echo, *reuse, deep, web);
        return;
    }
    walkDoor(doorID, cardID, deep, web);
}

void ProjectSession::walkDoor(const QUuid& doorID, const QUuid& cardID, bool deep, bool web)
{
    const DealingSettings settings = m_host.dealingSettings();
    const bool slotDeep = deep || settings.deepByDefault;
    const Card* found = m_project.cards.find(cardID);
    if (!found)
        return;
    const Card card = *found;
    const Door* foundDoor = doorOf(card, doorID);
    if (!foundDoor)
        return;
    const Door door = *foundDoor;

    if (card.asks) {
        answerAgent(card.id, door.label);
        return;
    }
    if (card.isBuild()) {
        buildNext(door.id, card.id);
        return;
    }
    if (door.targetID && m_project.cards.contains(*door.targetID)) {
        const QUuid target = *door.targetID;
        edits().expandAncestors(target);
        edits().commitDraft();
        m_view.setSelection({ target });
        m_view.setFocusID(target);
        return;
    }
    const PendingSlot::Kind kind = PendingSlot::Door { cardID, doorID };
    for (const PendingSlot& slot : std::as_const(m_dealingController.state().pending())) {
        if (slot.kind == kind) {
            if (slot.error)
                retry(slot.id);
            return;
        }
    }

    m_view.setFocusID(cardID);
    const qint64 branch = card.origin == CardOrigin::Root ? edits().nextRootBranch() : card.branch;
    std::optional<double> fromY;
    if (const std::optional<double> anchor = m_anchors.door(card, doorID, m_host.themeWord()))
        fromY = card.y + *anchor;
    const QPointF corner = CardLayout::placeChild(
        card, PendingSlot::size, branch, m_project, m_dealingController.pendingRects(), fromY);
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.kind = kind;
    slot.parentID = cardID;
    slot.branch = branch;
    slot.rect = QRectF(corner, PendingSlot::size);
    slot.label = door.label;
    slot.deep = slotDeep;
    slot.web = settings.webAvailable && (web || settings.webAlways);
    slot.link = !SourceReader::links(door.label, linkLimit).isEmpty();
    slot.createdAt = m_clock.now();

    if (const std::optional<AIError> readiness = readinessError()) {
        reactToError(*readiness, false);
        m_host.openSettings(SessionHost::SettingsPage::Model);
        return;
    }
    QSet<QUuid> links = m_dealingController.state().freshLinks();
    links.insert(slot.id);
    m_dealingController.state().setFreshLinks(std::move(links));
    m_dealingController.setLatestDoorSlot(slot.id);
    m_dealingController.appendSlot(slot);
    runExplore(slot);
}

void ProjectSession::dealAnotherDirection()
{
    const std::optional<Card> root = m_project.root();
    if (!root)
        return;
    for (const PendingSlot& slot : std::as_const(m_dealingController.state().pending())) {
        if (std::holds_alternative<PendingSlot::Another>(slot.kind))
            return;
    }
    const DealingSettings settings = m_host.dealingSettings();
    const qint64 branch = edits().nextRootBranch();
    const QPointF corner = CardLayout::placeChild(
        *root, PendingSlot::size, branch, m_project, m_dealingController.pendingRects(), std::nullopt);
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.kind = PendingSlot::Another {};
    slot.parentID = root->id;
    slot.branch = branch;
    slot.rect = QRectF(corner, PendingSlot::size);
    slot.web = settings.webAvailable && settings.webAlways;
    slot.createdAt = m_clock.now();
    if (const std::optional<AIError> readiness = readinessError()) {
        reactToError(*readiness, false);
        return;
    }
    m_dealingController.appendSlot(slot);
    runExplore(slot);
}

void ProjectSession::runExplore(const PendingSlot& slot)
{
    const Project snapshot = m_project;
    const Dealer dealer = makeDealer(slot.deep);
    // The card flies in from where its parent stood when it was asked for.
    const Card* parent = m_project.cards.find(slot.parentID);
    const QPointF from = parent ? parent->center() : slot.rect.center();
    const PartialTextCallback previews = PreviewFeed::make(*this, { slot.id })->callback();
    trackSlotsWithID(slot.id, { slot.id },
        [dealer, snapshot, slot, from, previews](
            const CancellationToken& token) -> std::function<void(ProjectSession&)> {
            Expected<GeneratedCard, AIError> answer = Unexpected(AIError::unreadable());
            if (const auto* door = std::get_if<PendingSlot::Door>(&slot.kind))
                answer = dealer.explore(snapshot, door->cardID, door->doorID, slot.web, previews, token);
            else
                answer = dealer.anotherDirection(snapshot, slot.web, previews, token);
            const QUuid id = slot.id;
            if (!answer)
                return [id, error = answer.error()](
                           ProjectSession& session) { session.m_dealingController.fail({ id }, error); };
            return [id, from, card = *answer](
                       ProjectSession& session) { session.finishExplore(id, card, from); };
        });
}

void ProjectSession::finishExplore(const QUuid& slotID, const GeneratedCard& generated, QPointF parentCenter)
{
    if (m_discarded)
        return;
    const auto slotAt = std::find_if(m_dealingController.state().pending().begin(),
        m_dealingController.state().pending().end(), [&](const PendingSlot& s) { return s.id == slotID; });
    const Card* parentFound = slotAt == m_dealingController.state().pending().end()
        ? nullptr
        : m_project.cards.find(slotAt->parentID);
    const auto* doorKind = slotAt == m_dealingController.state().pending().end()
        ? nullptr
        : std::get_if<PendingSlot::Door>(&slotAt->kind);
    if (!parentFound || (doorKind && !doorOf(*parentFound, doorKind->doorID))) {
        m_dealingController.removeSlots({ slotID });
        return;
    }
    const PendingSlot slot = *slotAt;
    const Card parent = *parentFound;
    const std::optional<QUuid> walked = doorKind ? std::optional(doorKind->doorID) : std::nullopt;
    const QString undoName = walked ? QStringLiteral("Open Door") : QStringLiteral("Deal Another Direction");

    Project after = m_project;
    Card card = DealtCard::make(generated, slot.id, CardOrigin::Ai, m_clock.now(), profile().name);
    card.serial = after.allocateSerial();
    card.parentID = parent.id;
    card.viaDoorID = walked;
    card.branch = slot.branch;
    card.depth = parent.depth + 1;
    if (slot.preview)
        DealtCard::takePreviewDoorIDs(card, slot.id);
    const Project checked = after; // as it was before the new cards
    std::optional<StalenessCheck> check;
    DealtCard::markStale(card, checked, check);
    edits().measureEdited(card, false);
    const QPointF corner = DealtCard::placeAtSlot(
        card, slot.rect, parent, slot.branch, after, m_dealingController.pendingRects(slot.id));
    card.x = corner.x();
    card.y = corner.y();
    card.model = m_host.dealingSettings().modelID(slot.deep);
    if (slot.deep)
        card.deep = true;
    after.cards.insert(card.id, card);
    if (walked) {
        after.cards.update(parent.id, [&](Card& p) {
            for (Door& door : p.doors) {
                if (door.id == *walked)
                    door.targetID = card.id;
            }
        });
    }
    changeTo(std::move(after), undoName);

    if (!m_dealingController.state().fresh().contains(card.id)) {
        QHash<QUuid, CardEntrance> fresh = m_dealingController.state().fresh();
        fresh.insert(card.id, CardEntrance { parentCenter, 0, false, slot.preview.has_value(), {}, 0 });
        m_dealingController.state().setFresh(std::move(fresh));
    }
    m_dealingController.removeSlots({ slotID });
    clearFreshLater({ card.id });
    QSet<QUuid> links = m_dealingController.state().freshLinks();
    links.remove(slotID);
    m_dealingController.state().setFreshLinks(std::move(links));

    const bool latest
        = !m_dealingController.latestDoorSlot() || m_dealingController.latestDoorSlot() == slotID;
    const bool focusFree = !m_view.focusID() || m_view.focusID() == parent.id || m_view.focusID() == card.id;
    if (latest && focusFree && !m_panels.openCardID() && !m_panels.deckOpen()) {
        m_view.setFocusID(card.id);
        m_view.setSelection({ card.id });
        // Still looking at the card whose door they walked, the person waits on this
        // answer: it lands in view. Looking elsewhere, they are told where it is.
        if (navigator().seenArea().intersects(parent.frame()))
            navigator().showDealt({ card.frame() });
    }

    announceUnseen(card.id, std::nullopt, noticeSeconds);
    if (card.doors.isEmpty() && !card.isEnding())
        requestDoors(card.id, false, false);
    scoutBridges(false);
    scoutEcho(card.id);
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
        const QUuid target = *door->targetID;
        edits().expandAncestors(target);
        edits().commitDraft();
        m_view.setSelection({ target });
        m_view.setFocusID(target);
        return;
    }
    m_host.buildNext(*this, doorID, cardID);
}

} // namespace qh
