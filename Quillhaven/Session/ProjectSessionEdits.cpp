#include "Session/ProjectSession.h"

#include "Layout/CardLayout.h"
#include "Session/CardEdits.h"
#include "Session/OwnCard.h"
#include "Session/RootBranch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace qh {

// Hand edits of cards and of the deck's name, the person's own cards, and the growth
// that follows an edit.

namespace {

const QSizeF replySize { CardGeometry::width, 150 };
// Only the top of a card counts when judging whether it was seen.
constexpr double seenTop = 120;
constexpr double seenShare = 0.6;

} // namespace

void ProjectSession::updateCard(const QUuid& id, const QString& title, const QString& body)
{
    const Card* card = m_project.cards.find(id);
    if (!card)
        return;
    if (card->origin == CardOrigin::Root) {
        changeStartingThought(title);
        return;
    }
    const QString newTitle = CardEdits::cleanLine(title);
    const QString newBody = CardEdits::cleanBody(body);
    if (newTitle.isEmpty() || (newTitle == card->title && newBody == card->body))
        return;
    const QDateTime now = m_clock.now();
    change(QStringLiteral("Edit Card"), [&](Project& deck) {
        deck.cards.update(id, [&](Card& c) {
            c.title = newTitle;
            c.body = newBody;
            c.editedAt = now;
            measureEdited(c, false);
        });
    });
    resolveGrowth(id);
}

void ProjectSession::setNotes(const QUuid& id, const QString& notes)
{
    const Card* card = m_project.cards.find(id);
    if (!card || card->notes == notes)
        return;
    changeWithoutUndo([&](Project& deck) { deck.cards.update(id, [&](Card& c) { c.notes = notes; }); });
}

void ProjectSession::copyText(const QUuid& id) const
{
    const Card* card = m_project.cards.find(id);
    if (!card)
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(CardEdits::copyText(*card));
}

void ProjectSession::addDoor(const QString& label, const QUuid& to)
{
    const QString text = CardEdits::cleanLine(label);
    const Card* card = m_project.cards.find(to);
    if (text.isEmpty() || !card)
        return;
    if (card->asks) {
        const AgentAsk& ask = *card->asks;
        const bool lapsedPermission = ask.kind == AgentAsk::Kind::Permission && ask.lapsed.value_or(false);
        if (!ask.answer && !lapsedPermission)
            answerAgent(to, text);
        return;
    }
    const Door door = CardEdits::ownDoor(text);
    const bool rootRow = card->origin == CardOrigin::Root;
    change(QStringLiteral("Add Door"), [&](Project& deck) {
        deck.cards.update(to, [&](Card& c) {
            c.doors.append(door);
            measureEdited(c, rootRow);
        });
    });
    resolveGrowth(to);
    walkOwnDoor(door.id, to);
}

void ProjectSession::openBack(const QUuid& id, bool focusNotes)
{
    if (!m_project.cards.contains(id))
        return;
    m_panels.setFocusNotesOnOpen(focusNotes);
    m_panels.setOpenSide(OpenSide::Back);
    m_panels.setOpenCardID(id);
}

void ProjectSession::beginReply(const QUuid& to)
{
    if (!m_project.cards.contains(to))
        return;
    commitDraft();
    const Card* card = m_project.cards.find(to);
    if (!card)
        return; // the committed draft cannot take it away, but the deck is read afresh
    const qint64 branch = card->origin == CardOrigin::Root ? nextRootBranch() : card->branch;
    QList<QRectF> reserved;
    for (const PendingSlot& slot : std::as_const(m_dealingState.pending()))
        reserved.append(slot.rect);
    const QPointF corner
        = CardLayout::placeChild(*card, replySize, branch, m_project, reserved, std::nullopt);
    const QRectF rect(corner, replySize);
    const QRectF cardFrame = card->frame();
    m_panels.setDraft(Draft { QUuid::createUuid(), to, rect, QString(), QString() });
    m_view.setFocusID(to);
    ensureVisible(cardFrame.united(rect), true);
}

