/*
 * Draws one card and builds the connector records between cards, all placed by the card's frame in
 * the theme. paintCard and coversWhole use the same box and the same kept fold, and both take the
 * root card's look from FaceLayout::cardTheme, so the region reported as covered matches what is
 * painted. Parent and link connectors are both built by one local helper that copies a cubic
 * curve's four points, a colour and a kind into an EdgeData, with a seed derived from the id.
 */
#include "DeckExport/DeckPainter.h"

#include "Design/Theme/ThemeID.h"
#include "Faces/CardPaper.h"
#include "Faces/FaceLayout.h"
#include "Faces/FacePainter.h"
#include "Layout/ConnectorGeometry.h"
#include "Model/CardTree.h"

#include <QPainter>

#include <algorithm>

namespace qh {

namespace {

EdgeData edgeOf(const QUuid& id, const CubicCurve& curve, const QColor& color, EdgeData::Kind kind)
{
    EdgeData edge;
    edge.id = id;
    edge.p0 = curve.p0;
    edge.c1 = curve.c1;
    edge.c2 = curve.c2;
    edge.p3 = curve.p3;
    edge.color = color;
    edge.kind = kind;
    // The seed comes from the id through EdgeData::seedOf, so it depends on nothing but the
    // connector's id.
    edge.seed = EdgeData::seedOf(id);
    return edge;
}

} // namespace

QRectF DeckPainter::frame(const Card& card, const DeckTheme& theme)
{
    // The theme reaches the card as its id word, and every sizing in this file goes through here.
    return card.visualFrame(themeIDWord(theme.id));
}

namespace {

// The dog-ear of a kept card.
constexpr double keptFold = 15;

} // namespace

QList<QRectF> DeckPainter::coversWhole(const Card& card, const DeckTheme& theme)
{
    // The same rectangle paintCard paints, but in table points at the card's place rather than at
    // the origin after a translate, and with the frame's height in the theme rather than the
    // card's own.
    const QRectF box(card.x, card.y, card.width, frame(card, theme).height());
    // Matches paper.fold in paintCard, so the dog-ear is left out of the covered region just as it
    // is painted.
    const double fold = card.kept ? keptFold : 0;
    // The look paintCard gives the card: FaceLayout::cardTheme changes only the starting
    // card's, and the theme isn't copied for every other card.
    if (card.origin == CardOrigin::Root)
        return CardPaper::coversWhole(box, FaceLayout::cardTheme(FaceData(card), theme), card.origin, fold);
    return CardPaper::coversWhole(box, theme, card.origin, fold);
}

void DeckPainter::paintCard(QPainter& painter, const Card& card, const DeckTheme& theme)
{
    const FaceData data(card);
    const DeckTheme look = FaceLayout::cardTheme(data, theme);
    const QRectF box(0, 0, card.width, frame(card, theme).height());
    CardPaper paper;
    paper.data = data;
    paper.theme = look;
    paper.fold = card.kept ? keptFold : 0;
    paper.keptMarks = true;
    // The save and restore undo the translate, so the box at the origin lands at the card's place
    // and the next card starts unmoved.
    painter.save();
    painter.translate(card.x, card.y);
    paper.paintBehind(painter, box);
    // The painter's own opacity is kept and restored around the face, so paintOver draws at it
    // rather than at the face's faded opacity.
    const double opacity = painter.opacity();
    painter.setOpacity(opacity * paper.faceOpacity());
    FacePainter::paint(painter, FaceLayout(data, look));
    painter.setOpacity(opacity);
    paper.paintOver(painter, box);
    painter.restore();
}

QList<EdgeData> DeckPainter::parentEdges(
    const Project& project, const DeckTheme& theme, const std::function<bool(const QUuid&)>& shows)
{
    QList<const Card*> children;
    for (const Card& card : project.cards) {
        // A card without a parent never gets a connector; with `shows`, both the card and its
        // parent must pass it.
        if (card.parentID && (!shows || (shows(card.id) && shows(*card.parentID))))
            children.append(&card);
    }
    // Sorting by CardTree::serialOrder fixes which connector is painted last where two cross.
    std::sort(children.begin(), children.end(), CardTree::serialOrder);
    QList<EdgeData> edges;
    edges.reserve(children.size());
    for (const Card* card : std::as_const(children)) {
        // A parent id not found among the cards gives no connector, so there can be fewer
        // connectors than children.
        if (const Card* parent = project.cards.find(*card->parentID))
            edges.append(parentEdge(*parent, *card, theme));
    }
    return edges;
}

EdgeData DeckPainter::parentEdge(const Card& parent, const Card& child, const DeckTheme& theme)
{
    // No anchors are given, so the curve runs between the two frames alone, at parentTension; the
    // edge takes the child's id.
    const CubicCurve curve = ConnectorGeometry::curve(
        frame(parent, theme), frame(child, theme), std::nullopt, std::nullopt, parentTension);
    return edgeOf(child.id, curve, theme.branch(child.branch), EdgeData::Kind::Path);
}

std::optional<EdgeData> DeckPainter::linkEdge(
    const Link& link, const Card& from, const Card& to, const DeckTheme& theme)
{
    // Bridge links keep their own kind; every other link that isn't a synthesis becomes User.
    if (link.kind == LinkKind::Synthesis)
        return std::nullopt;
    const CubicCurve curve = ConnectorGeometry::curve(
        frame(from, theme), frame(to, theme), std::nullopt, std::nullopt, linkTension);
    return edgeOf(link.id, curve, theme.ink,
        link.kind == LinkKind::Bridge ? EdgeData::Kind::Bridge : EdgeData::Kind::User);
}

} // namespace qh
