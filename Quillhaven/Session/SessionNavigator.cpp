/*
 * Carries out the canvas requests for the open deck by writing SessionViewState, and reaches the
 * deck, the panels and the other session parts through SessionSeams. Camera requests go through
 * CameraMath and end in moveCamera(), and most of them call cameraSettled() so the camera is saved
 * and seen cards are forgotten. Selection and drag requests fill the view's selection and drag
 * offsets, and only dragEnded() writes card positions back to the deck. Keyboard moves ask
 * FocusMoves for a target card and pass it to reveal(), which unfolds, selects, focuses and
 * scrolls to that card.
 */
#include "Session/SessionNavigator.h"

#include "Layout/CardLayout.h"
#include "Model/CardTree.h"
#include "Session/CameraMath.h"
#include "Session/CardSearch.h"
#include "Session/DealingState.h"
#include "Session/DeckDealing.h"
#include "Session/FocusMoves.h"
#include "Session/PanelState.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionSeams.h"
#include "Session/SessionViewState.h"

#include <algorithm>

namespace qh {

SessionNavigator::SessionNavigator(SessionSeams& seams)
    : m_seams(seams)
    , m_view(seams.viewState())
{
}

namespace {

// A drag that moved no card further than this was a click.
constexpr double clickSlop = 0.5;
// Spring that eases dropped cards into the places resolveDrop chose for them.
constexpr Motion dropMotion = Motion::spring(0.4, 0.82);
// Spring for animated camera moves. moveCamera() drops it when Reduce Motion is on.
constexpr Motion cameraMotion = Motion::spring(0.55, 0.9);
// World points trimmed from each side of the visible rect by seenArea().
constexpr double seenInset = 20;

} // namespace

// MARK: Selection, marquee and dragging

void SessionNavigator::select(const QUuid& id, bool extend)
{
    // Any open draft is committed before the selection changes.
    m_seams.open().edits().commitDraft();
    QSet<QUuid> selected { id };
    std::optional<QUuid> focus = id;
    if (extend) {
        // With extend, the click toggles id in the current selection and does not replace it.
        selected = m_view.selection();
        if (!selected.remove(id))
            selected.insert(id);
        // Focus follows the toggle. When one card is left, that card is focused. When id was just
        // removed, the old focus is kept. When id was added to a selection of two or more, id is
        // focused. For example, {A,B} with B extended becomes {A} and A is focused, and {A,B} with
        // C extended becomes {A,B,C} and C is focused.
        if (selected.size() == 1)
            focus = *selected.cbegin();
        else if (!selected.contains(id))
            focus = m_view.focusID();
    }
    m_view.setSelection(std::move(selected));
    m_view.setFocusID(focus);
}

void SessionNavigator::dragChanged(const QUuid& id, QSizeF translation, bool subtree)
{
    QList<QUuid> moving;
    // A card inside a multi-selection drags the whole selection, and subtree is then ignored.
    // Otherwise the card moves alone, or with all its descendants when subtree is set.
    if (m_view.selection().contains(id) && m_view.selection().size() >= 2) {
        moving = m_view.selection().values();
    } else {
        moving.append(id);
        if (subtree) {
            for (const Card* below : CardTree(m_seams.project().cards).descendants(id))
                moving.append(below->id);
        }
    }
    QHash<QUuid, QSizeF> offsets;
    // Every moving card gets the same translation, so the group keeps its shape.
    for (const QUuid& card : std::as_const(moving))
        offsets.insert(card, translation);
    m_view.setDragOffsets(std::move(offsets));
}

void SessionNavigator::dragEnded(const QUuid&)
{
    // The offsets are taken and cleared first, so the cards stop drawing as dragged whether or not
    // the drag counts as a move.
    const QHash<QUuid, QSizeF> offsets = m_view.dragOffsets();
    m_view.setDragOffsets({});
    // The gesture counts as a move only when some card went past clickSlop on either axis. An
    // offset of (0.3, -0.4) is a click and changes nothing.
    const bool moved = std::any_of(offsets.cbegin(), offsets.cend(), [](const QSizeF& offset) {
        return std::abs(offset.width()) > clickSlop || std::abs(offset.height()) > clickSlop;
    });
    if (!moved)
        return;

    // All dragged cards move in one undoable "Move" step and are marked as placed by the user, so
    // they keep their spot.
    m_seams.change(QStringLiteral("Move"), [&](Project& deck) {
        for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
            deck.cards.update(it.key(), [&](Card& card) {
                card.x += it.value().width();
                card.y += it.value().height();
                card.userPositioned = true;
            });
        }
    });

