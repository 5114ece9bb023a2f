#pragma once

#include "Canvas/CanvasBackground.h"
#include "Canvas/CanvasBands.h"
#include "Canvas/CanvasKeyMap.h"
#include "Canvas/CanvasPointer.h"
#include "Canvas/CanvasScene.h"
#include "Canvas/CardImageCache.h"
#include "Canvas/DimFades.h"
#include "Canvas/EdgeData.h"
#include "Canvas/OverviewMap.h"
#include "Canvas/WorldItem.h"
#include "Design/ConnectionStyle.h"
#include "Design/DealStyle.h"
#include "Design/DeckTheme.h"
#include "Design/Spring.h"
#include "Faces/CanvasCard.h"
#include "Faces/CardPaper.h"
#include "Faces/CardRenderState.h"
#include "Faces/FaceControl.h"
#include "Model/Camera.h"
#include "Session/CardEntrance.h"
#include "Session/Motion.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QMenu;

namespace qh {

class CanvasCard;
class CanvasEventFilter;
class ProjectSession;
class WorldOverlay;

// The table of the open deck: one opaque widget that paints the backdrop, and under the
// camera the connectors, cards, slots, the marquee and the drop highlight; below scale
// 0.2 the overview map in place of the cards. It reads the session, tells it the size
// of the view, and turns the pointer, the wheel, gestures, keys and drops into camera
// moves and session operations. Nothing here walks the whole deck per frame: a frame
// asks the scene's indexes for what meets the cull rectangle.
class CanvasWidget : public QWidget {
    Q_OBJECT

public:
    explicit CanvasWidget(ProjectSession& session, QWidget* parent = nullptr);
    ~CanvasWidget() override;

    // How opaque a slot is, seconds after it left the list: an ease-out over 0.2 s.
    static double slotLeavingOpacity(double seconds);

    ProjectSession& session() const { return m_session; }

    void setTheme(const DeckTheme& theme);
    const DeckTheme& theme() const { return m_theme; }
    void setConnectionStyle(ConnectionStyle style);
    void setDealStyle(DealStyle style) { m_dealStyle = style; }
    void setDeepByDefault(bool deep);
    ConnectionStyle connectionStyle() const { return m_connection; }

    // Fills the context menu of a card; without one a card has no menu.
    using CardMenuProvider = std::function<void(QMenu& menu, const QUuid& cardID)>;
    void setCardMenuProvider(CardMenuProvider provider) { m_menuProvider = std::move(provider); }
    // Makes the item that shows a pending slot; without one a slot is a breathing back.
    using SlotItemMaker = std::function<std::unique_ptr<WorldItem>(const PendingSlot& slot)>;
    void setSlotItemMaker(SlotItemMaker maker);
    // Lays a live widget over the table at its world place; the table owns it.
    void addOverlay(WorldOverlay* overlay);
    // Whether the table paints the draft's paper itself; off where a live draft card is
    // laid over the draft, which comes and goes with its own motion.
    void setDraftPaperShown(bool shown);

    // The camera drawn now: the session's, or on its way there while a move glides.
    const Camera& shownCamera() const { return m_shown; }
    bool isGliding() const { return m_gliding; }
    // Whether the table draws frames of its own accord, for something that moves.
    bool drawsFrames() const { return m_frames.isActive(); }
    // What a frame lays out: the cull rectangle (over the shown and the target camera
    // while gliding), the level of detail, and whether the overview stands in.
    QRectF cullRect() const;
    LOD detail() const;
    bool showsOverview() const;

    // The card under a point of the view, as the cards are drawn (heights capped below
    // full detail, moved by live drags); the one drawn on top where cards overlap.
    std::optional<QUuid> cardAt(QPointF viewPoint) const;
    // Brings the world point under viewPoint to the middle at actual size.
    void zoomInto(QPointF viewPoint);

    // The cards of the last frame in drawing order, bottom first.
    const QList<QUuid>& paintedCards() const { return m_paintedCards; }
    // The connectors of the last frame in drawing order.
    const QList<EdgeData>& paintedEdges() const { return m_paintedEdges; }
    bool dropTargeted() const { return m_dropTargeted; }

    // The accessibility of the cards on the table: each card's spoken label (its face's),
    // its rectangle in view points, and its interface, made once per card shown.
    QString accessibleLabel(const QUuid& id) const;
    QRectF screenRectOf(const QUuid& id) const;
    QAccessibleInterface* accessibleCard(const QUuid& id) const;
    CardImageCache& imageCache() { return m_images; }
    const OverviewMap& overview() const { return m_overview; }

    // Input the application-wide filter hands over; each returns whether it took it.
    bool handleWheel(const CanvasPointer::Wheel& wheel, QPointF viewPoint);
    bool handlePinch(double magnification, bool ends, QPointF viewPoint);
    bool handleSmartZoom(QPointF viewPoint);
    bool handleKey(const KeyPress& press);

    static constexpr double glideTolerance = 1e-3;

Q_SIGNALS:
    // Dropped addresses (file, http, https) and dropped text, with the world point of
    // the drop, for the session's sources.
    void urlsDropped(const QList<QUrl>& urls, QPointF world);
    void textDropped(const QString& text, QPointF world);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Drag {
        None,
        Card,
        Pan,
        Marquee,
        Item,
    };

    QPointF worldPoint(QPointF viewPoint) const;
    QRectF visibleRect(const Camera& camera) const;
    void syncScene();
    void syncSlots();
    void cameraChanged(const Motion& motion);
    void glideStep();
    void reportViewport();
    void placeOverlays();
    void scheduleFrames();

