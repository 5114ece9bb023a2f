// The second source of Project: repair(), which mends a deck read from outside.

#include "Model/Project.h"

#include "Model/CardTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qh {

void Project::repair()
{
    // The deck as dense arrays in serial order, so the walks below are array steps.
    struct Entry {
        QUuid key;
        const Card* card;
    };
    std::vector<Entry> order;
    order.reserve(cards.size());
    for (auto it = cards.begin(); it != cards.end(); ++it)
        order.push_back({ it.key(), &*it });
    std::stable_sort(order.begin(), order.end(),
        [](const Entry& a, const Entry& b) { return CardTree::serialOrder(a.card, b.card); });
    const qsizetype count = qsizetype(order.size());
    QHash<QUuid, qsizetype> indexOf;
    indexOf.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        indexOf.insert(order[i].key, i);
    std::vector<qsizetype> parent(count, -1);
    for (qsizetype i = 0; i < count; ++i) {
        if (const auto& parentID = order[i].card->parentID)
            parent[i] = indexOf.value(*parentID, -1);
    }

    // Cycle pass: in serial order, a card whose walk up meets a card twice is cut loose.
    // Each walk sees the cuts before it. A card known to reach the top ends a walk at
    // once (cuts only shorten chains), which keeps a deep tree linear.
    std::vector<bool> cut(count, false);
    std::vector<bool> reachesTop(count, false);
    std::vector<qsizetype> walkOf(count, -1);
    std::vector<qsizetype> walked;
    for (qsizetype start = 0; start < count; ++start) {
        walked.assign(1, start);
        walkOf[start] = start;
        bool cycle = false;
        for (qsizetype p = parent[start]; p >= 0 && !reachesTop[p]; p = parent[p]) {
            if (walkOf[p] == start) {
                cycle = true;
                break;
            }
            walkOf[p] = start;
            walked.push_back(p);
        }
        if (cycle) {
            parent[start] = -1;
            cut[start] = true;
            reachesTop[start] = true;
        } else {
            for (qsizetype i : walked)
                reachesTop[i] = true;
        }
    }

    // Card pass. Only cards that change are stored again, so a sound deck keeps sharing.
    const auto usable = [](double value, double least) { return std::isfinite(value) && value >= least; };
    QList<std::pair<QUuid, Card>> changed;
    for (qsizetype i = 0; i < count; ++i) {
        const Card& card = *order[i].card;
        const bool dropParent = cut[i] || (card.parentID && parent[i] < 0);
        const bool badTarget = std::any_of(card.doors.begin(), card.doors.end(),
            [&](const Door& door) { return door.targetID && !indexOf.contains(*door.targetID); });
        if (!dropParent && !badTarget && usable(card.width, 120) && usable(card.height, 60)
            && std::isfinite(card.x) && std::isfinite(card.y))
            continue;
        Card mended = card;
        if (dropParent) {
            mended.parentID.reset();
            mended.viaDoorID.reset();
        }
        for (Door& door : mended.doors) {
            if (door.targetID && !indexOf.contains(*door.targetID))
                door.targetID.reset();
        }
        if (!usable(mended.width, 120))
            mended.width = CardGeometry::width;
        if (!usable(mended.height, 60))
            mended.height = CardGeometry::defaultHeight;
        if (!std::isfinite(mended.x))
            mended.x = 0;
        if (!std::isfinite(mended.y))
            mended.y = 0;
        changed.append({ order[i].key, std::move(mended) });
    }
    for (auto& [key, card] : changed)
        cards.insert(key, std::move(card));

    links.removeIf([&](const Link& link) {
        return link.from == link.to || !cards.contains(link.from) || !cards.contains(link.to);
    });

    qint64 highest = cards.isEmpty() ? 0 : std::numeric_limits<qint64>::min();
    for (const Card& card : cards)
        highest = std::max(highest, card.serial);
    if (highest >= nextSerial)
        nextSerial = highest == std::numeric_limits<qint64>::max() ? highest : highest + 1;
}

} // namespace qh
