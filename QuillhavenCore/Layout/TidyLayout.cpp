#include "Layout/TidyLayout.h"

#include "Layout/Obstacles.h"
#include "Layout/RingSearch.h"
#include "Model/CardTree.h"
#include "Model/Project.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <memory_resource>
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

// The working tables of one layout all come out of one block of memory, sized for the
// deck up front and released at once: thousands of cards' worth of tables allocated and
// freed piece by piece would make the allocator hand the pages back to the system, and
// fault them in again, on every call.
template<class T>
using Table = std::pmr::vector<T>;
constexpr size_t tableBytesPerNode = 256;
constexpr size_t tableBytesSpare = 8192;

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

// Node numbers of card ids, open-addressed in one flat array of slots. Every card is
// entered and looked up once per layout, so this is on the hot path: a slot holds a
// part of the id's hash and the node number, and only a matching part costs a look at
// the id itself.
class NodeIndex {
public:
    NodeIndex(const Table<QUuid>& ids, size_t expected, std::pmr::memory_resource* memory)
        : m_ids(ids)
        , m_slots(memory)
    {
        size_t capacity = 16;
        while (capacity < 2 * expected)
            capacity *= 2;
        m_slots.assign(capacity, Slot {});
        m_mask = capacity - 1;
    }

    // Enters ids[node]; a node entered later under the same id replaces the earlier one.
    void insert(int node)
    {
        const quint64 hash = hashOf(m_ids[size_t(node)]);
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.node < 0
                || (slot.tag == tagOf(hash) && m_ids[size_t(slot.node)] == m_ids[size_t(node)])) {
                slot = { tagOf(hash), node };
                return;
            }
        }
    }

    int find(const QUuid& id) const
    {
        const quint64 hash = hashOf(id);
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.node < 0)
                return -1;
            if (slot.tag == tagOf(hash) && m_ids[size_t(slot.node)] == id)
                return slot.node;
        }
    }

