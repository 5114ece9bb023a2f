/*
 * Carries out the person's hand edits of the open deck, reading the deck through
 * `m_seams.project()` and writing it only through `change` (a named undo step),
 * `changeWithoutUndo` or `commit`. Edits that can make a card taller (text, doors, a committed
 * draft) re-measure the card inside the same change and then call `resolveGrowth`, which slides it
 * off any cards it now covers in a separate step with no undo. Besides the deck, the methods keep
 * the shared panel state (draft, open card), view state (selection, focus, unseen list) and
 * dealing state (pending slots, kept pulse) in line with it. `beginReply` and `beginDraft` commit
 * any open draft before opening a new one, so at most one draft is open.
 */
#include "Session/SessionEdits.h"

#include "Layout/CardLayout.h"
#include "Session/CardEdits.h"
#include "Session/CardMarks.h"
#include "Session/DealingState.h"
#include "Session/DealingTasks.h"
#include "Session/HeightMeasurer.h"
#include "Session/OwnCard.h"
#include "Session/PanelState.h"
#include "Session/RootBranch.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionSeams.h"
#include "Session/SessionViewState.h"
#include "Support/SessionClock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace qh {

// Holds only a reference to the seams, so the seams must outlive this object.
SessionEdits::SessionEdits(SessionSeams& seams)
    : m_seams(seams)
{
}

// Card marks: keeping, ground rules, setting aside, folding. Each changes only fields of
// cards and goes through the funnel; the undo names are the ones the Edit menu shows.

namespace {

// Shown only when a card becomes a ground rule, not when the mark is removed.
const QString groundRuleNotice = QStringLiteral("Quillhaven will never steer against this card.");

} // namespace

// The whole set moves one way: if every found card is already kept, all are unkept; otherwise all
// are kept. Example: three ids, two kept and one not, gives `allKept` false, so all three end up
// kept.
void SessionEdits::toggleKeep(const QSet<QUuid>& ids)
{
    QList<QUuid> gathered;
    bool allKept = true;
    for (const QUuid& id : ids) {
        if (const Card* card = m_seams.project().cards.find(id)) {
            gathered.append(id);
            allKept = allKept && card->kept;
        }
    }
    // Ids with no card are skipped; when none has a card, no undo step is made.
    if (gathered.isEmpty())
        return;
    const bool keeping = !allKept;
    // Read once so every card kept in this step gets the same time.
    const QDateTime now = m_seams.clock().now();
    m_seams.change(keeping ? QStringLiteral("Keep") : QStringLiteral("Remove from Deck"), [&](Project& deck) {
        for (const QUuid& id : std::as_const(gathered))
            deck.cards.update(id, [&](Card& card) { CardMarks::keep(card, keeping, now); });
    });
    // The kept pulse plays only when exactly one card was kept, never when unkeeping.
    if (keeping && gathered.size() == 1)
        m_seams.dealingState().setKeptPulse(gathered.first());
}

void SessionEdits::toggleGroundRule(const QUuid& id)
{
    const Card* card = m_seams.project().cards.find(id);
    if (!card)
        return;
    const bool making = !card->isGroundRule();
    m_seams.change(making ? QStringLiteral("Make Ground Rule") : QStringLiteral("Remove Ground Rule"),
        [&](Project& deck) {
            deck.cards.update(id, [&](Card& c) { CardMarks::makeGroundRule(c, making); });
        });
    // The notice appears only when the mark is added.
    if (making)
        m_seams.notify(groundRuleNotice);
}

void SessionEdits::toggleSetAside(const QUuid& id)
{
    const Card* card = m_seams.project().cards.find(id);
    // The starting card is never set aside or brought back through this toggle.
    if (!card || card->origin == CardOrigin::Root)
        return;
    if (card->isSetAside())
        restoreFromSetAside(id);
    else
        setAside(id, std::nullopt);
}

void SessionEdits::setAside(const QUuid& id, const std::optional<QString>& reason)
{
    if (!m_seams.project().cards.contains(id))
        return;
    // Cleaned before the change so the lambda only writes the finished reason.
    const std::optional<QString> cleaned = CardMarks::cleanReason(reason);
    m_seams.change(QStringLiteral("Set Aside"),
        [&](Project& deck) { deck.cards.update(id, [&](Card& c) { CardMarks::setAside(c, cleaned); }); });
}

