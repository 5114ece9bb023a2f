#include "Canvas/OverviewMap.h"

#include "Canvas/CellGrid.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"
#include "Layout/ConnectorGeometry.h"
#include "Support/Text.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace qh {

namespace {

constexpr double regionMargin = 70;
constexpr double drawingMargin = 200;

// The whole pixels a view rectangle covers, rounded to the nearest edges.
QRect snapped(const QRectF& rect, double dpr)
{
    const int left = int(std::lround(rect.left() * dpr));
    const int top = int(std::lround(rect.top() * dpr));
    return QRect(
        left, top, int(std::lround(rect.right() * dpr)) - left, int(std::lround(rect.bottom() * dpr)) - top);
}

} // namespace

// The world-to-view mapping of one drawing; origin shifts it, as when drawing into the
// kept image whose top left lies beyond the view's.
struct OverviewMap::Mapping {
    Camera camera;
    QSizeF viewport;
    QPointF origin;
    QPointF point(QPointF world) const
    {
        return QPointF((world.x() - camera.centerX) * camera.scale + viewport.width() / 2 + origin.x(),
            (world.y() - camera.centerY) * camera.scale + viewport.height() / 2 + origin.y());
    }
    QRectF rect(const QRectF& world) const
    {
        return QRectF(point(world.topLeft()), world.size() * camera.scale);
    }
    // The world rectangle under a view rectangle.
    QRectF world(const QRectF& view) const
    {
        const double s = camera.scale;
        return QRectF(QPointF(camera.centerX + (view.left() - origin.x() - viewport.width() / 2) / s,
                          camera.centerY + (view.top() - origin.y() - viewport.height() / 2) / s),
            view.size() / s);
    }
};

QList<OverviewMap::Region> OverviewMap::regions(const Project& project, const QSet<QUuid>& hidden)
{
    QList<Region> result;
    const std::optional<Card> root = project.root();
    if (!root)
        return result;
    for (const Card& child : project.children(root->id)) {
        QRectF rect = child.frame();
        int count = 1;
        for (const Card& below : project.descendants(child.id)) {
            if (hidden.contains(below.id))
                continue;
            rect = rect.united(below.frame());
            ++count;
        }
        result.append(Region { child.branch,
            rect.adjusted(-regionMargin, -regionMargin, regionMargin, regionMargin), child.title, count });
    }
    return result;
}

std::optional<OverviewMap::TreeEdge> OverviewMap::treeEdge(
    const Project& project, const Card& child, const QString& themeName)
{
    const Card* parent = child.parentID ? project.cards.find(*child.parentID) : nullptr;
    if (!parent)
        return std::nullopt;
    return TreeEdge { parent->id,
        ConnectorGeometry::curve(
            parent->visualFrame(themeName), child.visualFrame(themeName), std::nullopt, std::nullopt, 0.5),
        parent->frame().united(child.frame()), child.branch };
}

std::optional<QRectF> OverviewMap::regionAt(QPointF world, const QList<Region>& regions)
{
    const Region* best = nullptr;
    for (const Region& region : regions) {
        const QRectF& r = region.rect;
        const bool inside = world.x() >= r.left() && world.x() < r.right() && world.y() >= r.top()
            && world.y() < r.bottom();
        if (!inside)
            continue;
        if (!best || r.width() * r.height() < best->rect.width() * best->rect.height())
            best = &region;
    }
    return best ? std::optional<QRectF>(best->rect) : std::nullopt;
}

double OverviewMap::fade(double scale)
{
    return std::clamp((0.2 - scale) / 0.07 + 0.35, 0.0, 1.0);
}

bool OverviewMap::showsTitles(double scale)
{
    return scale >= 0.14 && fade(scale) < 0.9;
}

QString OverviewMap::countText(int count)
{
    return count == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(count);
}

const QFont& OverviewMap::displayFont(double size)
{
    const int key = int(std::lround(size * 4));
    auto found = m_fonts.find(key);
    if (found == m_fonts.end())
        found = m_fonts.insert(key, Brand::display(key / 4.0));
    return found.value();
}