private:
    struct Slot {
        quint32 tag = 0;
        int node = -1;
    };

    static quint32 tagOf(quint64 hash) { return quint32(hash >> 32); }

    // All 128 bits mixed, so that ids differing in any part (or only in a counter)
    // spread over the slots.
    static quint64 hashOf(const QUuid& id)
    {
        quint64 low = 0;
        std::memcpy(&low, id.data4, sizeof low);
        quint64 z = ((quint64(id.data1) << 32) | (quint64(id.data2) << 16) | id.data3)
            ^ (low * 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    const Table<QUuid>& m_ids;
    Table<Slot> m_slots;
    size_t m_mask = 0;
};

// Children lists of nodes in one flat table: node n's children are
// list[start[n]] .. list[start[n + 1]], in node order. The list runs on with a few
// entries naming node 0, so that a walk may always read a whole chunk of children.
struct ChildTable {
    static constexpr int chunk = 4;

    Table<int> start;
    Table<int> list;

    ChildTable(const Table<int>& parent, std::pmr::memory_resource* memory)
        : start(memory)
        , list(memory)
    {
        start.assign(parent.size() + 1, 0);
        for (const int p : parent) {
            if (p >= 0)
                ++start[size_t(p) + 1];
        }
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        list.assign(size_t(start.back()) + chunk, 0);
        Table<int> fill(start.begin(), start.end() - 1, memory);
        for (size_t i = 0; i < parent.size(); ++i) {
            if (parent[i] >= 0)
                list[size_t(fill[size_t(parent[i])]++)] = int(i);
        }
    }
};

// The left and right edges of the cards placed so far.
struct Extent {
    double left;
    double right;
};

// What one side group keeps by depth, from depth 1 to its deepest: its largest card
// extent across the group (row heights or column widths), and from it where each row
// or column lies.
struct Group {
    std::vector<double> largest;
    size_t deepest = 1;
    // Rows: the edge of each row facing the root. Columns: how far each column lies from
    // the first.
    std::vector<double> edge;

    void layOut(Side side, double rootY, double rootHeight)
    {
        edge.assign(deepest + 1, 0);
        switch (side) {
        case Side::Down: // rows below the root start gapY under it
            edge[1] = rootY + rootHeight + gapY;
            for (size_t d = 2; d <= deepest; ++d)
                edge[d] = edge[d - 1] + largest[d - 1] + gapY;
            break;
        case Side::Up: // rows above end gapY over it
            edge[1] = rootY - gapY;
            for (size_t d = 2; d <= deepest; ++d)
                edge[d] = edge[d - 1] - largest[d - 1] - gapY;
            break;
        case Side::Left:
        case Side::Right:
            for (size_t d = 2; d <= deepest; ++d)
                edge[d] = edge[d - 1] + largest[d - 1] + gapX;
            break;
        }
    }

    double at(size_t depth) const { return depth < edge.size() ? edge[depth] : 0; }
};

// One call's working tables, in two numberings. The cards are read once, in one pass,
// into compact arrays indexed by node number (the cards in the order the deck holds
// them, then the incoming cards). The tree under the root is then renumbered in
// breadth-first order, so that each depth is one contiguous range, siblings are
// neighbours, and each layout walk runs straight through the arrays, one depth after
// another; the positions are written out once at the end.
// Every walk is a loop, so a chain of any depth is fine; a card is listed under its one
// parent only and the root under none, so a parent cycle cannot loop.
class TidyTree {
public:
    TidyTree(const Project& project, const QList<Incoming>& incoming)
        : m_tableBytes(size_t(project.cards.size() + incoming.size()) * tableBytesPerNode + tableBytesSpare)
        , m_tableBlock(std::make_unique_for_overwrite<std::byte[]>(m_tableBytes))
        , m_memory(m_tableBlock.get(), m_tableBytes)
    {
        m_cards.reserve(size_t(project.cards.size()));
        for (auto it = project.cards.begin(); it != project.cards.end(); ++it)
            m_cards.push_back(it.operator->());
        m_cardCount = int(m_cards.size());
        const size_t capacity = m_cards.size() + size_t(incoming.size());
        m_ids.reserve(capacity);
        m_size.reserve(capacity);
        m_key.reserve(capacity);
        m_tieBreak.reserve(capacity);
        m_parent.reserve(capacity);
        NodeIndex index(m_ids, capacity, &m_memory);

        readCards(index);
        if (m_root < 0)
            return;
        Table<char> hidden(&m_memory);
        if (m_anyCollapsed)
            hidden = hiddenByCollapse();
        const auto isHidden = [&](int node) { return !hidden.empty() && hidden[size_t(node)]; };
        const QUuid rootId = m_ids[size_t(m_root)];
        for (int node = 0; node < m_cardCount; ++node) {
            const int parent = m_parent[size_t(node)];
            if (parent < 0 || isHidden(node) || m_ids[size_t(node)] == rootId
                || (m_flags[size_t(parent)] & collapsedFlag)) {
                m_parent[size_t(node)] = -1;
                continue;
            }
            if (m_flags[size_t(node)] & viaDoorFlag)
                m_key[size_t(node)] += doorOrder(node, parent);
            else
                m_key[size_t(node)] += doorlessOrder;
        }
        addIncoming(incoming, index, isHidden);
        renumber(siblingLists());
    }

    QHash<QUuid, QPointF> layout()
    {
        if (m_root < 0)
            return {};
        measure();
        place();

        // Every card of the walk is the root or belongs to one of the four groups; the
        // columns' x waits for the extent of the rows, known only now.
        const double leftEdge = m_extent.left - gapX;
        const double rightEdge = m_extent.right + gapX;
        QHash<QUuid, QPointF> result;
        result.reserve(qsizetype(m_order.size()));
        result.insert(m_ids[size_t(m_root)], m_rootPosition);
        for (size_t level = 1; level + 1 < m_levelStart.size(); ++level) {
            const double leftOffset = m_group[int(Side::Left)].at(level);
            const double rightOffset = m_group[int(Side::Right)].at(level);
            for (size_t at = m_levelStart[level]; at < m_levelStart[level + 1]; ++at) {
                QPointF position = m_position[at];
                const int side = m_side[at];
                if (side == int(Side::Left))
                    position.setX(leftEdge - m_walkSize[at].width() - leftOffset);
                else if (side == int(Side::Right))
                    position.setX(rightEdge + rightOffset);
                result.insert(m_ids[size_t(m_order[at])], position);
            }
        }
        return result;
    }

private:
    static constexpr char collapsedFlag = 1;
    static constexpr char viaDoorFlag = 2;

    // The one pass over the cards. They lie scattered in memory, so the next few are
    // fetched while one is read. Leaves each card's parent as a node number (or -1) and
    // its order key without the door part.
    void readCards(NodeIndex& index)
    {
        constexpr size_t lookAhead = 8;
        Table<QUuid> parentIds(m_cards.size(), &m_memory);
        m_flags.assign(m_cards.size(), 0);
        for (size_t i = 0; i < m_cards.size(); ++i) {
            if (i + lookAhead < m_cards.size())
                prefetch(*m_cards[i + lookAhead]);
            const Card& card = *m_cards[i];
            m_ids.push_back(card.id);
            index.insert(int(i));
            m_size.push_back(layoutSize(card.width, card.height));
            m_key.push_back(double(card.serial) / serialScale);
            m_tieBreak.push_back(card.serial);
            m_parent.push_back(card.parentID ? 0 : -1);
            if (card.parentID)
                parentIds[i] = *card.parentID;
            if (card.collapsed.value_or(false)) {
                m_flags[i] |= collapsedFlag;
                m_anyCollapsed = true;
            }
            if (card.viaDoorID)
                m_flags[i] |= viaDoorFlag;
            if (card.origin == CardOrigin::Root && isBefore(card, m_root)) {
                m_root = int(i);
                m_rootPosition = { card.x, card.y };
            }
        }
        for (size_t i = 0; i < m_cards.size(); ++i) {
            if (m_parent[i] == 0)
                m_parent[i] = index.find(parentIds[i]);
        }
    }

    // Read once and never written, so the lines need not stay in the cache.
    static void prefetch(const Card& card)
    {
        __builtin_prefetch(&card.id, 0, 0);
        __builtin_prefetch(&card.parentID, 0, 0);
        __builtin_prefetch(&card.height, 0, 0);
        __builtin_prefetch(&card.collapsed, 0, 0);
    }

    // The deck's root is its root-origin card with the lowest serial (then id).
    bool isBefore(const Card& card, int current) const
    {
        if (current < 0)
            return true;
        const Card& other = *m_cards[size_t(current)];
        return card.serial != other.serial ? card.serial < other.serial : card.id < other.id;
    }

    // Every card below a collapsed card, through the parent links as they stand.
    Table<char> hiddenByCollapse()
    {
        const ChildTable below(m_parent, &m_memory);
        Table<char> hidden(m_parent.size(), 0, &m_memory);
        std::vector<int> stack;
        const auto pushChildren = [&](int node) {
            stack.insert(stack.end(), below.list.begin() + below.start[size_t(node)],
                below.list.begin() + below.start[size_t(node) + 1]);
        };
        for (int node = 0; node < m_cardCount; ++node) {
            if (!(m_flags[size_t(node)] & collapsedFlag))
                continue;
            // A card already hidden had its whole subtree hidden with it.
            pushChildren(node);
            while (!stack.empty()) {
                const int next = stack.back();
                stack.pop_back();
                if (hidden[size_t(next)])
                    continue;
                hidden[size_t(next)] = 1;
                pushChildren(next);
            }
        }
        return hidden;
    }

    // The index of the parent's door the card came through, 900 when none.
    double doorOrder(int node, int parent) const
    {
        const Card& card = *m_cards[size_t(node)];
        if (!card.viaDoorID)
            return doorlessOrder;
        const QList<Door>& doors = m_cards[size_t(parent)]->doors;
        const auto it = std::find_if(
            doors.begin(), doors.end(), [&](const Door& d) { return d.id == *card.viaDoorID; });
        return it == doors.end() ? doorlessOrder : double(it - doors.begin());
    }

    template<class Hidden>
    void addIncoming(const QList<Incoming>& incoming, NodeIndex& index, const Hidden& isHidden)
    {
        QHash<QUuid, qint64> firstBranch;
        for (qsizetype i = 0; i < incoming.size(); ++i) {
            const Incoming& entry = incoming[i];
            if (!firstBranch.contains(entry.id))
                firstBranch.insert(entry.id, entry.branch);
            if (index.find(entry.id) >= 0)
                continue;
            const int parent = index.find(entry.parentID);
            if (parent < 0 || parent >= m_cardCount || (m_flags[size_t(parent)] & collapsedFlag)
                || isHidden(parent))
                continue;
            m_ids.push_back(entry.id);
            index.insert(int(m_ids.size()) - 1);
            m_size.push_back(layoutSize(entry.size.width(), entry.size.height()));
            m_parent.push_back(parent);
            m_key.push_back(double(entry.order) + incomingNudge);
            m_tieBreak.push_back(i);
        }
        for (size_t i = size_t(m_cardCount); i < m_ids.size(); ++i)
            m_incomingBranch.push_back(firstBranch.value(m_ids[i], 0));
    }

    Side sideOf(int node) const
    {
        if (node >= m_cardCount)
            return sideFor(m_incomingBranch[size_t(node - m_cardCount)], false);
        const Card& card = *m_cards[size_t(node)];
        return sideFor(card.branch, card.origin == CardOrigin::Build);
    }

    // Each node's children in sibling order: the order key, then existing cards before
    // incoming ones, then serial (or place in the list), then id. Bucketed by parent
    // first, so that only each parent's own few children need sorting.
    ChildTable siblingLists()
    {
        ChildTable table(m_parent, &m_memory);
        const auto siblingOrder = [&](int l, int r) {
            if (m_key[size_t(l)] != m_key[size_t(r)])
                return m_key[size_t(l)] < m_key[size_t(r)];
            const bool lIncoming = l >= m_cardCount;
            const bool rIncoming = r >= m_cardCount;
            if (lIncoming != rIncoming)
                return rIncoming;
            if (m_tieBreak[size_t(l)] != m_tieBreak[size_t(r)])
                return m_tieBreak[size_t(l)] < m_tieBreak[size_t(r)];
            return m_ids[size_t(l)] < m_ids[size_t(r)];
        };
        for (size_t parent = 0; parent + 1 < table.start.size(); ++parent) {
            const auto begin = table.list.begin() + table.start[parent];
            const auto end = table.list.begin() + table.start[parent + 1];
            if (end - begin > 1)
                std::sort(begin, end, siblingOrder);
        }
        return table;
    }

    // Numbers the root's tree breadth first, children in sibling order: the root is 0,
    // each depth is one contiguous range, and the children of one card are neighbours in
    // it. Keeps each card's size, place of its parent, number of children and group in
    // that order. A child of the root starts its group; the others inherit theirs.
    // Children are copied a whole chunk at a time, the next card's overwriting what
    // lies past the last one, so that the number of children rarely decides a branch.
    void renumber(const ChildTable& kids)
    {
        constexpr int chunk = ChildTable::chunk;
        const size_t slack = m_ids.size() + chunk;
        m_order.resize(slack);
        m_parentAt.resize(slack);
        m_side.resize(slack);
        m_walkSize.resize(slack);
        m_kidCount.resize(slack);
        m_order[0] = m_root;
        m_walkSize[0] = m_size[size_t(m_root)];
        m_levelStart.push_back(0);
        size_t levelEnd = 1;
        size_t tail = 1;
        for (size_t at = 0; at < tail; ++at) {
            if (at == levelEnd) {
                m_levelStart.push_back(at);
                levelEnd = tail;
            }
            const int first = kids.start[size_t(m_order[at])];
            const int count = kids.start[size_t(m_order[at]) + 1] - first;
            m_kidCount[at] = count;
            for (int k = 0; k < chunk; ++k)
                enter(tail + size_t(k), kids.list[size_t(first + k)], at);
            for (int k = chunk; k < count; ++k)
                enter(tail + size_t(k), kids.list[size_t(first + k)], at);
            tail += size_t(count);
        }
        m_levelStart.push_back(tail);
        // Depth 1 is always there, empty when the root has no children.
        while (m_levelStart.size() < 3)
            m_levelStart.push_back(tail);
        for (size_t at = 1; at < m_levelStart[2]; ++at)
            m_side[at] = char(sideOf(m_order[at]));
        for (size_t at = m_levelStart[2]; at < tail; ++at)
            m_side[at] = m_side[size_t(m_parentAt[at])];
        m_order.resize(tail);
        m_parentAt.resize(tail);
        m_kidCount.resize(tail);
        m_side.resize(tail);
        m_walkSize.resize(tail);
    }

    void enter(size_t at, int node, size_t parentAt)
    {
        m_order[at] = node;
        m_parentAt[at] = int(parentAt);
        m_walkSize[at] = m_size[size_t(node)];
    }

    // Whichever of yes and no the condition picks, chosen without a branch: the
    // conditions of the layout walks change from card to card with the shape of the
    // tree, which the processor cannot predict.
    static double pick(bool condition, double yes, double no)
    {
        const double both[2] = { no, yes };
        return both[condition];
    }

    // Along a row group the cards are laid side by side by width, with gapX between
    // subtrees; along a column group they are stacked by height, with gapY.
    static bool isRow(int side) { return side == int(Side::Down) || side == int(Side::Up); }
    static double gapAlong(int side) { return isRow(side) ? gapX : gapY; }
    static double along(int side, QSizeF size) { return isRow(side) ? size.width() : size.height(); }
    static double across(int side, QSizeF size) { return isRow(side) ? size.height() : size.width(); }

    // Works up from the deepest cards, so that a card's children are done before it:
    // each subtree's span along its group (the card's own extent, or its children's
    // block when that is larger), each children's block, and each group's largest
    // extent across at every depth. A card adds its span to its parent's sum after its
    // elder siblings, as the sum runs in sibling order.
    void measure()
    {
        const size_t count = m_order.size();
        const size_t levels = m_levelStart.size() - 1;
        m_span.assign(count, 0);
        m_block.assign(count, 0); // each card's children's sum, then its block
        for (Group& group : m_group)
            group.largest.assign(levels, 0);
        m_group[int(Side::Left)].largest.assign(levels, narrowestColumn);
        m_group[int(Side::Right)].largest.assign(levels, narrowestColumn);
        for (size_t level = levels - 1; level >= 1; --level) {
            for (size_t at = m_levelStart[level]; at < m_levelStart[level + 1]; ++at) {
                const int side = m_side[at];
                Group& group = m_group[side];
                const QSizeF size = m_walkSize[at];
                group.largest[level] = std::max(group.largest[level], across(side, size));
                group.deepest = std::max(group.deepest, level);
                const double own = along(side, size);
                const int kids = m_kidCount[at];
                const double block = m_block[at] + double(kids - 1) * gapAlong(side);
                m_block[at] = block; // a card without children never reads its block
                const double span = pick(kids > 0, std::max(own, block), own);
                m_span[at] = span;
                m_block[size_t(m_parentAt[at])] += span;
            }
        }
    }

    // Lays every group out from the root down, one depth at a time: the children of the
    // root from their group's start, each card centred over its subtree and each
    // children's block centred under its card. Rows get their place across from their
    // depth; columns only their place along, as their x depends on the rows' extent.
    void place()
    {
        const QSizeF root = m_walkSize[0];
        m_extent = { m_rootPosition.x(), m_rootPosition.x() + root.width() };
        double cursor[4];
        for (int side = 0; side < 4; ++side) {
            Group& group = m_group[side];
            double sum = 0;
            int members = 0;
            for (size_t at = m_levelStart[1]; at < m_levelStart[2]; ++at) {
                if (m_side[at] == side) {
                    sum += m_span[at];
                    ++members;
                }
            }
            const double span = sum + double(members - 1) * gapAlong(side);
            cursor[side] = isRow(side) ? m_rootPosition.x() + root.width() / 2 - span / 2
                                       : m_rootPosition.y() + root.height() / 2 - span / 2;
            group.layOut(Side(side), m_rootPosition.y(), root.height());
        }

        m_position.resize(m_order.size());
        m_position[0] = m_rootPosition;
        for (size_t level = 1; level + 1 < m_levelStart.size(); ++level) {
            double previousStart = 0;
            for (size_t at = m_levelStart[level]; at < m_levelStart[level + 1]; ++at) {
                const int side = m_side[at];
                const QSizeF size = m_walkSize[at];
                double start;
                if (level == 1) {
                    start = cursor[side];
                    cursor[side] += m_span[at] + gapAlong(side);
                } else {
                    // The eldest child starts where its parent's block starts, the others
                    // one gap after their elder sibling's subtree.
                    const double blockStart = m_block[size_t(m_parentAt[at])];
                    const double next = previousStart + (m_span[at - 1] + gapAlong(side));
                    start = pick(m_parentAt[at] != m_parentAt[at - 1], blockStart, next);
                }
                previousStart = start;
                const double alongAt = start + (m_span[at] - along(side, size)) / 2;
                // From here on a card's block slot holds where its children's block starts.
                m_block[at] = start + (m_span[at] - m_block[at]) / 2;
                if (isRow(side)) {
                    const double edge = m_group[side].at(level);
                    m_position[at] = { alongAt, side == int(Side::Down) ? edge : edge - size.height() };
                    if (alongAt < m_extent.left)
                        m_extent.left = alongAt;
                    if (alongAt + size.width() > m_extent.right)
                        m_extent.right = alongAt + size.width();
                } else {
                    m_position[at] = { 0, alongAt };
                }
            }
        }
    }

    size_t m_tableBytes;
    std::unique_ptr<std::byte[]> m_tableBlock;
    std::pmr::monotonic_buffer_resource m_memory;

    // By node number: per card (below m_cardCount), per incoming card (from
    // m_cardCount on, branches only), per node.
    Table<const Card*> m_cards { &m_memory };
    Table<char> m_flags { &m_memory };
    int m_cardCount = 0;
    bool m_anyCollapsed = false;
    Table<qint64> m_incomingBranch { &m_memory };
    Table<QUuid> m_ids { &m_memory };
    Table<QSizeF> m_size { &m_memory };
    Table<int> m_parent { &m_memory };
    Table<double> m_key { &m_memory };
    Table<qint64> m_tieBreak { &m_memory };
    int m_root = -1;
    QPointF m_rootPosition;

    // By place in the breadth-first walk.
    Table<int> m_order { &m_memory }; // node number
    Table<int> m_parentAt { &m_memory };
    Table<int> m_kidCount { &m_memory };
    Table<char> m_side { &m_memory };
    Table<QSizeF> m_walkSize { &m_memory };
    Table<double> m_span { &m_memory };
    Table<double> m_block { &m_memory };
    Table<QPointF> m_position { &m_memory };
    std::vector<size_t> m_levelStart; // where each depth begins, and the end
    Group m_group[4]; // by Side
    Extent m_extent {};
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
    return root && isHandArranged(project, *root);
}

bool isHandArranged(const Project& project, const Card& root)
{
    const UuidMap<Card>& cards = project.cards;
    // Walking up from the cards placed by hand answers at once on a deck arranged by
    // hand; only when many of them hang elsewhere is the whole tree indexed.
    constexpr int quickWalks = 64;
    int walks = 0;
    for (const Card& card : cards) {
        if (!card.userPositioned || card.id == root.id)
            continue;
        if (++walks > quickWalks)
            break;
        const Card* above = &card;
        for (qsizetype step = 0; above && above->parentID && step < CardTree::maxPath; ++step) {
            if (*above->parentID == root.id)
                return true;
            above = cards.find(*above->parentID);
        }
    }
    if (walks <= quickWalks)
        return false;
    const auto below = CardTree(cards).descendants(root.id);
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
