/*
 * Turns left-button mouse events on the table into session actions. A press records what lies
 * under it (a card and its control, a slot item and its region, or the bare table), moves then
 * grow it into a card drag, a pan or a marquee once past a threshold, and the release either ends
 * that drag or, if nothing moved, taps what was pressed. Press state lives in the m_press* members
 * from press() to release(), and m_drag carries the chosen gesture between them. Hit testing goes
 * through the surface for cards and through SlotItems for pending slots, with cards taking
 * precedence.
 */
#include "Canvas/PointerInput.h"

#include "Canvas/CameraGlide.h"
#include "Canvas/CanvasPointer.h"
#include "Canvas/CanvasScene.h"
#include "Canvas/OverviewMap.h"
#include "Canvas/SlotItems.h"
#include "Canvas/WorldPainter.h"
#include "Faces/CanvasCard.h"
#include "Faces/CardCommand.h"
#include "Session/CameraMath.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// Builds a normalized rectangle whichever way the pointer went, e.g. a press at (50,40) and a
// pointer at (10,90) give the rectangle from (10,40) to (50,90).
QRectF spanning(QPointF a, QPointF b)
{
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
        QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Half-open test: the right and bottom edges are outside, so two rectangles that share an edge
// never both claim a point.
bool pointerInside(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

PointerInput::PointerInput(PointerSurface& surface, ProjectSession& session, CanvasScene& scene,
    const CameraGlide& glide, WorldPainter& world, SlotItems& items)
    : m_surface(surface)
    , m_session(session)
    , m_scene(scene)
    , m_glide(glide)
    , m_world(world)
    , m_items(items)
{
}

QPointF PointerInput::worldPoint(QPointF viewPoint) const
{
    // Uses the camera as currently shown by the glide, so hit tests match what is on screen even
    // mid-animation.
    return CameraMath::worldPoint(m_glide.shown(), m_session.view().viewport(), viewPoint);
}

WorldItem* PointerInput::itemAt(QPointF viewPoint, int* region) const
{
    // The overview map hides the slots, so nothing can be hit there.
    if (m_surface.showsOverview())
        return nullptr;
    return m_items.itemAt(m_session, worldPoint(viewPoint), region);
}

QPointF PointerInput::cardPoint(const QUuid& id, QPointF viewPoint) const
{
    const Card* card = m_scene.project().cards.find(id);
    // An unknown card gives the origin.
    if (!card)
        return {};
    // Subtracting the card's live drag offset keeps local points right while the card is being
    // dragged and not yet moved in the model.
    const QSizeF offset = m_session.view().dragOffsets().value(id, QSizeF(0, 0));
    return worldPoint(viewPoint) - card->frame().topLeft() - QPointF(offset.width(), offset.height());
}

bool PointerInput::slotUnder(QPointF world) const
{
    for (const PendingSlot& slot : m_session.dealing().pending())
        if (pointerInside(slot.rect, world))
            return true;
    return false;
}

// A different item clears the old one's hover and press state, if that slot still exists, before
// the new one gets its state; each change asks for a frame.
void PointerInput::pointItem(WorldItem* item, std::optional<int> hovered, std::optional<int> pressed)
{
    const std::optional<QUuid> id = item ? std::optional<QUuid>(item->id()) : std::nullopt;
    if (m_pointedItem && m_pointedItem != id)
        if (WorldItem* left = m_items.slot(*m_pointedItem)) {
            left->setPointer(std::nullopt, std::nullopt);
            m_surface.redraw();
        }
    m_pointedItem = id;
    if (item) {
        item->setPointer(hovered, pressed);
        m_surface.redraw();
    }
}

void PointerInput::left()
{
    pointItem(nullptr, std::nullopt, std::nullopt);
}

void PointerInput::hoverAt(QPointF viewPoint)
{
    const bool overview = m_surface.showsOverview();
    // A card under the pointer wins over any slot below it, so the slot is only looked up when no
    // card is hit.
    const std::optional<QUuid> card = overview ? std::nullopt : m_surface.cardAt(viewPoint);
    int region = 0;
    WorldItem* item = card || overview ? nullptr : itemAt(viewPoint, &region);
    pointItem(item, item ? std::optional<int>(region) : std::nullopt, std::nullopt);
    // The card the pointer left is told once, before the new one is tracked.
    if (m_hoverCard && m_hoverCard != card)
        if (CanvasCard* left = m_world.viewOf(*m_hoverCard))
            left->hoverLeft();
    m_hoverCard = card;
    CanvasCard* view = card ? m_world.viewOf(*card) : nullptr;
    // A card with no drawn view still shows the open hand, since it can be dragged; the bare table
    // shows the arrow and no help.
    if (!view) {
        m_surface.setPointerShape(card ? Qt::OpenHandCursor : Qt::ArrowCursor);
        m_surface.setPointerHelp(QString());
        return;
    }
    const QPointF local = cardPoint(*card, viewPoint);
    view->hoverMoved(local);
    const FaceControl control = view->controlAt(local);
    m_surface.setPointerShape(view->cursor(control));
    m_surface.setPointerHelp(view->helpText(control));
    m_surface.redraw();
}

bool PointerInput::press(QMouseEvent& event)
{
    // Any other button is left to the widget by returning false.
    if (event.button() != Qt::LeftButton)
        return false;
    m_pressAt = event.position();
    m_drag = Drag::None;
    m_pressItem = nullptr;
    m_pressItemID.reset();
    // Every press starts from cleared state; a card is only looked for outside the overview, and a
    // slot only when no card is hit.
    m_pressCard = m_surface.showsOverview() ? std::nullopt : m_surface.cardAt(m_pressAt);
    m_pressControl = FaceControl();
    if (m_pressCard) {
        if (CanvasCard* view = m_world.viewOf(*m_pressCard)) {
            m_pressControl = view->controlAt(cardPoint(*m_pressCard, m_pressAt));
            view->pressStarted(m_pressControl);
        }
    } else {
        m_pressItem = itemAt(m_pressAt, &m_pressRegion);
        if (m_pressItem) {
            m_pressItemID = m_pressItem->id();
            // The pressed region is shown both hovered and held.
            pointItem(m_pressItem, m_pressRegion, m_pressRegion);
        }
    }
    event.accept();
    return true;
}

void PointerInput::move(QMouseEvent& event)
{
    // Moves without the left button held are hovers.
    if (!(event.buttons() & Qt::LeftButton)) {
        hoverAt(event.position());
        return;
    }
    dragTo(event);
}

void PointerInput::dragTo(QMouseEvent& event)
{
    const QPointF delta = event.position() - m_pressAt;
    const double moved = std::hypot(delta.x(), delta.y());
    if (m_pressCard) {
        // The card drag begins only once the pointer has gone the card threshold from the press,
        // so a small wobble still counts as a tap.
        if (m_drag == Drag::None && moved >= CanvasPointer::cardDragThreshold)
            m_drag = Drag::Card;
        if (m_drag != Drag::Card)
            return;
        const double scale = m_session.view().camera().scale;
        // Alt is read at every change: where the window manager takes Alt-drag, Alt
        // pressed after the press still moves the branch.
        const bool subtree = (event.modifiers() & Qt::AltModifier) || m_session.view().optionHeld();
        // The view delta is divided by the scale to give world units, e.g. 30 points at scale 2
        // move the card 15.
        m_session.navigator().dragChanged(
            *m_pressCard, QSizeF(delta.x() / scale, delta.y() / scale), subtree);
        m_surface.setPointerShape(Qt::ClosedHandCursor);
        return;
    }
    if (m_pressItem) {
        // Marking the drag keeps the release from clicking the slot.
        if (moved >= CanvasPointer::cardDragThreshold)
            m_drag = Drag::Item; // a slot does not move
        return;
    }
    // Below the table threshold nothing happens, and the release will tap.
    if (m_drag == Drag::None) {
        if (moved < CanvasPointer::tableDragThreshold)
            return;
        // Pan or marquee is decided at the first change and kept.
        if (event.modifiers() & Qt::ShiftModifier) {
            m_drag = Drag::Marquee;
        } else {
            m_drag = Drag::Pan;
            m_panStart = m_session.view().camera();
        }
    }
    if (m_drag == Drag::Marquee) {
        m_session.navigator().stretchMarquee(spanning(m_pressAt, event.position()));
    } else if (m_drag == Drag::Pan) {
        // The pan is computed from the camera at pan start and the total delta rather than step by
        // step, so no error builds up; e.g. a start centre of 100 at scale 2 and a delta of 40
        // gives 80.
        Camera camera = m_session.view().camera();
        camera.centerX = m_panStart.centerX - delta.x() / m_panStart.scale;
        camera.centerY = m_panStart.centerY - delta.y() / m_panStart.scale;
        m_session.navigator().placeCamera(camera);
        m_surface.setPointerShape(Qt::ClosedHandCursor);
    }
}

bool PointerInput::release(QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return false;
    // The gesture is read and reset in one step, so the next press starts from None whatever
    // endDrag does.
    const Drag drag = std::exchange(m_drag, Drag::None);
    CanvasCard* pressedView = m_pressCard ? m_world.viewOf(*m_pressCard) : nullptr;
    if (pressedView)
        pressedView->pressEnded();
    endDrag(drag, event, pressedView);
    m_pressCard.reset();
    m_pressItem = nullptr;
    m_pressItemID.reset();
    return true;
}

void PointerInput::endDrag(Drag drag, QMouseEvent& event, CanvasCard* pressedView)
{
    switch (drag) {
    case Drag::Card:
        // m_pressCard is set whenever the drag is Card, since only dragTo's card branch sets that
        // state.
        m_session.navigator().dragEnded(*m_pressCard);
        m_surface.setPointerShape(Qt::OpenHandCursor);
        break;
    case Drag::Pan:
    case Drag::Marquee:
        // Ends any marquee; with none shown, selectUnderMarquee passes an empty set. The camera is
        // then reported settled.
        selectUnderMarquee();
        m_surface.setPointerShape(Qt::ArrowCursor);
        m_session.navigator().cameraSettled();
        break;
    case Drag::Item:
        pointItem(nullptr, std::nullopt, std::nullopt);
        break;
    case Drag::None:
        // The release of a double click's second press is swallowed once.
        if (m_tapSuppressed) {
            m_tapSuppressed = false;
            break;
        }
        tap(event, pressedView);
        break;
    }
}

void PointerInput::tap(QMouseEvent& event, CanvasCard* pressedView)
{
    const QPointF at = event.position();
    if (m_surface.showsOverview()) {
        // On the overview only a press on neither card nor slot taps, and then only the overview
        // rules apply.
        if (!m_pressCard && !m_pressItemID)
            tapBackground(at);
        return;
    }
    const std::optional<QUuid> card = m_surface.cardAt(at);
    int region = 0;
    WorldItem* item = card ? nullptr : itemAt(at, &region);
    if (m_pressCard) {
        // A slot whose card arrived under the press is not the card pressed.
        if (card != m_pressCard)
            return;
        m_session.navigator().select(*card, event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        // A control inside the card acts too, when the release is still on it.
        if (pressedView && m_pressControl.acts()
            && pressedView->controlAt(cardPoint(*card, at)) == m_pressControl)
            if (const std::optional<CardCommand> command
                = pressedView->press(m_pressControl, event.modifiers()))
                command->apply(m_session);
        return;
    }
    if (m_pressItemID) {
        // The slot must still be the same object, with the same id and region, as at the press;
        // otherwise the tap only updates the hover state of what is now there.
        if (!item || item != m_pressItem || item->id() != *m_pressItemID || region != m_pressRegion) {
            pointItem(item, item ? std::optional<int>(region) : std::nullopt, std::nullopt);
            return;
        }
        // A click on a slot leaves no card chosen, so Delete can't take one unasked.
        m_session.edits().commitDraft();
        m_session.navigator().deselectAll();
        pointItem(item, region, std::nullopt);
        item->click(region);
        return;
    }
    // A release over a card or slot that was not pressed does nothing.
    if (!card && !item)
        tapTable(at, event.modifiers());
}

void PointerInput::selectUnderMarquee()
{
    const std::optional<QRectF> marquee = m_session.view().marquee();
    if (!marquee) {
        m_session.navigator().endMarquee({});
        return;
    }
    // The marquee is held in view points and converted to world points at both corners before
    // querying the cards inside.
    const QPointF p = m_session.navigator().worldPoint(marquee->topLeft());
    const QPointF q = m_session.navigator().worldPoint(marquee->bottomRight());
    const QList<QUuid> inside = m_scene.cards().query(QRectF(p, q));
    m_session.navigator().endMarquee(QSet<QUuid>(inside.cbegin(), inside.cend()));
}

void PointerInput::doubleClick(QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return;
    // The press of the second click; its release must not tap again, or the new draft
    // would close at once.
    m_pressAt = event.position();
    m_drag = Drag::None;
    m_pressItem = nullptr;
    m_pressCard = m_surface.showsOverview() ? std::nullopt : m_surface.cardAt(m_pressAt);
    m_tapSuppressed = true;
    // A double click on a slot does nothing.
    if (m_pressCard)
        doubleClickCard(*m_pressCard);
    else if (!itemAt(m_pressAt, &m_pressRegion))
        doubleTapBackground(m_pressAt);
}

void PointerInput::tapTable(QPointF viewPoint, Qt::KeyboardModifiers modifiers)
{
    if (m_surface.showsOverview())
        return;
    if (const std::optional<QUuid> card = m_surface.cardAt(viewPoint)) {
        m_session.navigator().select(*card, modifiers & (Qt::ShiftModifier | Qt::ControlModifier));
        return;
    }
    const QPointF world = m_session.navigator().worldPoint(viewPoint);
    // A tap on a pending slot or inside the open draft keeps the draft and selection.
    if (slotUnder(world))
        return;
    if (const std::optional<Draft>& draft = m_session.panels().draft();
        draft && pointerInside(draft->rect, world))
        return;
    clearOnEmptyTable();
}

void PointerInput::clearOnEmptyTable()
{
    // The draft is committed before deselecting, so its text is kept rather than dropped.
    m_session.edits().commitDraft();
    m_session.navigator().deselectAll();
}

void PointerInput::tapBackground(QPointF viewPoint)
{
    if (!m_surface.showsOverview())
        return;
    if (const std::optional<QUuid> card = m_surface.cardAt(viewPoint)) {
        m_session.navigator().reveal(*card, true);
        return;
    }
    // Outside a card, a tap on an overview region fits the camera to it with a margin of 40 grown
    // on each side.
    if (const std::optional<QRectF> region
        = OverviewMap::regionAt(m_session.navigator().worldPoint(viewPoint), m_scene.regions())) {
        m_session.navigator().fit(CameraMath::grown(*region, 40), true, 1.0);
        return;
    }
    clearOnEmptyTable();
}

void PointerInput::doubleTapBackground(QPointF viewPoint)
{
    if (m_surface.showsOverview()) {
        m_surface.zoomInto(viewPoint);
        return;
    }
    // No draft starts while the composer is showing.
    if (m_session.composerVisible())
        return;
    m_session.beginDraft(m_session.navigator().worldPoint(viewPoint));
}

void PointerInput::doubleClickCard(const QUuid& id)
{
    const Card* card = m_scene.project().cards.find(id);
    if (!card)
        return;
    // The starting card is edited in place; any other card opens. Either way the draft is
    // committed and the card becomes the only selection first.
    const bool isRoot = card->origin == CardOrigin::Root;
    m_session.edits().commitDraft();
    m_session.navigator().selectOnly(id);
    if (isRoot) {
        m_session.overlays().beginEditingRoot();
        return;
    }
    m_session.overlays().openCard(id);
}

} // namespace qh
