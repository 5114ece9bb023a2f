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
// list[start[n]] .. list[start[n + 1]], in node order.
struct ChildTable {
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
        list.assign(size_t(start.back()), 0);
        Table<int> fill(start.begin(), start.end() - 1, memory);
        for (size_t i = 0; i < parent.size(); ++i) {
            if (parent[i] >= 0)
                list[size_t(fill[size_t(parent[i])]++)] = int(i);
        }
    }
};

// One call's working tables, in two numberings. The cards are read once, in one pass,
// into compact arrays indexed by node number (the cards in the order the deck holds
// them, then the incoming cards). The tree under the root is then renumbered in
// depth-first order, so that every subtree is one contiguous range and each layout walk
// runs straight through the arrays; the positions are written out once at the end.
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
        m_position.assign(m_order.size(), QPointF());
        m_position[0] = m_rootPosition;

        std::vector<int> groups[4];
        for (int child = 1; child < m_end[0]; child = m_end[size_t(child)])
            groups[int(sideOf(m_order[size_t(child)]))].push_back(child);

        layOutRows(groups[int(Side::Down)], Side::Down);
        layOutRows(groups[int(Side::Up)], Side::Up);
        const auto [leftEdge, rightEdge] = horizontalExtent(groups[int(Side::Down)], groups[int(Side::Up)]);
        layOutColumns(groups[int(Side::Left)], Side::Left, leftEdge - gapX);
        layOutColumns(groups[int(Side::Right)], Side::Right, rightEdge + gapX);

        // Every node of the walk belongs to the root or to one of the four groups.
        QHash<QUuid, QPointF> result;
        result.reserve(qsizetype(m_order.size()));
        for (size_t at = 0; at < m_order.size(); ++at)
            result.insert(m_ids[size_t(m_order[at])], m_position[at]);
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

    // Numbers the root's tree depth first, children in sibling order: the root is 0,
    // and the subtree of the node numbered n is n .. m_end[n] - 1, its children being
    // n + 1, m_end[n + 1], and so on.
    void renumber(const ChildTable& kids)
    {
        const size_t count = m_ids.size();
        m_order.reserve(count);
        m_depth.reserve(count);
        m_walkSize.reserve(count);
        Table<int> parent(&m_memory); // by place in the walk
        parent.reserve(count);
        Table<std::pair<int, int>> stack(&m_memory); // node, its parent's place
        stack.reserve(count);
        stack.push_back({ m_root, -1 });
        while (!stack.empty()) {
            const auto [node, parentAt] = stack.back();
            stack.pop_back();
            m_order.push_back(node);
            parent.push_back(parentAt);
            m_depth.push_back(parentAt < 0 ? 0 : m_depth[size_t(parentAt)] + 1);
            m_walkSize.push_back(m_size[size_t(node)]);
            const int at = int(m_order.size()) - 1;
            for (int k = kids.start[size_t(node) + 1] - 1; k >= kids.start[size_t(node)]; --k)
                stack.push_back({ kids.list[size_t(k)], at });
        }
        m_end.resize(m_order.size());
        for (size_t at = 0; at < m_order.size(); ++at)
            m_end[at] = int(at) + 1;
        for (size_t at = m_order.size() - 1; at > 0; --at)
            m_end[size_t(parent[at])] = std::max(m_end[size_t(parent[at])], m_end[at]);
    }

    // The width of each subtree laid out in rows (or its height in columns): a card's own
    // size, or its children's block when that is larger. Also keeps each children's
    // block. Children are finished before their parents.
    void computeSpans(std::span<const int> members, bool rows)
    {
        const double gap = rows ? gapX : gapY;
        for (const int member : members) {
            for (int at = m_end[size_t(member)] - 1; at >= member; --at) {
                const QSizeF size = m_walkSize[size_t(at)];
                const double own = rows ? size.width() : size.height();
                if (m_end[size_t(at)] == at + 1) {
                    m_span[size_t(at)] = own;
                    continue;
                }
                double sum = 0;
                int count = 0;
                for (int child = at + 1; child < m_end[size_t(at)]; child = m_end[size_t(child)]) {
                    sum += m_span[size_t(child)];
                    ++count;
                }
                m_block[size_t(at)] = sum + double(count - 1) * gap;
                m_span[size_t(at)] = std::max(own, m_block[size_t(at)]);
            }
        }
    }

    // The width of siblings' subtrees side by side (or their height stacked).
    double groupSpan(std::span<const int> members, double gap) const
    {
        double sum = 0;
        for (const int member : members)
            sum += m_span[size_t(member)];
        return sum + double(members.size() - 1) * gap;
    }

    // Lays the members' subtrees out along the group from start, each card centred over
    // its subtree and its children's block centred under it. across gives a card's
    // coordinate across the group from its depth and size.
    template<class Across>
    void placeAlong(std::span<const int> members, double start, bool rows, const Across& across)
    {
        const double gap = rows ? gapX : gapY;
        double cursor = start;
        for (const int member : members) {
            m_start[size_t(member)] = cursor;
            cursor += m_span[size_t(member)] + gap;
        }
        for (const int member : members) {
            for (int at = member; at < m_end[size_t(member)]; ++at) {
                const QSizeF size = m_walkSize[size_t(at)];
                const double own = rows ? size.width() : size.height();
                const double along = m_start[size_t(at)] + (m_span[size_t(at)] - own) / 2;
                const double other = across(m_depth[size_t(at)], size);
                m_position[size_t(at)] = rows ? QPointF(along, other) : QPointF(other, along);
                if (m_end[size_t(at)] == at + 1)
                    continue;
                double childCursor = m_start[size_t(at)] + (m_span[size_t(at)] - m_block[size_t(at)]) / 2;
                for (int child = at + 1; child < m_end[size_t(at)]; child = m_end[size_t(child)]) {
                    m_start[size_t(child)] = childCursor;
                    childCursor += m_span[size_t(child)] + gap;
                }
            }
        }
    }

    void prepareWalk()
    {
        if (m_span.empty()) {
            m_span.assign(m_order.size(), 0);
            m_block.assign(m_order.size(), 0);
            m_start.assign(m_order.size(), 0);
        }
    }

    // The largest extent of the cards at each depth of the members' subtrees (at least
    // least), from depth 1 to the deepest.
    template<class Extent>
    std::vector<double> largestPerDepth(
        std::span<const int> members, double least, const Extent& extent) const
    {
        std::vector<double> largest(2, least);
        for (const int member : members) {
            for (int at = member; at < m_end[size_t(member)]; ++at) {
                const size_t depth = size_t(m_depth[size_t(at)]);
                if (depth >= largest.size())
                    largest.resize(depth + 1, least);
                largest[depth] = std::max(largest[depth], extent(m_walkSize[size_t(at)]));
            }
        }
        return largest;
    }

    void layOutRows(std::span<const int> members, Side side)
    {
        if (members.empty())
            return;
        prepareWalk();
        const std::vector<double> rowHeight
            = largestPerDepth(members, 0, [](QSizeF size) { return size.height(); });
        const size_t deepest = rowHeight.size() - 1;
        const QSizeF root = m_walkSize[0];
        // The edge of each row facing the root: its top below the root, its bottom above.
        std::vector<double> edge(deepest + 1, 0);
        edge[1] = side == Side::Down ? m_rootPosition.y() + root.height() + gapY : m_rootPosition.y() - gapY;
        for (size_t d = 2; d <= deepest; ++d)
            edge[d] = side == Side::Down ? edge[d - 1] + rowHeight[d - 1] + gapY
                                         : edge[d - 1] - rowHeight[d - 1] - gapY;

        computeSpans(members, true);
        const double span = groupSpan(members, gapX);
        placeAlong(
            members, m_rootPosition.x() + root.width() / 2 - span / 2, true, [&](int depth, QSizeF size) {
                return side == Side::Down ? edge[size_t(depth)] : edge[size_t(depth)] - size.height();
            });
    }

    void layOutColumns(std::span<const int> members, Side side, double edge)
    {
        if (members.empty())
            return;
        prepareWalk();
        const std::vector<double> columnWidth
            = largestPerDepth(members, narrowestColumn, [](QSizeF size) { return size.width(); });
        const size_t deepest = columnWidth.size() - 1;
        std::vector<double> offset(deepest + 1, 0);
        for (size_t d = 2; d <= deepest; ++d)
            offset[d] = offset[d - 1] + columnWidth[d - 1] + gapX;

        computeSpans(members, false);
        const double total = groupSpan(members, gapY);
        const QSizeF root = m_walkSize[0];
        placeAlong(
            members, m_rootPosition.y() + root.height() / 2 - total / 2, false, [&](int depth, QSizeF size) {
                return side == Side::Left ? edge - size.width() - offset[size_t(depth)]
                                          : edge + offset[size_t(depth)];
            });
    }

    // The left and right edges of the root and the row groups.
    std::pair<double, double> horizontalExtent(std::span<const int> down, std::span<const int> up) const
    {
        double left = m_rootPosition.x();
        double right = m_rootPosition.x() + m_walkSize[0].width();
        for (const std::span<const int> group : { down, up }) {
            for (const int member : group) {
                for (int at = member; at < m_end[size_t(member)]; ++at) {
                    const double x = m_position[size_t(at)].x();
                    if (x < left)
                        left = x;
                    if (x + m_walkSize[size_t(at)].width() > right)
                        right = x + m_walkSize[size_t(at)].width();
                }
            }
        }
        return { left, right };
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

    // By place in the depth-first walk.
    Table<int> m_order { &m_memory }; // node number
    Table<int> m_depth { &m_memory };
    Table<int> m_end { &m_memory };
    Table<QSizeF> m_walkSize { &m_memory };
    Table<double> m_span { &m_memory };
    Table<double> m_block { &m_memory };
    Table<double> m_start { &m_memory };
    Table<QPointF> m_position { &m_memory };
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
