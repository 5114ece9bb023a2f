/*
 * Builds the connector data the table draws: one EdgeData per tree edge, pending slot, gathered
 * pair and deck link, each a cubic curve from ConnectorGeometry between two frames. All four
 * families read the same session state: the project's cards and links, the view's drag offsets,
 * focus and family, and the dealing state's fresh, pending and gathering lists. The hidden set and
 * the optional replay set decide which cards may take part; with no replay set every card counts
 * as shown. A builder returns nothing rather than a partial edge, and all() joins the families in
 * drawing order.
 */
#include "Canvas/CanvasEdges.h"

#include "Layout/ConnectorGeometry.h"
#include "Session/ProjectSession.h"

namespace qh {

namespace {

// With no replay set every id passes; with one, only its members do.
bool shownIn(const std::optional<QSet<QUuid>>& replay, const QUuid& id)
{
    return !replay || replay->contains(id);
}

// Copies only the four control points; id, colour, kind and the flags are left for the caller to
// fill in.
EdgeData edgeFrom(const CubicCurve& curve)
{
    EdgeData edge;
    edge.p0 = curve.p0;
    edge.c1 = curve.c1;
    edge.c2 = curve.c2;
    edge.p3 = curve.p3;
    return edge;
}

QColor withAlpha(QColor color, double alpha)
{
    // Scales the colour's own alpha rather than replacing it: an ink at alpha 0.8 with 0.75 ends
    // at 0.6.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

CanvasEdges::CanvasEdges(const ProjectSession& session, const DeckTheme& theme, LOD detail)
    : m_session(session)
    , m_theme(theme)
    , m_themeName(themeIDWord(theme.id))
    , m_detail(detail)
{
}

QRectF CanvasEdges::frame(const Card& card) const
{
    // The live drag offset is added before the height cap, so a connector follows a card while it
    // is being dragged.
    QRectF rect = card.visualFrame(m_themeName);
    const auto offset = m_session.view().dragOffsets().constFind(card.id);
    if (offset != m_session.view().dragOffsets().constEnd())
        rect.translate(offset->width(), offset->height());
    return CanvasBands::capped(rect, m_detail);
}

bool CanvasEdges::familyDims(const QUuid& a, const QUuid& b) const
{
    const QSet<QUuid>& family = m_session.view().family();
    // Dimming applies only while a focus family is set, and an edge stays lit only when both its
    // ends are in that family; an empty family dims nothing.
    return !family.isEmpty() && !(family.contains(a) && family.contains(b));
}

QUuid CanvasEdges::ringId(const QUuid& from)
{
    // Flips bits in the first and last bytes, so the same card always yields the same ring id, and
    // that id differs from the card's own id, which its tree edge uses.
    QByteArray bytes = from.toRfc4122();
    bytes[0] = char(bytes[0] ^ 0x5A);
    bytes[15] = char(bytes[15] ^ 0x5A);
    return QUuid::fromRfc4122(bytes);
}

std::optional<EdgeData> CanvasEdges::tree(const Card& child, const QRectF& visible, const QSet<QUuid>& hidden,
    const std::optional<QSet<QUuid>>& replay) const
{
    // A card without a parent has no tree edge.
    if (!child.parentID)
        return std::nullopt;
    const Card* parent = m_session.project().cards.find(*child.parentID);
    // A parent id missing from the deck, or either end hidden or left out of the replay, drops the
    // edge.
    if (!parent || hidden.contains(child.id) || !shownIn(replay, child.id) || hidden.contains(parent->id)
        || !shownIn(replay, parent->id))
        return std::nullopt;
    const QRectF from = frame(*parent);
    const QRectF to = frame(child);
    // Culls by the union of both frames, so an edge between two off-screen cards whose span
    // crosses the visible area still draws.
    if (!from.united(to).intersects(visible))
        return std::nullopt;
    std::optional<double> fromY;
    // For a card dealt through a door, the curve leaves the parent at that door's anchor, measured
    // down from the frame's top; with no anchor found, fromY stays empty and the curve uses its
    // default.
    if (child.viaDoorID) {
        if (const std::optional<double> anchor
            = m_session.anchors().door(*parent, *child.viaDoorID, m_themeName))
            fromY = from.top() + *anchor;
    }
    EdgeData edge = edgeFrom(ConnectorGeometry::curve(from, to, fromY, std::nullopt, 0.5));
    edge.id = child.id;
    // Cards of User origin draw in the theme's ink at 0.75 of its alpha; every other card takes
    // its branch's colour.
    edge.color
        = child.origin == CardOrigin::User ? withAlpha(m_theme.ink, 0.75) : m_theme.branch(int(child.branch));
    edge.kind = EdgeData::Kind::Path;
    edge.dimmed = familyDims(child.id, parent->id);
    const auto fresh = m_session.dealing().fresh().constFind(child.id);
    // Fresh only while the card is in the fresh list and not yet marked as streamed.
    edge.fresh = fresh != m_session.dealing().fresh().constEnd() && !fresh->streamed;
    edge.seed = EdgeData::seedOf(child.id);
    return edge;
}

std::optional<EdgeData> CanvasEdges::slot(
    const PendingSlot& slot, const QSet<QUuid>& hidden, const std::optional<QSet<QUuid>>& replay) const
{
    const Card* parent = m_session.project().cards.find(slot.parentID);
    // Slots are never culled by the visible area; only a missing, hidden or unreplayed parent
    // drops one.
    if (!parent || hidden.contains(parent->id) || !shownIn(replay, parent->id))
        return std::nullopt;
    const QRectF from = frame(*parent);
    std::optional<double> fromY;
    // Only a Door slot leaves at a door anchor; any other slot kind leaves at the curve's default.
    if (const auto* door = std::get_if<PendingSlot::Door>(&slot.kind)) {
        if (const std::optional<double> anchor = m_session.anchors().door(*parent, door->doorID, m_themeName))
            fromY = from.top() + *anchor;
    }
    EdgeData edge = edgeFrom(ConnectorGeometry::curve(from, slot.rect, fromY, std::nullopt, 0.5));
    edge.id = slot.id;
    // A negative branch means no branch colour, so the slot draws in ink at 0.55 of its alpha.
    edge.color = slot.branch < 0 ? withAlpha(m_theme.ink, 0.55) : m_theme.branch(int(slot.branch));
    // A slot that already has a preview draws as a solid path, otherwise as a pending edge.
    edge.kind = slot.preview ? EdgeData::Kind::Path : EdgeData::Kind::Pending;
    // Slot edges never dim and always count as fresh.
    edge.dimmed = false;
    edge.fresh = true;
    edge.seed = EdgeData::seedOf(slot.id);
    return edge;
}

QList<EdgeData> CanvasEdges::ring() const
{
    QList<EdgeData> edges;
    const QList<QUuid>& gathered = m_session.dealing().gathering();
    const qsizetype n = gathered.size();
    if (n < 2)
        return edges;
    // Two gathered cards make a single edge; three or more close into a ring with the last card
    // joined back to the first: with four, the pairs are 0-1, 1-2, 2-3 and 3-0.
    const qsizetype pairs = n == 2 ? 1 : n;
    for (qsizetype i = 0; i < pairs; ++i) {
        const Card* a = m_session.project().cards.find(gathered[i]);
        const Card* b = m_session.project().cards.find(gathered[(i + 1) % n]);
        // A gathered id with no card in the deck skips only the pairs it is part of.
        if (!a || !b)
            continue;
        EdgeData edge
            = edgeFrom(ConnectorGeometry::curve(frame(*a), frame(*b), std::nullopt, std::nullopt, 0.3));
        // The id comes from the pair's first card, and each card starts one pair at most, so the
        // ring's ids are distinct.
        edge.id = ringId(a->id);
        edge.color = m_theme.ink;
        edge.kind = EdgeData::Kind::Synthesis;
        edge.fresh = true;
        edge.seed = EdgeData::seedOf(edge.id);
        edges.append(edge);
    }
    return edges;
}

std::optional<EdgeData> CanvasEdges::link(const Link& link, const QRectF& visible, const QSet<QUuid>& hidden,
    const std::optional<QSet<QUuid>>& replay) const
{
    const Card* from = m_session.project().cards.find(link.from);
    const Card* to = m_session.project().cards.find(link.to);
    if (!from || !to || hidden.contains(from->id) || hidden.contains(to->id) || !shownIn(replay, from->id)
        || !shownIn(replay, to->id))
        return std::nullopt;
    const std::optional<QUuid>& focus = m_session.view().focusID();
    // A synthesis link shows only while its target card holds the focus.
    if (link.kind == LinkKind::Synthesis && focus != to->id)
        return std::nullopt;
    const QRectF fromFrame = frame(*from);
    const QRectF toFrame = frame(*to);
    if (!fromFrame.united(toFrame).intersects(visible))
        return std::nullopt;
    EdgeData edge = edgeFrom(ConnectorGeometry::curve(fromFrame, toFrame, std::nullopt, std::nullopt, 0.42));
    edge.id = link.id;
    edge.color = m_theme.ink;
    // Freshness is read once and used both for a bridge's dimming and for the edge's fresh flag.
    const bool fresh = m_session.dealing().freshLinks().contains(link.id);
    switch (link.kind) {
    case LinkKind::User:
        edge.kind = EdgeData::Kind::User;
        edge.dimmed = familyDims(from->id, to->id);
        break;
    case LinkKind::Bridge:
        edge.kind = EdgeData::Kind::Bridge;
        // A bridge touching the focused card never dims; any other bridge dims when the family
        // dims it or when it is not fresh.
        edge.dimmed = focus == from->id || focus == to->id ? false : familyDims(from->id, to->id) || !fresh;
        break;
    case LinkKind::Synthesis:
        edge.kind = EdgeData::Kind::Synthesis;
        edge.dimmed = familyDims(from->id, to->id);
        break;
    }
    edge.fresh = fresh;
    edge.seed = EdgeData::seedOf(link.id);
    return edge;
}

QList<EdgeData> CanvasEdges::all(
    const QRectF& visible, const QSet<QUuid>& hidden, const std::optional<QSet<QUuid>>& replay) const
{
    QList<EdgeData> edges;
    // Walks every card, slot and link, so its cost grows with the whole deck rather than with what
    // is visible.
    for (const Card& card : m_session.project().cards)
        if (auto edge = tree(card, visible, hidden, replay))
            edges.append(*edge);
    for (const PendingSlot& pending : m_session.dealing().pending())
        if (auto edge = slot(pending, hidden, replay))
            edges.append(*edge);
    edges.append(ring());
    for (const Link& each : m_session.project().links)
        if (auto edge = link(each, visible, hidden, replay))
            edges.append(*edge);
    return edges;
}

} // namespace qh
