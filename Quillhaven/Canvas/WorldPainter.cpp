/*
 * Paints one frame of the table in world points. paint() clears the last frame's records and runs
 * paintWorld(), which lays out the shown cards and slots sorted by drawing rank, draws the
 * connectors, and then draws cards and items one rank band after another. Each card keeps a
 * ShownCard between frames. cardView() makes its face again only when an input it was made from
 * differs, and paint() drops the ShownCards not drawn this frame. A card that is not running live
 * motion is drawn from CardImageCache, under a key built from its image key, its render state and
 * its hover. paint() returns true while anything still moves: live cards, animating items,
 * connectors drawing on, dimming fades or leaving slots.
 */
#include "Canvas/WorldPainter.h"

#include "Faces/Favicons.h"

#include "Canvas/CanvasBands.h"
#include "Canvas/CanvasEdges.h"
#include "Canvas/CanvasItem.h"
#include "Canvas/CanvasScene.h"
#include "Canvas/CardImageCache.h"
#include "Canvas/ConnectorPainter.h"
#include "Canvas/DrawOrder.h"
#include "Canvas/SlotItems.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"
#include "Faces/BuildMotion.h"
#include "Faces/CardImage.h"
#include "Session/CameraMath.h"
#include "Session/ProjectSession.h"

#include <QPainter>

#include <algorithm>

