#include "Layout/TidyLayout.h"

#include "Layout/Obstacles.h"
#include "Layout/RingSearch.h"
#include "Model/CardTree.h"
#include "Model/Project.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <vector>

namespace qh::TidyLayout {

namespace {

constexpr double doorlessOrder = 900;
constexpr double serialScale = 1'000'000;
// Incoming cards sit just after the existing child that came through the same door.
constexpr double incomingNudge = 0.5;
constexpr double narrowestColumn = 300;
constexpr double moveThreshold = 0.5;
constexpr double ownPlaceClearance = 10;
constexpr double candidateClearance = 18;

// The size a card takes in the layout; one without a usable size counts as a standard
// card, so that it cannot turn the positions of its whole group into nonsense.
QSizeF layoutSize(double width, double height)
{
    return { std::isfinite(width) ? width : CardGeometry::width,
        std::isfinite(height) ? height : CardGeometry::defaultHeight };
}

Side sideFor(qint64 branch, bool isBuild)
{
    if (isBuild)
        return Side::Right;
    switch (branch) {
    case 0:
        return Side::Left;
    case 1:
        return Side::Right;
    case 2:
        return Side::Down;
    default:
        return Side::Up;
    }
}

// One call's working tables: every card of the deck as a node (then the incoming cards),
// the children of each node in sibling order, and the places found. The cards are read
// once, in one pass, into the compact table; everything after works on it alone. Every
// walk uses an explicit stack, so a chain of any depth is fine; a card is listed under
// its one parent only and the root under none, so a parent cycle through the root
// cannot loop.
class TidyTree {
public:
    TidyTree(const Project& project, const QList<Incoming>& incoming)
    {
        const qsizetype capacity = project.cards.size() + incoming.size();
        m_nodes.reserve(size_t(capacity));
        // Reserved up front: filling a growing hash table in the order of another one
        // with the same hashing clusters its probes badly.
        m_index.reserve(capacity);
        bool anyCollapsed = false;
        for (const Card& card : project.cards) {
            m_index.insert(card.id, int(m_nodes.size()));
            m_nodes.push_back(nodeOf(card));
            anyCollapsed = anyCollapsed || card.collapsed.value_or(false);
            if (card.origin == CardOrigin::Root && isBefore(card, m_root))
                m_root = int(m_nodes.size()) - 1;
        }
        if (m_root < 0)
            return;
        m_rootPosition = { m_nodes[m_root].card->x, m_nodes[m_root].card->y };
        const int cardCount = int(m_nodes.size());
        const QSet<QUuid> hidden = anyCollapsed ? project.hiddenByCollapse() : QSet<QUuid>();

        for (Node& node : m_nodes) {
            if (!node.parentID || node.id == m_nodes[m_root].id || hidden.contains(node.id))
                continue;
            const int parent = m_index.value(*node.parentID, -1);
            if (parent < 0 || m_nodes[parent].collapsed)
                continue;
            node.parent = parent;
            node.key = orderKey(node, m_nodes[parent]);
        }

        QHash<QUuid, qint64> firstIncomingBranch;
        for (qsizetype i = 0; i < incoming.size(); ++i) {
            const Incoming& entry = incoming[i];
            if (!firstIncomingBranch.contains(entry.id))
                firstIncomingBranch.insert(entry.id, entry.branch);
            if (m_index.contains(entry.id))
                continue;
            const int parent = m_index.value(entry.parentID, -1);
            if (parent < 0 || parent >= cardCount || m_nodes[parent].collapsed
                || hidden.contains(entry.parentID))
                continue;
            Node node;
            node.id = entry.id;
            node.size = layoutSize(entry.size.width(), entry.size.height());
            node.parent = parent;
            node.key = double(entry.order) + incomingNudge;
            node.incoming = true;
            node.tieBreak = i;
            m_index.insert(entry.id, int(m_nodes.size()));
            m_nodes.push_back(node);
        }
        for (size_t i = size_t(cardCount); i < m_nodes.size(); ++i)
            m_nodes[i].branch = firstIncomingBranch.value(m_nodes[i].id, 0);
        linkChildren();
    }

