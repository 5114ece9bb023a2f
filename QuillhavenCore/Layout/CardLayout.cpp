/*
 * Picks positions for new, grouped and dropped cards, and pushes overlapping cards apart downward.
 * Placement builds an Obstacles grid from the project's cards plus any reserved rectangles, then
 * tests candidate rectangles. placeChild walks fixed slots beside the parent in the branch's
 * direction before falling back to findFreeSpot. placeFree, placeGroup and resolveDrop search
 * RingSearch rings around a point. Each placement returns a point even when nothing is free,
 * either by centring on the requested point or by keeping the current spot. settle works on a
 * SettleBoard copy of the cards and writes the changed tops back once, at the end.
 */
#include "Layout/CardLayout.h"

#include "Layout/RingSearch.h"
#include "Model/CardTree.h"
#include "Model/Project.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace qh::CardLayout {

namespace {

// Searching stops after this ring when a free spot has been met, even if its connector
// crosses a card.
constexpr int lastRingBeforeCrossingsAllowed = 41;
// placeFree searches only this many rings when it scores connector crossings.
constexpr int scoredRings = 60;
// One crossing costs as much as 22.5 rings. For example, one crossing at ring 10 scores 900 + 400
// = 1300, which beats two crossings at ring 0, which score 1800.
constexpr double crossingCost = 900;
constexpr double ringCost = 40;
constexpr int slotDepths = 10;
// Slots are tried from the centre outward, alternating sides.
constexpr std::array<int, 9> lateralOffsets = { 0, -1, 1, -2, 2, -3, 3, -4, 4 };
// A dropped card that keeps this much room from its neighbours stays put.
constexpr double dropClearance = 8;
// Horizontal spacing between neighbouring slots when a child is placed above or below its parent.
constexpr double rowSlotGap = 45.6;

QPointF centredOrigin(QPointF centre, QSizeF size)
{
    return { centre.x() - size.width() / 2, centre.y() - size.height() / 2 };
}

// depth steps away from the parent along the direction, and offset steps sideways. For example,
// with Right, depth 0 and offset 0, the slot starts gapX to the right of the parent and is centred
// on it vertically; offset 1 moves it down by gapY plus its height.
QPointF slotOrigin(Direction d, const QRectF& parent, QSizeF size, int depth, int offset)
{
    const double w = size.width();
    const double h = size.height();
    switch (d) {
    case Direction::Right:
        return { parent.right() + gapX + depth * (gapX + w),
            parent.center().y() - h / 2 + offset * (gapY + h) };
    case Direction::Left:
        return { parent.left() - gapX - w - depth * (gapX + w),
            parent.center().y() - h / 2 + offset * (gapY + h) };
    case Direction::Down:
        return { parent.center().x() - w / 2 + offset * (rowSlotGap + w),
            parent.bottom() + rowGap + depth * (rowGap + h) };
    case Direction::Up:
        return { parent.center().x() - w / 2 + offset * (rowSlotGap + w),
            parent.top() - rowGap - h - depth * (rowGap + h) };
    }
    return {};
}

} // namespace

// Any value outside 0 to 3 gives nothing; values inside map straight onto the enum's values.
std::optional<Direction> directionFromRaw(int raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return Direction(raw);
}

double dx(Direction direction)
{
    return direction == Direction::Left ? -1 : direction == Direction::Right ? 1 : 0;
}

double dy(Direction direction)
{
    return direction == Direction::Up ? -1 : direction == Direction::Down ? 1 : 0;
}

bool isHorizontal(Direction direction)
{
    return direction == Direction::Left || direction == Direction::Right;
}

// A negative branch goes Right; any other branch takes its remainder by four. For example, branch
// 5 gives Direction(1).
Direction directionForBranch(qint64 branch)
{
    if (branch < 0)
        return Direction::Right;
    return Direction(branch % 4);
}

