#pragma once

#include "Canvas/PointerSurface.h"
#include "Faces/FaceControl.h"
#include "Model/Camera.h"

#include <QPointF>
#include <QUuid>

#include <optional>

class QMouseEvent;

namespace qh {

class CameraGlide;
class CanvasCard;
class CanvasScene;
class ProjectSession;
class SlotItems;
class WorldItem;
class WorldPainter;

// The pointer rules of the table: hovering lights a card's controls and a slot's
// regions; a press on a card drags it (with its branch while Alt is held) or, released
// in place, selects it and works the control under it; a press on the table pans, or
// with Shift draws a marquee that adds the cards under it to the selection; a tap on
// the empty table puts the draft away and clears the selection; a double click opens
// a card, edits the starting card or starts a draft. On the overview a tap shows the
// card or region under it and a double click zooms in there.
class PointerInput {
public:
    PointerInput(PointerSurface& surface, ProjectSession& session, CanvasScene& scene,
        const CameraGlide& glide, WorldPainter& world, SlotItems& items);

    // Each takes a left-button event; anything else is left to the widget.
    bool press(QMouseEvent& event);
    void move(QMouseEvent& event);
    bool release(QMouseEvent& event);
    void doubleClick(QMouseEvent& event);
    // The pointer left the table.
    void left();

private:
    enum class Drag {
        None,
        Card,
        Pan,
        Marquee,
        Item,
    };

    QPointF worldPoint(QPointF viewPoint) const;
    // The slot item under a point of the view, and its region there.
    WorldItem* itemAt(QPointF viewPoint, int* region) const;
    // A view point in a card's own points (its top-left corner at the origin).
    QPointF cardPoint(const QUuid& id, QPointF viewPoint) const;
    bool slotUnder(QPointF world) const;
    void hoverAt(QPointF viewPoint);
    // Tells the item under the pointer (and the one it left) which region is hovered
    // and which is held pressed.
    void pointItem(WorldItem* item, std::optional<int> hovered, std::optional<int> pressed);
    void dragTo(QMouseEvent& event);
    void endDrag(Drag drag, QMouseEvent& event, CanvasCard* pressedView);
    // A press released in place acts only on what it pressed: the same card and control,
    // the same slot and region, or the bare table, still under the pointer.
    void tap(QMouseEvent& event, CanvasCard* pressedView);
    void selectUnderMarquee();
    void tapTable(QPointF viewPoint, Qt::KeyboardModifiers modifiers);
    void tapBackground(QPointF viewPoint);
    void doubleTapBackground(QPointF viewPoint);
    void doubleClickCard(const QUuid& id);
    void clearOnEmptyTable();

    PointerSurface& m_surface;
    ProjectSession& m_session;
    CanvasScene& m_scene;
    const CameraGlide& m_glide;
    WorldPainter& m_world;
    SlotItems& m_items;

    Drag m_drag = Drag::None;
    QPointF m_pressAt;
    std::optional<QUuid> m_pressCard;
    FaceControl m_pressControl;
    std::optional<QUuid> m_hoverCard;
    // The slot pressed: compared by identity only, never reached through, since the
    // slot may leave before the release.
    WorldItem* m_pressItem = nullptr;
    std::optional<QUuid> m_pressItemID;
    std::optional<QUuid> m_pointedItem; // the item whose region the pointer is over
    int m_pressRegion = 0;
    Camera m_panStart;
    bool m_tapSuppressed = false;
};

} // namespace qh