    QHash<QUuid, QPointF> layout()
    {
        if (m_root < 0)
            return {};
        m_placed.assign(m_nodes.size(), false);
        m_position.assign(m_nodes.size(), QPointF());
        place(m_root, m_rootPosition);

        std::vector<int> groups[4];
        for (const int child : kids(m_root))
            groups[int(sideFor(m_nodes[child].branch, m_nodes[child].isBuild))].push_back(child);

        layOutRows(groups[int(Side::Down)], Side::Down);
        layOutRows(groups[int(Side::Up)], Side::Up);
        const auto [leftEdge, rightEdge] = horizontalExtent();
        layOutColumns(groups[int(Side::Left)], Side::Left, leftEdge - gapX);
        layOutColumns(groups[int(Side::Right)], Side::Right, rightEdge + gapX);

        QHash<QUuid, QPointF> result;
        result.reserve(m_placedCount);
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            if (m_placed[i])
                result.insert(m_nodes[i].id, m_position[i]);
        }
        return result;
    }

private:
    struct Node {
        QUuid id;
        std::optional<QUuid> parentID;
        std::optional<QUuid> viaDoorID;
        const Card* card = nullptr; // none for an incoming card
        QSizeF size;
        qint64 serial = 0;
        qint64 branch = 0;
        bool collapsed = false;
        bool isBuild = false;
        // Where the node hangs and its place among its siblings: the order key, then
        // existing cards before incoming ones, then serial (or place in the list).
        int parent = -1;
        double key = 0;
        bool incoming = false;
        qint64 tieBreak = 0;
        int kidsBegin = 0;
        int kidsEnd = 0;
        double span = 0;
    };

    static Node nodeOf(const Card& card)
    {
        Node node;
        node.id = card.id;
        node.parentID = card.parentID;
        node.viaDoorID = card.viaDoorID;
        node.card = &card;
        node.size = layoutSize(card.width, card.height);
        node.serial = card.serial;
        node.tieBreak = card.serial;
        node.branch = card.branch;
        node.collapsed = card.collapsed.value_or(false);
        node.isBuild = card.origin == CardOrigin::Build;
        return node;
    }

    // The deck's root is its root-origin card with the lowest serial (then id).
    bool isBefore(const Card& card, int current) const
    {
        if (current < 0)
            return true;
        const Node& other = m_nodes[current];
        return card.serial != other.serial ? card.serial < other.serial : card.id < other.id;
    }

    static double orderKey(const Node& node, const Node& parent)
    {
        double door = doorlessOrder;
        if (node.viaDoorID) {
            const QList<Door>& doors = parent.card->doors;
            const auto it = std::find_if(
                doors.begin(), doors.end(), [&](const Door& d) { return d.id == *node.viaDoorID; });
            if (it != doors.end())
                door = double(it - doors.begin());
        }
        return door + double(node.serial) / serialScale;
    }

    // Lists each node's children, in sibling order, in one flat table: bucketed by
    // parent first, so that only each parent's own few children need sorting.
    void linkChildren()
    {
        std::vector<int> start(m_nodes.size() + 1, 0);
        for (const Node& node : m_nodes) {
            if (node.parent >= 0)
                ++start[size_t(node.parent) + 1];
        }
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        m_kids.assign(size_t(start.back()), 0);
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            if (m_nodes[i].parent >= 0)
                m_kids[size_t(fill[size_t(m_nodes[i].parent)]++)] = int(i);
        }
        const auto siblingOrder = [&](int l, int r) {
            const Node& a = m_nodes[l];
            const Node& b = m_nodes[r];
            if (a.key != b.key)
                return a.key < b.key;
            if (a.incoming != b.incoming)
                return b.incoming;
            if (a.tieBreak != b.tieBreak)
                return a.tieBreak < b.tieBreak;
            return a.id < b.id;
        };
        for (size_t parent = 0; parent < m_nodes.size(); ++parent) {
            Node& node = m_nodes[parent];
            node.kidsBegin = start[parent];
            node.kidsEnd = start[parent + 1];
            if (node.kidsEnd - node.kidsBegin > 1)
                std::sort(m_kids.begin() + node.kidsBegin, m_kids.begin() + node.kidsEnd, siblingOrder);
        }
    }

    std::span<const int> kids(int node) const
    {
        const Node& n = m_nodes[node];
        return { m_kids.data() + n.kidsBegin, size_t(n.kidsEnd - n.kidsBegin) };
    }

    void place(int node, QPointF at)
    {
        m_position[node] = at;
        m_placed[node] = true;
        ++m_placedCount;
    }

    // The nodes of the members' subtrees with their depths (members at depth 1), every
    // parent before its children.
    std::vector<std::pair<int, int>> preorder(std::span<const int> members) const
    {
        std::vector<std::pair<int, int>> order;
        std::vector<std::pair<int, int>> stack;
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            stack.push_back({ *it, 1 });
        while (!stack.empty()) {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            order.push_back({ node, depth });
            const std::span<const int> below = kids(node);
            for (auto it = below.rbegin(); it != below.rend(); ++it)
                stack.push_back({ *it, depth + 1 });
        }
        return order;
    }

