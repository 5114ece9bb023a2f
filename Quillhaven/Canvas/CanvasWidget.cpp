/*
 * The table's widget: it holds the scene indexes, image cache, slot items, camera glide, world
 * painter and pointer handler, and wires them to the session's signals. Deck changes feed
 * syncScene, dealing changes feed syncSlots, and both ask for a repaint; camera changes go to the
 * glide, whose 16 ms frame timer steps it until it comes to rest. Each paint draws either the
 * overview map or the full world, chosen by camera scale, and then the marquee, the drop highlight
 * and the hooks. A large deck may build its first scene on a worker and adopt it later, diffing
 * whatever changes remain. The key, wheel, pinch, drop and hit-test entry points turn input into
 * session calls.
 */
#include "Canvas/CanvasWidget.h"

#include "BuildSide/BuildState.h"

#include "Faces/Favicons.h"

#include "Canvas/CanvasAccessible.h"
#include "Canvas/CanvasDrops.h"
#include "Canvas/CanvasEventFilter.h"
#include "Canvas/DrawOrder.h"
#include "Canvas/OwnDoorOverlay.h"
#include "Canvas/WorldOverlay.h"
#include "Controls/AccessibleFactory.h"
#include "Controls/ThoughtField.h"
#include "Faces/AddDoorField.h"
#include "Faces/CanvasCard.h"
#include "Session/CameraMath.h"
#include "Session/ProjectSession.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Support/TaskRunner.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qh {