void SessionEdits::restoreFromSetAside(const QUuid& id)
{
    if (!m_seams.project().cards.contains(id))
        return;
    m_seams.change(QStringLiteral("Bring Back"),
        [&](Project& deck) { deck.cards.update(id, [](Card& c) { CardMarks::bringBack(c); }); });
}

void SessionEdits::updateSetAsideReason(const QUuid& id, const QString& reason)
{
    const Card* card = m_seams.project().cards.find(id);
    // Cards that are not set aside take no reason, and a reason equal to the stored one writes
    // nothing.
    if (!card || !card->isSetAside() || card->setAsideReason.value_or(QString()) == reason)
        return;
    m_seams.changeWithoutUndo([&](Project& deck) {
        // An empty reason is stored as no reason at all.
        deck.cards.update(
            id, [&](Card& c) { c.setAsideReason = reason.isEmpty() ? std::nullopt : std::optional(reason); });
    });
}

void SessionEdits::toggleDecision(const QUuid& id)
{
    const Card* card = m_seams.project().cards.find(id);
    if (!card)
        return;
    const bool deciding = !card->decided;
    m_seams.change(deciding ? QStringLiteral("Mark as Decision") : QStringLiteral("Unmark Decision"),
        [&](Project& deck) {
            deck.cards.update(id, [&](Card& c) {
                c.decided = deciding;
                // Deciding clears any set-aside mark and its reason; undeciding leaves them as
                // they are.
                if (deciding) {
                    c.setAside.reset();
                    c.setAsideReason.reset();
                }
            });
        });
}

void SessionEdits::toggleCollapse(const QUuid& id)
{
    const Card* card = m_seams.project().cards.find(id);
    // Only a card with children can fold or unfold.
    if (!card || m_seams.project().children(id).isEmpty())
        return;
    const bool folding = !card->collapsed.value_or(false);
    // Title and branch are read before the change because the notice and the selection pruning
    // below need them afterwards.
    const QString title = card->title;
    const QList<Card> below = m_seams.project().descendants(id);
    // The change runs inside the animation so the branch folds or unfolds with a 0.25 ease-out.
    m_seams.open().runAnimated(Motion::easeOut(0.25), [&] {
        m_seams.change(folding ? QStringLiteral("Collapse Branch") : QStringLiteral("Expand Branch"),
            [&](Project& deck) { deck.cards.update(id, [&](Card& c) { CardMarks::fold(c, folding); }); });
    });
    if (!folding) {
        // The card is looked up again because the deck has changed; the union of its frame and
        // every now-shown descendant is brought into view.
        QRectF branch = m_seams.project().cards.find(id)->frame();
        for (const Card& shown : m_seams.project().descendants(id))
            branch = branch.united(shown.frame());
        m_seams.open().navigator().ensureVisible(branch, true);
        return;
    }
    // Folding drops the hidden cards from the selection, and the notice reports how many went out
    // of sight.
    QSet<QUuid> selected = m_seams.viewState().selection();
    for (const Card& hidden : below)
        selected.remove(hidden.id);
    m_seams.viewState().setSelection(std::move(selected));
    m_seams.notify(CardMarks::foldNotice(below.size(), title));
}

void SessionEdits::expandAncestors(const QUuid& of)
{
    QList<QUuid> folded;
    for (const Card& above : m_seams.project().path(of)) {
        // `path(of)` is filtered so `of` itself stays as it is even when folded.
        if (above.id != of && above.collapsed.value_or(false))
            folded.append(above.id);
    }
    if (folded.isEmpty())
        return;
    m_seams.changeWithoutUndo([&](Project& deck) {
        for (const QUuid& id : std::as_const(folded))
            deck.cards.update(id, [](Card& c) { CardMarks::fold(c, false); });
    });
}

// MARK: Hand edits of cards and of the deck's name, own cards, and the growth that
// follows an edit

namespace {

// A reply or a free draft opens this large.
const QSizeF draftSize { CardGeometry::width, 150 };
// Only the top of a card counts when judging whether it was seen.
constexpr double seenTop = 120;
// A card counts as seen when the seen area covers at least 60% of its top strip, the strip being
// at most `seenTop` tall.
constexpr double seenShare = 0.6;

} // namespace

