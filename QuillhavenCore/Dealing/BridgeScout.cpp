#include "Dealing/BridgeScout.h"

#include <QMap>

#include <algorithm>

namespace qh {

namespace {

struct Gate {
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
        return Gate { 12, 5, 10 };
    case BridgeScout::Frequency::Occasional:
        return Gate { 8, 3, 6 };
    }
    return std::nullopt;
}

bool isEligible(const Card& card)
{
    return card.branch >= 0 && card.depth >= 2 && card.origin != CardOrigin::Bridge
        && card.origin != CardOrigin::Synthesis && card.origin != CardOrigin::Build;
}

} // namespace

std::optional<QList<Card>> BridgeScout::candidates(
    const Project& project, Frequency frequency, bool ignoreSize)
{
    const std::optional<Gate> gate = gateFor(frequency);
    if (!gate)
        return std::nullopt;
    const qint64 newest = project.nextSerial - 1;
    if (!ignoreSize && project.cards.size() < gate->minCards)
        return std::nullopt;
    if (newest - project.lastBridgeCheckSerial < gate->sinceCheck
        || newest - project.lastBridgeSerial < gate->sinceBridge)
        return std::nullopt;

    QSet<QUuid> parents;
    QMap<qint64, QList<const Card*>> byBranch;
    for (const Card& card : project.cards) {
        if (card.parentID)
            parents.insert(*card.parentID);
        if (isEligible(card))
            byBranch[card.branch].append(&card);
    }
    if (byBranch.size() < 2)
        return std::nullopt;

    QList<Card> result;
    for (QList<const Card*>& group : byBranch) {
        std::sort(group.begin(), group.end(), [&](const Card* a, const Card* b) {
            const bool aLeaf = !parents.contains(a->id);
            const bool bLeaf = !parents.contains(b->id);
            if (aLeaf != bLeaf)
                return aLeaf;
            if (a->serial != b->serial)
                return a->serial > b->serial;
            return a->id < b->id;
        });
        for (qsizetype i = 0; i < std::min<qsizetype>(group.size(), perBranch); ++i)
            result.append(*group[i]);
    }
    return result;
}

QString BridgeScout::pairKey(const Card& a, const Card& b)
{
    QString first = QStringLiteral("c") + QString::number(a.serial);
    QString second = QStringLiteral("c") + QString::number(b.serial);
    if (second < first)
        std::swap(first, second);
    return first + u'|' + second;
}

} // namespace qh
