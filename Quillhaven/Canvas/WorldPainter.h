#pragma once

#include "Canvas/DimFades.h"
#include "Canvas/EdgeData.h"
#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/DealStyle.h"
#include "Design/Theme/DeckTheme.h"
#include "Faces/BuildMotion.h"
#include "Faces/CanvasCard.h"
#include "Faces/CardPaper.h"
#include "Faces/CardRenderState.h"
#include "Faces/LOD.h"
#include "Model/Camera.h"
#include "Session/CardEntrance.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QPainter;

namespace qh {

class BuildState;
class Favicons;

class CanvasScene;
class CardImageCache;
class ProjectSession;
class SlotItems;
class WorldItem;
struct Card;

// Paints the table under the camera above the overview's scale: the connectors, then
// the cards, slots, the draft and the synthesis backs in drawing order. Only what meets
// the cull rectangle is laid out, and a card settled in its look is drawn from its
// cached image. It keeps each shown card's face between frames, with what its last
// frame was made of, and lets a card go when it leaves the table.
class WorldPainter {
public:
    // How the table looks, as the person set it.
    struct Look {
        DeckTheme theme;
        ConnectionStyle connection = ConnectionStyle::Ink;
        DealStyle dealStyle = DealStyle::Gentle;
        bool deepByDefault = false;
        // Off where a live draft card lies over the draft.
        bool draftPaperShown = true;
        // The height at actual size of the own-door field open on a card, which its face
        // makes room for.
        double ownDoorFieldHeight = 0;
        // The program's site icons; none draws monograms.
        Favicons* favicons = nullptr;
        // The live builds, which working build cards show; none shows them from their
        // stored runs.
        const BuildState* builds = nullptr;
        // The snapshot a finished build card's page is shown from, once later runs have
        // moved its folder on; none shows every page from the folder as it is now.
        std::function<std::optional<QString>(const QUuid&)> pageVersion;
    };
    // Where one frame looks.
    struct View {
        Camera camera; // the camera drawn
        QSizeF viewport;
        QRectF cull;
        LOD detail = LOD::Full;
        double dpr = 1;
        bool settled = true; // whether cards are drawn at their own resolution
        qint64 now = 0; // the table's clock in milliseconds
    };

    // repaint asks for another frame, as a card's face does when it changes.
    WorldPainter(ProjectSession& session, const CanvasScene& scene, CardImageCache& images, SlotItems& items,
        std::function<void()> repaint);
    ~WorldPainter();

    Look& look() { return m_look; }
    // A site's icon arrived: the faces that show it are made again, and only those.
    void siteIconArrived(const QString& domain);
    const Look& look() const { return m_look; }

    // Paints one frame; whether anything on it still moves, so frames go on.
    bool paint(QPainter& painter, const View& view);
    // Forgets the last frame's cards and connectors, as when the overview is shown.
    void forgetPainted();
    // Whether the last frame showed a queued or running build card, whose clock ticks.
    bool workingInView() const { return m_workingCards; }
    // How many card images the faces' changes made since the table began (benchmarks).
    qint64 faceChanges() const { return m_faceChanges; }

    // The cards of the last frame in drawing order, bottom first, and its connectors.
    const QList<QUuid>& paintedCards() const { return m_paintedCards; }
    const QList<EdgeData>& paintedEdges() const { return m_paintedEdges; }
    // The face of a card on the table, while it is shown.
    CanvasCard* viewOf(const QUuid& id) const;

    void paintMarquee(QPainter& painter, const QRectF& rect) const;
    void paintDropHighlight(QPainter& painter, const QRectF& view) const;

    // The session clock in seconds, which dimming fades run on.
    static double fadeClock(const ProjectSession& session);

private:
    // A card on the table with its own view state, and what its last frame was made of.
    struct ShownCard {
        std::unique_ptr<CanvasCard> view;
        const Card* card = nullptr; // the shared card value, alive while the scene holds it
        qint64 revision = -1;
        CardRenderState state;
        std::optional<CardEntrance> fresh;
        DeckTheme theme;
        DealStyle dealStyle = DealStyle::Gentle;
        std::optional<quint64> key; // of the card's image
        quint64 hoverKey = 0;
        QList<CardPaper::Shadow> shadows;
        std::optional<quint64> fadeFrom; // the image before its dimming changed, while it fades
        std::optional<BuildLive> live; // what a working build card showed of its live run
    };
    // What a frame draws, in the order it draws them.
    struct Drawn {
        int rank = 0;
        const Card* card = nullptr;
        ShownCard* shown = nullptr;
        WorldItem* item = nullptr;
    };

    void paintWorld(QPainter& painter, const View& view);
    // The cards met by the cull rectangle, and the dragged ones wherever they are.
    QList<const Card*> cardsShown(const QRectF& cull) const;
    // The cards and slots of a frame in drawing order, each card laid out.
    QList<Drawn> layOut(const QList<const Card*>& cards, const QRectF& cull, LOD detail);
    void paintEdges(QPainter& painter, const View& view);
    QList<EdgeData> edgesShown(const QRectF& cull, LOD detail) const;
    void paintDraft(QPainter& painter) const;
    ShownCard& cardView(const Card& card, LOD detail);
    int foldedCount(const Card& card);
    // The live part of a working build card, as the live builds have it.
    std::optional<BuildLive> liveOf(const Card& card) const;
    // The moving marks of a working build card, over its image.
    void paintBuildMotion(QPainter& painter, const CanvasCard& view, const View& frame);
    void paintCard(QPainter& painter, const Card& card, ShownCard& shown, const View& view);
    // The card's image, cross-faded from the one it had while its dimming changes.
    void paintCardImage(
        QPainter& painter, const Card& card, ShownCard& shown, const QRectF& target, const View& view);

    ProjectSession& m_session;
    const CanvasScene& m_scene;
    CardImageCache& m_images;
    SlotItems& m_items;
    std::function<void()> m_repaint;
    Look m_look;

    struct UuidHash {
        size_t operator()(const QUuid& id) const { return qHash(id); }
    };
    std::unordered_map<QUuid, ShownCard, UuidHash> m_cardViews;
    QSet<QUuid> m_shownViews; // those drawn this frame
    QHash<QUuid, int> m_folded; // cards under each collapsed card, per scene revision
    qint64 m_foldedRevision = -1;
    QHash<QUuid, qint64> m_edgeShownAt; // fresh connectors on the table, since when
    // How far each connector and card is pushed back while its dimming changes.
    DimFades m_edgeDims;
    DimFades m_cardDims;
    QRectF m_paintArea; // the view in world points, while the world is painted
    // What moved in the frame being painted.
    bool m_liveCards = false;
    bool m_edgesDrawingOn = false;
    bool m_leavingFading = false;
    bool m_workingCards = false;
    // When each shown live step row of a working card came, on the frame clock.
    QHash<QUuid, QHash<QString, double>> m_rowsCame;
    // What each working card's live block showed last, and what is fading out of it.
    QHash<QUuid, BuildMotion::Trail> m_trails;
    qint64 m_faceChanges = 0;

    QList<QUuid> m_paintedCards;
    QList<EdgeData> m_paintedEdges;
};

} // namespace qh
