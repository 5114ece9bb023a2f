#pragma once

#include "Canvas/CellGrid.h"
#include "Canvas/OverviewMap.h"
#include "Model/Project.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace qh {

// What the table knows of the open deck between frames, kept up to date by diffing
// each new deck with the last: a card whose entry is the very same shared value as
// before is unchanged, so an edit of one card touches that card, its tree edges and its
// links. It indexes cards by stored frame, tree edges (by child id) and links (by link
// id) under the union of their cards' frames, in cells of 600 points, and keeps the
// hidden set and the overview's regions per revision, and what the overview draws of
// each card and tree edge. A camera move only queries the indexes; nothing here walks
// the deck per frame.
class CanvasScene {
public:
    // Takes the new deck; themeName picks the visual frames. Returns whether anything
    // changed.
    bool sync(const Project& project, const QString& themeName);

    const Project& project() const { return m_project; }
    qint64 revision() const { return m_revision; }
    const QSet<QUuid>& hidden() const { return m_hidden; }

    const CellGrid& cards() const { return m_cards; }
    const CellGrid& edges() const { return m_edges; }
    const CellGrid& links() const { return m_links; }
    // The drawing of each tree edge for the overview, by child id, and each card's
    // visual frame, by id: made again only for the cards that changed.
    const QHash<QUuid, OverviewMap::TreeEdge>& treeEdges() const { return m_treeEdges; }
    const QHash<QUuid, QRectF>& visualFrames() const { return m_visualFrames; }
    // The starting card's id per revision; null without one.
    const QUuid& rootID() const { return m_rootID; }

    // The children of a card and the links at it, by id.
    QList<QUuid> childrenOf(const QUuid& id) const { return m_children.value(id); }
    QList<QUuid> linksAt(const QUuid& id) const { return m_linksAt.value(id); }

    // The overview's branch regions of this revision, made on first use.
    const QList<OverviewMap::Region>& regions();

    // The cards meeting a world rectangle, not hidden (nor outside the replay set when
    // there is one), in ascending serial.
    QList<const Card*> cardsIn(const QRectF& area, const std::optional<QSet<QUuid>>& replay) const;

private:
    QRectF reach(const Card& card) const;
    void placeCard(const Card& card);
    void removeCard(const QUuid& id);
    void placeTreeEdge(const QUuid& childId);
    void rebuildLinks();
    void placeLink(const Link& link);
    void unlinkChild(const QUuid& childId, const std::optional<QUuid>& parent);

    Project m_project;
    QString m_themeName;
    bool m_started = false;
    qint64 m_revision = 0;
    QSet<QUuid> m_hidden;
    CellGrid m_cards;
    CellGrid m_edges;
    CellGrid m_links;
    QHash<QUuid, OverviewMap::TreeEdge> m_treeEdges;
    QHash<QUuid, QRectF> m_visualFrames;
    QUuid m_rootID;
    QHash<QUuid, QList<QUuid>> m_children;
    QHash<QUuid, QList<QUuid>> m_linksAt;
    std::optional<QList<OverviewMap::Region>> m_regions;
};

} // namespace qh
