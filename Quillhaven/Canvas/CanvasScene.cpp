/*
 * Keeps the table's spatial indexes in step with the deck. sync compares each new project with the
 * previous one. A first run or a theme change rebuilds every card entry; otherwise only cards that
 * differ are placed again, together with the tree edges of those cards and their children and the
 * links at them. The link index is rebuilt whole whenever the link list differs. A card change
 * also recomputes the hidden set and root, any change drops the lazy region cache and raises the
 * revision, and queries then read only the grids.
 */
#include "Canvas/CanvasScene.h"

#include "Model/CardTree.h"

#include <algorithm>

namespace qh {

// Gives the bound for edges and links: the stored frame united with the visual frame that
// placeCard recorded, or one computed now for a card not placed yet.
QRectF CanvasScene::reach(const Card& card) const
{
    // The visual frame as placed with the card, which is placed before its edges are.
    const auto placed = m_visualFrames.constFind(card.id);
    return card.frame().united(placed != m_visualFrames.constEnd() ? *placed : card.visualFrame(m_themeName));
}

void CanvasScene::placeCard(const Card& card)
{
    m_cards.insert(card.id, card.frame());
    m_visualFrames.insert(card.id, card.visualFrame(m_themeName));
}

void CanvasScene::removeCard(const QUuid& id)
{
    m_cards.remove(id);
    m_visualFrames.remove(id);
    // Only the entry keyed by this card as child goes; the edges of its children are placed again
    // by sync, which removes them once their parent is missing.
    m_edges.remove(id);
    m_treeEdges.remove(id);
}

void CanvasScene::placeTreeEdge(const QUuid& childId)
{
    const Card* child = m_project.cards.find(childId);
    const Card* parent = child && child->parentID ? m_project.cards.find(*child->parentID) : nullptr;
    // A card without a parent in the deck, or one no longer in the deck, has no tree edge, and any
    // old entry is dropped.
    if (!parent) {
        m_edges.remove(childId);
        m_treeEdges.remove(childId);
        return;
    }
    // The edge's bound covers both cards, so moving either one means placing the edge again.
    m_edges.insert(childId, reach(*child).united(reach(*parent)));
    m_treeEdges.insert(childId, *OverviewMap::treeEdge(m_project, *child, m_themeName));
}

void CanvasScene::placeLink(const Link& link)
{
    const Card* from = m_project.cards.find(link.from);
    const Card* to = m_project.cards.find(link.to);
    // A link with a missing end stays out of the grid.
    if (!from || !to) {
        m_links.remove(link.id);
        return;
    }
    m_links.insert(link.id, reach(*from).united(reach(*to)));
}

void CanvasScene::rebuildLinks()
{
    m_links.clear();
    m_linksAt.clear();
    for (const Link& link : m_project.links) {
        placeLink(link);
        m_linksAt[link.from].append(link.id);
        // A link from a card to itself is listed once at that card, so moving the card places it
        // only once.
        if (link.to != link.from)
            m_linksAt[link.to].append(link.id);
    }
}

void CanvasScene::unlinkChild(const QUuid& childId, const std::optional<QUuid>& parent)
{
    if (!parent)
        return;
    const auto found = m_children.find(*parent);
    if (found == m_children.end())
        return;
    found->removeAll(childId);
    if (found->isEmpty())
        m_children.erase(found);
}

bool CanvasScene::sync(const Project& project, const QString& themeName)
{
    const bool themeChanged = themeName != m_themeName;
    // A scene not started yet, or one drawn in a new theme, counts as changed in both cards and
    // links so that everything is built.
    const bool cardsChanged
        = !m_started || themeChanged || project.cards.contents() != m_project.cards.contents();
    const bool linksChanged = !m_started || themeChanged || project.links != m_project.links;
    if (!cardsChanged && !linksChanged) {
        // Nothing the indexes hold differs, but the new value is still kept, so project() and the
        // next diff see it.
        m_project = project;
        return false;
    }

    // The old deck is kept for the diff below.
    const Project before = m_project;
    m_project = project;
    m_themeName = themeName;

    if (!m_started || themeChanged) {
        m_cards.clear();
        m_edges.clear();
        m_treeEdges.clear();
        m_visualFrames.clear();
        m_children.clear();
        m_cards.reserve(m_project.cards.size());
        m_edges.reserve(m_project.cards.size());
        m_visualFrames.reserve(m_project.cards.size());
        m_treeEdges.reserve(m_project.cards.size());
        for (const Card& card : m_project.cards) {
            placeCard(card);
            if (card.parentID)
                m_children[*card.parentID].append(card.id);
        }
        // Tree edges are placed only after every card is, because an edge's bound reads the placed
        // visual frames of both its cards.
        for (const Card& card : m_project.cards)
            placeTreeEdge(card.id);
    } else if (cardsChanged) {
        QSet<QUuid> touched; // cards whose tree edge must be placed again
        QSet<QUuid> moved; // cards whose links must be placed again
        for (const Card& card : m_project.cards) {
            const Card* old = before.cards.find(card.id);
            if (old == &card)
                continue; // the same shared value: unchanged
            if (old && *old == card)
                continue;
            placeCard(card);
            // A new card, or one given a new parent, moves between children lists: out of the old
            // parent's list and into the new one's.
            if (!old || old->parentID != card.parentID) {
                if (old)
                    unlinkChild(card.id, old->parentID);
                if (card.parentID)
                    m_children[*card.parentID].append(card.id);
            }
            touched.insert(card.id);
            // The children's edges end at this card, so they are placed again too.
            for (const QUuid& child : m_children.value(card.id))
                touched.insert(child);
            moved.insert(card.id);
        }
        // Cards gone from the deck leave every index; their children's edges are placed again,
        // which drops them now that the parent is missing.
        for (const Card& old : before.cards) {
            if (m_project.cards.contains(old.id))
                continue;
            removeCard(old.id);
            unlinkChild(old.id, old.parentID);
            for (const QUuid& child : m_children.value(old.id))
                touched.insert(child);
            moved.insert(old.id);
        }
        for (const QUuid& id : std::as_const(touched))
            placeTreeEdge(id);
        // When the link list itself changed, rebuildLinks below places every link anyway, so this
        // per-card pass is skipped.
        if (!linksChanged)
            for (const QUuid& id : std::as_const(moved))
                for (const QUuid& linkId : m_linksAt.value(id))
                    for (const Link& link : m_project.links)
                        if (link.id == linkId)
                            placeLink(link);
    }
    if (linksChanged)
        rebuildLinks();

    if (cardsChanged) {
        // Collapse state lives on cards, so the hidden set and root are recomputed only when cards
        // changed.
        m_hidden = m_project.hiddenByCollapse();
        // The starting card of lowest serial, as Project::root picks it, without a copy.
        const Card* root = nullptr;
        for (const Card& card : m_project.cards)
            if (card.origin == CardOrigin::Root && (!root || CardTree::serialOrder(&card, root)))
                root = &card;
        m_rootID = root ? root->id : QUuid();
    }
    // Regions are made again on the next call to regions().
    m_regions.reset();
    m_started = true;
    ++m_revision;
    return true;
}

const QList<OverviewMap::Region>& CanvasScene::regions()
{
    // The cache holds until the next sync that changes something.
    if (!m_regions)
        m_regions = OverviewMap::regions(m_project, m_hidden);
    return *m_regions;
}

QList<const Card*> CanvasScene::cardsIn(const QRectF& area, const std::optional<QSet<QUuid>>& replay) const
{
    QList<const Card*> shown;
    // The grid returns candidates by stored frame; hidden cards, cards outside a replay set and
    // ids not in the deck are dropped.
    for (const QUuid& id : m_cards.query(area)) {
        if (m_hidden.contains(id) || (replay && !replay->contains(id)))
            continue;
        if (const Card* card = m_project.cards.find(id))
            shown.append(card);
    }
    // Callers get ascending serial whatever order the grid yields; the stable sort keeps the
    // grid's order among equal serials.
    std::stable_sort(
        shown.begin(), shown.end(), [](const Card* a, const Card* b) { return a->serial < b->serial; });
    return shown;
}

} // namespace qh
