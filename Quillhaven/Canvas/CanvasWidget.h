#pragma once

#include "Canvas/AccessibleTable.h"
#include "Canvas/CameraGlide.h"
#include "Canvas/CanvasBackground.h"
#include "Canvas/CanvasBands.h"
#include "Canvas/CanvasInput.h"
#include "Canvas/CanvasKeyMap.h"
#include "Canvas/CanvasPointer.h"
#include "Canvas/CanvasScene.h"
#include "Canvas/CardImageCache.h"
#include "Canvas/EdgeData.h"
#include "Canvas/OverviewMap.h"
#include "Canvas/OwnDoorOverlay.h"
#include "Canvas/PointerInput.h"
#include "Canvas/PointerSurface.h"
#include "Canvas/SlotItems.h"
#include "Canvas/WorldItem.h"
#include "Canvas/WorldPainter.h"
#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/DealStyle.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/Camera.h"
#include "Session/Motion.h"

#include <QAccessible>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace qh {

class BuildState;
class Favicons;

class CanvasCard;
class CanvasEventFilter;
class OpenDeck;
class ProjectSession;

class WorldOverlay;

// The table of the open deck: one opaque widget that paints the backdrop, the world
// under the camera (WorldPainter: connectors, cards, slots) or below scale 0.2 the
// overview map in place of the cards, then the marquee and the drop highlight. It reads
// the session, tells it the size of the view, follows its camera (CameraGlide), hands
// the pointer to PointerInput, and turns the wheel, gestures, keys and drops into
// camera moves and session operations. Nothing here walks the whole deck per frame: a
// frame asks the scene's indexes for what meets the cull rectangle.
class CanvasWidget : public QWidget, public PointerSurface, public CanvasInput, public AccessibleTable {
    Q_OBJECT

public:
    // Where the table builds its first scene. Away: a deck of `sceneAwayFrom` cards or
    // more has it built on a worker, so the window that shows the table paints at once;
    // the cards come a frame or two later, with every change made meanwhile.
    enum class SceneBuild { Here, AwayWhenLarge };
    static constexpr qsizetype sceneAwayFrom = 2000;

    explicit CanvasWidget(
        ProjectSession& session, QWidget* parent = nullptr, SceneBuild build = SceneBuild::Here);
    ~CanvasWidget() override;

    // How opaque a slot is, seconds after it left the list: an ease-out over 0.2 s.
    static double slotLeavingOpacity(double seconds) { return SlotItems::leavingOpacity(seconds); }

    ProjectSession& session() const { return m_session; }
    // The same session as the table's parts read it.
    OpenDeck& deck() const;

    void setTheme(const DeckTheme& theme);
    const DeckTheme& theme() const { return m_world.look().theme; }
    void setConnectionStyle(ConnectionStyle style);
    void setDealStyle(DealStyle style) { m_world.look().dealStyle = style; }
    void setDeepByDefault(bool deep);
    ConnectionStyle connectionStyle() const { return m_world.look().connection; }

    // Fills the context menu of a card; without one a card has no menu.
    using CardMenuProvider = std::function<void(QMenu& menu, const QUuid& cardID)>;
    void setCardMenuProvider(CardMenuProvider provider) { m_menuProvider = std::move(provider); }
    // Makes the item that shows a pending slot; without one a slot is a breathing back.
    using SlotItemMaker = SlotItems::Maker;
    void setSlotItemMaker(SlotItemMaker maker);
    // Lays a live widget over the table at its world place; the table owns it.
    void addOverlay(WorldOverlay* overlay);
    // The own-door field open on a card, while the session's addingDoorTo names one.
    OwnDoorOverlay* ownDoorField() const { return m_ownDoor; }
    // Whether the table paints the draft's paper itself; off where a live draft card is
    // laid over the draft, which comes and goes with its own motion.
    void setDraftPaperShown(bool shown);
    // Site icons for the faces' source strips; an icon that arrives repaints its faces.
    void setFavicons(Favicons* favicons);
    // The live builds: a working build card shows its run's steps as they come.
    void setBuildState(const BuildState* builds);
    // Which snapshot a finished build card's page is shown from (none: the folder now).
    void setPageVersions(std::function<std::optional<QString>(const QUuid&)> versions);
    // Called after the cards of every frame with its painter: the build cards' page
    // pictures are painted there and their live pages placed.
    void setFrameHook(std::function<void(QPainter&)> hook) { m_frameHook = std::move(hook); }

    // The camera drawn now: the session's, or on its way there while a move glides.
    const Camera& shownCamera() const { return m_glide.shown(); }
    bool isGliding() const { return m_glide.isGliding(); }
    // Counts the camera as at rest now, as at the end of a gesture: the overview, drawn
    // stretched while it zoomed, is drawn anew at the next frame.
    void settleCamera();
    // Whether the table draws frames of its own accord, for something that moves.
    bool drawsFrames() const { return m_frames.isActive(); }
    // What a frame lays out: the cull rectangle (over the shown and the target camera
    // while gliding), the level of detail, and whether the overview stands in.
    QRectF cullRect() const;
    LOD detail() const;
    bool showsOverview() const override;