    // Ease dropped cards off the cards they landed on, one by one in ascending serial,
    // each against the places already chosen for the others.
    QList<const Card*> dropped;
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        // A dragged card that is no longer in the deck is skipped.
        if (const Card* card = m_seams.project().cards.find(it.key()))
            dropped.append(card);
    }
    std::sort(dropped.begin(), dropped.end(), CardTree::serialOrder);
    QList<QUuid> order;
    for (const Card* card : std::as_const(dropped))
        order.append(card->id);

    // Each resolved place is written into this working copy, so each later card is resolved
    // against the cards already eased. A card with no resolved place stays where it was dropped.
    Project working = m_seams.project();
    QList<std::pair<QUuid, QPointF>> places;
    for (const QUuid& id : std::as_const(order)) {
        const auto place = CardLayout::resolveDrop(*working.cards.find(id), working);
        if (!place)
            continue;
        places.append({ id, *place });
        working.cards.update(id, [&](Card& card) { card.x = place->x(), card.y = place->y(); });
    }
    if (places.isEmpty())
        return;
    // The easing is applied without an undo step of its own and animates along dropMotion.
    m_seams.open().runAnimated(dropMotion, [&] {
        m_seams.changeWithoutUndo([&](Project& deck) {
            for (const auto& [id, place] : std::as_const(places)) {
                const QPointF to = place; // clang cannot capture a structured binding
                deck.cards.update(id, [&](Card& card) { card.x = to.x(), card.y = to.y(); });
            }
        });
    });
}

// MARK: Focus and keyboard navigation

void SessionNavigator::moveFocus(CardLayout::Direction direction)
{
    std::optional<QUuid> start;
    // The walk starts from the focused card, or from the root when nothing is focused. With
    // neither there is nothing to walk from.
    if (const Card* focused = focusedCard())
        start = focused->id;
    else if (const auto root = m_seams.project().root())
        start = root->id;
    if (!start)
        return;
    if (const auto target = FocusMoves::nearest(m_seams.project(), *start, direction))
        reveal(*target, false);
}

void SessionNavigator::focusParent()
{
    const Card* focused = focusedCard();
    if (!focused)
        return;
    if (const auto parent = FocusMoves::parent(m_seams.project(), focused->id))
        reveal(*parent, false);
}

void SessionNavigator::focusLatestChild()
{
    const Card* focused = focusedCard();
    if (!focused) {
        // With nothing focused, the first press lands on the root.
        if (const auto root = m_seams.project().root())
            reveal(root->id, false);
        return;
    }
    const QUuid target = focused->id;
    const auto child = FocusMoves::latestChild(m_seams.project(), target);
    if (!child)
        return;
    // A collapsed card is unfolded first, so its latest child can be shown.
    if (focused->collapsed.value_or(false))
        m_seams.open().edits().toggleCollapse(target);
    reveal(*child, false);
}

void SessionNavigator::moveDoorCursor(int step)
{
    const Card* focused = focusedCard();
    if (!focused || focused->doors.isEmpty())
        return;
    // The cursor only moves on a focused card that has doors. FocusMoves decides the new cursor
    // position from the step and the door count.
    m_view.setDoorCursor(FocusMoves::steppedCursor(m_view.doorCursor(), step, int(focused->doors.size())));
}

void SessionNavigator::activateFocused(bool deep, bool web)
{
    const Card* focused = focusedCard();
    if (!focused)
        return;
    // Without a valid door under the cursor, the focused card opens. A card showing its back is
    // turned to the front, and any other side stays as it is.
    if (!m_view.doorCursor() || *m_view.doorCursor() < 0 || *m_view.doorCursor() >= focused->doors.size()) {
        if (m_seams.panelState().openSide() == PanelState::OpenSide::Back)
            m_seams.panelState().setOpenSide(PanelState::OpenSide::Front);
        m_seams.panelState().setOpenCardID(focused->id);
        return;
    }
    // The cursor is known to be in range here, so it indexes the focused card's doors.
    walkFocusedDoor(focused->doors[*m_view.doorCursor()].id, focused->id, deep, web);
}