    // The width of siblings' subtrees side by side (or their height stacked).
    double blockSpan(std::span<const int> siblings, double gap) const
    {
        if (siblings.empty())
            return 0;
        double sum = 0;
        for (const int node : siblings)
            sum += m_nodes[node].span;
        return sum + double(siblings.size() - 1) * gap;
    }

    // Each subtree's extent along the group: a card's own size, or its children's block
    // when that is larger. Children are finished before their parents.
    void computeSpans(const std::vector<std::pair<int, int>>& order, bool rows)
    {
        const double gap = rows ? gapX : gapY;
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            Node& node = m_nodes[it->first];
            const double own = rows ? node.size.width() : node.size.height();
            const std::span<const int> below = kids(it->first);
            node.span = below.empty() ? own : std::max(own, blockSpan(below, gap));
        }
    }

    // Lays siblings' subtrees out along the group from start, each card centred over its
    // subtree and its children's block centred under it. across gives a card's
    // coordinate across the group from its depth.
    void placeAlong(std::span<const int> members, double start, bool rows,
        const std::function<double(int depth, int node)>& across)
    {
        const double gap = rows ? gapX : gapY;
        struct Pending {
            std::span<const int> siblings;
            double start;
            int depth;
        };
        std::vector<Pending> stack { { members, start, 1 } };
        while (!stack.empty()) {
            const Pending level = stack.back();
            stack.pop_back();
            double cursor = level.start;
            for (const int id : level.siblings) {
                const Node& node = m_nodes[id];
                const double own = rows ? node.size.width() : node.size.height();
                const double along = cursor + (node.span - own) / 2;
                const double other = across(level.depth, id);
                place(id, rows ? QPointF(along, other) : QPointF(other, along));
                const std::span<const int> below = kids(id);
                if (!below.empty()) {
                    const double block = blockSpan(below, gap);
                    stack.push_back({ below, cursor + (node.span - block) / 2, level.depth + 1 });
                }
                cursor += node.span + gap;
            }
        }
    }

    void layOutRows(std::span<const int> members, Side side)
    {
        if (members.empty())
            return;
        const auto order = preorder(members);
        std::vector<double> rowHeight(2, 0);
        for (const auto& [node, depth] : order) {
            if (size_t(depth) >= rowHeight.size())
                rowHeight.resize(depth + 1, 0);
            rowHeight[depth] = std::max(rowHeight[depth], m_nodes[node].size.height());
        }
        const int deepest = int(rowHeight.size()) - 1;
        const QSizeF root = m_nodes[m_root].size;
        // The edge of each row facing the root: its top below the root, its bottom above.
        std::vector<double> edge(deepest + 1, 0);
        edge[1] = side == Side::Down ? m_rootPosition.y() + root.height() + gapY : m_rootPosition.y() - gapY;
        for (int d = 2; d <= deepest; ++d)
            edge[d] = side == Side::Down ? edge[d - 1] + rowHeight[d - 1] + gapY
                                         : edge[d - 1] - rowHeight[d - 1] - gapY;

        computeSpans(order, true);
        const double span = blockSpan(members, gapX);
        placeAlong(members, m_rootPosition.x() + root.width() / 2 - span / 2, true, [&](int depth, int node) {
            return side == Side::Down ? edge[depth] : edge[depth] - m_nodes[node].size.height();
        });
    }

    void layOutColumns(std::span<const int> members, Side side, double edge)
    {
        if (members.empty())
            return;
        const auto order = preorder(members);
        std::vector<double> columnWidth(2, narrowestColumn);
        for (const auto& [node, depth] : order) {
            if (size_t(depth) >= columnWidth.size())
                columnWidth.resize(depth + 1, narrowestColumn);
            columnWidth[depth] = std::max(columnWidth[depth], m_nodes[node].size.width());
        }
        const int deepest = int(columnWidth.size()) - 1;
        std::vector<double> offset(deepest + 1, 0);
        for (int d = 2; d <= deepest; ++d)
            offset[d] = offset[d - 1] + columnWidth[d - 1] + gapX;

        computeSpans(order, false);
        const double total = blockSpan(members, gapY);
        const QSizeF root = m_nodes[m_root].size;
        placeAlong(
            members, m_rootPosition.y() + root.height() / 2 - total / 2, false, [&](int depth, int node) {
                return side == Side::Left ? edge - m_nodes[node].size.width() - offset[depth]
                                          : edge + offset[depth];
            });
    }

    // The left and right edges of everything placed so far.
    std::pair<double, double> horizontalExtent() const
    {
        double left = m_rootPosition.x();
        double right = m_rootPosition.x() + m_nodes[m_root].size.width();
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            if (!m_placed[i] || int(i) == m_root)
                continue;
            const double x = m_position[i].x();
            if (x < left)
                left = x;
            if (x + m_nodes[i].size.width() > right)
                right = x + m_nodes[i].size.width();
        }
        return { left, right };
    }

    std::vector<Node> m_nodes;
    std::vector<int> m_kids;
    QHash<QUuid, int> m_index;
    int m_root = -1;
    QPointF m_rootPosition;
    qsizetype m_placedCount = 0;
    std::vector<bool> m_placed;
    std::vector<QPointF> m_position;
};