namespace {

// The spring for animated zoom to a point and smart zoom, used unless the session asks for reduced
// motion.
constexpr Motion cameraSpring = Motion::spring(0.55, 0.9);

// A rectangle holding both; unlike QRectF::united it keeps a rectangle without area.
QRectF hull(const QRectF& a, const QRectF& b)
{
    // cullRect uses this to cover both the shown view and the target view.
    return QRectF(QPointF(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
        QPointF(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

bool inside(const QRectF& r, QPointF p)
{
    // Half-open: a point on the right or bottom edge is outside, so two abutting cards never both
    // take it.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

// The glide's callback repaints only when the overview map was stretched during a zoom; the world
// painter's callback repaints the whole widget.
CanvasWidget::CanvasWidget(ProjectSession& session, QWidget* parent, SceneBuild build)
    : QWidget(parent)
    , m_session(session)
    , m_glide(session.view().camera(),
          [this] {
              // A map stretched while the camera zoomed is drawn anew, crisp, at rest.
              if (m_overview.stretched())
                  update();
          })
    , m_world(session, m_scene, m_images, m_items, [this] { update(); })
    , m_pointer(*this, session, m_scene, m_glide, m_world, m_items)
{
    // Before anything asks for the canvas's interface (naming it does).
    AccessibleFactory::install<CanvasWidget, CanvasAccessible>();
    // The background image fills the whole widget on every paint, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAcceptDrops(true);
    setMouseTracking(true);
    // The table takes keys only once it is clicked or given focus, as followOwnDoor does when a
    // field closes.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Canvas"));
    setAccessibleDescription(QStringLiteral("Double-click to write your own card"));
    // About 60 frames a second while something moves; paintEvent stops the timer once nothing
    // does.
    m_frames.setInterval(16);
    // Single-shot: paintEvent starts it again for the next whole second.
    m_clockTick.setSingleShot(true);
    connect(&m_clockTick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_frames, &QTimer::timeout, this, [this] {
        if (m_glide.isGliding())
            glideStep();
        update();
    });

    // Until adoptScene runs, syncScene does nothing and m_scene holds nothing of this deck.
    if (build == SceneBuild::AwayWhenLarge && session.project().cards.size() >= sceneAwayFrom) {
        // Started once the calls queued now have run: the look the view gives the
        // table right after making it is the one the scene is built for.
        m_sceneAway = true;
        QTimer::singleShot(0, this, &CanvasWidget::buildSceneAway);
    } else {
        syncScene();
    }
    syncSlots();

    auto repaint = [this] { update(); };
    // Each deck change syncs the scene; an own-door field whose card has left the deck is closed
    // through the session.
    connect(&m_session, &ProjectSession::projectChanged, this, [this] {
        syncScene();
        if (m_ownDoor && !m_session.project().cards.contains(m_ownDoor->cardID()))
            m_session.overlays().closeOwnDoorField();
        update();
    });
    connect(&m_session.view(), &SessionViewState::cameraChanged, this, &CanvasWidget::cameraChanged);
    connect(&m_session.view(), &SessionViewState::viewportChanged, this, repaint);
    connect(&m_session.view(), &SessionViewState::selectionChanged, this, repaint);
    connect(&m_session.view(), &SessionViewState::focusIDChanged, this, repaint);
    connect(&m_session.view(), &SessionViewState::familyChanged, this, repaint);
    connect(&m_session.view(), &SessionViewState::marqueeChanged, this, repaint);
    connect(&m_session.view(), &SessionViewState::dragOffsetsChanged, this, repaint);
    connect(&m_session.view(), &SessionViewState::doorCursorChanged, this, repaint);
    // A change to pending cards or synthesis slots makes the slot items sync again before the
    // repaint.
    connect(&m_session.dealing(), &DealingState::pendingChanged, this, [this] {
        syncSlots();
        update();
    });
    connect(&m_session.dealing(), &DealingState::synthesisSlotsChanged, this, [this] {
        syncSlots();
        update();
    });
    connect(&m_session.dealing(), &DealingState::synthesisCountChanged, this, [this] {
        syncSlots();
        update();
    });
    connect(&m_session.dealing(), &DealingState::freshChanged, this, repaint);
    connect(&m_session.view(), &SessionViewState::optionHeldChanged, this, repaint);
    connect(&m_session.dealing(), &DealingState::busyCardsChanged, this, repaint);
    connect(&m_session.dealing(), &DealingState::researchingChanged, this, repaint);
    connect(&m_session.panels(), &PanelState::addingDoorToChanged, this, &CanvasWidget::followOwnDoor);
    connect(&m_session.dealing(), &DealingState::needsKeyChanged, this, repaint);
    connect(&m_session.dealing(), &DealingState::gatherCenterChanged, this, repaint);
    connect(&m_session.panels(), &PanelState::editingRootChanged, this, repaint);
    connect(&m_session.dealing(), &DealingState::freshLinksChanged, this, repaint);
    connect(&m_session.panels(), &PanelState::draftChanged, this, repaint);
    connect(&m_session.dealing(), &DealingState::gatheringChanged, this, repaint);
    connect(&m_session.search(), &DeckSearch::matchesChanged, this, repaint);
    connect(&m_session.replay(), &ReplayState::visibleChanged, this, repaint);

    m_filter = new CanvasEventFilter(this, *this);
}

OpenDeck& CanvasWidget::deck() const
{
    // The session itself serves as the open deck.
    return m_session;
}

CanvasWidget::~CanvasWidget()
{
    // Releases the painter's painted views, then the accessible interfaces of cards not in the
    // painted list.
    m_world.forgetPainted();
    forgetAccessibleCards();
}

// MARK: Accessibility

bool CanvasWidget::holdsCard(const QUuid& id) const
{
    return m_session.project().cards.contains(id);
}

bool CanvasWidget::isSelected(const QUuid& id) const
{
    return m_session.view().selection().contains(id);
}

bool CanvasWidget::isFocused(const QUuid& id) const
{
    return m_session.view().focusID() == id;
}

QString CanvasWidget::accessibleLabel(const QUuid& id) const
{
    const Card* card = m_scene.project().cards.find(id);
    // Empty for a card not in the scene's deck.
    return card ? CanvasCard::accessibilityText(FaceData(*card)) : QString();
}

QRectF CanvasWidget::screenRectOf(const QUuid& id) const
{
    const Card* card = m_scene.project().cards.find(id);
    if (!card)
        return {};
    // The same rectangle hit testing uses: the themed visual frame capped at the current detail
    // and moved by any live drag offset, then mapped to the screen and scaled.
    QRectF rect = CanvasBands::capped(card->visualFrame(themeIDWord(theme().id)), detail());
    const QSizeF offset = m_session.view().dragOffsets().value(id, QSizeF(0, 0));
    rect.translate(offset.width(), offset.height());
    const Camera& shown = m_glide.shown();
    const QPointF topLeft = CameraMath::screenPoint(shown, m_session.view().viewport(), rect.topLeft());
    return QRectF(topLeft, rect.size() * shown.scale);
}

QAccessibleInterface* CanvasWidget::accessibleCard(const QUuid& id) const
{
    // Each card's interface is made once, on demand, and cached by the id
    // registerAccessibleInterface returns; forgetAccessibleCards deletes it later.
    auto found = m_accessibleCards.constFind(id);
    if (found == m_accessibleCards.constEnd())
        found = m_accessibleCards.insert(id,
            QAccessible::registerAccessibleInterface(
                new CanvasCardAccessible(const_cast<CanvasWidget*>(this), this, id)));
    return QAccessible::accessibleInterface(*found);
}

void CanvasWidget::forgetAccessibleCards()
{
    // Interfaces of cards no longer on the table go; the others stay as they are.
    const QList<QUuid>& painted = paintedCards();
    // Run after each paint, so the set holds the cards just painted.
    const QSet<QUuid> shown(painted.cbegin(), painted.cend());
    for (auto it = m_accessibleCards.begin(); it != m_accessibleCards.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_accessibleCards.erase(it);
    }
}

// MARK: The look

void CanvasWidget::setTheme(const DeckTheme& theme)
{
    // An equal theme does nothing; a new one drops cached images and syncs the scene, whose visual
    // frames depend on the theme name.
    if (theme == m_world.look().theme)
        return;
    m_world.look().theme = theme;
    m_images.clear();
    syncScene();
    update();
}

void CanvasWidget::setConnectionStyle(ConnectionStyle style)
{
    if (style == m_world.look().connection)
        return;
    m_world.look().connection = style;
    update();
}

void CanvasWidget::setDeepByDefault(bool deep)
{
    if (deep == m_world.look().deepByDefault)
        return;
    m_world.look().deepByDefault = deep;
    update();
}

void CanvasWidget::setDraftPaperShown(bool shown)
{
    m_world.look().draftPaperShown = shown;
    update();
}

void CanvasWidget::setFavicons(Favicons* favicons)
{
    // Every connection from the old provider to this widget is cut before the new one is taken.
    if (m_world.look().favicons)
        disconnect(m_world.look().favicons, nullptr, this, nullptr);
    m_world.look().favicons = favicons;
    if (favicons) {
        connect(favicons, &Favicons::arrived, this, [this](const QString& domain) {
            m_world.siteIconArrived(domain);
            update();
        });
    }
    update();
}

void CanvasWidget::setBuildState(const BuildState* builds)
{
    if (m_world.look().builds)
        disconnect(m_world.look().builds, nullptr, this, nullptr);
    m_world.look().builds = builds;
    if (builds) {
        auto repaint = [this] { update(); };
        connect(builds, &BuildState::runsChanged, this, repaint);
    }
    update();
}

void CanvasWidget::setPageVersions(std::function<std::optional<QString>(const QUuid&)> versions)
{
    m_world.look().pageVersion = std::move(versions);
    update();
}

void CanvasWidget::setSlotItemMaker(SlotItemMaker maker)
{
    // Slots are synced again at once so they take items from the new maker.
    m_items.setMaker(std::move(maker));
    syncSlots();
    update();
}

void CanvasWidget::addOverlay(WorldOverlay* overlay)
{
    // The widget becomes the overlay's parent, and m_overlays keeps it through a QPointer, so
    // placeOverlays skips an overlay deleted elsewhere.
    overlay->setParent(this);
    m_overlays.append(overlay);
    overlay->show();
    placeOverlays();
}

void CanvasWidget::followOwnDoor()
{
    const std::optional<QUuid>& target = m_session.panels().addingDoorTo();
    // The field goes when adding stops or moves to another card: it is hidden now, deleted later,
    // and its reserved height falls to 0.
    if (m_ownDoor && (!target || *target != m_ownDoor->cardID())) {
        m_ownDoor->hide();
        m_ownDoor->deleteLater();
        m_ownDoor = nullptr;
        m_world.look().ownDoorFieldHeight = 0;
        // The keys go back to the table.
        setFocus(Qt::OtherFocusReason);
    }
    const Card* card = target ? m_session.project().cards.find(*target) : nullptr;
    // A field is made only when none is open; when the target moved to another card, the block
    // above has just cleared the old one, so it is replaced here.
    if (card && !m_ownDoor) {
        const QUuid id = card->id;
        const DeckTheme cardTheme = FaceLayout::cardTheme(FaceData(*card), theme());
        m_ownDoor = new OwnDoorOverlay(m_session, cardTheme, *card, [this, id] { return ownDoorRow(id); });
        connect(m_ownDoor, &OwnDoorOverlay::heightChanged, this, &CanvasWidget::measureOwnDoor);
        addOverlay(m_ownDoor);
        measureOwnDoor();
        m_ownDoor->field()->field()->requestFocus();
    }
    update();
}

void CanvasWidget::measureOwnDoor()
{
    if (!m_ownDoor)
        return;
    const Card* card = m_session.project().cards.find(m_ownDoor->cardID());
    if (!card)
        return;
    // The width matches the fallback in ownDoorRow: the card width less both insets (at least 1)
    // plus 10 on each side; a card 300 wide gets 320 − 2·inset.
    const double width = std::max(1.0, card->width - 2 * FaceLayout::inset) + 20;
    m_ownDoor->setCameraScale(m_glide.shown().scale);
    const double height = m_ownDoor->heightAtActualSize(width);
    // The card face makes room for this height, so only a real change repaints.
    if (height != m_world.look().ownDoorFieldHeight) {
        m_world.look().ownDoorFieldHeight = height;
        update();
    }
}

QRectF CanvasWidget::ownDoorRow(const QUuid& id) const
{
    const Card* card = m_scene.project().cards.find(id);
    if (!card)
        return {};
    const QSizeF offset = m_session.view().dragOffsets().value(id, QSizeF(0, 0));
    const QPointF topLeft = card->frame().topLeft() + QPointF(offset.width(), offset.height());
    const double height = m_world.look().ownDoorFieldHeight;
    // Once the card face has laid out a field row, that rectangle in card space is moved to the
    // card's place, drag offset included.
    if (const CanvasCard* view = m_world.viewOf(id)) {
        const auto& row = view->layout().parts().trailingRow;
        if (row && row->row.kind == FaceTrailing::Kind::Field)
            return QRectF(row->rect).translated(topLeft);
    }
    // Not laid out yet: under the card, until the next frame makes room.
    return QRectF(topLeft.x() + FaceLayout::inset - 10, topLeft.y() + card->height,
        std::max(1.0, card->width - 2 * FaceLayout::inset) + 20, height);
}

// MARK: The camera

QPointF CanvasWidget::worldPoint(QPointF viewPoint) const
{
    return CameraMath::worldPoint(m_glide.shown(), m_session.view().viewport(), viewPoint);
}

QRectF CanvasWidget::visibleRect(const Camera& camera) const
{
    return CameraMath::visibleWorldRect(camera, m_session.view().viewport());
}

QRectF CanvasWidget::cullRect() const
{
    QRectF visible = visibleRect(m_glide.shown());
    // During a glide the cull covers both the shown camera and the target.
    if (m_glide.isGliding())
        visible = hull(visible, visibleRect(m_session.view().camera()));
    return CanvasBands::cull(visible);
}

LOD CanvasWidget::detail() const
{
    // detail and showsOverview read the target camera, not the shown one, so the band switches as
    // soon as a zoom starts.
    return CanvasBands::detail(m_session.view().camera().scale);
}

bool CanvasWidget::showsOverview() const
{
    return CanvasBands::showsOverview(m_session.view().camera().scale);
}

void CanvasWidget::cameraChanged(const Motion& motion)
{
    // Frames run only while the glide moves; overlays follow every camera change.
    m_glide.follow(m_session.view().camera(), motion, m_session.reduceMotion());
    if (m_glide.isGliding())
        scheduleFrames();
    placeOverlays();
    update();
}

void CanvasWidget::glideStep()
{
    m_glide.step(m_session.view().camera());
    placeOverlays();
}

void CanvasWidget::settleCamera()
{
    m_glide.settle();
    update();
}

void CanvasWidget::zoomInto(QPointF viewPoint)
{
    const QPointF world = m_session.navigator().worldPoint(viewPoint);
    // Zooms to actual size centered on the world point under the pointer; the move is skipped when
    // the camera is already there, but cameraSettled is reported either way.
    const Camera target { world.x(), world.y(), 1.0 };
    if (target != m_session.view().camera()) {
        if (m_session.reduceMotion())
            m_session.navigator().placeCamera(target);
        else
            m_session.animate(cameraSpring, [&] { m_session.navigator().placeCamera(target); });
    }
    m_session.navigator().cameraSettled();
}

void CanvasWidget::reportViewport()
{
    const QSizeF size(width(), height());
    // Only a real size change reaches the navigator, so both show and resize can call this.
    if (size != m_session.view().viewport())
        m_session.navigator().resizeViewport(size);
}

void CanvasWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reportViewport();
    placeOverlays();
}

void CanvasWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reportViewport();
}

void CanvasWidget::placeOverlays()
{
    const QSizeF viewport = m_session.view().viewport();
    const Camera& shown = m_glide.shown();
    for (const QPointer<WorldOverlay>& overlay : std::as_const(m_overlays)) {
        if (!overlay)
            continue;
        overlay->setCameraScale(shown.scale);
        const QRectF world = overlay->worldRect();
        const QPointF topLeft = CameraMath::screenPoint(shown, viewport, world.topLeft());
        // An overlay with no world height takes its size hint in screen points, unscaled.
        const double height
            = world.height() > 0 ? world.height() * shown.scale : overlay->sizeHint().height();
        overlay->setGeometry(QRectF(topLeft, QSizeF(world.width() * shown.scale, height)).toAlignedRect());
    }
}

void CanvasWidget::scheduleFrames()
{
    // Starting only when inactive keeps a running interval from restarting.
    if (!m_frames.isActive())
        m_frames.start();
}

// MARK: The scene and its items

void CanvasWidget::syncScene()
{
    // A scene being built away takes the deck's changes since as it arrives.
    if (m_sceneAway)
        return;
    m_scene.sync(m_session.project(), themeIDWord(theme().id));
}

void CanvasWidget::buildSceneAway()
{
    m_sceneAway = true;
    // A fresh away build counts its catch-up rounds from zero.
    m_sceneRounds = 0;
    syncSceneAway(std::make_shared<CanvasScene>());
}

void CanvasWidget::syncSceneAway(std::shared_ptr<CanvasScene> scene)
{
    // The worker gets copies of the deck and theme name as they are now, and the completion
    // carries the revision of the same moment, so adoptScene can tell whether the deck has moved
    // on.
    m_session.taskRunner().runFor(
        this,
        [scene = std::move(scene), deck = m_session.project(), themeName = themeIDWord(theme().id)] {
            scene->sync(deck, themeName);
            return scene;
        },
        [this, revision = m_session.projectRevision(), themeName = themeIDWord(theme().id)](
            std::shared_ptr<CanvasScene> scene) { adoptScene(std::move(scene), revision, themeName); });
}

void CanvasWidget::adoptScene(std::shared_ptr<CanvasScene> scene, qint64 revision, const QString& themeName)
{
    // A scene that comes back after away building has ended is dropped.
    if (!m_sceneAway)
        return;
    // A scene that comes back behind the deck (measured heights and their tidy move
    // most cards of a large deck) or in another look catches up on the worker too, a
    // few times; after that the changes left are diffed here.
    const bool behind = revision != m_session.projectRevision() || themeName != themeIDWord(theme().id);
    // Each round syncs the same scene on the worker against the current deck; after
    // sceneRoundsAway rounds the scene is taken as it is.
    if (behind && m_sceneRounds < sceneRoundsAway) {
        ++m_sceneRounds;
        syncSceneAway(std::move(scene));
        return;
    }
    // Cleared before the syncScene below, which would otherwise return at once.
    m_sceneAway = false;
    m_scene = std::move(*scene);
    syncScene();
    update();
}

void CanvasWidget::syncSlots()
{
    // Slot items sync from the session using the painter's fade clock; each item repaints only its
    // own world rectangle.
    m_items.sync(m_session, WorldPainter::fadeClock(m_session),
        [this](const QRectF& world) { repaintWorldRect(world); });
}

void CanvasWidget::repaintWorldRect(const QRectF& world)
{
    // No partial repaint while the overview shows.
    if (showsOverview())
        return;
    const Camera& shown = m_glide.shown();
    const QPointF topLeft = CameraMath::screenPoint(shown, m_session.view().viewport(), world.topLeft());
    // A point of slack on every side for antialiased edges.
    update(QRectF(topLeft, world.size() * shown.scale).toAlignedRect().adjusted(-1, -1, 1, 1));
}

// MARK: Painting

void CanvasWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_background.image(size(), devicePixelRatioF(), theme()));
    // Frames keep running while the glide moves or the world painter reports animation; the
    // overview asks for no frames by itself.
    bool animating = m_glide.isGliding();
    if (showsOverview())
        paintOverview(painter);
    else
        animating = paintWorld(painter) || animating;
    if (m_frameHook)
        m_frameHook(painter);
    // After each paint, interfaces of cards no longer painted are released.
    if (!m_accessibleCards.isEmpty())
        forgetAccessibleCards();
    if (const std::optional<QRectF>& marquee = m_session.view().marquee())
        m_world.paintMarquee(painter, *marquee);
    if (m_dropTargeted)
        m_world.paintDropHighlight(painter, QRectF(rect()));
    // The own-door field's place reads the row that this paint laid out, so overlays are placed
    // again.
    if (m_ownDoor)
        placeOverlays();
    if (animating)
        scheduleFrames();
    else
        m_frames.stop();
    // A still table with a running clock in view draws again at the next whole second.
    if (!animating && m_world.workingInView()) {
        const qint64 ms = m_session.clock().now().time().msec();
        // At 400 ms past the second the timer fires after 605 ms, 5 ms after the second turns.
        m_clockTick.start(int(1000 - ms) + 5);
    } else {
        m_clockTick.stop();
    }
}

void CanvasWidget::paintOverview(QPainter& painter)
{
    // The overview draws no card views, so the world's painted views are forgotten.
    m_world.forgetPainted();
    OverviewMap::Frame frame;
    frame.project = &m_scene.project();
    frame.hidden = &m_scene.hidden();
    frame.regions = &m_scene.regions();
    frame.cards = &m_scene.cards();
    frame.edges = &m_scene.edges();
    frame.treeEdges = &m_scene.treeEdges();
    frame.visualFrames = &m_scene.visualFrames();
    frame.rootID = &m_scene.rootID();
    frame.camera = m_glide.shown();
    frame.viewport = QSizeF(size());
    frame.selection = m_session.view().selection();
    frame.focusID = m_session.view().focusID();
    frame.theme = theme();
    frame.revision = m_scene.revision();
    frame.moving = !m_glide.atRest();
    m_overview.paint(painter, frame);
}

bool CanvasWidget::paintWorld(QPainter& painter)
{
    // Leaving the overview drops its cached layer.
    m_overview.dropLayer();
    WorldPainter::View view;
    view.camera = m_glide.shown();
    view.viewport = QSizeF(size());
    view.cull = cullRect();
    view.detail = detail();
    view.dpr = devicePixelRatioF();
    view.settled = m_glide.settled();
    view.now = m_glide.elapsed();
    const bool animating = m_world.paint(painter, view);
    // Stale image draws get one more repaint, due after the glide's settle time plus 10 ms.
    if (m_images.hasStaleDraws())
        QTimer::singleShot(CameraGlide::settleMs + 10, this, qOverload<>(&QWidget::update));
    return animating;
}

// MARK: Hit testing

std::optional<QUuid> CanvasWidget::cardAt(QPointF viewPoint) const
{
    const QPointF world = worldPoint(viewPoint);
    // Detail comes from the target scale, as in detail().
    const LOD level = CanvasBands::detail(m_session.view().camera().scale);
    const QString themeName = themeIDWord(theme().id);
    const QHash<QUuid, QSizeF>& offsets = m_session.view().dragOffsets();
    const std::optional<QSet<QUuid>>& replay = m_session.replay().visible();
    const QSet<QUuid>& hidden = m_scene.hidden();

    // Cards are found by stored frame; a taller visual frame reaches at most the cap
    // below full detail, and live drags move a few cards anywhere.
    const double reach = CanvasBands::cappedHeight;
    // A column 2 points wide, running from four cap heights above the point to 1 below it, so
    // cards whose stored frame starts above the point but whose visual frame reaches down to it
    // still turn up.
    QList<QUuid> candidates
        = m_scene.cards().query(QRectF(world.x() - 1, world.y() - reach * 4, 2, reach * 4 + 1));
    // Dragged cards join whatever their stored frame; a card listed twice only repeats the same
    // test.
    for (auto it = offsets.constBegin(); it != offsets.constEnd(); ++it)
        candidates.append(it.key());

    const Card* best = nullptr;
    int bestRank = -1;
    for (const QUuid& id : std::as_const(candidates)) {
        if (hidden.contains(id) || (replay && !replay->contains(id)))
            continue;
        const Card* card = m_scene.project().cards.find(id);
        if (!card)
            continue;
        QRectF rect = CanvasBands::capped(card->visualFrame(themeName), level);
        const QSizeF offset = offsets.value(id, QSizeF(0, 0));
        rect.translate(offset.width(), offset.height());
        if (!inside(rect, world))
            continue;
        const bool dragged = offset.width() != 0 || offset.height() != 0;
        const int rank = DrawOrder::cardRank(
            m_session.view().focusID() == id, dragged, m_session.view().selection().contains(id));
        // The highest DrawOrder rank, made from focus, drag and selection, wins; ties go to the
        // higher serial.
        if (!best || rank > bestRank || (rank == bestRank && card->serial > best->serial)) {
            best = card;
            bestRank = rank;
        }
    }
    return best ? std::optional<QUuid>(best->id) : std::nullopt;
}

// MARK: The pointer

void CanvasWidget::mousePressEvent(QMouseEvent* event)
{
    // A press the pointer handler does not take goes on to QWidget.
    if (!m_pointer.press(*event))
        QWidget::mousePressEvent(event);
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer.move(*event);
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pointer.release(*event))
        QWidget::mouseReleaseEvent(event);
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_pointer.doubleClick(*event);
}

void CanvasWidget::leaveEvent(QEvent* event)
{
    m_pointer.left();
    QWidget::leaveEvent(event);
}

void CanvasWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // No menu while the overview shows, without a provider or over empty table; an empty menu is
    // not shown.
    if (!m_menuProvider || showsOverview())
        return;
    const std::optional<QUuid> card = cardAt(event->pos());
    if (!card)
        return;
    QMenu menu(this);
    m_menuProvider(menu, *card);
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

// MARK: Wheel, gestures and keys

bool CanvasWidget::handleWheel(const CanvasPointer::Wheel& wheel, QPointF viewPoint)
{
    // Refused when an overlay covers the table or the point lies outside the bounds or in the top
    // band; false reports the event as not taken.
    if (CanvasKeyMap::overlaysBlockCanvas(m_session)
        || !CanvasPointer::takesScroll(viewPoint, QSizeF(size())))
        return false;
    const CanvasPointer::WheelMove move = CanvasPointer::wheel(wheel);
    if (move.kind == CanvasPointer::WheelMove::Kind::Zoom)
        m_session.navigator().zoom(move.factor, viewPoint);
    else
        m_session.navigator().pan(move.delta);
    // A settling event reports the rest to the navigator and settles the glide.
    if (move.settle) {
        m_session.navigator().cameraSettled();
        settleCamera();
    }
    return true;
}

bool CanvasWidget::handlePinch(double magnification, bool ends, QPointF viewPoint)
{
    if (CanvasKeyMap::overlaysBlockCanvas(m_session)
        || !CanvasPointer::takesScroll(viewPoint, QSizeF(size())))
        return false;
    // Magnification is a change around zero: 0.1 zooms by 1.1, and 0 skips the zoom, though an end
    // still settles.
    if (magnification != 0)
        m_session.navigator().zoom(magnification + 1, viewPoint);
    if (ends) {
        m_session.navigator().cameraSettled();
        settleCamera();
    }
    return true;
}

bool CanvasWidget::handleSmartZoom(QPointF viewPoint)
{
    if (CanvasKeyMap::overlaysBlockCanvas(m_session)
        || !CanvasPointer::takesScroll(viewPoint, QSizeF(size())))
        return false;
    // The factor reads the target camera's scale.
    const double factor = CanvasPointer::smartZoomFactor(m_session.view().camera().scale);
    if (m_session.reduceMotion())
        m_session.navigator().zoom(factor, viewPoint);
    else
        m_session.animate(cameraSpring, [&] { m_session.navigator().zoom(factor, viewPoint); });
    m_session.navigator().cameraSettled();
    return true;
}

bool CanvasWidget::handleKey(const KeyPress& press)
{
    return performKey(decideKey(press));
}

CanvasKeyMap::Decision CanvasWidget::decideKey(const KeyPress& press) const
{
    return CanvasKeyMap::decide(press, m_session);
}

void CanvasWidget::holdOption(bool held)
{
    m_session.navigator().holdOption(held);
}

bool CanvasWidget::performKey(const CanvasKeyMap::Decision& decision)
{
    // CloseCard goes to the hook when one is set and is then always consumed; every other row goes
    // to the key map.
    if (decision.row == CanvasKeyMap::Row::CloseCard && m_closeCardHook) {
        m_closeCardHook();
        return true;
    }
    return CanvasKeyMap::perform(decision, m_session);
}

// MARK: Drops

void CanvasWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Data of a refused kind is not accepted and gets no highlight.
    if (!CanvasDrops::accepts(*event->mimeData()))
        return;
    event->acceptProposedAction();
    m_dropTargeted = true;
    update();
}

void CanvasWidget::dragMoveEvent(QDragMoveEvent* event)
{
    // Moves are accepted only after the enter was.
    if (m_dropTargeted)
        event->acceptProposedAction();
}

void CanvasWidget::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropTargeted = false;
    update();
}

void CanvasWidget::dropEvent(QDropEvent* event)
{
    m_dropTargeted = false;
    update();
    // URLs win over text when the drop carries both.
    const CanvasDrops::Taken taken = CanvasDrops::take(*event->mimeData());
    if (taken.isEmpty())
        return;
    // The place is fixed now: panning before a slow read does not move it.
    const QPointF world = m_session.navigator().worldPoint(event->position());
    event->acceptProposedAction();
    if (!taken.urls.isEmpty())
        Q_EMIT urlsDropped(taken.urls, world);
    else
        Q_EMIT textDropped(taken.text, world);
}

} // namespace qh
