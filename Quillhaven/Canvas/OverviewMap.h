#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Layout/CubicCurve.h"
#include "Model/Camera.h"
#include "Model/Project.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QSizeF>

#include <optional>

class QPainter;

namespace qh {

class CellGrid;

// The deck drawn as a map when the table is zoomed far out (below 0.2): every child of
// the starting card heads a tinted branch region, cards are small rounded rectangles
// with a branch band, tree edges are curves and bridge links dotted lines, the larger
// regions carry their title and card count, and the selection is outlined. It takes no
// pointer input.
//
// What does not change with the selection (regions, edges, links, cards and their
// titles) is drawn into one image of the view, kept while the deck's revision, the
// scale, the theme, the size and the pixel ratio stay. A pan moves its pixels by whole
// pixels and draws only the strips that came into view. A single new scale is drawn
// straight onto the view, and kept again once the scale holds; while the camera keeps
// zooming, the kept image is drawn stretched to the new scale (the edges a zoom out
// uncovers drawn straight), and drawn anew, crisp, once the camera rests. Region labels
// and the outlines go on top every frame.
class OverviewMap {
public:
    struct Region {
        qint64 branch = 0;
        QRectF rect; // world points: the members' stored frames, grown by 70
        QString title;
        int count = 0; // members, the heading card included

        bool operator==(const Region&) const = default;
    };

    // A card's tree edge as the map draws it: the curve between the parent's and the
    // card's visual frames, and the union of their stored frames it is culled by.
    struct TreeEdge {
        QUuid parent;
        CubicCurve curve;
        QRectF span;
        qint64 branch = 0;
    };
    // Nothing for a card without a parent in the deck.
    static std::optional<TreeEdge> treeEdge(
        const Project& project, const Card& child, const QString& themeName);

    // One region per child of the starting card, by ascending serial; its members are
    // the child and its descendants that are not hidden by a collapse.
    static QList<Region> regions(const Project& project, const QSet<QUuid>& hidden);
    static QList<Region> regions(const Project& project)
    {
        return regions(project, project.hiddenByCollapse());
    }
    // The smallest region containing the world point (the first of equal areas).
    static std::optional<QRectF> regionAt(QPointF world, const QList<Region>& regions);
    static std::optional<QRectF> regionAt(QPointF world, const Project& project)
    {
        return regionAt(world, regions(project));
    }

    // How far the map has faded in: 0.35 at scale 0.2, 1 from about 0.1545 down.
    static double fade(double scale);
    // Whether card titles are written at this scale.
    static bool showsTitles(double scale);
    // "1 card", "7 cards".
    static QString countText(int count);

    // What one drawing reads.
    struct Frame {
        const Project* project = nullptr;
        const QSet<QUuid>* hidden = nullptr;
        const QList<Region>* regions = nullptr;
        // The cards by stored frame, to find those in view without walking the deck;
        // none walks every card.
        const CellGrid* cards = nullptr;
        // The tree edges by child id under the union of both stored frames; none walks
        // every card.
        const CellGrid* edges = nullptr;
        // The tree edges and the cards' visual frames as the scene keeps them between
        // frames, by child and card id; without them each is worked out per frame.
        const QHash<QUuid, TreeEdge>* treeEdges = nullptr;
        const QHash<QUuid, QRectF>* visualFrames = nullptr;
        // The starting card's id as the scene keeps it (null for none); without it the
        // deck is searched.
        const QUuid* rootID = nullptr;
        Camera camera;
        QSizeF viewport;
        QSet<QUuid> selection;
        std::optional<QUuid> focusID;
        DeckTheme theme;
        // The deck's revision as the scene counts it, bumped by every change to its cards
        // or links. Without one nothing is kept between frames.
        std::optional<qint64> revision;
        // Whether the camera is still on its way; a zoom then stretches the kept image.
        bool moving = false;
    };

    void paint(QPainter& painter, const Frame& frame);