void OverviewMap::paint(QPainter& painter, const Frame& frame)
{
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Camera& camera = frame.camera;
    const Placed placed = placeLayer(frame, painter.opacity(), dpr);
    // The kept image lies on whole device pixels, up to half a pixel from where the
    // camera puts the world; what is drawn on top moves with it, so the outlines stay on
    // their cards.
    const QPointF nudge = placed == Placed::Kept
        ? QPointF((m_layer->camera.centerX - camera.centerX) * camera.scale,
            (m_layer->camera.centerY - camera.centerY) * camera.scale)
        : QPointF();
    const Mapping map { camera, frame.viewport, -nudge };
    const QRectF area = map.world(QRectF(QPointF(0, 0), frame.viewport))
                            .adjusted(-drawingMargin, -drawingMargin, drawingMargin, drawingMargin);

    painter.save();
    switch (placed) {
    case Placed::Kept: {
        const double outer = painter.opacity();
        painter.setOpacity(1); // the image carries the opacity in its pixels
        painter.drawImage(QPointF(0, 0), m_layer->image);
        painter.setOpacity(outer);
        break;
    }
    case Placed::Straight:
        painter.save();
        paintLayer(painter, frame, map, area, true);
        painter.restore();
        break;
    case Placed::Stretched:
        paintStretched(painter, frame, map);
        break;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    paintLabels(painter, frame, map, area);
    painter.restore();
}

OverviewMap::Placed OverviewMap::placeLayer(const Frame& frame, double opacity, double dpr)
{
    const double s = frame.camera.scale;
    const bool zooming = m_lastScale && *m_lastScale != s;
    m_lastScale = s;
    m_zoomFrames = zooming ? m_zoomFrames + 1 : 0;
    const bool wasStretched = std::exchange(m_stretched, false);
    const bool matches = m_layer && frame.revision && m_layer->revision == *frame.revision
        && m_layer->scale == s && m_layer->theme == frame.theme && m_layer->viewport == frame.viewport
        && m_layer->dpr == dpr && m_layer->opacity == opacity;
    if (matches) {
        const QPoint shift(int(std::lround((m_layer->camera.centerX - frame.camera.centerX) * s * dpr)),
            int(std::lround((m_layer->camera.centerY - frame.camera.centerY) * s * dpr)));
        if (shift.isNull())
            return Placed::Kept;
        if (std::abs(shift.x()) < m_layer->image.width() && std::abs(shift.y()) < m_layer->image.height()) {
            scrollLayer(frame, shift);
            return Placed::Kept;
        }
    }
    // While the camera keeps zooming, a new scale every frame, the kept image stands in
    // stretched: drawing the map of a big deck anew takes longer than a frame. One
    // stretched too far is drawn anew at the scale reached, and stretched from there.
    const bool zoomRuns = frame.moving && frame.revision && (m_zoomFrames >= 2 || wasStretched);
    if (zoomRuns && stretches(frame, opacity, dpr)) {
        m_stretched = true;
        return Placed::Stretched;
    }
    // A single new scale goes straight onto the view, without clearing and copying an
    // image; the first frame at a held scale keeps it. Straight and kept differ by a
    // level of rounding where translucent shapes overlap.
    if (zooming && frame.revision && !zoomRuns)
        return Placed::Straight;
    buildLayer(frame, opacity, dpr);
    return Placed::Kept;
}

bool OverviewMap::stretches(const Frame& frame, double opacity, double dpr) const
{
    if (!m_layer || !frame.revision || m_layer->revision != *frame.revision
        || !(m_layer->theme == frame.theme) || m_layer->viewport != frame.viewport || m_layer->dpr != dpr
        || m_layer->opacity != opacity)
        return false;
    // Past these the stretched map blurs, or a zoom out leaves most of the view to draw.
    const double factor = frame.camera.scale / m_layer->scale;
    return factor >= 2.0 / 3 && factor <= 1.5;
}

void OverviewMap::buildLayer(const Frame& frame, double opacity, double dpr)
{
    // The last image's pixels are reused at the same size: a fresh one of some megabytes
    // costs as much in page faults as drawing into it.
    const QSize size = (frame.viewport * dpr).toSize().expandedTo(QSize(1, 1));
    QImage image;
    if (m_layer && m_layer->image.size() == size)
        image = std::move(m_layer->image);
    else
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_layer = Layer { std::move(image), frame.revision.value_or(0), frame.camera.scale, frame.theme,
        frame.viewport, dpr, opacity, frame.camera };
    m_layer->image.setDevicePixelRatio(dpr);
    m_layer->image.fill(Qt::transparent);
    paintPart(frame, m_layer->image, QPoint(0, 0), true);
    ++m_layerBuilds;
}

void OverviewMap::paintStretched(QPainter& painter, const Frame& frame, const Mapping& map)
{
    const Layer& layer = *m_layer;
    const Camera& camera = frame.camera;
    const double factor = camera.scale / layer.scale;
    const QPointF middle(frame.viewport.width() / 2, frame.viewport.height() / 2);
    // The image's view points, from the camera it was drawn for to the frame's.
    const QPointF shift((layer.camera.centerX - camera.centerX) * camera.scale,
        (layer.camera.centerY - camera.centerY) * camera.scale);
    const QRectF view(QPointF(0, 0), frame.viewport);
    const QRectF covered
        = QRectF(middle + shift - middle * factor, frame.viewport * factor).intersected(view);

    painter.save();
    painter.setOpacity(1); // the image carries the opacity in its pixels
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(middle + shift);
    painter.scale(factor, factor);
    painter.translate(-middle);
    painter.drawImage(QPointF(0, 0), layer.image);
    painter.restore();

    // What a zoom out uncovers: the rows above and below the image, and beside it.
    const QRectF strips[] = {
        QRectF(view.topLeft(), QPointF(view.right(), covered.top())),
        QRectF(QPointF(view.left(), covered.bottom()), view.bottomRight()),
        QRectF(QPointF(view.left(), covered.top()), covered.bottomLeft()),
        QRectF(covered.topRight(), QPointF(view.right(), covered.bottom())),
    };
    for (const QRectF& strip : strips) {
        if (strip.width() <= 0 || strip.height() <= 0)
            continue;
        const QRectF area
            = map.world(strip).adjusted(-drawingMargin, -drawingMargin, drawingMargin, drawingMargin);
        painter.save();
        painter.setClipRect(strip);
        paintLayer(painter, frame, map, area, false);
        painter.restore();
    }
}

void OverviewMap::scrollLayer(const Frame& frame, QPoint shift)
{
    Layer& layer = *m_layer;
    const double step = layer.scale * layer.dpr;
    layer.camera.centerX -= shift.x() / step;
    layer.camera.centerY -= shift.y() / step;
    // The pixels still in view move in place, rows from the far end of the move first.
    QImage& image = layer.image;
    const QRect kept = image.rect().translated(shift).intersected(image.rect());
    const size_t rowBytes = size_t(kept.width()) * sizeof(QRgb);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto moveRow = [&](int y) {
        std::memmove(bits + y * stride + kept.left() * sizeof(QRgb),
            bits + (y - shift.y()) * stride + (kept.left() - shift.x()) * sizeof(QRgb), rowBytes);
    };
    if (shift.y() > 0)
        for (int y = kept.bottom(); y >= kept.top(); --y)
            moveRow(y);
    else
        for (int y = kept.top(); y <= kept.bottom(); ++y)
            moveRow(y);

    // What came into view: the full rows above or below what was kept, and the rest of
    // the kept rows beside it.
    const QRect all = layer.image.rect();
    const QRect rows = kept.top() > 0
        ? QRect(0, 0, all.width(), kept.top())
        : QRect(0, kept.bottom() + 1, all.width(), all.bottom() - kept.bottom());
    const QRect beside = kept.left() > 0
        ? QRect(0, kept.top(), kept.left(), kept.height())
        : QRect(kept.right() + 1, kept.top(), all.right() - kept.right(), kept.height());
    for (const QRect& part : { rows, beside }) {
        if (part.isEmpty())
            continue;
        QImage piece(part.size(), QImage::Format_ARGB32_Premultiplied);
        piece.setDevicePixelRatio(layer.dpr);
        piece.fill(Qt::transparent);
        paintPart(frame, piece, part.topLeft(), false);
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(layer.image.scanLine(part.top() + y) + part.left() * sizeof(QRgb),
                piece.constScanLine(y), part.width() * sizeof(QRgb));
    }

    // A long pan would otherwise gather a title for every card it passed: those of cards
    // that left the image go, those in it stay for its next whole drawing.
    if (!m_titles.isEmpty()) {
        const Mapping map { layer.camera, layer.viewport, QPointF() };
        const QRectF area = map.world(QRectF(QPointF(0, 0), layer.image.deviceIndependentSize()))
                                .adjusted(-drawingMargin, -drawingMargin, drawingMargin, drawingMargin);
        for (auto it = m_titles.begin(); it != m_titles.end();) {
            const Card* card = frame.project->cards.find(it.key());
            it = card && card->frame().intersects(area) ? std::next(it) : m_titles.erase(it);
        }
    }
}

void OverviewMap::paintPart(const Frame& frame, QImage& image, QPoint at, bool whole)
{
    const Layer& layer = *m_layer;
    const Mapping map { layer.camera, layer.viewport, -QPointF(at) / layer.dpr };
    const QRectF area = map.world(QRectF(QPointF(0, 0), image.deviceIndependentSize()))
                            .adjusted(-drawingMargin, -drawingMargin, drawingMargin, drawingMargin);
    QPainter painter(&image);
    painter.setOpacity(layer.opacity);
    paintLayer(painter, frame, map, area, whole);
}

// One drawing of the map: where it goes, and the cards in its area, found once for all
// of its parts.
struct OverviewMap::Drawing {
    const Frame& frame;
    const Mapping& map;
    QRectF area;
    QString themeName;
    double scale = 1;
    double fade = 0;
    QList<const Card*> cards;

    QRectF visualFrame(const Card& card) const
    {
        if (frame.visualFrames)
            if (const auto kept = frame.visualFrames->constFind(card.id);
                kept != frame.visualFrames->constEnd())
                return *kept;
        return card.visualFrame(themeName);
    }
};

namespace {

// The cards in the drawing area, found through the index when there is one.
QList<const Card*> mapCardsIn(const OverviewMap::Frame& frame, const QRectF& area)
{
    const Project& project = *frame.project;
    const QSet<QUuid>& hidden = *frame.hidden;
    QList<const Card*> cards;
    if (frame.cards) {
        for (const QUuid& id : frame.cards->query(area))
            if (const Card* card = project.cards.find(id); card && !hidden.contains(id))
                cards.append(card);
    } else {
        for (const Card& card : project.cards)
            if (!hidden.contains(card.id) && card.frame().intersects(area))
                cards.append(&card);
    }
    return cards;
}

} // namespace

void OverviewMap::paintLayer(
    QPainter& painter, const Frame& frame, const Mapping& map, const QRectF& area, bool whole)
{
    const double s = frame.camera.scale;
    const Drawing drawing { frame, map, area, themeIDWord(frame.theme.id), s, fade(s),
        mapCardsIn(frame, area) };
    painter.setRenderHint(QPainter::Antialiasing);
    const double outer = painter.opacity();
    paintRegions(painter, drawing);
    // Edges, links and cards under one opacity.
    painter.setOpacity(outer * (1 - 0.55 * drawing.fade));
    paintTreeEdges(painter, drawing);
    paintBridges(painter, drawing);
    ++m_frameNumber;
    // Sprites and titles are copied onto whole pixels; without the hint the raster
    // engine copies their rows straight instead of through its span path.
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintCards(painter, drawing, whole);
    if (showsTitles(s))
        paintTitles(painter, drawing);
    if (whole)
        prune(m_titles);
    painter.setRenderHint(QPainter::Antialiasing);
}

void OverviewMap::paintRegions(QPainter& painter, const Drawing& drawing)
{
    const QList<Region>& regions = *drawing.frame.regions;
    if (regions.isEmpty())
        return;
    const DeckTheme& theme = drawing.frame.theme;
    const Mapping& map = drawing.map;
    const QRectF& area = drawing.area;
    const double t = drawing.fade;
    const double radius = std::max(drawing.scale * 60, 10.0);
    // The dashes are made as a shape of their own: the painter's own dashing skips
    // what lies outside the image it draws into, and so would start the dashes
    // elsewhere in a strip drawn after a pan than in the whole view.
    QPainterPathStroker dashes;
    dashes.setWidth(1);
    dashes.setCapStyle(Qt::FlatCap);
    dashes.setJoinStyle(Qt::MiterJoin);
    dashes.setMiterLimit(10);
    dashes.setDashPattern({ 3, 4 });
    for (const Region& region : regions) {
        if (!region.rect.intersects(area))
            continue;
        const QColor colour = theme.branch(int(region.branch));
        const QPainterPath shape = SmoothRect::path(map.rect(region.rect), radius);
        painter.fillPath(shape, MarkPath::faded(colour, t * (theme.isDark ? 0.1 : 0.075)));
        painter.fillPath(dashes.createStroke(shape), MarkPath::faded(colour, t * 0.35));
    }
}

void OverviewMap::paintTreeEdges(QPainter& painter, const Drawing& drawing)
{
    const Frame& frame = drawing.frame;
    const Project& project = *frame.project;
    const QSet<QUuid>& hidden = *frame.hidden;
    const DeckTheme& theme = frame.theme;
    const Mapping& map = drawing.map;
    const QRectF& area = drawing.area;
    const QString& themeName = drawing.themeName;
    const double s = drawing.scale;
    // One batch of short lines per colour: at this size a curve drawn as a few straight
    // pieces looks the same and costs a fraction of a stroked path.
    QHash<QRgb, QList<QLineF>> lines;
    QHash<QRgb, QColor> colours;
    QHash<qint64, QRgb> branchColours;
    auto addEdge = [&](const TreeEdge& edge) {
        if (hidden.contains(edge.parent) || !edge.span.intersects(area))
            return;
        auto known = branchColours.constFind(edge.branch);
        if (known == branchColours.constEnd()) {
            const QColor colour = MarkPath::faded(theme.branch(int(edge.branch)), 0.55);
            colours.insert(colour.rgba(), colour);
            known = branchColours.insert(edge.branch, colour.rgba());
        }
        QList<QLineF>& batch = lines[*known];
        const CubicCurve& curve = edge.curve;
        const double length = QLineF(curve.p0, curve.p3).length() * s;
        const int pieces = std::clamp(int(length / 6), 2, 24);
        QPointF last = map.point(curve.p0);
        for (int i = 1; i <= pieces; ++i) {
            const QPointF next = map.point(curve.point(double(i) / pieces));
            batch.append(QLineF(last, next));
            last = next;
        }
    };
    // An edge shows while either end is near: the index holds each tree edge under
    // the union of its two cards' frames, keyed by the child.
    auto edgeOf = [&](const Card& child) {
        if (hidden.contains(child.id))
            return;
        if (frame.treeEdges) {
            if (const auto kept = frame.treeEdges->constFind(child.id); kept != frame.treeEdges->constEnd())
                addEdge(*kept);
        } else if (const std::optional<TreeEdge> edge = treeEdge(project, child, themeName)) {
            addEdge(*edge);
        }
    };
    if (frame.edges && frame.treeEdges) {
        for (const QUuid& id : frame.edges->query(area))
            if (!hidden.contains(id))
                if (const auto kept = frame.treeEdges->constFind(id); kept != frame.treeEdges->constEnd())
                    addEdge(*kept);
    } else if (frame.edges) {
        for (const QUuid& id : frame.edges->query(area))
            if (const Card* child = project.cards.find(id))
                edgeOf(*child);
    } else {
        for (const Card& card : project.cards)
            edgeOf(card);
    }
    QPen pen;
    pen.setWidthF(1);
    pen.setCapStyle(Qt::FlatCap);
    for (auto it = lines.constBegin(); it != lines.constEnd(); ++it) {
        pen.setColor(colours.value(it.key()));
        painter.setPen(pen);
        painter.drawLines(it.value());
    }
}

void OverviewMap::paintBridges(QPainter& painter, const Drawing& drawing)
{
    const Project& project = *drawing.frame.project;
    const QSet<QUuid>& hidden = *drawing.frame.hidden;
    const Mapping& map = drawing.map;
    // Never culled: a bridge crosses the deck.
    QPen pen(MarkPath::faded(drawing.frame.theme.ink, 0.4), 1, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({ 1, 3 });
    painter.setPen(pen);
    for (const Link& link : project.links) {
        if (link.kind != LinkKind::Bridge)
            continue;
        const Card* from = project.cards.find(link.from);
        const Card* to = project.cards.find(link.to);
        if (!from || !to || hidden.contains(from->id) || hidden.contains(to->id))
            continue;
        painter.drawLine(map.point(from->frame().center()), map.point(to->frame().center()));
    }
}

void OverviewMap::paintCards(QPainter& painter, const Drawing& drawing, bool whole)
{
    const DeckTheme& theme = drawing.frame.theme;
    const Mapping& map = drawing.map;
    const double s = drawing.scale;
    const double band = std::max(s * 4, 1.5);
    const double fold = std::max(s * 15, 3.0);
    const double radius = std::max(theme.radius * s, 1.5);
    const DeckTheme rootTheme = theme.rootStyle();
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPen stroke(theme.cardStroke, 0.7);
    stroke.setJoinStyle(Qt::MiterJoin);
    QPen rootStroke(MarkPath::faded(theme.ink, 0.4), 0.7);
    rootStroke.setJoinStyle(Qt::MiterJoin);
    // Cards come from sprites: one painted card per kind, branch, fold and size
    // in whole pixels, placed on whole pixels. Painting each shape anew costs
    // tens of microseconds a card; a sprite is one copy.
    // The sprites carry the drawing's opacity in their pixels, so each is copied
    // without blending by a constant alpha on top.
    const double group = painter.opacity();
    const size_t style
        = qHashMulti(0, group, radius, band, fold, dpr, theme.card.rgba(), theme.cardUser.rgba(),
            rootTheme.card.rgba(), theme.cardStroke.rgba(), theme.ink.rgba(), theme.canvas.rgba());
    if (style != m_spriteStyle) {
        m_sprites.clear();
        m_spriteStyle = style;
    }
    const QColor fills[3] = { theme.card, theme.cardUser, rootTheme.card };
    painter.setOpacity(1);
    for (const Card* card : std::as_const(drawing.cards)) {
        const QRectF r = map.rect(drawing.visualFrame(*card));
        const bool isRoot = card->origin == CardOrigin::Root;
        const int kind = isRoot ? 2 : card->isUserAuthored() ? 1 : 0;
        const QRect pixels = snapped(r, dpr);
        const SpriteKey key { kind, isRoot ? -1 : int(card->branch), card->kept, pixels.size() };
        auto found = m_sprites.find(key);
        if (found == m_sprites.end()) {
            QImage image((pixels.size() + QSize(2, 2) * spritePad).expandedTo(QSize(1, 1)),
                QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter sprite(&image);
            sprite.setRenderHint(QPainter::Antialiasing);
            const QRectF shape(QPointF(spritePad, spritePad) / dpr, QSizeF(pixels.size()) / dpr);
            sprite.setPen(isRoot ? rootStroke : stroke);
            sprite.setBrush(fills[kind]);
            if (radius < 4)
                sprite.drawRoundedRect(shape, radius, radius);
            else
                sprite.drawPath(SmoothRect::path(shape, radius));
            sprite.setPen(Qt::NoPen);
            if (!isRoot)
                sprite.fillRect(
                    QRectF(shape.topLeft(), QSizeF(shape.width(), band)), theme.branch(int(card->branch)));
            if (card->kept) {
                QPainterPath corner;
                corner.moveTo(shape.right() - fold, shape.top());
                corner.lineTo(shape.right(), shape.top());
                corner.lineTo(shape.right(), shape.top() + fold);
                corner.closeSubpath();
                sprite.fillPath(corner, theme.canvas);
            }
            if (group < 1) {
                sprite.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                sprite.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()),
                    QColor::fromRgbF(0, 0, 0, float(group)));
            }
            sprite.end();
            found = m_sprites.insert(key, Sprite { std::move(image), 0 });
        }
        found->frame = m_frameNumber;
        painter.drawImage(QPointF(pixels.topLeft() - QPoint(spritePad, spritePad)) / dpr, found->image);
    }
    painter.setOpacity(group);
    if (whole)
        prune(m_sprites);
}

void OverviewMap::paintTitles(QPainter& painter, const Drawing& drawing)
{
    const DeckTheme& theme = drawing.frame.theme;
    const DeckTheme rootTheme = theme.rootStyle();
    const Mapping& map = drawing.map;
    const double s = drawing.scale;
    const double inset = std::max(s * 14, 4.0);
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Each title is laid out once per size and kept as an image while it shows.
    const QFont& font = displayFont(std::clamp(s * 34, 8.0, 13.0));
    for (const Card* card : std::as_const(drawing.cards)) {
        const QRectF r = map.rect(drawing.visualFrame(*card)).adjusted(inset, inset, -inset, -inset);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        const QColor ink = card->origin == CardOrigin::Root ? rootTheme.ink : theme.ink;
        const QRect pixels = snapped(r, dpr);
        if (pixels.isEmpty())
            continue;
        const size_t key = qHashMulti(0, card->title, font.pointSizeF(), pixels.size(), ink.rgba(), dpr);
        auto found = m_titles.find(card->id);
        if (found == m_titles.end() || found->key != key) {
            QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter text(&image);
            text.setFont(font);
            text.setPen(ink);
            text.drawText(QRectF(QPointF(0, 0), QSizeF(pixels.size()) / dpr),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, card->title);
            text.end();
            found = m_titles.insert(card->id, Title { std::move(image), key, 0 });
        }
        found->frame = m_frameNumber;
        painter.drawImage(QPointF(pixels.topLeft()) / dpr, found->image);
    }
}

void OverviewMap::paintLabels(QPainter& painter, const Frame& frame, const Mapping& map, const QRectF& area)
{
    if (fade(frame.camera.scale) > 0.05) {
        paintRegionLabels(painter, frame, map, area);
        paintRootTitle(painter, frame, map);
    }
    paintOutlines(painter, frame, map, area);
}

// Region labels, largest first, each where no larger one lies.
void OverviewMap::paintRegionLabels(
    QPainter& painter, const Frame& frame, const Mapping& map, const QRectF& area)
{
    const QList<Region>& regions = *frame.regions;
    const DeckTheme& theme = frame.theme;
    const double t = fade(frame.camera.scale);
    const double outer = painter.opacity();
    QList<const Region*> order;
    for (const Region& region : regions)
        if (region.rect.intersects(area))
            order.append(&region);
    std::stable_sort(order.begin(), order.end(), [](const Region* a, const Region* b) {
        return a->rect.width() * a->rect.height() > b->rect.width() * b->rect.height();
    });
    QList<QRectF> placed;
    for (const Region* region : std::as_const(order)) {
        const QRectF r = map.rect(region->rect);
        if (!(r.width() > 130 && r.height() > 60))
            continue;
        const double f = std::clamp(std::sqrt(r.width() * r.height()) / 11, 10.0, 24.0);
        QFont titleFont = displayFont(f);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, f * 0.06);
        const QString title = Text::clip(region->title, 6).toUpper();
        const QFontMetricsF metrics(titleFont);
        const QRectF box(0, 0, std::min(r.width() - 16, 440.0), f * 4.2);
        const QSizeF size = metrics.boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, title).size();
        const QRectF titleRect(r.center().x() - size.width() / 2,
            r.center().y() - size.height() / 2 - 0.4 * f, size.width(), size.height());
        const QRectF label = titleRect.adjusted(-8, -5, 8, 5)
                                 .united(QRectF(r.center().x() - 40, titleRect.bottom(), 80, 1.2 * f));
        if (std::any_of(placed.cbegin(), placed.cend(), [&](const QRectF& p) { return p.intersects(label); }))
            continue;
        placed.append(label);
        painter.setOpacity(outer * t);
        const bool indexLight = theme.id == ThemeID::Index && !theme.isDark;
        painter.fillPath(SmoothRect::path(label, 6),
            indexLight ? MarkPath::faded(theme.card, 0.92) : MarkPath::faded(theme.canvas, 0.8));
        painter.setFont(titleFont);
        painter.setPen(theme.branchText(int(region->branch)));
        painter.drawText(titleRect, Qt::AlignCenter | Qt::TextWordWrap, title);
        const double countSize = std::max(f * 0.55, 9.5);
        painter.setFont(Brand::text(countSize, FontWeight::Medium, false));
        painter.setPen(theme.muted);
        const QPointF countCentre(r.center().x(), titleRect.bottom() + 0.55 * f);
        painter.drawText(QRectF(countCentre.x() - 200, countCentre.y() - countSize, 400, countSize * 2),
            Qt::AlignCenter, countText(region->count));
        painter.setOpacity(outer);
    }
}