// Tries 10 depths times 9 offsets, 90 slots in order. It takes the first slot that is free with
// clearance and whose connector from the parent crosses no card, with the parent itself ignored.
// If none passes, it searches rings around the centre of the nearest slot.
QPointF placeChild(const Card& parent, QSizeF size, qint64 branch, const Project& project,
    const QList<QRectF>& reserved, std::optional<double> fromY)
{
    const Obstacles grid(project, reserved, {});
    const Direction d = directionForBranch(branch);
    const QRectF from = parent.frame();
    const QSet<QUuid> ignoring { parent.id };
    for (int depth = 0; depth < slotDepths; ++depth) {
        for (const int offset : lateralOffsets) {
            const QRectF slot(slotOrigin(d, from, size, depth, offset), size);
            if (grid.isFree(slot, clearance) && grid.connectorClear(from, slot, ignoring, fromY))
                return slot.topLeft();
        }
    }
    const QRectF first(slotOrigin(d, from, size, 0, 0), size);
    return findFreeSpot(first.center(), size, grid, from, parent.id);
}

// Prefers the first free candidate whose connector is clear, and remembers the first free
// candidate whose connector crosses a card. Once ring 41 or a later ring has been fully tried with
// such a remembered spot, the search stops and uses it. With no spot at all, the size is centred
// on the requested point.
QPointF findFreeSpot(QPointF near, QSizeF size, const Obstacles& obstacles,
    std::optional<QRectF> avoidConnectorFrom, std::optional<QUuid> parentID)
{
    QSet<QUuid> ignoring;
    if (parentID)
        ignoring.insert(*parentID);
    std::optional<QRectF> chosen;
    std::optional<QRectF> firstFree;
    int currentRing = 0;
    RingSearch::find(near, size, RingSearch::maxRings, [&](const QRectF& candidate, int ring) {
        // The ring change is seen at the first candidate of the next ring, so the whole previous
        // ring has been tried before stopping.
        if (ring != currentRing) {
            if (firstFree && currentRing >= lastRingBeforeCrossingsAllowed)
                return true;
            currentRing = ring;
        }
        if (!obstacles.isFree(candidate, clearance))
            return false;
        if (!avoidConnectorFrom
            || obstacles.connectorClear(*avoidConnectorFrom, candidate, ignoring, std::nullopt)) {
            chosen = candidate;
            return true;
        }
        if (!firstFree)
            firstFree = candidate;
        return false;
    });
    if (const auto spot = chosen ? chosen : firstFree)
        return spot->topLeft();
    return centredOrigin(near, size);
}

QPointF placeFree(QPointF near, QSizeF size, const Project& project, const QList<QRectF>& reserved,
    const QList<QRectF>& connectingFrom)
{
    const Obstacles grid(project, reserved, {});
    if (connectingFrom.isEmpty()) {
        const auto spot = RingSearch::find(near, size, RingSearch::maxRings,
            [&](const QRectF& candidate, int) { return grid.isFree(candidate, clearance); });
        return spot ? spot->topLeft() : centredOrigin(near, size);
    }
    std::optional<QRectF> best;
    double bestScore = 0;
    // A free spot whose crossings, summed over all connectingFrom rectangles, come to zero ends
    // the search. Otherwise the lowest score is kept, and on equal scores the earlier candidate
    // stays.
    const auto clear = RingSearch::find(near, size, scoredRings, [&](const QRectF& candidate, int ring) {
        if (!grid.isFree(candidate, clearance))
            return false;
        int total = 0;
        for (const QRectF& from : connectingFrom)
            total += grid.crossings(from, candidate);
        if (total == 0)
            return true;
        const double score = crossingCost * total + ringCost * ring;
        if (!best || score < bestScore) {
            best = candidate;
            bestScore = score;
        }
        return false;
    });
    if (const auto spot = clear ? clear : best)
        return spot->topLeft();
    return centredOrigin(near, size);
}