void SessionEdits::updateCard(const QUuid& id, const QString& title, const QString& body)
{
    const Card* card = m_seams.project().cards.find(id);
    if (!card)
        return;
    // Editing the starting card only changes the starting thought from the title; the body is not
    // used.
    if (card->origin == CardOrigin::Root) {
        m_seams.changeStartingThought(title);
        return;
    }
    const QString newTitle = CardEdits::cleanLine(title);
    const QString newBody = CardEdits::cleanBody(body);
    // An empty cleaned title is refused, and unchanged text makes no undo step.
    if (newTitle.isEmpty() || (newTitle == card->title && newBody == card->body))
        return;
    const QDateTime now = m_seams.clock().now();
    m_seams.change(QStringLiteral("Edit Card"), [&](Project& deck) {
        deck.cards.update(id, [&](Card& c) {
            c.title = newTitle;
            c.body = newBody;
            c.editedAt = now;
            // Measured inside the update so the new height is part of the same undo step as the
            // text.
            measureEdited(c, false);
        });
    });
    // Any slide off overlapped cards comes after, as its own step without undo.
    resolveGrowth(id);
}

void SessionEdits::setNotes(const QUuid& id, const QString& notes)
{
    const Card* card = m_seams.project().cards.find(id);
    if (!card || card->notes == notes)
        return;
    m_seams.changeWithoutUndo(
        [&](Project& deck) { deck.cards.update(id, [&](Card& c) { c.notes = notes; }); });
}

void SessionEdits::copyText(const QUuid& id) const
{
    const Card* card = m_seams.project().cards.find(id);
    if (!card)
        return;
    // The clipboard may be null, in which case nothing is copied.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(CardEdits::copyText(*card));
}

void SessionEdits::addDoor(const QString& label, const QUuid& to)
{
    const QString text = CardEdits::cleanLine(label);
    const Card* card = m_seams.project().cards.find(to);
    if (text.isEmpty() || !card)
        return;
    // On a card holding an agent's ask, the label becomes the answer instead of a door, and only
    // while the ask is unanswered and is not a lapsed permission; no door is ever added here.
    if (card->asks) {
        const AgentAsk& ask = *card->asks;
        const bool lapsedPermission = ask.kind == AgentAsk::Kind::Permission && ask.lapsed.value_or(false);
        if (!ask.answer && !lapsedPermission)
            m_seams.answerAgent(to, text);
        return;
    }
    const Door door = CardEdits::ownDoor(text);
    const bool rootRow = card->origin == CardOrigin::Root;
    m_seams.change(QStringLiteral("Add Door"), [&](Project& deck) {
        deck.cards.update(to, [&](Card& c) {
            c.doors.append(door);
            // Cards of the starting row are measured with the root row.
            measureEdited(c, rootRow);
        });
    });
    resolveGrowth(to);
    // The new door is walked after the card has it and has been moved clear of others.
    m_seams.walkOwnDoor(door.id, to);
}

void SessionEdits::openBack(const QUuid& id, bool focusNotes)
{
    if (!m_seams.project().cards.contains(id))
        return;
    // The request comes last: the card is open by then, whether it just opened or was
    // open already, and its overlay takes it.
    m_seams.panelState().setOpenSide(PanelState::OpenSide::Back);
    m_seams.panelState().setOpenCardID(id);
    m_seams.panelState().setFocusNotesOnOpen(focusNotes);
}

void SessionEdits::beginReply(const QUuid& to)
{
    if (!m_seams.project().cards.contains(to))
        return;
    // Any open draft is committed first; it may add a card, so the target is read from the deck
    // again.
    commitDraft();
    const Card* card = m_seams.project().cards.find(to);
    if (!card)
        return; // the committed draft cannot take it away, but the deck is read afresh
    // A reply to the starting card begins a new root branch; any other reply stays on its parent's
    // branch.
    const qint64 branch = card->origin == CardOrigin::Root ? nextRootBranch() : card->branch;
    QList<QRectF> reserved;
    // The rects of pending slots are reserved so the draft is not placed where dealt cards are
    // about to appear.
    for (const PendingSlot& slot : std::as_const(m_seams.dealingState().pending()))
        reserved.append(slot.rect);
    const QPointF corner
        = CardLayout::placeChild(*card, draftSize, branch, m_seams.project(), reserved, std::nullopt);
    const QRectF rect(corner, draftSize);
    const QRectF cardFrame = card->frame();
    m_seams.panelState().setDraft(Draft { QUuid::createUuid(), to, rect, QString(), QString() });
    m_seams.viewState().setFocusID(to);
    // Both the parent and the new draft are brought into view together.
    m_seams.open().navigator().ensureVisible(cardFrame.united(rect), true);
}

