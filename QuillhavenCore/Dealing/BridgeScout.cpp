/*
 * Gates and picks candidates for the bridge search. mayLook() compares deck size and serial gaps
 * against the frequency's thresholds, and candidates() runs it first. It then groups eligible
 * cards by branch, marks cards that have children as non-leaves, and keeps the best four per
 * branch.
 */
#include "Dealing/BridgeScout.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace qh {

namespace {

struct Gate {
    // The fewest cards a deck needs, then the fewest serials since the last check and since the
    // last bridge.
    qsizetype minCards;
    qint64 sinceCheck;
    qint64 sinceBridge;
};

constexpr int perBranch = 4;

std::optional<Gate> gateFor(BridgeScout::Frequency frequency)
{
    switch (frequency) {
    case BridgeScout::Frequency::Off:
        return std::nullopt;
    case BridgeScout::Frequency::Rare:
        // For example, rare needs 12 cards, 5 serials since the last check and 10 since the last
        // bridge.
        return Gate { 12, 5, 10 };
    case BridgeScout::Frequency::Occasional:
        return Gate { 8, 3, 6 };
    }
    // A value outside the listed enumerators is treated like off.
    return std::nullopt;
}

bool isEligible(const Card& card)
{
    return card.branch >= 0 && card.depth >= 2 && card.origin != CardOrigin::Bridge
        && card.origin != CardOrigin::Synthesis && card.origin != CardOrigin::Build;
}

} // namespace

bool BridgeScout::mayLook(const Project& project, Frequency frequency, bool ignoreSize)
{
    const std::optional<Gate> gate = gateFor(frequency);
    if (!gate)
        return false;
    // For example, with nextSerial 21 and lastBridgeCheckSerial 15 the newest is 20, a gap of 5,
    // which just meets rare's check gap.
    const qint64 newest = project.nextSerial - 1;
    if (!ignoreSize && project.cards.size() < gate->minCards)
        return false;
    return newest - project.lastBridgeCheckSerial >= gate->sinceCheck
        && newest - project.lastBridgeSerial >= gate->sinceBridge;
}

std::optional<QList<Card>> BridgeScout::candidates(
    const Project& project, Frequency frequency, bool ignoreSize)
{
    if (!mayLook(project, frequency, ignoreSize))
        return std::nullopt;

    // Leaves first, then the newest; ties by id so the choice is stable.
    struct Entry {
        bool leaf;
        qint64 serial;
        const Card* card;
        // Sorts leaves before non-leaves, then higher serials first, then ascending id.
        bool operator<(const Entry& other) const
        {
            if (leaf != other.leaf)
                return leaf;
            if (serial != other.serial)
                return serial > other.serial;
            return card->id < other.card->id;
        }
    };
    // Asked after every card that lands, so a deck with one branch to offer is turned
    // away after one pass, and only the eligible cards are looked up as parents.
    QMap<qint64, std::vector<Entry>> byBranch;
    for (const Card& card : project.cards) {
        if (isEligible(card))
            byBranch[card.branch].push_back(Entry { true, card.serial, &card });
    }
    if (byBranch.size() < 2)
        return std::nullopt;
    QHash<QUuid, Entry*> eligible;
    // Pointers are taken only after every push_back has finished, since a growing vector moves its
    // entries.
    for (std::vector<Entry>& group : byBranch) {
        for (Entry& entry : group)
            eligible.insert(entry.card->id, &entry);
    }
    for (const Card& card : project.cards) {
        if (!card.parentID)
            continue;
        // Any card whose parent is eligible turns that parent into a non-leaf.
        if (const auto it = eligible.constFind(*card.parentID); it != eligible.constEnd())
            (*it)->leaf = false;
    }

    QList<Card> result;
    for (std::vector<Entry>& group : byBranch) {
        // With fewer than four entries the whole group is sorted; otherwise only the first four
        // are placed in order.
        const auto end = group.begin() + std::min<std::ptrdiff_t>(std::ssize(group), perBranch);
        std::partial_sort(group.begin(), end, group.end());
        for (auto it = group.begin(); it != end; ++it)
            result.append(*it->card);
    }
    return result;
}

QString BridgeScout::pairKey(const Card& a, const Card& b)
{
    QString first = QStringLiteral("c") + QString::number(a.serial);
    QString second = QStringLiteral("c") + QString::number(b.serial);
    // The comparison is by text, so c12 sorts before c3 and both orders of a pair give the same
    // key.
    if (second < first)
        std::swap(first, second);
    return first + u'|' + second;
}

} // namespace qh
