#include "Canvas/CanvasWidget.h"

#include "Canvas/CanvasAccessible.h"
#include "Canvas/CanvasDrops.h"
#include "Canvas/CanvasEdges.h"
#include "Canvas/CanvasEventFilter.h"
#include "Canvas/CanvasItem.h"
#include "Canvas/CardBackItem.h"
#include "Canvas/ConnectorPainter.h"
#include "Canvas/DrawOrder.h"
#include "Canvas/WorldOverlay.h"
#include "Controls/AccessibleFactory.h"
#include "Design/Brand.h"
#include "Design/Chrome.h"
#include "Design/MarkPath.h"
#include "Design/SmoothRect.h"
#include "Faces/CanvasCard.h"
#include "Faces/CardCommand.h"
#include "Faces/CardImage.h"
#include "Faces/CardPaper.h"
#include "Faces/Tween.h"
#include "Session/CameraMath.h"
#include "Session/ProjectSession.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

constexpr Motion cameraSpring = Motion::spring(0.55, 0.9);
// How long after the last camera change the table counts as settled and paints
// cards at their own resolution again.
constexpr qint64 settleMs = 140;

QRectF spanning(QPointF a, QPointF b)
{
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
        QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// A rectangle holding both; unlike QRectF::united it keeps a rectangle without area.
QRectF hull(const QRectF& a, const QRectF& b)
{
    return QRectF(QPointF(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
        QPointF(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

// A card's live drag offset; (0, 0) when it is not dragged (QSizeF() is (-1, -1)).
QSizeF offsetOf(const QHash<QUuid, QSizeF>& offsets, const QUuid& id)
{
    return offsets.value(id, QSizeF(0, 0));
}

bool inside(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// The name of a card's image: the card image's own key, and the parts of the render
// state that change its pixels but that key leaves out (a card dimmed, busy or with a
// door being dealt must not be drawn from its image from before).
quint64 imageKey(const CanvasCard& view, double dpr)
{
    const CardRenderState& state = view.inputs().state;
    return quint64(qHashMulti(qHash(CardImage::keyOf(view, 0, dpr)), state.dimmed, state.busy,
        state.answering, state.addingDoor, state.showAnotherDirection, state.anotherPending,
        state.doorCursor.value_or(-1), state.thinkHarder, state.gathered, state.rootEmpty, state.sourceDealt,
        state.pendingDoors, state.failedDoors));
}

// How far past the view a card still draws, in world points: its shadows and
// marks reach this far beyond its frame.
constexpr double offViewMargin = 160;

} // namespace

CanvasWidget::CanvasWidget(ProjectSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_shown(session.view().camera())
{
    // Before anything asks for the canvas's interface (naming it does).
    AccessibleFactory::install<CanvasWidget, CanvasAccessible>();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAcceptDrops(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Canvas"));
    setAccessibleDescription(QStringLiteral("Double-click to write your own card"));
    m_clock.start();
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        if (m_gliding)
            glideStep();
        update();
    });

    m_scene.sync(m_session.project(), themeIDWord(m_theme.id));
    syncSlots();

    auto repaint = [this] { update(); };
    connect(&m_session, &ProjectSession::projectChanged, this, [this] {
        syncScene();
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
    connect(&m_session.panels(), &PanelState::addingDoorToChanged, this, repaint);
    connect(&m_session.dealing(), &DealingState::needsKeyChanged, this, repaint);
    connect(&m_session.dealing(), &DealingState::gatherCenterChanged, this, repaint);
    connect(&m_session.panels(), &PanelState::editingRootChanged, this, repaint);
    connect(&m_session.dealing(), &DealingState::freshLinksChanged, this, repaint);
    connect(&m_session.panels(), &PanelState::draftChanged, this, repaint);
    connect(&m_session.dealing(), &DealingState::gatheringChanged, this, repaint);
    connect(&m_session.search(), &DeckSearch::matchesChanged, this, repaint);
    connect(&m_session.replay(), &ReplayState::visibleChanged, this, repaint);
    // The table's own reports come while it lays out a frame whose connectors read them.
    connect(&m_session.anchors(), &AnchorStore::doorsChanged, this, [this] {
        if (!m_layingOut)
            update();
    });

    m_filter = new CanvasEventFilter(this);
}

CanvasWidget::~CanvasWidget()
{
    m_paintedCards.clear();
    forgetAccessibleCards();
}

// MARK: Accessibility

QString CanvasWidget::accessibleLabel(const QUuid& id) const
{
    const Card* card = m_scene.project().cards.find(id);
    return card ? CanvasCard::accessibilityText(FaceData(*card)) : QString();
}

QRectF CanvasWidget::screenRectOf(const QUuid& id) const
{
    const Card* card = m_scene.project().cards.find(id);
    if (!card)
        return {};
    QRectF rect = CanvasBands::capped(card->visualFrame(themeIDWord(m_theme.id)), detail());
    const QSizeF offset = offsetOf(m_session.view().dragOffsets(), id);
    rect.translate(offset.width(), offset.height());
    const QPointF topLeft = CameraMath::screenPoint(m_shown, m_session.view().viewport(), rect.topLeft());
    return QRectF(topLeft, rect.size() * m_shown.scale);
}

QAccessibleInterface* CanvasWidget::accessibleCard(const QUuid& id) const
{
    auto found = m_accessibleCards.constFind(id);
    if (found == m_accessibleCards.constEnd())
        found = m_accessibleCards.insert(id,
            QAccessible::registerAccessibleInterface(
                new CanvasCardAccessible(const_cast<CanvasWidget*>(this), id)));
    return QAccessible::accessibleInterface(*found);
}

void CanvasWidget::forgetAccessibleCards()
{
    // Interfaces of cards no longer on the table go; the others stay as they are.
    const QSet<QUuid> shown(m_paintedCards.cbegin(), m_paintedCards.cend());
    for (auto it = m_accessibleCards.begin(); it != m_accessibleCards.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_accessibleCards.erase(it);
    }
}

void CanvasWidget::setTheme(const DeckTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    m_images.clear();
    syncScene();
    update();
}

void CanvasWidget::setConnectionStyle(ConnectionStyle style)
{
    if (style == m_connection)
        return;
    m_connection = style;
    update();
}

void CanvasWidget::setDeepByDefault(bool deep)
{
    if (deep == m_deepByDefault)
        return;
    m_deepByDefault = deep;
    update();
}

void CanvasWidget::setSlotItemMaker(SlotItemMaker maker)
{
    m_slotMaker = std::move(maker);
    m_slotItems.clear();
    syncSlots();
    update();
}

void CanvasWidget::addOverlay(WorldOverlay* overlay)
{
    overlay->setParent(this);
    m_overlays.append(overlay);
    overlay->show();
    placeOverlays();
}

// MARK: The camera

QPointF CanvasWidget::worldPoint(QPointF viewPoint) const
{
    return CameraMath::worldPoint(m_shown, m_session.view().viewport(), viewPoint);
}

QRectF CanvasWidget::visibleRect(const Camera& camera) const
{
    return CameraMath::visibleWorldRect(camera, m_session.view().viewport());
}

QRectF CanvasWidget::cullRect() const
{
    QRectF visible = visibleRect(m_shown);
    if (m_gliding)
        visible = hull(visible, visibleRect(m_session.view().camera()));
    return CanvasBands::cull(visible);
}

LOD CanvasWidget::detail() const
{
    return CanvasBands::detail(m_session.view().camera().scale);
}

bool CanvasWidget::showsOverview() const
{
    return CanvasBands::showsOverview(m_session.view().camera().scale);
}

void CanvasWidget::cameraChanged(const Motion& motion)
{
    m_lastCameraMove = m_clock.elapsed();
    const Camera& target = m_session.view().camera();
    if (motion.isAnimated() && !m_session.reduceMotion()) {
        if (!m_gliding) {
            m_glideX = { m_shown.centerX, 0 };
            m_glideY = { m_shown.centerY, 0 };
            m_glideScale = { m_shown.scale, 0 };
        }
        m_spring = motion.curve == Motion::Curve::Spring ? Spring(motion.response, motion.dampingFraction)
                                                         : Spring(0.55, 0.9);
        m_gliding = true;
        scheduleFrames();
    } else {
        m_gliding = false;
        m_shown = target;
    }
    placeOverlays();
    update();
}

void CanvasWidget::glideStep()
{
    const Camera& target = m_session.view().camera();
    constexpr double dt = 1.0 / 60;
    m_glideX = m_spring.step(m_glideX, target.centerX, dt);
    m_glideY = m_spring.step(m_glideY, target.centerY, dt);
    m_glideScale = m_spring.step(m_glideScale, target.scale, dt);
    m_shown = Camera { m_glideX.value, m_glideY.value,
        std::max(m_glideScale.value, CameraMath::lowestScale / 2) };
    const double reach
        = std::max(std::abs(m_glideX.value - target.centerX), std::abs(m_glideY.value - target.centerY))
        * target.scale;
    const double speed = std::max(std::abs(m_glideX.velocity), std::abs(m_glideY.velocity)) * target.scale;
    if (reach < 0.05 && speed < 1
        && std::abs(m_glideScale.value - target.scale) < glideTolerance * target.scale
        && std::abs(m_glideScale.velocity) < 0.01) {
        m_gliding = false;
        m_shown = target;
    }
    m_lastCameraMove = m_clock.elapsed();
    placeOverlays();
}

void CanvasWidget::zoomInto(QPointF viewPoint)
{
    const QPointF world = m_session.worldPoint(viewPoint);
    const Camera target { world.x(), world.y(), 1.0 };
    if (target != m_session.view().camera()) {
        if (m_session.reduceMotion())
            m_session.placeCamera(target);
        else
            m_session.animate(cameraSpring, [&] { m_session.placeCamera(target); });
    }
    m_session.cameraSettled();
}

void CanvasWidget::reportViewport()
{
    const QSizeF size(width(), height());
    if (size != m_session.view().viewport())
        m_session.resizeViewport(size);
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
    for (const QPointer<WorldOverlay>& overlay : std::as_const(m_overlays)) {
        if (!overlay)
            continue;
        overlay->setCameraScale(m_shown.scale);
        const QRectF world = overlay->worldRect();
        const QPointF topLeft = CameraMath::screenPoint(m_shown, viewport, world.topLeft());
        const double height
            = world.height() > 0 ? world.height() * m_shown.scale : overlay->sizeHint().height();
        overlay->setGeometry(QRectF(topLeft, QSizeF(world.width() * m_shown.scale, height)).toAlignedRect());
    }
}

void CanvasWidget::scheduleFrames()
{
    if (!m_frames.isActive())
        m_frames.start();
}

// MARK: The scene and its items

void CanvasWidget::syncScene()
{
    m_scene.sync(m_session.project(), themeIDWord(m_theme.id));
}

void CanvasWidget::syncSlots()
{
    QHash<QUuid, std::shared_ptr<WorldItem>> items;
    for (const PendingSlot& slot : m_session.dealing().pending()) {
        std::shared_ptr<WorldItem> item = m_slotItems.value(slot.id);
        if (item)
            item->updateSlot(slot);
        else if (m_slotMaker)
            item = m_slotMaker(slot);
        else
            item = std::make_shared<CardBackItem>(slot.id, slot.rect, slot.label);
        item->setRepaintRequest([this](const QRectF& world) { repaintWorldRect(world); });
        items.insert(slot.id, item);
        m_leavingItems.remove(slot.id);
    }
    // A slot that leaves fades out where it stood (at once under Reduce Motion); the
    // card dealt into its place comes in over it.
    const double now = fadeClock();
    for (auto it = m_slotItems.cbegin(); it != m_slotItems.cend(); ++it) {
        if (items.contains(it.key()))
            continue;
        if (!m_session.reduceMotion() && m_itemsShownAt.contains(it.key()))
            m_leavingItems.insert(it.key(), LeavingItem { it.value(), now });
        else
            m_itemsShownAt.remove(it.key());
    }
    m_slotItems = std::move(items);

    m_synthesisItems.clear();
    const QList<QRectF>& rects = m_session.dealing().synthesisSlots();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF& r = rects[i];
        const QRectF framed(r.left(), r.top() + r.height() * 0.09, r.width(), r.height() * 0.82);
        // An id of its own per place, so each back keeps its breathing.
        const QUuid id = QUuid::fromRfc4122(QByteArray(15, '\x5A') + char(i));
        if (i == 0)
            m_synthesisItems.append(std::make_shared<CardBackItem>(id, framed,
                QStringLiteral("Making sense of %1 cards").arg(m_session.dealing().synthesisCount()),
                QStringLiteral("Laying them side by side")));
        else
            m_synthesisItems.append(
                std::make_shared<CardBackItem>(id, framed, QString(), std::nullopt, 0.55));
    }
}

bool CanvasWidget::slotUnder(QPointF world) const
{
    for (const PendingSlot& slot : m_session.dealing().pending())
        if (CanvasEdges::slotShows(slot) && inside(slot.rect, world))
            return true;
    return false;
}

// MARK: Painting

void CanvasWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_background.image(size(), devicePixelRatioF(), m_theme));
    bool animating = m_gliding;
    m_paintedCards.clear();
    m_paintedEdges.clear();
    if (showsOverview()) {
        OverviewMap::Frame frame;
        frame.project = &m_scene.project();
        frame.hidden = &m_scene.hidden();
        frame.regions = &m_scene.regions();
        frame.cards = &m_scene.cards();
        frame.edges = &m_scene.edges();
        frame.treeEdges = &m_scene.treeEdges();
        frame.visualFrames = &m_scene.visualFrames();
        frame.rootID = &m_scene.rootID();
        frame.camera = m_shown;
        frame.viewport = QSizeF(size());
        frame.selection = m_session.view().selection();
        frame.focusID = m_session.view().focusID();
        frame.theme = m_theme;
        frame.revision = m_scene.revision();
        m_overview.paint(painter, frame);
    } else {
        m_overview.dropLayer();
        m_images.clearStale();
        m_liveCards = false;
        m_shownViews.clear();
        paintWorld(painter);
        const double now = fadeClock();
        m_dimsFading = m_edgeDims.endFrame(now);
        m_dimsFading = m_cardDims.endFrame(now) || m_dimsFading;
        // A card that left the table starts afresh when it comes back.
        for (auto it = m_cardViews.begin(); it != m_cardViews.end();)
            it = m_shownViews.contains(it->first) ? std::next(it) : m_cardViews.erase(it);
        animating = animating || m_liveCards;
        for (const auto& item : std::as_const(m_slotItems))
            animating = animating || item->isAnimating();
        animating
            = animating || !m_synthesisItems.isEmpty() || m_edgesDrawingOn || m_dimsFading || m_leavingFading;
        if (m_images.hasStaleDraws())
            QTimer::singleShot(settleMs + 10, this, qOverload<>(&QWidget::update));
    }
    if (!m_accessibleCards.isEmpty())
        forgetAccessibleCards();
    if (const std::optional<QRectF>& marquee = m_session.view().marquee())
        paintMarquee(painter, *marquee);
    if (m_dropTargeted)
        paintDropHighlight(painter);
    if (animating)
        scheduleFrames();
    else
        m_frames.stop();
}

void CanvasWidget::paintWorld(QPainter& painter)
{
    const Camera& camera = m_shown;
    const QSizeF viewport(size());
    const QRectF cull = cullRect();
    const LOD level = detail();
    const QString themeName = themeIDWord(m_theme.id);
    const QHash<QUuid, QSizeF>& offsets = m_session.view().dragOffsets();
    const std::optional<QSet<QUuid>>& replay = m_session.replay().visible();
    const QSet<QUuid>& hidden = m_scene.hidden();

    painter.save();
    const QScopedValueRollback layingOut(m_layingOut, true);
    painter.translate(viewport.width() * 0.5 - camera.scale * camera.centerX,
        viewport.height() * 0.5 - camera.scale * camera.centerY);
    painter.scale(camera.scale, camera.scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_paintArea = CameraMath::visibleWorldRect(camera, viewport);

    // The cards met by the cull rectangle, and the dragged ones wherever they are.
    QList<const Card*> cards = m_scene.cardsIn(cull, replay);
    if (!offsets.isEmpty()) {
        QSet<QUuid> listed;
        for (const Card* card : std::as_const(cards))
            listed.insert(card->id);
        bool added = false;
        for (auto it = offsets.constBegin(); it != offsets.constEnd(); ++it) {
            const Card* card = m_scene.project().cards.find(it.key());
            if (card && !listed.contains(card->id) && !hidden.contains(card->id)
                && (!replay || replay->contains(card->id))) {
                cards.append(card);
                added = true;
            }
        }
        if (added)
            std::stable_sort(cards.begin(), cards.end(),
                [](const Card* a, const Card* b) { return a->serial < b->serial; });
    }

    struct Drawn {
        int rank = 0;
        const Card* card = nullptr;
        ShownCard* shown = nullptr;
        WorldItem* item = nullptr;
    };
    QList<Drawn> drawn;
    drawn.reserve(cards.size() + m_slotItems.size());
    QSet<QUuid> cardIds;
    const std::optional<QUuid>& focus = m_session.view().focusID();
    const QSet<QUuid>& selection = m_session.view().selection();
    for (const Card* card : std::as_const(cards)) {
        cardIds.insert(card->id);
        const QSizeF offset = offsetOf(offsets, card->id);
        const bool dragged = offset.width() != 0 || offset.height() != 0;
        const bool rootEditing = card->origin == CardOrigin::Root && m_session.panels().editingRoot();
        const int rank = rootEditing
            ? DrawOrder::rootEditor
            : DrawOrder::cardRank(focus == card->id, dragged, selection.contains(card->id));
        // Laid out before the connectors are drawn: a card whose face changed reports
        // where its door rows now sit, and its connectors leave from them this frame.
        drawn.append(Drawn { rank, card, &cardView(*card, level), nullptr });
    }
    if (m_connection != ConnectionStyle::None)
        paintEdges(painter, cull, level);
    for (const PendingSlot& slot : m_session.dealing().pending()) {
        if (cardIds.contains(slot.id) || !CanvasEdges::slotShows(slot) || !slot.rect.intersects(cull)
            || hidden.contains(slot.parentID))
            continue;
        if (WorldItem* item = m_slotItems.value(slot.id).get())
            drawn.append(Drawn { item->rank(), nullptr, nullptr, item });
    }
    std::stable_sort(
        drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.rank < b.rank; });

    const qint64 now = m_clock.elapsed();
    auto itemPaint = [&](WorldItem* item) {
        const qint64 shownAt = *m_itemsShownAt.insert(item->id(), m_itemsShownAt.value(item->id(), now));
        item->paint(painter,
            WorldItem::Paint { m_theme, camera.scale, (now - shownAt) / 1000.0, m_session.reduceMotion() });
    };
    // Cards, slots and the draft lie under anything of a higher rank; the draft and
    // the synthesis backs have rank 0 and come after the cards of rank 0.
    qsizetype next = 0;
    auto drawUpTo = [&](int rank) {
        for (; next < drawn.size() && drawn[next].rank <= rank; ++next) {
            const Drawn& d = drawn[next];
            if (d.card) {
                paintCard(painter, *d.card, *d.shown);
                m_paintedCards.append(d.card->id);
            } else {
                itemPaint(d.item);
            }
        }
    };
    m_leavingFading = paintLeavingItems(painter, cull, camera.scale);
    drawUpTo(0);
    if (const std::optional<Draft>& draft = m_session.panels().draft(); draft && m_draftPaperShown) {
        // A plain table shows where the draft lies; a live draft card lies over it itself.
        const QRectF r = draft->rect;
        painter.fillPath(SmoothRect::path(r, m_theme.radius), m_theme.cardUser);
        QPen pen(MarkPath::faded(m_theme.ink, 0.35), 1.2, Qt::DashLine);
        painter.strokePath(SmoothRect::path(r, m_theme.radius), pen);
    }
    for (const auto& item : std::as_const(m_synthesisItems))
        if (item->worldRect().intersects(cull))
            itemPaint(item.get());
    drawUpTo(DrawOrder::rootEditor);
    painter.restore();
}

double CanvasWidget::slotLeavingOpacity(double seconds)
{
    return 1 - Tween::progress(Tween::Motion::easeOut(0.2), std::max(seconds, 0.0));
}

bool CanvasWidget::paintLeavingItems(QPainter& painter, const QRectF& cull, double scale)
{
    const double faded = fadeClock();
    const qint64 now = m_clock.elapsed();
    for (auto it = m_leavingItems.begin(); it != m_leavingItems.end();) {
        const double opacity = slotLeavingOpacity(faded - it->leftAt);
        WorldItem* item = it->item.get();
        if (opacity <= 0) {
            m_itemsShownAt.remove(it.key());
            it = m_leavingItems.erase(it);
            continue;
        }
        if (item->worldRect().intersects(cull)) {
            const qint64 shownAt = m_itemsShownAt.value(item->id(), now);
            painter.save();
            painter.setOpacity(painter.opacity() * opacity);
            item->paint(painter,
                WorldItem::Paint { m_theme, scale, (now - shownAt) / 1000.0, m_session.reduceMotion() });
            painter.restore();
        }
        ++it;
    }
    return !m_leavingItems.isEmpty();
}

void CanvasWidget::paintEdges(QPainter& painter, const QRectF& cull, LOD level)
{
    const CanvasEdges edges(m_session, m_theme, level);
    const QSet<QUuid>& hidden = m_scene.hidden();
    const std::optional<QSet<QUuid>>& replay = m_session.replay().visible();
    const Project& project = m_scene.project();
    const QHash<QUuid, QSizeF>& offsets = m_session.view().dragOffsets();

    // Tree edges the index finds, and those of the dragged cards and their children.
    QList<QUuid> treeIds = m_scene.edges().query(cull);
    QList<QUuid> linkIds = m_scene.links().query(cull);
    if (!offsets.isEmpty()) {
        QSet<QUuid> tree(treeIds.cbegin(), treeIds.cend());
        QSet<QUuid> links(linkIds.cbegin(), linkIds.cend());
        for (auto it = offsets.constBegin(); it != offsets.constEnd(); ++it) {
            tree.insert(it.key());
            for (const QUuid& child : m_scene.childrenOf(it.key()))
                tree.insert(child);
            for (const QUuid& link : m_scene.linksAt(it.key()))
                links.insert(link);
        }
        treeIds = tree.values();
        linkIds = links.values();
    }
    for (const QUuid& id : std::as_const(treeIds))
        if (const Card* card = project.cards.find(id))
            if (auto edge = edges.tree(*card, cull, hidden, replay))
                m_paintedEdges.append(*edge);
    for (const PendingSlot& slot : m_session.dealing().pending())
        if (auto edge = edges.slot(slot, hidden, replay))
            m_paintedEdges.append(*edge);
    m_paintedEdges.append(edges.ring());
    if (!linkIds.isEmpty()) {
        const QSet<QUuid> wanted(linkIds.cbegin(), linkIds.cend());
        for (const Link& link : project.links)
            if (wanted.contains(link.id))
                if (auto edge = edges.link(link, cull, hidden, replay))
                    m_paintedEdges.append(*edge);
    }

    // A fresh connector draws itself on from when it is first shown; it stays whole
    // while it stays on the table, and one that leaves and comes back draws on again.
    const qint64 now = m_clock.elapsed();
    const double fadeNow = fadeClock();
    const bool still = m_session.reduceMotion();
    QHash<QUuid, qint64> shown;
    m_edgesDrawingOn = false;
    for (const EdgeData& edge : std::as_const(m_paintedEdges)) {
        const double dim = m_edgeDims.level(edge.id, edge.dimmed, fadeNow);
        double progress = 1;
        if (edge.fresh && !still) {
            const qint64 shownAt = m_edgeShownAt.value(edge.id, now);
            shown.insert(edge.id, shownAt);
            progress = ConnectorPainter::drawOnProgress(edge.kind, (now - shownAt) / 1000.0);
            m_edgesDrawingOn = m_edgesDrawingOn || progress < 1;
        }
        ConnectorPainter::paint(painter, edge, m_connection, m_theme.isDark, progress, dim);
    }
    m_edgeShownAt = std::move(shown);
}

CanvasWidget::ShownCard& CanvasWidget::cardView(const Card& card, LOD level)
{
    const QString themeName = themeIDWord(m_theme.id);
    const CardRenderState state = CanvasItem::renderState(card, m_session, level, m_deepByDefault);
    const auto fresh = m_session.dealing().fresh().constFind(card.id);
    const std::optional<CardEntrance> arrival = fresh != m_session.dealing().fresh().constEnd()
        ? std::optional<CardEntrance>(*fresh)
        : std::nullopt;

    ShownCard& shown = m_cardViews[card.id];
    // The same shared card value in the same state needs nothing new: its face, layout,
    // image key and shadows stand.
    if (shown.view && shown.card == &card && shown.revision == m_scene.revision() && shown.state == state
        && shown.fresh == arrival && shown.theme == m_theme && shown.dealStyle == m_dealStyle)
        return shown;

    CanvasCard::Inputs inputs;
    inputs.data = FaceData(card);
    if (card.collapsed.value_or(false)) {
        if (m_foldedRevision != m_scene.revision()) {
            m_folded.clear();
            m_foldedRevision = m_scene.revision();
        }
        auto folded = m_folded.find(card.id);
        if (folded == m_folded.end())
            folded = m_folded.insert(card.id, int(m_scene.project().descendants(card.id).size()));
        inputs.data.foldedCount = *folded;
    }
    inputs.center = card.frame().center();
    inputs.height = CanvasBands::capped(card.visualFrame(themeName), level).height();
    inputs.state = state;
    inputs.fresh = arrival;
    inputs.theme = m_theme;
    inputs.dealStyle = m_dealStyle;

    bool laidOut = true;
    if (!shown.view) {
        shown.view = std::make_unique<CanvasCard>(std::move(inputs), m_session.clock(), [this] { update(); });
        shown.view->setReduceMotion(m_session.reduceMotion());
        shown.view->appear();
    } else if (!shown.view->inputs().sameAs(inputs)) {
        shown.view->setInputs(std::move(inputs));
    } else {
        laidOut = false;
    }
    // Walking a door places its card level with the door's row, and connectors leave
    // from it: the rows are reported when a face is first laid out and whenever its
    // inputs change, never per frame (the store keeps only changes).
    if (laidOut)
        shown.view->reportAnchors(m_session.anchors());
    if (shown.state.dimmed != state.dimmed && shown.key)
        shown.fadeFrom = shown.key;
    shown.card = &card;
    shown.revision = m_scene.revision();
    shown.state = state;
    shown.fresh = arrival;
    shown.theme = m_theme;
    shown.dealStyle = m_dealStyle;
    shown.key.reset();
    shown.shadows = shown.view->paper().shadows();
    return shown;
}

void CanvasWidget::paintCard(QPainter& painter, const Card& card, ShownCard& shown)
{
    CanvasCard& view = *shown.view;
    m_shownViews.insert(card.id);
    if (m_cardDims.level(card.id, shown.state.dimmed, fadeClock()) == (shown.state.dimmed ? 1.0 : 0.0))
        shown.fadeFrom.reset();
    const QSizeF offset = offsetOf(m_session.view().dragOffsets(), card.id);
    const QPointF topLeft = card.frame().topLeft() + QPointF(offset.width(), offset.height());
    const QRectF rect(topLeft, QSizeF(card.width, view.height()));

    painter.save();
    if (view.needsDirectPaint()) {
        // A card whose reveal, typing, motion or press runs is painted live.
        m_liveCards = true;
        painter.translate(topLeft);
        painter.setTransform(view.motionTransform(), true);
        painter.setOpacity(painter.opacity() * view.motionOpacity());
        view.paint(painter);
        painter.restore();
        return;
    }
    // A card laid out beyond the edges of the view (the cull rectangle reaches well
    // past them) keeps its view but draws nothing.
    if (!rect.adjusted(-offViewMargin, -offViewMargin, offViewMargin, offViewMargin)
             .intersects(m_paintArea)) {
        painter.restore();
        return;
    }
    const double radius = m_theme.radius;
    QList<CardImageCache::Shadow> shadows;
    shadows.reserve(shown.shadows.size());
    for (const CardPaper::Shadow& shadow : std::as_const(shown.shadows))
        shadows.append(CardImageCache::Shadow { shadow.color, shadow.blur, shadow.offset, radius });
    const bool settled = !m_gliding && m_clock.elapsed() - m_lastCameraMove > settleMs;
    m_images.drawShadows(painter, rect, shadows, m_shown.scale * devicePixelRatioF(), settled);
    const double dpr = devicePixelRatioF();
    // The key depends on hover too, which changes without new inputs.
    const quint64 hoverKey
        = qHashMulti(0, view.hovering(), int(view.hovered().kind), view.hovered().index, dpr);
    if (!shown.key || shown.hoverKey != hoverKey) {
        shown.key = imageKey(view, dpr);
        shown.hoverKey = hoverKey;
    }
    const double margin = CardImage::margin();
    paintCardImage(painter, card, shown, rect.adjusted(-margin, -margin, margin, margin));
    painter.translate(topLeft);
    for (const CanvasCard::Dot& dot : view.pendingDots()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot.color);
        painter.drawEllipse(dot.rect);
    }
    painter.restore();
}

void CanvasWidget::paintCardImage(QPainter& painter, const Card& card, ShownCard& shown, const QRectF& target)
{
    const double dpr = devicePixelRatioF();
    const bool settled = !m_gliding && m_clock.elapsed() - m_lastCameraMove > settleMs;
    const CanvasCard& view = *shown.view;
    auto render = [&](int bucket) { return CardImage::render(view, bucket, dpr).image(); };
    if (!shown.fadeFrom) {
        m_images.draw(painter, card.id, *shown.key, target, m_shown.scale, settled, render);
        return;
    }
    // While its dimming fades the card shows its image from before under the new one;
    // the new one's opacity is how far the fade has come.
    const double level = m_cardDims.level(card.id, shown.state.dimmed, fadeClock());
    const double reached = shown.state.dimmed ? level : 1 - level;
    const bool under = m_images.drawKept(painter, card.id, *shown.fadeFrom, target, m_shown.scale);
    const double opacity = painter.opacity();
    if (under)
        painter.setOpacity(opacity * reached);
    m_images.draw(painter, card.id, *shown.key, target, m_shown.scale, settled, render);
    painter.setOpacity(opacity);
}

double CanvasWidget::fadeClock() const
{
    return double(m_session.clock().now().toMSecsSinceEpoch()) / 1000.0;
}

void CanvasWidget::paintMarquee(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.fillRect(rect, MarkPath::faded(m_theme.ink, 0.04));
    QPen pen(MarkPath::faded(m_theme.ink, 0.35), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({ 4, 3 });
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

void CanvasWidget::paintDropHighlight(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(12, 12, -12, -12);
    QPen pen(MarkPath::faded(Brand::copper, 0.6), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({ 6.0 / 2, 5.0 / 2 }); // in pen widths
    painter.strokePath(SmoothRect::path(outline, 14), pen);

    const QString label = QStringLiteral("Drop to bring this in as a source");
    const QFont font = Chrome::label();
    const QFontMetricsF metrics(font);
    const QSizeF text(metrics.horizontalAdvance(label), metrics.height());
    const QSizeF capsule(text.width() + 28, text.height() + 16);
    const QRectF box(width() / 2.0 - capsule.width() / 2, height() - 30 - capsule.height(), capsule.width(),
        capsule.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.card);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(font);
    painter.setPen(m_theme.ink);
    painter.drawText(box, Qt::AlignCenter, label);
    painter.restore();
}

// MARK: Hit testing

std::optional<QUuid> CanvasWidget::cardAt(QPointF viewPoint) const
{
    const QPointF world = worldPoint(viewPoint);
    const LOD level = CanvasBands::detail(m_session.view().camera().scale);
    const QString themeName = themeIDWord(m_theme.id);
    const QHash<QUuid, QSizeF>& offsets = m_session.view().dragOffsets();
    const std::optional<QSet<QUuid>>& replay = m_session.replay().visible();
    const QSet<QUuid>& hidden = m_scene.hidden();

    // Cards are found by stored frame; a taller visual frame reaches at most the cap
    // below full detail, and live drags move a few cards anywhere.
    const double reach = CanvasBands::cappedHeight;
    QList<QUuid> candidates
        = m_scene.cards().query(QRectF(world.x() - 1, world.y() - reach * 4, 2, reach * 4 + 1));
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
        const QSizeF offset = offsetOf(offsets, id);
        rect.translate(offset.width(), offset.height());
        if (!inside(rect, world))
            continue;
        const bool dragged = offset.width() != 0 || offset.height() != 0;
        const int rank = DrawOrder::cardRank(
            m_session.view().focusID() == id, dragged, m_session.view().selection().contains(id));
        if (!best || rank > bestRank || (rank == bestRank && card->serial > best->serial)) {
            best = card;
            bestRank = rank;
        }
    }
    return best ? std::optional<QUuid>(best->id) : std::nullopt;
}

WorldItem* CanvasWidget::itemAt(QPointF viewPoint, int* region) const
{
    if (showsOverview())
        return nullptr;
    const QPointF world = worldPoint(viewPoint);
    for (const PendingSlot& slot : m_session.dealing().pending()) {
        if (!CanvasEdges::slotShows(slot))
            continue;
        if (WorldItem* item = m_slotItems.value(slot.id).get())
            if (const std::optional<int> found = item->regionAt(world)) {
                *region = *found;
                return item;
            }
    }
    return nullptr;
}

// MARK: The pointer

CanvasCard* CanvasWidget::viewOf(const QUuid& id) const
{
    const auto found = m_cardViews.find(id);
    return found == m_cardViews.end() ? nullptr : found->second.view.get();
}

QPointF CanvasWidget::cardPoint(const QUuid& id, QPointF viewPoint) const
{
    const Card* card = m_scene.project().cards.find(id);
    if (!card)
        return {};
    const QSizeF offset = offsetOf(m_session.view().dragOffsets(), id);
    return worldPoint(viewPoint) - card->frame().topLeft() - QPointF(offset.width(), offset.height());
}

void CanvasWidget::pointItem(WorldItem* item, std::optional<int> hovered, std::optional<int> pressed)
{
    const std::optional<QUuid> id = item ? std::optional<QUuid>(item->id()) : std::nullopt;
    if (m_pointedItem && m_pointedItem != id)
        if (WorldItem* left = m_slotItems.value(*m_pointedItem).get()) {
            left->setPointer(std::nullopt, std::nullopt);
            update();
        }
    m_pointedItem = id;
    if (item) {
        item->setPointer(hovered, pressed);
        update();
    }
}

void CanvasWidget::leaveEvent(QEvent* event)
{
    pointItem(nullptr, std::nullopt, std::nullopt);
    QWidget::leaveEvent(event);
}

void CanvasWidget::hoverAt(QPointF viewPoint)
{
    const std::optional<QUuid> card = showsOverview() ? std::nullopt : cardAt(viewPoint);
    int region = 0;
    WorldItem* item = card || showsOverview() ? nullptr : itemAt(viewPoint, &region);
    pointItem(item, item ? std::optional<int>(region) : std::nullopt, std::nullopt);
    if (m_hoverCard && m_hoverCard != card)
        if (CanvasCard* left = viewOf(*m_hoverCard))
            left->hoverLeft();
    m_hoverCard = card;
    CanvasCard* view = card ? viewOf(*card) : nullptr;
    if (!view) {
        setCursor(card ? Qt::OpenHandCursor : Qt::ArrowCursor);
        setToolTip(QString());
        return;
    }
    const QPointF local = cardPoint(*card, viewPoint);
    view->hoverMoved(local);
    const FaceControl control = view->controlAt(local);
    setCursor(view->cursor(control));
    setToolTip(view->helpText(control));
    update();
}

void CanvasWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position();
    m_drag = Drag::None;
    m_pressItem = nullptr;
    m_pressCard = showsOverview() ? std::nullopt : cardAt(m_pressAt);
    m_pressControl = FaceControl();
    if (m_pressCard) {
        if (CanvasCard* view = viewOf(*m_pressCard)) {
            m_pressControl = view->controlAt(cardPoint(*m_pressCard, m_pressAt));
            view->pressStarted(m_pressControl);
        }
    } else {
        m_pressItem = itemAt(m_pressAt, &m_pressRegion);
        if (m_pressItem)
            pointItem(m_pressItem, m_pressRegion, m_pressRegion);
    }
    event->accept();
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        hoverAt(event->position());
        return;
    }
    const QPointF delta = event->position() - m_pressAt;
    const double moved = std::hypot(delta.x(), delta.y());
    if (m_pressCard) {
        if (m_drag == Drag::None && moved >= CanvasPointer::cardDragThreshold)
            m_drag = Drag::Card;
        if (m_drag != Drag::Card)
            return;
        const double scale = m_session.view().camera().scale;
        // Alt is read at every change: where the window manager takes Alt-drag, Alt
        // pressed after the press still moves the branch.
        const bool subtree = (event->modifiers() & Qt::AltModifier) || m_session.view().optionHeld();
        m_session.dragChanged(*m_pressCard, QSizeF(delta.x() / scale, delta.y() / scale), subtree);
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (m_pressItem) {
        if (moved >= CanvasPointer::cardDragThreshold)
            m_drag = Drag::Item; // a slot does not move
        return;
    }
    if (m_drag == Drag::None) {
        if (moved < CanvasPointer::tableDragThreshold)
            return;
        // Pan or marquee is decided at the first change and kept.
        if (event->modifiers() & Qt::ShiftModifier) {
            m_drag = Drag::Marquee;
        } else {
            m_drag = Drag::Pan;
            m_panStart = m_session.view().camera();
        }
    }
    if (m_drag == Drag::Marquee) {
        m_session.stretchMarquee(spanning(m_pressAt, event->position()));
    } else if (m_drag == Drag::Pan) {
        Camera camera = m_session.view().camera();
        camera.centerX = m_panStart.centerX - delta.x() / m_panStart.scale;
        camera.centerY = m_panStart.centerY - delta.y() / m_panStart.scale;
        m_session.placeCamera(camera);
        setCursor(Qt::ClosedHandCursor);
    }
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Drag drag = m_drag;
    m_drag = Drag::None;
    CanvasCard* pressedView = m_pressCard ? viewOf(*m_pressCard) : nullptr;
    if (pressedView)
        pressedView->pressEnded();
    switch (drag) {
    case Drag::Card:
        m_session.dragEnded(*m_pressCard);
        setCursor(Qt::OpenHandCursor);
        break;
    case Drag::Pan:
    case Drag::Marquee:
        if (const std::optional<QRectF> marquee = m_session.view().marquee()) {
            const QPointF p = m_session.worldPoint(marquee->topLeft());
            const QPointF q = m_session.worldPoint(marquee->bottomRight());
            const QList<QUuid> inside = m_scene.cards().query(QRectF(p, q));
            m_session.endMarquee(QSet<QUuid>(inside.cbegin(), inside.cend()));
        } else {
            m_session.endMarquee({});
        }
        setCursor(Qt::ArrowCursor);
        m_session.cameraSettled();
        break;
    case Drag::Item:
        pointItem(nullptr, std::nullopt, std::nullopt);
        break;
    case Drag::None:
        if (m_tapSuppressed) {
            m_tapSuppressed = false;
            break;
        }
        tapTable(event->position(), event->modifiers());
        // A control inside the card acts too; the table-wide tap has selected the card.
        if (pressedView && m_pressControl.acts())
            if (const std::optional<CardCommand> command
                = pressedView->press(m_pressControl, event->modifiers()))
                command->apply(m_session);
        if (m_pressItem) {
            pointItem(m_pressItem, m_pressRegion, std::nullopt);
            m_pressItem->click(m_pressRegion);
        } else if (!m_pressCard)
            tapBackground(event->position());
        break;
    }
    m_pressCard.reset();
    m_pressItem = nullptr;
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press of the second click; its release must not tap again, or the new draft
    // would close at once.
    m_pressAt = event->position();
    m_drag = Drag::None;
    m_pressItem = nullptr;
    m_pressCard = showsOverview() ? std::nullopt : cardAt(m_pressAt);
    m_tapSuppressed = true;
    if (m_pressCard)
        doubleClickCard(*m_pressCard);
    else if (!itemAt(m_pressAt, &m_pressRegion))
        doubleTapBackground(m_pressAt);
}

void CanvasWidget::tapTable(QPointF viewPoint, Qt::KeyboardModifiers modifiers)
{
    if (showsOverview())
        return;
    if (const std::optional<QUuid> card = cardAt(viewPoint)) {
        m_session.select(*card, modifiers & (Qt::ShiftModifier | Qt::ControlModifier));
        return;
    }
    const QPointF world = m_session.worldPoint(viewPoint);
    if (slotUnder(world))
        return;
    if (const std::optional<Draft>& draft = m_session.panels().draft(); draft && inside(draft->rect, world))
        return;
    clearOnEmptyTable();
}

void CanvasWidget::clearOnEmptyTable()
{
    m_session.commitDraft();
    m_session.deselectAll();
}

void CanvasWidget::tapBackground(QPointF viewPoint)
{
    if (!showsOverview())
        return;
    if (const std::optional<QUuid> card = cardAt(viewPoint)) {
        m_session.reveal(*card, true);
        return;
    }
    if (const std::optional<QRectF> region
        = OverviewMap::regionAt(m_session.worldPoint(viewPoint), m_scene.regions())) {
        m_session.fit(CameraMath::grown(*region, 40), true, 1.0);
        return;
    }
    clearOnEmptyTable();
}

void CanvasWidget::doubleTapBackground(QPointF viewPoint)
{
    if (showsOverview()) {
        zoomInto(viewPoint);
        return;
    }
    if (m_session.composerVisible())
        return;
    m_session.beginDraft(m_session.worldPoint(viewPoint));
}

void CanvasWidget::doubleClickCard(const QUuid& id)
{
    const Card* card = m_scene.project().cards.find(id);
    if (!card)
        return;
    const bool isRoot = card->origin == CardOrigin::Root;
    m_session.commitDraft();
    m_session.selectOnly(id);
    if (isRoot) {
        m_session.beginEditingRoot();
        return;
    }
    m_session.openCard(id);
}

void CanvasWidget::contextMenuEvent(QContextMenuEvent* event)
{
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
    if (CanvasKeyMap::overlaysBlockCanvas(m_session)
        || !CanvasPointer::takesScroll(viewPoint, QSizeF(size())))
        return false;
    const CanvasPointer::WheelMove move = CanvasPointer::wheel(wheel);
    if (move.kind == CanvasPointer::WheelMove::Kind::Zoom)
        m_session.zoom(move.factor, viewPoint);
    else
        m_session.pan(move.delta);
    if (move.settle)
        m_session.cameraSettled();
    return true;
}

bool CanvasWidget::handlePinch(double magnification, bool ends, QPointF viewPoint)
{
    if (CanvasKeyMap::overlaysBlockCanvas(m_session)
        || !CanvasPointer::takesScroll(viewPoint, QSizeF(size())))
        return false;
    if (magnification != 0)
        m_session.zoom(magnification + 1, viewPoint);
    if (ends)
        m_session.cameraSettled();
    return true;
}

bool CanvasWidget::handleSmartZoom(QPointF viewPoint)
{
    if (CanvasKeyMap::overlaysBlockCanvas(m_session)
        || !CanvasPointer::takesScroll(viewPoint, QSizeF(size())))
        return false;
    const double factor = CanvasPointer::smartZoomFactor(m_session.view().camera().scale);
    if (m_session.reduceMotion())
        m_session.zoom(factor, viewPoint);
    else
        m_session.animate(cameraSpring, [&] { m_session.zoom(factor, viewPoint); });
    m_session.cameraSettled();
    return true;
}

bool CanvasWidget::handleKey(const KeyPress& press)
{
    return CanvasKeyMap::handle(press, m_session);
}

// MARK: Drops

void CanvasWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!CanvasDrops::accepts(*event->mimeData()))
        return;
    event->acceptProposedAction();
    m_dropTargeted = true;
    update();
}

void CanvasWidget::dragMoveEvent(QDragMoveEvent* event)
{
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
    const CanvasDrops::Taken taken = CanvasDrops::take(*event->mimeData());
    if (taken.isEmpty())
        return;
    // The place is fixed now: panning before a slow read does not move it.
    const QPointF world = m_session.worldPoint(event->position());
    event->acceptProposedAction();
    if (!taken.urls.isEmpty())
        Q_EMIT urlsDropped(taken.urls, world);
    else
        Q_EMIT textDropped(taken.text, world);
}

// MARK: Items redrawn between frames

void CanvasWidget::setDraftPaperShown(bool shown)
{
    m_draftPaperShown = shown;
    update();
}

void CanvasWidget::repaintWorldRect(const QRectF& world)
{
    if (showsOverview())
        return;
    const QPointF topLeft = CameraMath::screenPoint(m_shown, m_session.view().viewport(), world.topLeft());
    // A point of slack on every side for antialiased edges.
    update(QRectF(topLeft, world.size() * m_shown.scale).toAlignedRect().adjusted(-1, -1, 1, 1));
}

} // namespace qh