void ProjectSession::deleteCards(const QSet<QUuid>& ids)
{
    const std::optional<CardEdits::Deletion> plan = CardEdits::deletion(m_project, ids);
    if (!plan)
        return;
    if (plan->everything) {
        m_dealing.cancelAll();
    } else {
        for (const QUuid& id : plan->chosen)
            m_dealing.cancel(id);
    }
    stopBuilds(QSet<QUuid>(plan->chosen.begin(), plan->chosen.end()));
    const qsizetype count = plan->going.size();
    change(count == 1 ? QStringLiteral("Delete Card") : QStringLiteral("Delete Cards"), [&](Project& deck) {
        for (const QUuid& id : plan->chosen)
            deck.removeCard(id);
    });

    QList<PendingSlot> slots = m_dealingState.pending();
    slots.removeIf([&](const PendingSlot& slot) { return !m_project.cards.contains(slot.parentID); });
    m_dealingState.setPending(std::move(slots));
    QSet<QUuid> selected = m_view.selection();
    selected.removeIf([&](const QUuid& id) { return !m_project.cards.contains(id); });
    m_view.setSelection(std::move(selected));
    if (m_view.focusID() && !m_project.cards.contains(*m_view.focusID()))
        m_view.setFocusID(std::nullopt);
    if (!m_project.root()) {
        m_dealingState.setNeedsKey(false);
        m_panels.setAddingDoorTo(std::nullopt);
    }
    if (count >= 2)
        offerUndo(CardEdits::deletionNotice(count));
}

void ProjectSession::rename(const QString& name)
{
    change(QStringLiteral("Rename"), [&](Project& deck) { deck.name = name; });
}

// MARK: Own cards and growth

qint64 ProjectSession::nextRootBranch() const
{
    return RootBranch::next(m_project, m_dealingState.pending());
}

void ProjectSession::commitDraft()
{
    if (!m_panels.draft())
        return;
    const Draft draft = *m_panels.draft();
    m_panels.setDraft(std::nullopt);
    std::optional<Card> card = OwnCard::fromDraft(draft, m_project, m_dealingState.pending(), m_clock.now());
    if (!card)
        return;
    measureEdited(*card, false);
    const QString undoName = OwnCard::undoName(*card);
    Project after = m_project;
    card->serial = after.allocateSerial();
    if (const std::optional<QPointF> free = CardLayout::resolveDrop(*card, after)) {
        card->x = free->x();
        card->y = free->y();
    }
    after.cards.insert(card->id, *card);
    changeTo(std::move(after), undoName);
    m_view.setFocusID(card->id);
    m_view.setSelection({ card->id });
    askForMore(card->id);
}

void ProjectSession::resolveGrowth(const QUuid& id)
{
    const Card* card = m_project.cards.find(id);
    if (!card)
        return;
    const std::optional<QPointF> free = CardLayout::resolveDrop(*card, m_project);
    if (!free)
        return;
    animate(Motion::spring(0.45, 0.85), [&] {
        changeWithoutUndo([&](Project& deck) {
            deck.cards.update(id, [&](Card& c) {
                c.x = free->x();
                c.y = free->y();
            });
        });
    });
}

void ProjectSession::forgetSeen()
{
    const QRectF visible = seenArea();
    QList<QUuid> unseen = m_view.unseenResponses();
    unseen.removeIf([&](const QUuid& id) {
        const Card* card = m_project.cards.find(id);
        if (!card || m_view.focusID() == id || m_panels.openCardID() == id || m_view.selection().contains(id))
            return true;
        const QRectF top(card->x, card->y, card->width, std::min(card->height, seenTop));
        const QRectF shown = top.intersected(visible);
        return !shown.isEmpty() && shown.width() * shown.height() >= seenShare * top.width() * top.height();
    });
    m_view.setUnseenResponses(std::move(unseen));
}

void ProjectSession::measureEdited(Card& card, bool rootRow)
{
    const CardHeights heights = heightMeasurer().measure(card, rootRow);
    card.height = heights.height;
    card.themeHeights = heights.themeHeights;
    card.metrics = heights.metrics;
}

// MARK: Seams

void ProjectSession::changeStartingThought(const QString& thought)
{
    rethink(thought, false);
}

void ProjectSession::answerAgent(const QUuid& cardID, const QString& answer)
{
    m_host.answerAgent(*this, cardID, answer);
}

void ProjectSession::walkOwnDoor(const QUuid& doorID, const QUuid& cardID)
{
    const Card* card = m_project.cards.find(cardID);
    if (card && card->isBuild())
        buildNext(doorID, cardID);
    else
        choose(doorID, cardID, false, false);
}

void ProjectSession::askForMore(const QUuid& cardID)
{
    if (readinessError())
        return;
    QPointer<ProjectSession> self(this);
    elaborate(cardID, false, false, [self, cardID] {
        if (self)
            self->requestDoors(cardID, false, false);
    });
}

} // namespace qh