void SessionNavigator::walkFocusedDoor(const QUuid& doorID, const QUuid& cardID, bool deep, bool web)
{
    // The dealing part of the session does the walking.
    m_seams.open().deals().choose(doorID, cardID, deep, web);
}

void SessionNavigator::backToFork(const QUuid& from)
{
    const auto fork = FocusMoves::backToFork(m_seams.project(), from);
    if (!fork)
        return;
    reveal(fork->cardID, false);
    // After the reveal, whose focus change clears the cursor.
    if (fork->door)
        m_view.setDoorCursor(fork->door);
}

void SessionNavigator::focusBranch()
{
    const Card* focused = focusedCard();
    if (!focused)
        return;
    // The branch area grows by a card margin and is fitted with animation and maxScale 1.0.
    if (const auto area = FocusMoves::branchRect(m_seams.project(), focused->id))
        fit(CameraMath::grown(*area, CameraMath::cardMargin), true, 1.0);
}

// MARK: Pointer and keyboard requests of the views

void SessionNavigator::placeCamera(Camera camera)
{
    // Unlike zoomStep() and fit(), this does not animate or call cameraSettled(). The canvas
    // settles the camera when the gesture ends.
    m_view.setCamera(camera);
}

void SessionNavigator::resizeViewport(QSizeF size)
{
    m_view.setViewport(size);
}

void SessionNavigator::reserveBottom(double height)
{
    m_view.setChromeBottom(height);
}

void SessionNavigator::reserveKey(QSizeF reach)
{
    m_view.setCanvasKey(reach);
}

void SessionNavigator::holdOption(bool held)
{
    m_view.setOptionHeld(held);
}

void SessionNavigator::stretchMarquee(const QRectF& rect)
{
    m_view.setMarquee(rect);
}

void SessionNavigator::endMarquee(const QSet<QUuid>& inside)
{
    // The selection changes only if a marquee was being stretched. The marquee is cleared in every
    // case.
    if (m_view.marquee()) {
        const QSet<QUuid> selection = m_view.selection() + inside;
        const std::optional<QUuid> only
            = selection.size() == 1 ? std::optional<QUuid>(*selection.cbegin()) : std::nullopt;
        m_view.setSelection(selection);
        m_view.setFocusID(only);
    }
    m_view.setMarquee(std::nullopt);
}

void SessionNavigator::selectOnly(const QUuid& id)
{
    // Unlike select(), this does not commit the draft.
    m_view.setSelection({ id });
    m_view.setFocusID(id);
}

void SessionNavigator::selectAll()
{
    const QList<QUuid> ids = m_seams.project().cards.keys();
    m_view.setSelection(QSet<QUuid>(ids.cbegin(), ids.cend()));
    // With many cards selected, no single card keeps the focus.
    m_view.setFocusID(std::nullopt);
}

void SessionNavigator::deselectAll()
{
    m_seams.panelState().setAddingDoorTo(std::nullopt);
    m_view.setSelection({});
    m_view.setFocusID(std::nullopt);
}

void SessionNavigator::clearDoorCursor()
{
    m_view.setDoorCursor(std::nullopt);
}

// MARK: Camera

QPointF SessionNavigator::worldPoint(QPointF viewPoint) const
{
    return CameraMath::worldPoint(m_view.camera(), m_view.viewport(), viewPoint);
}

QPointF SessionNavigator::screenPoint(QPointF worldPoint) const
{
    return CameraMath::screenPoint(m_view.camera(), m_view.viewport(), worldPoint);
}

QRectF SessionNavigator::visibleWorldRect() const
{
    return CameraMath::visibleWorldRect(m_view.camera(), m_view.viewport());
}

void SessionNavigator::zoom(double factor, QPointF anchor)
{
    m_view.setCamera(CameraMath::zoomed(m_view.camera(), m_view.viewport(), factor, anchor));
}

void SessionNavigator::pan(QSizeF delta)
{
    m_view.setCamera(CameraMath::panned(m_view.camera(), delta));
}

void SessionNavigator::zoomStep(bool in)
{
    // Zooms in steps around the current centre, then settles at once because no gesture follows.
    moveCamera({ m_view.camera().centerX, m_view.camera().centerY,
                   CameraMath::steppedScale(m_view.camera().scale, in) },
        true);
    cameraSettled();
}

void SessionNavigator::zoomToActual()
{
    moveCamera({ m_view.camera().centerX, m_view.camera().centerY, 1.0 }, true);
    cameraSettled();
}