    void paintWorld(QPainter& painter);
    void paintEdges(QPainter& painter, const QRectF& cull, LOD detail);
    // A card on the table with its own view state, and what its last frame was made of.
    struct ShownCard {
        std::unique_ptr<CanvasCard> view;
        const Card* card = nullptr; // the shared card value, alive while the scene holds it
        qint64 revision = -1;
        CardRenderState state;
        std::optional<CardEntrance> fresh;
        DeckTheme theme;
        DealStyle dealStyle = DealStyle::Gentle;
        std::optional<quint64> key; // of the card's image
        quint64 hoverKey = 0;
        QList<CardPaper::Shadow> shadows;
        std::optional<quint64> fadeFrom; // the image before its dimming changed, while it fades
    };
    ShownCard& cardView(const Card& card, LOD detail);
    void paintCard(QPainter& painter, const Card& card, ShownCard& shown);
    // The card's image, cross-faded from the one it had while its dimming changes.
    void paintCardImage(QPainter& painter, const Card& card, ShownCard& shown, const QRectF& target);
    // The session clock in seconds, which dimming fades run on.
    double fadeClock() const;
    void paintMarquee(QPainter& painter, const QRectF& rect) const;
    void paintDropHighlight(QPainter& painter) const;

    // The pointer rules of the table.
    void tapTable(QPointF viewPoint, Qt::KeyboardModifiers modifiers);
    void tapBackground(QPointF viewPoint);
    void doubleTapBackground(QPointF viewPoint);
    void doubleClickCard(const QUuid& id);
    void clearOnEmptyTable();
    WorldItem* itemAt(QPointF viewPoint, int* region) const;
    CanvasCard* viewOf(const QUuid& id) const;
    // A view point in a card's own points (its top-left corner at the origin).
    QPointF cardPoint(const QUuid& id, QPointF viewPoint) const;
    void hoverAt(QPointF viewPoint);
    // Tells the item under the pointer (and the one it left) which region is hovered
    // and which is held pressed.
    void pointItem(WorldItem* item, std::optional<int> hovered, std::optional<int> pressed);
    bool slotUnder(QPointF world) const;
    // Paints the slots fading out after they left; whether any still is.
    bool paintLeavingItems(QPainter& painter, const QRectF& cull, double scale);

    ProjectSession& m_session;
    DeckTheme m_theme;
    ConnectionStyle m_connection = ConnectionStyle::Ink;
    CanvasScene m_scene;
    CanvasBackground m_background;
    CardImageCache m_images;
    OverviewMap m_overview;
    CardMenuProvider m_menuProvider;
    SlotItemMaker m_slotMaker;
    CanvasEventFilter* m_filter = nullptr;

    // Slots and synthesis backs, by id, with when each came on the table.
    QHash<QUuid, std::shared_ptr<WorldItem>> m_slotItems;
    QList<std::shared_ptr<WorldItem>> m_synthesisItems;
    QHash<QUuid, qint64> m_itemsShownAt;
    // Slots that left the list, fading out from when each left.
    struct LeavingItem {
        std::shared_ptr<WorldItem> item;
        double leftAt = 0; // on the session's clock, in seconds
    };
    QHash<QUuid, LeavingItem> m_leavingItems;
    QList<QPointer<WorldOverlay>> m_overlays;

    // The camera drawn, and its glide toward the session's camera.
    Camera m_shown;
    bool m_gliding = false;
    Spring m_spring { 0.55, 0.9 };
    Spring::State m_glideX, m_glideY, m_glideScale;
    QTimer m_frames;
    QElapsedTimer m_clock;
    qint64 m_lastCameraMove = 0;
    QHash<QUuid, qint64> m_edgeShownAt; // fresh connectors on the table, since when
    bool m_edgesDrawingOn = false;
    // How far each connector and card is pushed back while its dimming changes.
    DimFades m_edgeDims;
    DimFades m_cardDims;
    bool m_dimsFading = false;
    bool m_leavingFading = false;

    // The pointer.
    Drag m_drag = Drag::None;
    QPointF m_pressAt;
    std::optional<QUuid> m_pressCard;
    FaceControl m_pressControl;
    std::optional<QUuid> m_hoverCard;
    WorldItem* m_pressItem = nullptr;
    std::optional<QUuid> m_pointedItem; // the item whose region the pointer is over
    int m_pressRegion = 0;
    Camera m_panStart;
    bool m_tapSuppressed = false;
    bool m_dropTargeted = false;

    // The cards on the table with their own view state, while they are shown.
    struct UuidHash {
        size_t operator()(const QUuid& id) const { return qHash(id); }
    };
    std::unordered_map<QUuid, ShownCard, UuidHash> m_cardViews;
    QSet<QUuid> m_shownViews;
    bool m_liveCards = false;
    QRectF m_paintArea; // the view in world points, while the world is painted
    bool m_layingOut = false; // while the world is painted
    DealStyle m_dealStyle = DealStyle::Gentle;
    bool m_deepByDefault = false;
    QHash<QUuid, int> m_folded; // cards under each collapsed card, per scene revision
    qint64 m_foldedRevision = -1;

    mutable QHash<QUuid, QAccessible::Id> m_accessibleCards;
    void forgetAccessibleCards();

    QList<QUuid> m_paintedCards;
    QList<EdgeData> m_paintedEdges;

    // Redraws the view under a world rectangle, for an item that asks between frames.
    void repaintWorldRect(const QRectF& world);
    bool m_draftPaperShown = true;
};

} // namespace qh