    // The card under a point of the view, as the cards are drawn (heights capped below
    // full detail, moved by live drags); the one drawn on top where cards overlap.
    std::optional<QUuid> cardAt(QPointF viewPoint) const override;
    // Brings the world point under viewPoint to the middle at actual size.
    void zoomInto(QPointF viewPoint) override;

    // The cards of the last frame in drawing order, bottom first.
    const QList<QUuid>& paintedCards() const override { return m_world.paintedCards(); }
    // The connectors of the last frame in drawing order.
    const QList<EdgeData>& paintedEdges() const { return m_world.paintedEdges(); }
    bool dropTargeted() const { return m_dropTargeted; }

    // The accessibility of the cards on the table: each card's spoken label (its face's),
    // its rectangle in view points, and its interface, made once per card shown.
    bool holdsCard(const QUuid& id) const override;
    QString accessibleLabel(const QUuid& id) const override;
    QRectF screenRectOf(const QUuid& id) const override;
    bool isSelected(const QUuid& id) const override;
    bool isFocused(const QUuid& id) const override;
    QAccessibleInterface* accessibleCard(const QUuid& id) const override;
    CardImageCache& imageCache() { return m_images; }
    const WorldPainter& world() const { return m_world; }
    const OverviewMap& overview() const { return m_overview; }
    // Whether the first scene is still being built away; until it comes, no cards show.
    bool sceneAway() const { return m_sceneAway; }

    // Input the application-wide filter hands over; each returns whether it took it.
    bool handleWheel(const CanvasPointer::Wheel& wheel, QPointF viewPoint) override;
    bool handlePinch(double magnification, bool ends, QPointF viewPoint) override;
    bool handleSmartZoom(QPointF viewPoint) override;
    bool handleKey(const KeyPress& press);
    CanvasKeyMap::Decision decideKey(const KeyPress& press) const override;
    void holdOption(bool held) override;
    // Carries out a decision of the key map; the open card closes through the close hook
    // when one is set, so that it saves its edit and flies home.
    bool performKey(const CanvasKeyMap::Decision& decision) override;
    void setCloseCardHook(std::function<void()> hook) { m_closeCardHook = std::move(hook); }

    static constexpr double glideTolerance = CameraGlide::tolerance;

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
    // ---- PointerSurface
    void setPointerShape(Qt::CursorShape shape) override { setCursor(shape); }
    void setPointerHelp(const QString& help) override { setToolTip(help); }
    void redraw() override { update(); }

    QPointF worldPoint(QPointF viewPoint) const;
    QRectF visibleRect(const Camera& camera) const;
    void syncScene();
    void buildSceneAway();
    // Brings the scene up to the deck and look of now on a worker, then hands it back.
    void syncSceneAway(std::shared_ptr<CanvasScene> scene);
    void adoptScene(std::shared_ptr<CanvasScene> scene, qint64 revision, const QString& themeName);
    void syncSlots();
    void cameraChanged(const Motion& motion);
    void glideStep();
    void reportViewport();
    void placeOverlays();
    void followOwnDoor();
    void measureOwnDoor();
    // The own-door field's rectangle in the world, as the card's face lays it out.
    QRectF ownDoorRow(const QUuid& id) const;
    void scheduleFrames();
    void paintOverview(QPainter& painter);
    // Whether the world painted still moves.
    bool paintWorld(QPainter& painter);
    void forgetAccessibleCards();
    // Redraws the view under a world rectangle, for an item that asks between frames.
    void repaintWorldRect(const QRectF& world);

    ProjectSession& m_session;
    CanvasScene m_scene;
    bool m_sceneAway = false;
    // How often a scene came back behind the deck and went out again to catch up.
    int m_sceneRounds = 0;
    static constexpr int sceneRoundsAway = 3;
    CanvasBackground m_background;
    CardImageCache m_images;
    OverviewMap m_overview;
    SlotItems m_items;
    CameraGlide m_glide;
    WorldPainter m_world;
    PointerInput m_pointer;
    CardMenuProvider m_menuProvider;
    std::function<void()> m_closeCardHook;
    std::function<void(QPainter&)> m_frameHook;
    CanvasEventFilter* m_filter = nullptr;
    QList<QPointer<WorldOverlay>> m_overlays;
    QPointer<OwnDoorOverlay> m_ownDoor;
    QTimer m_frames;
    // Ticks once a second while a working build card is in view and nothing else moves,
    // for the running clocks.
    QTimer m_clockTick;
    bool m_dropTargeted = false;
    mutable QHash<QUuid, QAccessible::Id> m_accessibleCards;
};

} // namespace qh
