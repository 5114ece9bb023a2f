#pragma once

#include "Canvas/CanvasBands.h"
#include "Canvas/EdgeData.h"
#include "Design/Theme/DeckTheme.h"

#include <QList>
#include <QSet>

#include <optional>

namespace qh {

class ProjectSession;
struct Card;
struct Link;
struct PendingSlot;

// The connectors of the table, in four families drawn in this order: tree edges from
// each card's parent (leaving at the door the card was dealt through), edges to the
// slots of cards being dealt, the ring of cards gathered for a synthesis, and the
// deck's links. Every card frame is the theme's visual frame moved by the card's live
// drag offset and capped in height below full detail.
class CanvasEdges {
public:
    CanvasEdges(const ProjectSession& session, const DeckTheme& theme, LOD detail);

    // The frame a connector meets for a card.
    QRectF frame(const Card& card) const;

    // One connector of each family, or nothing when it is not drawn. Tree edges and
    // links are culled by the union of their two frames; slot and ring edges never.
    std::optional<EdgeData> tree(const Card& child, const QRectF& visible, const QSet<QUuid>& hidden,
        const std::optional<QSet<QUuid>>& replay) const;
    std::optional<EdgeData> slot(
        const PendingSlot& slot, const QSet<QUuid>& hidden, const std::optional<QSet<QUuid>>& replay) const;
    QList<EdgeData> ring() const;
    std::optional<EdgeData> link(const Link& link, const QRectF& visible, const QSet<QUuid>& hidden,
        const std::optional<QSet<QUuid>>& replay) const;

    // Every connector of the deck in drawing order, walking the whole deck; the table
    // itself asks the families for the candidates its index finds.
    QList<EdgeData> all(
        const QRectF& visible, const QSet<QUuid>& hidden, const std::optional<QSet<QUuid>>& replay) const;

    // The id of a ring edge, made from its first card's id.
    static QUuid ringId(const QUuid& from);

private:
    bool familyDims(const QUuid& a, const QUuid& b) const;

    const ProjectSession& m_session;
    DeckTheme m_theme;
    QString m_themeName;
    LOD m_detail;
};

} // namespace qh