void SessionEdits::beginDraft(QPointF at)
{
    commitDraft();
    const QPointF corner
        = CardLayout::placeFree(at, draftSize, m_seams.project(), m_seams.pendingRects(), {});
    m_seams.panelState().setDraft(
        Draft { QUuid::createUuid(), std::nullopt, QRectF(corner, draftSize), QString(), QString() });
    // A free draft belongs to no card, so selection and focus are cleared.
    m_seams.viewState().setSelection({});
    m_seams.viewState().setFocusID(std::nullopt);
}

void SessionEdits::connectCards(const QUuid& a, const QUuid& b)
{
    const Project& deck = m_seams.project();
    const Card* first = deck.cards.find(a);
    const Card* second = deck.cards.find(b);
    // A card cannot link to itself, and both ends must exist.
    if (a == b || !first || !second)
        return;
    for (const Link& link : std::as_const(deck.links)) {
        if ((link.from == a && link.to == b) || (link.from == b && link.to == a))
            return;
    }
    // Parent and child are already joined by the tree, so no link is added between them.
    if (first->parentID == b || second->parentID == a)
        return;
    m_seams.change(QStringLiteral("Connect"), [&](Project& after) {
        after.links.append(Link { QUuid::createUuid(), a, b, LinkKind::User });
    });
}

void SessionEdits::disconnectLink(const QUuid& linkID)
{
    m_seams.change(QStringLiteral("Disconnect"),
        [&](Project& deck) { deck.links.removeIf([&](const Link& link) { return link.id == linkID; }); });
}

void SessionEdits::deleteCards(const QSet<QUuid>& ids)
{
    // The plan decides what goes; when it covers everything, every dealing task is cancelled,
    // otherwise only those of the chosen cards.
    const std::optional<CardEdits::Deletion> plan = CardEdits::deletion(m_seams.project(), ids);
    if (!plan)
        return;
    if (plan->everything) {
        m_seams.dealingTasks().cancelAll();
    } else {
        for (const QUuid& id : plan->chosen)
            m_seams.dealingTasks().cancel(id);
    }
    m_seams.stopBuilds(QSet<QUuid>(plan->chosen.begin(), plan->chosen.end()));
    // `going` counts the cards that disappear, branches included, and picks the undo name and
    // notice; `chosen` is what is removed and stopped.
    const qsizetype count = plan->going.size();
    m_seams.change(
        count == 1 ? QStringLiteral("Delete Card") : QStringLiteral("Delete Cards"), [&](Project& deck) {
            for (const QUuid& id : plan->chosen)
                deck.removeCard(id);
        });

    // After removal, pending slots whose parent is gone are dropped, and the selection and focus
    // lose any deleted card.
    QList<PendingSlot> slots = m_seams.dealingState().pending();
    slots.removeIf([&](const PendingSlot& slot) { return !m_seams.project().cards.contains(slot.parentID); });
    m_seams.dealingState().setPending(std::move(slots));
    QSet<QUuid> selected = m_seams.viewState().selection();
    selected.removeIf([&](const QUuid& id) { return !m_seams.project().cards.contains(id); });
    m_seams.viewState().setSelection(std::move(selected));
    if (m_seams.viewState().focusID() && !m_seams.project().cards.contains(*m_seams.viewState().focusID()))
        m_seams.viewState().setFocusID(std::nullopt);
    // With no starting card left the deck is empty, so the key prompt and any door being added are
    // cleared.
    if (!m_seams.project().root()) {
        m_seams.dealingState().setNeedsKey(false);
        m_seams.panelState().setAddingDoorTo(std::nullopt);
    }
    // Deleting two or more cards also shows a notice offering undo.
    if (count >= 2)
        m_seams.offerUndo(CardEdits::deletionNotice(count));
}