namespace qh {

namespace {

// A card's live drag offset; (0, 0) when it is not dragged (QSizeF() is (-1, -1)).
QSizeF dragOffsetOf(const QHash<QUuid, QSizeF>& offsets, const QUuid& id)
{
    return offsets.value(id, QSizeF(0, 0));
}

// The name of a card's image: the card image's own key, and the parts of the render
// state that change its pixels but that key leaves out (a card dimmed, busy or with a
// door being dealt must not be drawn from its image from before).
quint64 imageKey(const CanvasCard& view, double dpr)
{
    // An absent door cursor hashes as -1, so it differs from a cursor on row 0.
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

// The four references are kept, not owned, and must outlive the painter; repaint is handed to
// every CanvasCard made in cardView().
WorldPainter::WorldPainter(ProjectSession& session, const CanvasScene& scene, CardImageCache& images,
    SlotItems& items, std::function<void()> repaint)
    : m_session(session)
    , m_scene(scene)
    , m_images(images)
    , m_items(items)
    , m_repaint(std::move(repaint))
{
}

WorldPainter::~WorldPainter() = default;

double WorldPainter::fadeClock(const ProjectSession& session)
{
    // Milliseconds since the epoch on the session clock, in seconds: 1,500 ms gives 1.5. View::now
    // is the table's own clock in milliseconds, so the two are never mixed in one computation.
    return double(session.clock().now().toMSecsSinceEpoch()) / 1000.0;
}

CanvasCard* WorldPainter::viewOf(const QUuid& id) const
{
    const auto found = m_cardViews.find(id);
    // The pointer stays valid only until a paint() in which the card is not drawn, because that
    // call erases its entry.
    return found == m_cardViews.end() ? nullptr : found->second.view.get();
}

void WorldPainter::forgetPainted()
{
    m_paintedCards.clear();
    m_paintedEdges.clear();
}

bool WorldPainter::paint(QPainter& painter, const View& view)
{
    // The lists are cleared first so that the painting below fills paintedCards() in drawing
    // order.
    forgetPainted();
    m_images.clearStale();
    m_liveCards = false;
    m_workingCards = false;
    // m_shownViews gathers the cards that paintCard reaches this frame; once painting ends, every
    // m_cardViews entry not in it is erased.
    m_shownViews.clear();
    paintWorld(painter, view);
    const double now = fadeClock(m_session);
    bool dimsFading = m_edgeDims.endFrame(now);
    // The card fades' endFrame comes first in the expression so it runs even when the connector
    // fades already report true.
    dimsFading = m_cardDims.endFrame(now) || dimsFading;
    // A card that left the table starts afresh when it comes back.
    for (auto it = m_cardViews.begin(); it != m_cardViews.end();)
        it = m_shownViews.contains(it->first) ? std::next(it) : m_cardViews.erase(it);
    // Any one of these keeps frames coming. m_leavingFading and m_edgesDrawingOn were both set
    // during this frame's paintWorld.
    return m_liveCards || m_items.animating() || m_edgesDrawingOn || dimsFading || m_leavingFading;
}

void WorldPainter::paintWorld(QPainter& painter, const View& view)
{
    const Camera& camera = view.camera;
    painter.save();
    // Screen point = scale × (world − center) + viewport/2. For example, with a viewport 800 wide,
    // scale 2 and centerX 100, the x translation is 400 − 200 = 200, so world x 100 lands at 100×2
    // + 200 = 400, the middle.
    painter.translate(view.viewport.width() * 0.5 - camera.scale * camera.centerX,
        view.viewport.height() * 0.5 - camera.scale * camera.centerY);
    painter.scale(camera.scale, camera.scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // paintCard tests cards against this area, with a margin, to skip drawing the cards that the
    // wider cull rectangle still lets through.
    m_paintArea = CameraMath::visibleWorldRect(camera, view.viewport);

    // Laid out before the connectors are drawn: a card whose face changed reports where
    // its door rows now sit, and its connectors leave from them this frame.
    const QList<Drawn> drawn = layOut(cardsShown(view.cull), view.cull, view.detail);
    // With no connection style, no connectors are gathered and paintedEdges() stays empty for this
    // frame.
    if (m_look.connection != ConnectionStyle::None)
        paintEdges(painter, view);

    // seconds stays 0 here; SlotItems::paint counts each item's own time from when it came on the
    // table.
    const WorldItem::Paint itemPaint { m_look.theme, camera.scale, 0, m_session.reduceMotion() };
    // Cards, slots and the draft lie under anything of a higher rank; the draft and
    // the synthesis backs have rank 0 and come after the cards of rank 0.
    qsizetype next = 0;
    // drawn is sorted by rank, and next persists across calls, so each entry is drawn exactly
    // once. For example, with ranks [0, 0, 2], drawUpTo(0) draws the first two, and a later
    // drawUpTo at rank 2 or higher draws the third.
    auto drawUpTo = [&](int rank) {
        for (; next < drawn.size() && drawn[next].rank <= rank; ++next) {
            const Drawn& d = drawn[next];
            if (d.card) {
                paintCard(painter, *d.card, *d.shown, view);
                // Only cards are recorded in paintedCards; slot items are not.
                m_paintedCards.append(d.card->id);
            } else {
                m_items.paint(painter, *d.item, itemPaint, view.now);
            }
        }
    };
    // Leaving slots go down before anything else, so cards and live slots cover them. Their fade
    // runs on the session clock and their own animation runs on view.now.
    m_leavingFading = m_items.paintLeaving(painter, view.cull, itemPaint, fadeClock(m_session), view.now);
    drawUpTo(0);
    paintDraft(painter);
    // Synthesis backs are not part of layOut, so they are tested against the cull rectangle here.
    for (const auto& item : m_items.synthesis())
        if (item->worldRect().intersects(view.cull))
            m_items.paint(painter, *item, itemPaint, view.now);
    drawUpTo(DrawOrder::rootEditor);
    painter.restore();
}

QList<const Card*> WorldPainter::cardsShown(const QRectF& cull) const
{
    const QHash<QUuid, QSizeF>& offsets = m_session.view().dragOffsets();
    const std::optional<QSet<QUuid>>& replay = m_session.replay().visible();
    const QSet<QUuid>& hidden = m_scene.hidden();
    // With a replay running, only the cards it marks visible are returned.
    QList<const Card*> cards = m_scene.cardsIn(cull, replay);
    // With nothing being dragged, the index result stands as it is.
    if (offsets.isEmpty())
        return cards;
    QSet<QUuid> listed;
    for (const Card* card : std::as_const(cards))
        listed.insert(card->id);
    bool added = false;
    // The index finds cards by their stored frames, but a dragged card is drawn shifted by its
    // offset. So every dragged card is added wherever it lies, unless it is already listed,
    // hidden, or outside the replay's visible set.
    for (auto it = offsets.constBegin(); it != offsets.constEnd(); ++it) {
        const Card* card = m_scene.project().cards.find(it.key());
        if (card && !listed.contains(card->id) && !hidden.contains(card->id)
            && (!replay || replay->contains(card->id))) {
            cards.append(card);
            added = true;
        }
    }
    // The sort runs only when cards were appended. It orders the list by serial, so the dragged
    // cards take their place among the others instead of all coming last.
    if (added)
        std::stable_sort(
            cards.begin(), cards.end(), [](const Card* a, const Card* b) { return a->serial < b->serial; });
    return cards;
}

QList<WorldPainter::Drawn> WorldPainter::layOut(
    const QList<const Card*>& cards, const QRectF& cull, LOD detail)
{
    const QHash<QUuid, QSizeF>& offsets = m_session.view().dragOffsets();
    const std::optional<QUuid>& focus = m_session.view().focusID();
    const QSet<QUuid>& selection = m_session.view().selection();
    QList<Drawn> drawn;
    drawn.reserve(cards.size() + m_session.dealing().pending().size());
    QSet<QUuid> cardIds;
    for (const Card* card : cards) {
        cardIds.insert(card->id);
        const QSizeF offset = dragOffsetOf(offsets, card->id);
        // Any nonzero offset on either axis counts as dragged; a missing entry reads as (0, 0).
        const bool dragged = offset.width() != 0 || offset.height() != 0;
        // While the root is being edited, the root card takes the rootEditor rank, which only the
        // last drawUpTo in paintWorld reaches, so it is drawn over the cards, slots and draft.
        const bool rootEditing = card->origin == CardOrigin::Root && m_session.panels().editingRoot();
        const int rank = rootEditing
            ? DrawOrder::rootEditor
            : DrawOrder::cardRank(focus == card->id, dragged, selection.contains(card->id));
        // cardView is called for every listed card here, before the connectors are painted, so
        // each face is up to date first.
        drawn.append(Drawn { rank, card, &cardView(*card, detail), nullptr });
    }
    for (const PendingSlot& slot : m_session.dealing().pending()) {
        // A slot is skipped once a card with its id is listed, when it lies outside the cull
        // rectangle, or when its parent card is hidden.
        if (cardIds.contains(slot.id) || !slot.rect.intersects(cull)
            || m_scene.hidden().contains(slot.parentID))
            continue;
        // Only slots that SlotItems holds an item for are drawn.
        if (WorldItem* item = m_items.slot(slot.id))
            drawn.append(Drawn { item->rank(), nullptr, nullptr, item });
    }
    // The sort is stable, so within one rank the cards keep their serial order and the slots come
    // after them.
    std::stable_sort(
        drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.rank < b.rank; });
    return drawn;
}

void WorldPainter::paintDraft(QPainter& painter) const
{
    const std::optional<Draft>& draft = m_session.panels().draft();
    if (!draft || !m_look.draftPaperShown)
        return;
    // A plain table shows where the draft lies; a live draft card lies over it itself.
    const DeckTheme& theme = m_look.theme;
    const QPainterPath paper = SmoothRect::path(draft->rect, theme.radius);
    painter.fillPath(paper, theme.cardUser);
    QPen pen(MarkPath::faded(theme.ink, 0.35), 1.2, Qt::DashLine);
    painter.strokePath(paper, pen);
}

QList<EdgeData> WorldPainter::edgesShown(const QRectF& cull, LOD detail) const
{
    const CanvasEdges edges(m_session, m_look.theme, detail);
    const QSet<QUuid>& hidden = m_scene.hidden();
    const std::optional<QSet<QUuid>>& replay = m_session.replay().visible();
    const Project& project = m_scene.project();
    const QHash<QUuid, QSizeF>& offsets = m_session.view().dragOffsets();

    // Tree edges the index finds, and those of the dragged cards and their children.
    QList<QUuid> treeIds = m_scene.edges().query(cull);
    QList<QUuid> linkIds = m_scene.links().query(cull);
    // Dragged cards move their connectors away from where the index stored them. So each dragged
    // card's own tree entry, its children's entries and its links are added; the sets drop
    // duplicates.
    if (!offsets.isEmpty()) {
        QSet<QUuid> tree(treeIds.cbegin(), treeIds.cend());
        QSet<QUuid> links(linkIds.cbegin(), linkIds.cend());
        for (auto it = offsets.constBegin(); it != offsets.constEnd(); ++it) {
            // Tree edges are looked up by card id, so the dragged card's id goes straight into the
            // tree set.
            tree.insert(it.key());
            for (const QUuid& child : m_scene.childrenOf(it.key()))
                tree.insert(child);
            for (const QUuid& link : m_scene.linksAt(it.key()))
                links.insert(link);
        }
        treeIds = tree.values();
        linkIds = links.values();
    }
    QList<EdgeData> shown;
    // An id whose card is gone, or for which edges.tree returns nothing, adds no connector.
    for (const QUuid& id : std::as_const(treeIds))
        if (const Card* card = project.cards.find(id))
            if (auto edge = edges.tree(*card, cull, hidden, replay))
                shown.append(*edge);
    // Slot connectors are gathered for every pending slot, with no cull test here.
    for (const PendingSlot& slot : m_session.dealing().pending())
        if (auto edge = edges.slot(slot, hidden, replay))
            shown.append(*edge);
    // The ring is appended on every call.
    shown.append(edges.ring());
    if (!linkIds.isEmpty()) {
        const QSet<QUuid> wanted(linkIds.cbegin(), linkIds.cend());
        // Links are walked in the project's order, so link connectors keep that order whatever
        // order the index returned them in.
        for (const Link& link : project.links)
            if (wanted.contains(link.id))
                if (auto edge = edges.link(link, cull, hidden, replay))
                    shown.append(*edge);
    }
    return shown;
}

void WorldPainter::paintEdges(QPainter& painter, const View& view)
{
    // Kept for paintedEdges() after the frame.
    m_paintedEdges = edgesShown(view.cull, view.detail);
    // A fresh connector draws itself on from when it is first shown; it stays whole
    // while it stays on the table, and one that leaves and comes back draws on again.
    const qint64 now = view.now;
    const double fadeNow = fadeClock(m_session);
    const bool still = m_session.reduceMotion();
    // Rebuilt each frame from only the fresh connectors painted in it. A connector that is not
    // painted in one frame loses its start time, and it draws on from 0 when it is shown again.
    QHash<QUuid, qint64> shown;
    m_edgesDrawingOn = false;
    for (const EdgeData& edge : std::as_const(m_paintedEdges)) {
        const double dim = m_edgeDims.level(edge.id, edge.dimmed, fadeNow);
        double progress = 1;
        // With reduced motion, a fresh connector is drawn whole at once, and its start time is not
        // recorded.
        if (edge.fresh && !still) {
            // A connector seen for the first time starts now, so its progress begins at 0.
            const qint64 shownAt = m_edgeShownAt.value(edge.id, now);
            shown.insert(edge.id, shownAt);
            progress = ConnectorPainter::drawOnProgress(edge.kind, (now - shownAt) / 1000.0);
            m_edgesDrawingOn = m_edgesDrawingOn || progress < 1;
        }
        ConnectorPainter::paint(painter, edge, m_look.connection, m_look.theme.isDark, progress, dim);
    }
    // The replaced map also drops connectors that are no longer fresh.
    m_edgeShownAt = std::move(shown);
}

int WorldPainter::foldedCount(const Card& card)
{
    // The counts are cleared whenever the scene revision moves. Each collapsed card's count is
    // then worked out again on its first ask.
    if (m_foldedRevision != m_scene.revision()) {
        m_folded.clear();
        m_foldedRevision = m_scene.revision();
    }
    auto folded = m_folded.find(card.id);
    if (folded == m_folded.end())
        folded = m_folded.insert(card.id, int(m_scene.project().descendants(card.id).size()));
    return *folded;
}

WorldPainter::ShownCard& WorldPainter::cardView(const Card& card, LOD detail)
{
    const DeckTheme& theme = m_look.theme;
    CardRenderState state = CanvasItem::renderState(card, m_session, detail, m_look.deepByDefault);
    // The face is given the field's height so that it makes room for the open own-door field.
    if (state.addingDoor)
        state.fieldHeight = m_look.ownDoorFieldHeight;
    const auto fresh = m_session.dealing().fresh().constFind(card.id);
    const std::optional<CardEntrance> arrival = fresh != m_session.dealing().fresh().constEnd()
        ? std::optional<CardEntrance>(*fresh)
        : std::nullopt;

    // operator[] makes an empty entry for a card new to the table; its null view sends it through
    // the full build below.
    ShownCard& shown = m_cardViews[card.id];
    // liveOf reads the clock's current time, but the comparison below is on the BuildLive value,
    // so an unchanged value keeps the face.
    std::optional<BuildLive> live = liveOf(card);
    // The same shared card value in the same state needs nothing new: its face, layout,
    // image key and shadows stand. A streamed step that changes nothing a working card
    // shows leaves its live part equal.
    if (shown.view && shown.card == &card && shown.revision == m_scene.revision() && shown.state == state
        && shown.fresh == arrival && shown.theme == theme && shown.dealStyle == m_look.dealStyle
        && shown.live == live)
        return shown;

    // Past the check above, at least one input differs from the last frame's, so the inputs are
    // gathered again from the card.
    CanvasCard::Inputs inputs;
    inputs.data = FaceData(card);
    if (live && inputs.data.build)
        inputs.data.build->live = *live;
    // pageVersion is asked only for a build that is no longer active.
    if (inputs.data.build && !inputs.data.build->isActive() && m_look.pageVersion)
        inputs.data.build->version = m_look.pageVersion(card.id);
    // Only the first three web sources get site icons; siteIconArrived() checks the same three.
    if (m_look.favicons && !inputs.data.webSources.isEmpty()) {
        QStringList domains;
        for (qsizetype i = 0; i < std::min<qsizetype>(3, inputs.data.webSources.size()); ++i)
            domains.append(inputs.data.webSources.at(i).domain);
        inputs.data.siteIcons = m_look.favicons->firstIcons(domains);
    }
    if (card.collapsed.value_or(false))
        inputs.data.foldedCount = foldedCount(card);
    inputs.center = card.frame().center();
    // The height is the card's visual frame capped for the detail level.
    inputs.height = CanvasBands::capped(card.visualFrame(themeIDWord(theme.id)), detail).height();
    inputs.state = state;
    inputs.fresh = arrival;
    inputs.theme = theme;
    inputs.dealStyle = m_look.dealStyle;

    // A new view is made with the session clock and the repaint callback, and appear() starts its
    // entrance. An existing view changes only when its inputs are not sameAs the new ones, and
    // each such change counts in faceChanges().
    if (!shown.view) {
        shown.view = std::make_unique<CanvasCard>(std::move(inputs), m_session.clock(), m_repaint);
        shown.view->setReduceMotion(m_session.reduceMotion());
        shown.view->appear();
    } else if (!shown.view->inputs().sameAs(inputs)) {
        shown.view->setInputs(std::move(inputs));
        ++m_faceChanges;
    }
    // shown.state still holds the last frame's state here, since it is overwritten below. When
    // dimming flips on a card that already had an image, that image's key is kept to fade out
    // from.
    if (shown.state.dimmed != state.dimmed && shown.key)
        shown.fadeFrom = shown.key;
    shown.card = &card;
    shown.revision = m_scene.revision();
    shown.state = state;
    shown.fresh = arrival;
    shown.theme = theme;
    shown.dealStyle = m_look.dealStyle;
    shown.live = std::move(live);
    // Clearing the key makes paintCard work out the image key again from the new inputs.
    shown.key.reset();
    shown.shadows = shown.view->paper().shadows();
    return shown;
}

std::optional<BuildLive> WorldPainter::liveOf(const Card& card) const
{
    // Cards without a build have no live part.
    if (!card.build)
        return std::nullopt;
    return BuildLive::of(
        card, card.build->status, m_session.project(), m_look.builds, m_session.clock().now());
}

void WorldPainter::paintBuildMotion(QPainter& painter, const CanvasCard& view, const View& frame)
{
    const QUuid id = view.inputs().data.id;
    // Cards that left the view while working leave their record behind: it stays small.
    if (m_rowsCame.size() > 256) {
        m_rowsCame.clear();
        m_trails.clear();
    }
    // Below full detail, or once the card stops working, its records are dropped, so that working
    // again starts from fresh records.
    if (view.inputs().state.lod != LOD::Full || !BuildMotion::working(view.layout())) {
        m_rowsCame.remove(id);
        m_trails.remove(id);
        return;
    }
    m_workingCards = true;
    const bool still = m_session.reduceMotion();
    BuildMotion::Moment moment;
    // The frame clock in seconds: a now of 2,500 ms gives 2.5.
    moment.seconds = double(frame.now) / 1000.0;
    moment.now = m_session.clock().now();
    moment.reduceMotion = still;
    // The rows a card shows when it comes into view are already there; later ones come in.
    const auto known = m_rowsCame.constFind(id);
    // On a card's first working frame (no record yet), its rows count as already there; later rows
    // get arrival times and come in.
    moment.rowsCame
        = BuildMotion::arrivals(view.layout(), known != m_rowsCame.cend() ? *known : QHash<QString, double>(),
            moment.seconds, known == m_rowsCame.cend());
    BuildMotion::Trail trail = BuildMotion::departures(view.layout(), m_trails.value(id), moment.seconds);
    moment.leaving = trail.leaving;
    m_trails.insert(id, std::move(trail));
    // Either rows still moving or rows still arriving keep frames coming.
    if (BuildMotion::moving(view.layout(), still) || BuildMotion::rowsArriving(view.layout(), moment))
        m_liveCards = true;
    BuildMotion::paint(painter, view.layout(), moment);
    // Stored after painting, so the next frame sees the arrival times that this frame added.
    m_rowsCame.insert(id, std::move(moment.rowsCame));
}

void WorldPainter::siteIconArrived(const QString& domain)
{
    for (auto& [id, shown] : m_cardViews) {
        if (!shown.view)
            continue;
        const QList<WebSource>& sources = shown.view->inputs().data.webSources;
        for (qsizetype i = 0; i < std::min<qsizetype>(3, sources.size()); ++i) {
            if (sources.at(i).domain == domain) {
                // Clearing the card pointer fails the identity check in cardView, so that face is
                // made again with the new icon on the next frame.
                shown.card = nullptr; // the next frame makes its face again
                break;
            }
        }
    }
}

void WorldPainter::paintCard(QPainter& painter, const Card& card, ShownCard& shown, const View& frame)
{
    CanvasCard& view = *shown.view;
    // Recorded before any early return, so a card laid out but skipped below still keeps its view.
    m_shownViews.insert(card.id);
    // The exact comparison holds once the fade has reached its end, 1 when dimmed and 0 when not;
    // from then on the old image is no longer drawn beneath.
    if (m_cardDims.level(card.id, shown.state.dimmed, fadeClock(m_session))
        == (shown.state.dimmed ? 1.0 : 0.0))
        shown.fadeFrom.reset();
    const QSizeF offset = dragOffsetOf(m_session.view().dragOffsets(), card.id);
    // The drawn place is the stored frame shifted by the live drag offset; the height comes from
    // the face's layout, not the card.
    const QPointF topLeft = card.frame().topLeft() + QPointF(offset.width(), offset.height());
    const QRectF rect(topLeft, QSizeF(card.width, view.height()));

    painter.save();
    // A card painted live bypasses the image cache and its shadows; its motion transform and
    // opacity are stacked on the painter's own.
    if (view.needsDirectPaint()) {
        // A card whose reveal, typing, motion or press runs is painted live.
        m_liveCards = true;
        painter.translate(topLeft);
        painter.setTransform(view.motionTransform(), true);
        painter.setOpacity(painter.opacity() * view.motionOpacity());
        view.paint(painter);
        paintBuildMotion(painter, view, frame);
        painter.restore();
        return;
    }
    // A card laid out beyond the edges of the view (the cull rectangle reaches well
    // past them) keeps its view but draws nothing.
    if (!rect.adjusted(-offViewMargin, -offViewMargin, offViewMargin, offViewMargin)
             .intersects(m_paintArea)) {
        // The margin makes room for shadows and marks that reach outside the card's frame.
        painter.restore();
        return;
    }
    const double radius = m_look.theme.radius;
    QList<CardImageCache::Shadow> shadows;
    shadows.reserve(shown.shadows.size());
    for (const CardPaper::Shadow& shadow : std::as_const(shown.shadows))
        shadows.append(CardImageCache::Shadow { shadow.color, shadow.blur, shadow.offset, radius });
    // Shadows use the theme's radius and are drawn at the device scale, camera scale × dpr.
    m_images.drawShadows(painter, rect, shadows, frame.camera.scale * frame.dpr, frame.settled);
    // The key depends on hover too, which changes without new inputs.
    const quint64 hoverKey
        = qHashMulti(0, view.hovering(), int(view.hovered().kind), view.hovered().index, frame.dpr);
    // The key is made again only when cardView cleared it or when hover, or the dpr folded into
    // hoverKey, changed; imageKey also depends on dpr.
    if (!shown.key || shown.hoverKey != hoverKey) {
        shown.key = imageKey(view, frame.dpr);
        shown.hoverKey = hoverKey;
    }
    const double margin = CardImage::margin();
    // The image target reaches CardImage::margin() past the card on each side.
    paintCardImage(painter, card, shown, rect.adjusted(-margin, -margin, margin, margin), frame);
    // The pending dots are drawn after this in card-local coordinates, over the image.
    painter.translate(topLeft);
    for (const CanvasCard::Dot& dot : view.pendingDots()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot.color);
        painter.drawEllipse(dot.rect);
    }
    paintBuildMotion(painter, view, frame);
    painter.restore();
}

void WorldPainter::paintCardImage(
    QPainter& painter, const Card& card, ShownCard& shown, const QRectF& target, const View& frame)
{
    const double scale = frame.camera.scale;
    const CanvasCard& view = *shown.view;
    // The cache calls this only when it has no image for the key, passing the bucket to render at.
    auto render = [&](int bucket) { return CardImage::render(view, bucket, frame.dpr).image(); };
    if (!shown.fadeFrom) {
        m_images.draw(painter, card.id, *shown.key, target, scale, frame.settled, render);
        return;
    }
    // While its dimming fades the card shows its image from before under the new one;
    // the new one's opacity is how far the fade has come.
    const double level = m_cardDims.level(card.id, shown.state.dimmed, fadeClock(m_session));
    // reached runs from 0 to 1 whichever way the dimming goes: while undimming at level 0.25, the
    // new image shows at 0.75.
    const double reached = shown.state.dimmed ? level : 1 - level;
    // When the old image is not kept, the new one is drawn at full opacity with nothing under it.
    const bool under = m_images.drawKept(painter, card.id, *shown.fadeFrom, target, scale);
    const double opacity = painter.opacity();
    if (under)
        painter.setOpacity(opacity * reached);
    m_images.draw(painter, card.id, *shown.key, target, scale, frame.settled, render);
    // The painter's opacity is restored so later cards are not drawn faded.
    painter.setOpacity(opacity);
}

void WorldPainter::paintMarquee(QPainter& painter, const QRectF& rect) const
{
    const DeckTheme& theme = m_look.theme;
    painter.save();
    // A faint ink wash under a 1-wide dashed outline, 4 on and 3 off.
    painter.fillRect(rect, MarkPath::faded(theme.ink, 0.04));
    QPen pen(MarkPath::faded(theme.ink, 0.35), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({ 4, 3 });
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

void WorldPainter::paintDropHighlight(QPainter& painter, const QRectF& view) const
{
    const DeckTheme& theme = m_look.theme;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in view coordinates, not world points: an outline inset 12 from every edge.
    const QRectF outline = view.adjusted(12, 12, -12, -12);
    QPen pen(MarkPath::faded(Brand::copper, 0.6), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // With a 2-wide pen this is 6 on and 5 off.
    pen.setDashPattern({ 6.0 / 2, 5.0 / 2 }); // in pen widths
    painter.strokePath(SmoothRect::path(outline, 14), pen);

    const QString label = QStringLiteral("Drop to bring this in as a source");
    const QFont font = Chrome::label();
    const QFontMetricsF metrics(font);
    const QSizeF text(metrics.horizontalAdvance(label), metrics.height());
    // The label's capsule is the text plus 14 of padding on each side and 8 above and below.
    const QSizeF capsule(text.width() + 28, text.height() + 16);
    // It is centred across the view, with its bottom 30 above the view's bottom.
    const QRectF box(view.width() / 2.0 - capsule.width() / 2, view.height() - 30 - capsule.height(),
        capsule.width(), capsule.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.card);
    // A corner radius of half the capsule's height makes its ends round.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(font);
    painter.setPen(theme.ink);
    painter.drawText(box, Qt::AlignCenter, label);
    painter.restore();
}

} // namespace qh
