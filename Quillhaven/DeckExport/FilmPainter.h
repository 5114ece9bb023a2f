#pragma once

#include "DeckExport/ReplayPlan.h"
#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/DeckTheme.h"

#include <QHash>
#include <QImage>
#include <QSet>

namespace qh {

// Paints the steps of a replay plan as ReplayFrame paints them, without walking the
// deck per frame: the shown cards and their connectors are kept as two images at the
// camera's √2 scale bucket, grown by one card after each entrance and remade when the
// bucket changes or the cards outgrow them. A frame draws the connector image, the
// entering card's connectors, the card image, the entering card, and the starting card
// again when it has the higher serial.
class FilmPainter {
public:
    FilmPainter(Project project, ReplayPlan plan, DeckTheme theme, ConnectionStyle style);

    const ReplayPlan& plan() const { return m_plan; }
    // The frame of a step; steps must come in the plan's order, or the layers are remade.
    QImage paint(const ReplayPlan::Step& step);
    // How often the layers were painted afresh from every shown card.
    int remakes() const { return m_remakes; }

private:
    void remake(int shown, int bucket, const QRectF& camera);
    void addCard(int index);
    void paintEdgesOf(QPainter& painter, int index, int shown) const;
    bool shownAt(const QUuid& id, int shown) const;
    QRectF drawnFrame(int index) const;

    Project m_project;
    ReplayPlan m_plan;
    DeckTheme m_theme;
    ConnectionStyle m_style;
    QHash<QUuid, int> m_indexOf; // card id to its place in the order
    QHash<QUuid, QList<int>> m_children; // parent id to the places of its cards

    int m_bucket = 1000;
    double m_scale = 1;
    QRectF m_region; // table points the layers cover
    QImage m_cards;
    QImage m_edges;
    int m_layered = 0; // cards of the order painted into the layers
    int m_remakes = 0;
};

} // namespace qh
