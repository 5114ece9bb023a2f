/*
 * Answers placement questions over a deck: whether a rectangle grown by a clearance is free, and
 * how many obstacles a connector's curve would cross. The deck's cards come from the thread's
 * shared DeckFrames grid and are filtered by the excluded ids. Added rectangles live in this
 * object's own cell grid as indices into m_rects. Crossing tests sample the connector into
 * straight segments and test each segment against the obstacle shrunk by a graze margin. A
 * rectangle forEachCell skips (too large, too far out or not finite) is never an obstacle.
 */
#include "Layout/Obstacles.h"

#include "Layout/ConnectorGeometry.h"
#include "Layout/DeckFrames.h"
#include "Model/Project.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qh::CardLayout {

namespace {

// Used for every crossing test; 18 segments means 19 sampled points along the curve.
constexpr double connectorTension = 0.5;
constexpr int connectorSegments = 18;
// A connector passing this close to a card's border does not count as crossing it.
constexpr double grazeMargin = 4;

QRectF grown(const QRectF& r, double m)
{
    return { r.x() - m, r.y() - m, r.width() + 2 * m, r.height() + 2 * m };
}

// Interiors sharing some area; rectangles that only touch along an edge do not overlap.
bool overlaps(const QRectF& a, const QRectF& b)
{
    return a.width() > 0 && a.height() > 0 && b.width() > 0 && b.height() > 0 && a.left() < b.right()
        && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

bool sameRect(const QRectF& a, const QRectF& b)
{
    // Exact comparison: countCrossed recognises the connector's own end cards by their rectangle,
    // not their id.
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

bool contains(const QRectF& r, QPointF p)
{
    // Half-open, so a point lying on the right or bottom edge is outside.
    return r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom();
}

double cross(QPointF u, QPointF v)
{
    return u.x() * v.y() - u.y() * v.x();
}

bool strictlyOpposite(double a, double b)
{
    // A zero on either side means touching or collinear, which does not count as a crossing.
    return (a > 0 && b < 0) || (a < 0 && b > 0);
}

// Whether forEachCell() visits any cell of rect, that is whether a grid holds it.
bool entersGrid(const QRectF& rect)
{
    bool any = false;
    Obstacles::forEachCell(rect, [&](qint64) { any = true; });
    return any;
}

} // namespace

bool Obstacles::isFreeIn(const Project& project, const QList<QRectF>& reserved, const QRectF& rect,
    double clearance, const QSet<QUuid>& excluding)
{
    const QRectF area = grown(rect, clearance);
    // An area no cell holds cannot meet anything in a grid, so it is reported free without a
    // lookup.
    if (!entersGrid(area))
        return true;
    const bool blocked = DeckFrames::of(project.cards)->anyIn(area, [&](const DeckFrames::Frame& frame) {
        return overlaps(frame.rect, area) && !excluding.contains(frame.id);
    });
    if (blocked)
        return false;
    // A reserved rectangle no grid would hold is ignored here too, matching add(), which puts such
    // a rectangle in no cell.
    return std::none_of(reserved.begin(), reserved.end(),
        [&](const QRectF& obstacle) { return overlaps(obstacle, area) && entersGrid(obstacle); });
}

QList<qint64> Obstacles::cells(const QRectF& rect)
{
    QList<qint64> keys;
    forEachCell(rect, [&](qint64 key) { keys.append(key); });
    return keys;
}

Obstacles::Obstacles() = default;
Obstacles::~Obstacles() = default;
Obstacles::Obstacles(const Obstacles&) = default;
Obstacles& Obstacles::operator=(const Obstacles&) = default;

Obstacles::Obstacles(const Project& project, const QList<QRectF>& reserved, const QSet<QUuid>& excluding)
    : m_deck(DeckFrames::of(project.cards))
    , m_excluding(excluding)
{
    for (const QRectF& rect : reserved)
        add(std::nullopt, rect);
}

void Obstacles::add(std::optional<QUuid> id, const QRectF& rect)
{
    // The index, not the entry, goes into each touched cell, so an entry spanning several cells is
    // stored once in m_rects.
    const int index = int(m_rects.size());
    m_rects.append({ id, rect });
    forEachCell(rect, [&](qint64 key) { m_grid[key].append(index); });
}

QList<int> Obstacles::near(const QRectF& rect) const
{
    QList<int> found;
    forEachCell(rect, [&](qint64 key) {
        const auto it = m_grid.constFind(key);
        if (it != m_grid.constEnd())
            found.append(*it);
    });
    // The answers do not depend on the order, so sorting is enough to drop an obstacle
    // that spans several cells down to one entry.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

QList<Obstacles::Entry> Obstacles::deckCardsNear(const QRectF& rect) const
{
    QList<Entry> found;
    // A default-constructed Obstacles has no deck and answers from its added rectangles alone.
    if (!m_deck)
        return found;
    m_deck->anyIn(rect, [&](const DeckFrames::Frame& frame) {
        if (!m_excluding.contains(frame.id))
            found.append(Entry { frame.id, frame.rect });
        // Returning false makes anyIn visit every frame in the touched cells instead of stopping
        // at the first.
        return false;
    });
    // A card spanning several cells is listed in each; once is enough.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return *a.id < *b.id; });
    found.erase(std::unique(found.begin(), found.end(),
                    [](const Entry& a, const Entry& b) { return *a.id == *b.id; }),
        found.end());
    return found;
}

bool Obstacles::isFree(const QRectF& rect, double clearance) const
{
    const QRectF area = grown(rect, clearance);
    if (m_deck && m_deck->anyIn(area, [&](const DeckFrames::Frame& frame) {
            return overlaps(frame.rect, area) && !m_excluding.contains(frame.id);
        }))
        return false;
    // An obstacle spanning several cells may be tested more than once; the answer is
    // the same, and this is the hot path of every ring search.
    bool free = true;
    forEachCell(area, [&](qint64 key) {
        if (!free)
            return;
        const auto it = m_grid.constFind(key);
        if (it == m_grid.constEnd())
            return;
        for (const int index : *it) {
            if (overlaps(m_rects.at(index).rect, area)) {
                free = false;
                return;
            }
        }
    });
    return free;
}

int Obstacles::countCrossed(const QRectF& from, const QRectF& to, std::optional<double> fromY,
    const QSet<QUuid>* ignoring, bool stopAtFirst) const
{
    // The arriving end always takes its default anchor; only the leaving end may be pinned.
    const CubicCurve curve = ConnectorGeometry::curve(from, to, fromY, std::nullopt, connectorTension);
    const QList<QPointF> points = curve.sample(connectorSegments);
    // Candidates come from the sampled box grown by grazeMargin, which also reaches a little past
    // the sampled points.
    const QRectF bounds = grown(curve.bounds(), grazeMargin);
    const auto crosses = [&](const Entry& entry) {
        if (ignoring && entry.id && ignoring->contains(*entry.id))
            return false;
        // Any obstacle, card or reserved, whose frame equals from or to is skipped, whatever its
        // id.
        if (sameRect(entry.rect, from) || sameRect(entry.rect, to))
            return false;
        // The segment may pass within 4 points of a border without counting. A card narrower than
        // 8 points gets a negative width, and segmentIntersects then reports no hit.
        const QRectF inner = grown(entry.rect, -grazeMargin);
        for (qsizetype i = 1; i < points.size(); ++i) {
            if (segmentIntersects(points.at(i - 1), points.at(i), inner))
                return true;
        }
        return false;
    };
    int count = 0;
    // A deck card and an added rectangle with the same frame are separate candidates, and each
    // counts if crossed.
    QList<Entry> candidates = deckCardsNear(bounds);
    for (const int index : near(bounds))
        candidates.append(m_rects.at(index));
    for (const Entry& entry : std::as_const(candidates)) {
        if (!crosses(entry))
            continue;
        ++count;
        // connectorClear only asks whether any crossing exists.
        if (stopAtFirst)
            break;
    }
    return count;
}

int Obstacles::crossings(const QRectF& from, const QRectF& to) const
{
    return countCrossed(from, to, std::nullopt, nullptr, false);
}

bool Obstacles::connectorClear(
    const QRectF& from, const QRectF& to, const QSet<QUuid>& ignoring, std::optional<double> fromY) const
{
    return countCrossed(from, to, fromY, &ignoring, true) == 0;
}

bool segmentIntersects(QPointF a, QPointF b, const QRectF& r)
{
    if (r.width() < 0 || r.height() < 0)
        return false;
    // Either end inside r is enough. Otherwise the bounding boxes must overlap before the edge
    // tests run.
    if (contains(r, a) || contains(r, b))
        return true;
    if (r.left() > std::max(a.x(), b.x()) || std::min(a.x(), b.x()) > r.right()
        || r.top() > std::max(a.y(), b.y()) || std::min(a.y(), b.y()) > r.bottom())
        return false;
    const QPointF corners[] = { r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft() };
    for (int i = 0; i < 4; ++i) {
        const QPointF e0 = corners[i];
        const QPointF e1 = corners[(i + 1) % 4];
        const double d1 = cross(e1 - e0, a - e0);
        const double d2 = cross(e1 - e0, b - e0);
        const double d3 = cross(b - a, e0 - a);
        const double d4 = cross(b - a, e1 - a);
        // a and b must lie strictly on opposite sides of the edge's line, and the edge's corners
        // strictly on opposite sides of ab. A segment that only touches a corner or runs along an
        // edge, with neither end inside r, returns false.
        if (strictlyOpposite(d1, d2) && strictlyOpposite(d3, d4))
            return true;
    }
    return false;
}

} // namespace qh::CardLayout