QList<QPointF> placeGroup(const QList<QSizeF>& sizes, QPointF near, const Project& project,
    const QList<QRectF>& reserved, int perRow)
{
    if (sizes.isEmpty())
        return {};
    const Obstacles grid(project, reserved, {});
    const qsizetype count = sizes.size();
    // For example, 5 sizes with perRow 3 give 3 columns and 2 rows. A perRow of zero or less
    // counts as one column.
    const qsizetype cols = std::min<qsizetype>(count, std::max(perRow, 1));
    const qsizetype rows = (count + cols - 1) / cols;
    // Every column takes the widest card's width, and each row takes its tallest card's height.
    double colW = 0;
    QList<double> rowH(rows, 0);
    for (qsizetype i = 0; i < count; ++i) {
        colW = std::max(colW, sizes.at(i).width());
        rowH[i / cols] = std::max(rowH[i / cols], sizes.at(i).height());
    }
    double blockH = (rows - 1) * groupGap;
    for (const double h : rowH)
        blockH += h;
    const QSizeF block((cols - 1) * groupGap + cols * colW, blockH);
    // The whole block is searched as one rectangle, so cards inside it are not checked against
    // each other or placed one by one.
    const auto spot = RingSearch::find(near, block, RingSearch::maxRings,
        [&](const QRectF& candidate, int) { return grid.isFree(candidate, clearance); });
    const QPointF origin = spot ? spot->topLeft() : centredOrigin(near, block);

    QList<QPointF> positions;
    positions.reserve(count);
    double rowTop = origin.y();
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype row = i / cols;
        const qsizetype col = i % cols;
        if (col == 0 && row > 0)
            rowTop += rowH.at(row - 1) + groupGap;
        // Each card sits at the top-left corner of its cell, so cards narrower or shorter than the
        // cell leave space to their right or below.
        positions.append({ origin.x() + col * (colW + groupGap), rowTop });
    }
    return positions;
}

// Nothing means the card stays where it is. It stays when it keeps 8 units of room from its
// neighbours. Otherwise a spot is searched with the normal clearance, and if none is found the
// current top-left corner is returned as a position.
std::optional<QPointF> resolveDrop(const Card& card, const Project& project)
{
    const QRectF frame = card.frame();
    // A card that grew mostly still fits where it stands: one pass over the cards tells,
    // and only a search for another spot builds the grid.
    if (Obstacles::isFreeIn(project, {}, frame, dropClearance, { card.id }))
        return std::nullopt;
    // The grid leaves out the dropped card itself, so the card does not block its own spot.
    const Obstacles grid(project, {}, { card.id });
    const auto spot = RingSearch::find(frame.center(), frame.size(), RingSearch::maxRings,
        [&](const QRectF& candidate, int) { return grid.isFree(candidate, clearance); });
    return spot ? spot->topLeft() : frame.topLeft();
}

namespace {

// The cards being settled, read from the deck once and written back at the end; the
// parent relation does not change while settling, so one tree serves every push.
class SettleBoard {
public:
    // m_cards is declared before m_tree, so the tree is built over the board's own copy. Nodes
    // point into that copy, so they stay valid as long as the board lives.
    explicit SettleBoard(const UuidMap<Card>& cards)
        : m_cards(cards)
        , m_tree(m_cards)
    {
        m_nodes.reserve(cards.size());
        // Reserved up front: filling a growing hash table in the order of another one
        // with the same hashing clusters its probes badly.
        m_index.reserve(cards.size());
        for (const Card& card : m_cards) {
            m_index.insert(card.id, int(m_nodes.size()));
            m_nodes.push_back({ &card, card.y, false });
        }
    }

    int size() const { return int(m_nodes.size()); }
    const Card& card(int i) const { return *m_nodes[i].card; }
    double y(int i) const { return m_nodes[i].y; }