void SessionEdits::rename(const QString& name)
{
    m_seams.change(QStringLiteral("Rename"), [&](Project& deck) { deck.name = name; });
}

void SessionEdits::setGroundRules(const QString& rules)
{
    m_seams.change(QStringLiteral("Ground Rules"), [&](Project& deck) { deck.constraints = rules; });
}

void SessionEdits::setBuildAgent(AgentKind agent)
{
    m_seams.changeWithoutUndo([agent](Project& deck) { deck.buildAgent = agent; });
}

void SessionEdits::setWorkspace(const QString& folder)
{
    m_seams.changeWithoutUndo([folder](Project& deck) { deck.workspace = folder; });
}

qint64 SessionEdits::nextRootBranch() const
{
    // The next branch number accounts for pending slots as well as the cards on the deck.
    return RootBranch::next(m_seams.project(), m_seams.dealingState().pending());
}

void SessionEdits::commitDraft()
{
    if (!m_seams.panelState().draft())
        return;
    // The draft is copied and cleared first, so it is gone even when it yields no card.
    const Draft draft = *m_seams.panelState().draft();
    m_seams.panelState().setDraft(std::nullopt);
    std::optional<Card> card = OwnCard::fromDraft(
        draft, m_seams.project(), m_seams.dealingState().pending(), m_seams.clock().now());
    if (!card)
        return;
    measureEdited(*card, false);
    const QString undoName = OwnCard::undoName(*card);
    // The card is added to a full copy of the deck with a fresh serial, moved to a free drop place
    // if it lands on others, and committed as one undo step named after the card.
    Project after = m_seams.project();
    card->serial = after.allocateSerial();
    if (const std::optional<QPointF> free = CardLayout::resolveDrop(*card, after)) {
        card->x = free->x();
        card->y = free->y();
    }
    after.cards.insert(card->id, *card);
    m_seams.commit(std::move(after), undoName);
    // The new card becomes the focus and the only selection before more is asked of the model
    // about it.
    m_seams.viewState().setFocusID(card->id);
    m_seams.viewState().setSelection({ card->id });
    m_seams.askForMore(card->id);
}

void SessionEdits::resolveGrowth(const QUuid& id)
{
    const Card* card = m_seams.project().cards.find(id);
    if (!card)
        return;
    // When `resolveDrop` gives no place, the card stays where it is.
    const std::optional<QPointF> free = CardLayout::resolveDrop(*card, m_seams.project());
    if (!free)
        return;
    // The move animates with a spring (0.45, 0.85) and makes no undo step.
    m_seams.open().runAnimated(Motion::spring(0.45, 0.85), [&] {
        m_seams.changeWithoutUndo([&](Project& deck) {
            deck.cards.update(id, [&](Card& c) {
                c.x = free->x();
                c.y = free->y();
            });
        });
    });
}

void SessionEdits::forgetSeen()
{
    const QRectF visible = m_seams.open().navigator().seenArea();
    QList<QUuid> unseen = m_seams.viewState().unseenResponses();
    // Entries are removed, meaning seen, when their card is gone, focused, open or selected, or
    // when enough of its top is visible.
    unseen.removeIf([&](const QUuid& id) {
        const Card* card = m_seams.project().cards.find(id);
        if (!card || m_seams.viewState().focusID() == id || m_seams.panelState().openCardID() == id
            || m_seams.viewState().selection().contains(id))
            return true;
        // Example: a card 300 wide and 400 high has a top strip of 300 by 120, area 36000, so at
        // least 21600, such as 300 by 72, must be visible.
        const QRectF top(card->x, card->y, card->width, std::min(card->height, seenTop));
        const QRectF shown = top.intersected(visible);
        return !shown.isEmpty() && shown.width() * shown.height() >= seenShare * top.width() * top.height();
    });
    m_seams.viewState().setUnseenResponses(std::move(unseen));
}

void SessionEdits::measureEdited(Card& card, bool rootRow)
{
    // Height, theme heights and metrics are all taken from the same measurement.
    const CardHeights heights = m_seams.heightMeasurer().measure(card, rootRow);
    card.height = heights.height;
    card.themeHeights = heights.themeHeights;
    card.metrics = heights.metrics;
}

} // namespace qh