    // Lets the kept image go, as when the table no longer shows the map.
    void dropLayer()
    {
        m_layer.reset();
        m_stretched = false;
    }
    // How many times the kept image has been drawn whole; for tests.
    quint64 layerBuilds() const { return m_layerBuilds; }
    // Whether the last frame drew the kept image stretched to a scale it was not drawn
    // for, to be drawn anew once the camera rests.
    bool stretched() const { return m_stretched; }

private:
    struct Mapping;
    struct Drawing;
    // How a frame shows what does not change with the selection.
    enum class Placed {
        Kept, // the kept image, as it was, scrolled or drawn anew
        Straight, // drawn straight onto the view
        Stretched, // the kept image at the scale it was drawn for, stretched
    };
    // Makes the kept image match the frame, or says how else the frame is drawn.
    Placed placeLayer(const Frame& frame, double opacity, double dpr);
    // Whether the kept image, drawn for another scale, can stand in for this frame's.
    bool stretches(const Frame& frame, double opacity, double dpr) const;
    void buildLayer(const Frame& frame, double opacity, double dpr);
    void scrollLayer(const Frame& frame, QPoint shift);
    // Draws the kept image stretched from its scale to the frame's, and straight what a
    // zoom out uncovers around it.
    void paintStretched(QPainter& painter, const Frame& frame, const Mapping& map);
    // Draws the part of the kept image whose top left lies at a pixel of it; after the
    // whole image, the sprites and titles it did not use are dropped.
    void paintPart(const Frame& frame, QImage& image, QPoint at, bool whole);
    void paintLayer(
        QPainter& painter, const Frame& frame, const Mapping& map, const QRectF& area, bool whole);
    void paintRegions(QPainter& painter, const Drawing& drawing);
    void paintTreeEdges(QPainter& painter, const Drawing& drawing);
    void paintBridges(QPainter& painter, const Drawing& drawing);
    void paintCards(QPainter& painter, const Drawing& drawing, bool whole);
    void paintTitles(QPainter& painter, const Drawing& drawing);
    void paintLabels(QPainter& painter, const Frame& frame, const Mapping& map, const QRectF& area);
    void paintRegionLabels(QPainter& painter, const Frame& frame, const Mapping& map, const QRectF& area);
    void paintRootTitle(QPainter& painter, const Frame& frame, const Mapping& map);
    void paintOutlines(QPainter& painter, const Frame& frame, const Mapping& map, const QRectF& area);
    const QFont& displayFont(double size);
    // Drops the entries not drawn in the frame just painted.
    template<typename Cache>
    void prune(Cache& cache)
    {
        for (auto it = cache.begin(); it != cache.end();)
            it = it->frame == m_frameNumber ? std::next(it) : cache.erase(it);
    }

    QHash<int, QFont> m_fonts; // display fonts by size in quarter points

    // Cards painted once per look and size in pixels, and titles laid out once per
    // card and size; both live while they are drawn.
    static constexpr int spritePad = 1; // pixels around a sprite for its stroke
    struct SpriteKey {
        int kind = 0; // plain, the person's, the root
        int branch = 0;
        bool kept = false;
        QSize size;
        bool operator==(const SpriteKey&) const = default;
    };
    friend size_t qHash(const SpriteKey& key, size_t seed)
    {
        return qHashMulti(seed, key.kind, key.branch, key.kept, key.size.width(), key.size.height());
    }
    struct Sprite {
        QImage image;
        quint64 frame = 0;
    };
    struct Title {
        QImage image;
        size_t key = 0;
        quint64 frame = 0;
    };
    QHash<SpriteKey, Sprite> m_sprites;
    size_t m_spriteStyle = 0;
    QHash<QUuid, Title> m_titles;
    quint64 m_frameNumber = 0;

    struct Layer {
        QImage image;
        qint64 revision = 0;
        double scale = 0;
        DeckTheme theme;
        QSizeF viewport;
        double dpr = 0;
        double opacity = 0;
        Camera camera; // where the image is drawn for, on whole pixels from the first
    };
    std::optional<Layer> m_layer;
    std::optional<double> m_lastScale; // of the frame before
    int m_zoomFrames = 0; // frames in a row, this one included, each at a new scale
    bool m_stretched = false;
    quint64 m_layerBuilds = 0;
};

} // namespace qh