    // Top to bottom; equal tops by serial. A card without a usable top goes last.
    std::vector<int> order() const
    {
        std::vector<int> order(m_nodes.size());
        std::iota(order.begin(), order.end(), 0);
        // A card with a NaN top sorts after every card with a real top. Equal tops fall back to
        // serial and then id, so the order is fixed.
        std::sort(order.begin(), order.end(), [&](int l, int r) {
            const double ly = y(l);
            const double ry = y(r);
            if (std::isnan(ly) != std::isnan(ry))
                return std::isnan(ry);
            if (!std::isnan(ly) && ly != ry)
                return ly < ry;
            if (card(l).serial != card(r).serial)
                return card(l).serial < card(r).serial;
            return card(l).id < card(r).id;
        });
        return order;
    }

    // Moves card b down by delta together with everything below it, except card a.
    void push(int b, int a, double delta)
    {
        move(b, delta);
        // Descendants move with the pushed card. a is excluded so a push never moves the card that
        // pushes, and b is excluded so it does not move twice. An index of -1 means the descendant
        // is not on the board.
        for (const Card* below : m_tree.descendants(card(b).id)) {
            const int i = m_index.value(below->id, -1);
            if (i >= 0 && i != a && i != b)
                move(i, delta);
        }
    }

    void writeBack(UuidMap<Card>& cards) const
    {
        // Only cards that moved are updated in the project.
        for (const Node& node : m_nodes) {
            if (node.moved)
                cards.update(node.card->id, [&](Card& card) { card.y = node.y; });
        }
    }

private:
    struct Node {
        const Card* card;
        double y;
        bool moved;
    };

    void move(int i, double delta)
    {
        m_nodes[i].y += delta;
        m_nodes[i].moved = true;
    }

    const UuidMap<Card> m_cards;
    const CardTree m_tree;
    std::vector<Node> m_nodes;
    QHash<QUuid, int> m_index;
};

} // namespace

// Each pass goes through the cards top to bottom. Each card pushes the cards under it that overlap
// it horizontally and start no later than its bottom plus half the gap; each pushed card moves so
// that it starts exactly one gap below. For example, with a top of 0, a height of 100 and a gap of
// 20, the reach is 110. A card at 105 is pushed to 120, but one at 115 is left alone.
void settle(Project& project, double gap, int maxPasses)
{
    if (maxPasses <= 0 || project.cards.isEmpty())
        return;
    SettleBoard board(project.cards);
    const double half = gap / 2;
    for (int pass = 0; pass < maxPasses; ++pass) {
        const std::vector<int> order = board.order();
        // Tops are recorded as they stood when the pass began, so the early stop works in the
        // sorted order even after cards have moved.
        std::vector<double> topAtStart(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            topAtStart[i] = board.y(order[i]);
        bool pushed = false;
        for (size_t i = 0; i < order.size(); ++i) {
            const int a = order[i];
            const Card& aCard = board.card(a);
            // The one-unit inset means cards that share a vertical edge, or overlap across by one
            // unit or less, do not count as stacked.
            const double aMinX = aCard.x + 1;
            const double aMaxX = aCard.x + aCard.width - 1;
            const double aMinY = board.y(a);
            const double aMaxY = aMinY + aCard.height;
            // For a positive gap this is the bottom plus half the gap; a negative gap gives the
            // bottom plus the gap.
            const double reach = std::min(aMaxY + half, aMaxY + gap);
            for (size_t j = i + 1; j < order.size(); ++j) {
                // Cards only move down, so once the tops of the order start below the
                // reach, no later card can be pushed by this one.
                if (topAtStart[j] >= reach)
                    break;
                const int b = order[j];
                if (b == a)
                    continue;
                const Card& bCard = board.card(b);
                const double bMinY = board.y(b);
                const bool acrossOverlap = bCard.x < aMaxX && aMinX < bCard.x + bCard.width;
                // Only cards that start at or below a's top are pushed, so a card is never pushed
                // by one that starts below it.
                if (acrossOverlap && bMinY >= aMinY && bMinY < reach) {
                    board.push(b, a, aMaxY + gap - bMinY);
                    pushed = true;
                }
            }
        }
        // Settling ends after a pass that pushes nothing, or after maxPasses passes.
        if (!pushed)
            break;
    }
    board.writeBack(project.cards);
}

} // namespace qh::CardLayout
