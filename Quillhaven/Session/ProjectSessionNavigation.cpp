/*
 * Handles selection, dragging, keyboard focus moves and the views' plain state requests, writing
 * view state to m_view and panel state to m_panels. Dragging takes two steps: dragChanged only
 * records offsets on the view, leaving the project untouched, and dragEnded applies them as one
 * undoable Move, then eases dropped cards off overlaps with no undo entry. Focus moves ask
 * FocusMoves for a target and reveal it.
 */
#include "Session/ProjectSession.h"

#include "Layout/CardLayout.h"
#include "Model/CardTree.h"
#include "Session/CameraMath.h"
#include "Session/CardSearch.h"
#include "Session/FocusMoves.h"

#include <algorithm>

namespace qh {

namespace {

// A drag that moved no card further than this was a click.
constexpr double clickSlop = 0.5;
// Motion used when dropped cards are eased to their resolved places.
constexpr Motion dropMotion = Motion::spring(0.4, 0.82);

} // namespace

// MARK: Selection, marquee and dragging

void ProjectSession::select(const QUuid& id, bool extend)
{
    // A pending draft is committed before the selection changes.
    commitDraft();
    QSet<QUuid> selected { id };
    std::optional<QUuid> focus = id;
    // Extend toggles the id. Focus goes to the lone card if one remains, keeps the old focus if
    // the id was removed, or moves to the id. E.g. {A} plus B gives {A,B} focused on B; then A
    // again gives {B} focused on B.
    if (extend) {
        selected = m_view.selection();
        if (!selected.remove(id))
            selected.insert(id);
        if (selected.size() == 1)
            focus = *selected.cbegin();
        else if (!selected.contains(id))
            focus = m_view.focusID();
    }
    m_view.setSelection(std::move(selected));
    m_view.setFocusID(focus);
}

void ProjectSession::dragChanged(const QUuid& id, QSizeF translation, bool subtree)
{
    QList<QUuid> moving;
    // Dragging a card that is part of a multi-selection moves the whole selection; otherwise the
    // card moves alone, or with its descendants when subtree is set.
    if (m_view.selection().contains(id) && m_view.selection().size() >= 2) {
        moving = m_view.selection().values();
    } else {
        moving.append(id);
        if (subtree) {
            for (const Card* below : CardTree(m_project.cards).descendants(id))
                moving.append(below->id);
        }
    }
    QHash<QUuid, QSizeF> offsets;
    for (const QUuid& card : std::as_const(moving))
        offsets.insert(card, translation);
    m_view.setDragOffsets(std::move(offsets));
}

void ProjectSession::dragEnded(const QUuid&)
{
    const QHash<QUuid, QSizeF> offsets = m_view.dragOffsets();
    m_view.setDragOffsets({});
    // Only a card moved past clickSlop on either axis counts; if none did, the drop is a click and
    // nothing is written.
    const bool moved = std::any_of(offsets.cbegin(), offsets.cend(), [](const QSizeF& offset) {
        return std::abs(offset.width()) > clickSlop || std::abs(offset.height()) > clickSlop;
    });
    if (!moved)
        return;

    change(QStringLiteral("Move"), [&](Project& deck) {
        for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
            deck.cards.update(it.key(), [&](Card& card) {
                card.x += it.value().width();
                card.y += it.value().height();
                // Marks the card as placed by hand.
                card.userPositioned = true;
            });
        }
    });

    // Ease dropped cards off the cards they landed on, one by one in ascending serial,
    // each against the places already chosen for the others.
    QList<const Card*> dropped;
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        if (const Card* card = m_project.cards.find(it.key()))
            dropped.append(card);
    }
    std::sort(dropped.begin(), dropped.end(), CardTree::serialOrder);
    QList<QUuid> order;
    for (const Card* card : std::as_const(dropped))
        order.append(card->id);

    Project working = m_project;
    QList<std::pair<QUuid, QPointF>> places;
    for (const QUuid& id : std::as_const(order)) {
        // Cards with no better place are left where they landed.
        const auto place = CardLayout::resolveDrop(*working.cards.find(id), working);
        if (!place)
            continue;
        places.append({ id, *place });
        working.cards.update(id, [&](Card& card) { card.x = place->x(), card.y = place->y(); });
    }
    if (places.isEmpty())
        return;
    animate(dropMotion, [&] {
        // The ease-off makes no undo entry of its own, apart from the Move.
        changeWithoutUndo([&](Project& deck) {
            for (const auto& [id, place] : std::as_const(places)) {
                const QPointF to = place; // clang cannot capture a structured binding
                deck.cards.update(id, [&](Card& card) { card.x = to.x(), card.y = to.y(); });
            }
        });
    });
}

// MARK: Focus and keyboard navigation