bool offTidyPlace(const Card& card, QPointF tidy)
{
    return std::abs(card.x - tidy.x()) > moveThreshold || std::abs(card.y - tidy.y()) > moveThreshold;
}

// Cards without a parent that are not part of the root's tree, moved off anything they
// overlap to the first free spot around them, in serial order, each with its subtree.
bool settleFreeStanding(
    Project& project, const QHash<QUuid, QPointF>& placed, const QList<Incoming>& incoming)
{
    QList<QRectF> reserved;
    for (const Incoming& entry : incoming) {
        const auto it = placed.constFind(entry.id);
        if (it != placed.constEnd())
            reserved.append(QRectF(*it, entry.size));
    }
    const QSet<QUuid> hidden = project.hiddenByCollapse();
    const UuidMap<Card> before = project.cards; // the parent relation does not change here
    const CardTree tree(before);
    bool changed = false;
    for (const Card& card : project.sortedCards()) {
        if (placed.contains(card.id) || hidden.contains(card.id) || card.parentID)
            continue;
        QSet<QUuid> subtree { card.id };
        for (const Card* below : tree.descendants(card.id))
            subtree.insert(below->id);
        const CardLayout::Obstacles grid(project, reserved, subtree);
        const QRectF frame = card.frame();
        if (grid.isFree(frame, ownPlaceClearance))
            continue;
        changed = true;
        const auto spot = RingSearch::find(frame.center(), frame.size(), RingSearch::maxRings,
            [&](const QRectF& candidate, int) { return grid.isFree(candidate, candidateClearance); });
        if (!spot)
            continue;
        const QPointF offset = spot->topLeft() - frame.topLeft();
        for (const QUuid& id : subtree) {
            project.cards.update(id, [&](Card& moved) {
                moved.x += offset.x();
                moved.y += offset.y();
            });
        }
    }
    return changed;
}

} // namespace

QHash<QUuid, QPointF> positions(const Project& project, const QList<Incoming>& incoming)
{
    return TidyTree(project, incoming).layout();
}

bool apply(Project& project, const QList<Incoming>& incoming, bool keepHandPlaced)
{
    const QHash<QUuid, QPointF> tidy = positions(project, incoming);
    bool changed = false;
    for (auto it = tidy.constBegin(); it != tidy.constEnd(); ++it) {
        const Card* card = project.cards.find(it.key());
        if (!card || card->origin == CardOrigin::Root || (keepHandPlaced && card->userPositioned))
            continue;
        if (!offTidyPlace(*card, *it))
            continue;
        project.cards.update(it.key(), [&](Card& moved) {
            moved.x = it->x();
            moved.y = it->y();
        });
        changed = true;
    }
    if (settleFreeStanding(project, tidy, incoming))
        changed = true;
    return changed;
}

bool isHandArranged(const Project& project)
{
    const std::optional<Card> root = project.root();
    if (!root)
        return false;
    const UuidMap<Card>& cards = project.cards;
    const auto below = CardTree(cards).descendants(root->id);
    return std::any_of(below.begin(), below.end(), [](const Card* card) { return card->userPositioned; });
}

void tidyUp(Project& project)
{
    const std::optional<Card> root = project.root();
    if (!root)
        return;
    const UuidMap<Card> before = project.cards;
    for (const Card* card : CardTree(before).descendants(root->id)) {
        if (card->userPositioned)
            project.cards.update(card->id, [](Card& unmarked) { unmarked.userPositioned = false; });
    }
    apply(project, {}, true);
}

} // namespace qh::TidyLayout