void OverviewMap::paintRootTitle(QPainter& painter, const Frame& frame, const Mapping& map)
{
    const Project& project = *frame.project;
    const DeckTheme& theme = frame.theme;
    const QString themeName = themeIDWord(theme.id);
    std::optional<Card> found;
    const Card* root = nullptr;
    if (frame.rootID) {
        root = frame.rootID->isNull() ? nullptr : project.cards.find(*frame.rootID);
    } else if ((found = project.root())) {
        root = &*found;
    }
    if (root) {
        const QRectF r = map.rect(root->visualFrame(themeName));
        const double size = std::clamp(r.width() / 12, 9.0, 14.0);
        const double dx = std::max(r.width() * 0.06, 3.0);
        const double dy = std::max(r.height() * 0.12, 3.0);
        painter.setFont(displayFont(size));
        painter.setPen(theme.rootStyle().ink);
        painter.drawText(r.adjusted(dx, dy, -dx, -dy), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
            Text::clip(root->title, 10));
    }
}

// The selection and the focus, outlined.
void OverviewMap::paintOutlines(QPainter& painter, const Frame& frame, const Mapping& map, const QRectF& area)
{
    const Project& project = *frame.project;
    const QSet<QUuid>& hidden = *frame.hidden;
    const DeckTheme& theme = frame.theme;
    QSet<QUuid> lit = frame.selection;
    if (frame.focusID)
        lit.insert(*frame.focusID);
    QPen pen(MarkPath::faded(theme.ink, 0.6), 1.5);
    painter.setBrush(Qt::NoBrush);
    for (const QUuid& id : std::as_const(lit)) {
        const Card* card = project.cards.find(id);
        if (!card || hidden.contains(id) || !card->frame().intersects(area))
            continue;
        painter.strokePath(SmoothRect::path(map.rect(card->frame()).adjusted(-3, -3, 3, 3), 4), pen);
    }
}

} // namespace qh