void ProjectSession::moveFocus(CardLayout::Direction direction)
{
    // Starts from the focused card, or the root if nothing is focused; with neither, nothing
    // moves.
    std::optional<QUuid> start;
    if (const Card* focused = focusedCard())
        start = focused->id;
    else if (const auto root = m_project.root())
        start = root->id;
    if (!start)
        return;
    if (const auto target = FocusMoves::nearest(m_project, *start, direction))
        reveal(*target, false);
}

void ProjectSession::focusParent()
{
    const Card* focused = focusedCard();
    if (!focused)
        return;
    if (const auto parent = FocusMoves::parent(m_project, focused->id))
        reveal(*parent, false);
}

void ProjectSession::focusLatestChild()
{
    const Card* focused = focusedCard();
    if (!focused) {
        if (const auto root = m_project.root())
            reveal(root->id, false);
        return;
    }
    const QUuid target = focused->id;
    const auto child = FocusMoves::latestChild(m_project, target);
    if (!child)
        return;
    // A folded card is unfolded first (an undoable step) so the child being revealed is visible.
    if (focused->collapsed.value_or(false))
        toggleCollapse(target);
    reveal(*child, false);
}

void ProjectSession::moveDoorCursor(int step)
{
    const Card* focused = focusedCard();
    if (!focused || focused->doors.isEmpty())
        return;
    m_view.setDoorCursor(FocusMoves::steppedCursor(m_view.doorCursor(), step, int(focused->doors.size())));
}

void ProjectSession::activateFocused(bool deep, bool web)
{
    const Card* focused = focusedCard();
    if (!focused)
        return;
    // With no cursor, or one outside the doors, activating opens the card's front instead of
    // walking a door.
    if (!m_view.doorCursor() || *m_view.doorCursor() < 0 || *m_view.doorCursor() >= focused->doors.size()) {
        if (m_panels.openSide() == OpenSide::Back)
            m_panels.setOpenSide(OpenSide::Front);
        m_panels.setOpenCardID(focused->id);
        return;
    }
    walkFocusedDoor(focused->doors[*m_view.doorCursor()].id, focused->id, deep, web);
}

void ProjectSession::walkFocusedDoor(const QUuid& doorID, const QUuid& cardID, bool deep, bool web)
{
    choose(doorID, cardID, deep, web);
}

void ProjectSession::backToFork(const QUuid& from)
{
    const auto fork = FocusMoves::backToFork(m_project, from);
    if (!fork)
        return;
    reveal(fork->cardID, false);
    // After the reveal, whose focus change clears the cursor.
    if (fork->door)
        m_view.setDoorCursor(fork->door);
}

void ProjectSession::focusBranch()
{
    const Card* focused = focusedCard();
    if (!focused)
        return;
    // The branch area is grown by the card margin before fitting.
    if (const auto area = FocusMoves::branchRect(m_project, focused->id))
        fit(CameraMath::grown(*area, CameraMath::cardMargin), true, 1.0);
}

// MARK: Pointer and keyboard requests of the views

void ProjectSession::placeCamera(Camera camera)
{
    m_view.setCamera(camera);
}

void ProjectSession::resizeViewport(QSizeF size)
{
    m_view.setViewport(size);
}

void ProjectSession::holdOption(bool held)
{
    m_view.setOptionHeld(held);
}

void ProjectSession::stretchMarquee(const QRectF& rect)
{
    m_view.setMarquee(rect);
}

void ProjectSession::endMarquee(const QSet<QUuid>& inside)
{
    // Marquee cards are added to the existing selection; focus is set only when one card results.
    // With no marquee active, the selection is untouched.
    if (m_view.marquee()) {
        const QSet<QUuid> selection = m_view.selection() + inside;
        const std::optional<QUuid> only
            = selection.size() == 1 ? std::optional<QUuid>(*selection.cbegin()) : std::nullopt;
        m_view.setSelection(selection);
        m_view.setFocusID(only);
    }
    m_view.setMarquee(std::nullopt);
}

void ProjectSession::selectOnly(const QUuid& id)
{
    m_view.setSelection({ id });
    m_view.setFocusID(id);
}

void ProjectSession::selectAll()
{
    // Selecting all clears focus.
    const QList<QUuid> ids = m_project.cards.keys();
    m_view.setSelection(QSet<QUuid>(ids.cbegin(), ids.cend()));
    m_view.setFocusID(std::nullopt);
}

void ProjectSession::deselectAll()
{
    // Deselecting also closes any open own-door field.
    m_panels.setAddingDoorTo(std::nullopt);
    m_view.setSelection({});
    m_view.setFocusID(std::nullopt);
}

void ProjectSession::clearDoorCursor()
{
    m_view.setDoorCursor(std::nullopt);
}

} // namespace qh