void SessionNavigator::fitAll()
{
    std::optional<QRectF> area = m_seams.project().bounds();
    // Pending deal slots count as part of the deck, so fitting also shows where cards are about to
    // land. With no cards and no slots, area stays empty and nothing moves.
    for (const PendingSlot& slot : std::as_const(m_seams.dealingState().pending())) {
        // Not QRectF::united, which skips rectangles without area.
        area = area ? QRectF(
                   QPointF(std::min(area->left(), slot.rect.left()), std::min(area->top(), slot.rect.top())),
                   QPointF(std::max(area->right(), slot.rect.right()),
                       std::max(area->bottom(), slot.rect.bottom())))
                    : slot.rect;
    }
    if (area)
        fit(CameraMath::grown(*area, CameraMath::deckMargin), true, 1.0);
}

void SessionNavigator::fit(const QRectF& rect, bool animated, double maxScale)
{
    const auto target
        = CameraMath::fitting(rect, m_view.viewport(), maxScale, clearBottom(), m_view.canvasKey());
    // When CameraMath finds no fitting camera, the camera stays put and nothing is saved.
    if (!target)
        return;
    moveCamera(*target, animated);
    cameraSettled();
}

void SessionNavigator::ensureVisible(const QRectF& rect, bool animated)
{
    const auto target = CameraMath::showing(rect, m_view.camera(), m_view.viewport(), clearBottom());
    // When the rect is already in view, the settle step is skipped, so no save is scheduled for a
    // camera that did not move.
    if (!target || *target == m_view.camera())
        return;
    moveCamera(*target, animated);
    cameraSettled();
}

void SessionNavigator::reveal(const QUuid& id, bool center)
{
    // The card stops counting as unseen even when it can no longer be found.
    QList<QUuid> unseen = m_view.unseenResponses();
    unseen.removeAll(id);
    m_view.setUnseenResponses(std::move(unseen));
    // Ancestors unfold before the lookup, so the card's frame is where it will be drawn.
    m_seams.open().edits().expandAncestors(id);
    const Card* card = m_seams.project().cards.find(id);
    if (!card)
        return;
    const QRectF frame = card->frame();
    m_view.setSelection({ id });
    m_view.setFocusID(id);
    // Centring only happens when zoomed out below centringScale. It then jumps to scale 1.0 on the
    // card's centre. Otherwise the camera moves as little as needed to show the card with a
    // margin.
    if (center && m_view.camera().scale < CameraMath::centringScale) {
        moveCamera({ frame.center().x(), frame.center().y(), 1.0 }, true);
        cameraSettled();
        return;
    }
    ensureVisible(CameraMath::grown(frame, CameraMath::cardMargin), true);
}

void SessionNavigator::showDealt(const QList<QRectF>& frames)
{
    if (frames.isEmpty())
        return;
    // Starts from the first frame so that an empty rect never takes part in the union.
    QRectF area = frames.first();
    for (const QRectF& frame : frames)
        area = area.united(frame);
    ensureVisible(CameraMath::grown(area, CameraMath::cardMargin), true);
}

void SessionNavigator::cameraSettled()
{
    // A save is scheduled only when the camera differs from the last saved one and the deck has
    // cards.
    if (m_view.camera() != m_seams.lastSavedCamera() && !m_seams.project().cards.isEmpty())
        m_seams.scheduleSave();
    if (!m_view.unseenResponses().isEmpty())
        m_seams.open().edits().forgetSeen();
}

void SessionNavigator::moveCamera(const Camera& target, bool animated)
{
    // The camera is set inside runAnimated, so the views animate toward the new value, or change
    // at once with Motion::none().
    m_seams.open().runAnimated(animated && !m_seams.host().reduceMotion() ? cameraMotion : Motion::none(),
        [&] { m_view.setCamera(target); });
}

double SessionNavigator::clearBottom() const
{
    // When the chrome's height is below bandBottom, bandBottom is used.
    return std::max(CameraMath::bandBottom, m_view.chromeBottom());
}

QRectF SessionNavigator::seenArea() const
{
    // With a visible rect 800 wide starting at x 0, the seen area runs from x 20 to x 780. The
    // same trim applies vertically.
    return CameraMath::visibleWorldRect(m_view.camera(), m_view.viewport())
        .adjusted(seenInset, seenInset, -seenInset, -seenInset);
}

} // namespace qh
