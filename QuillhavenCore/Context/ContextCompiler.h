#pragma once

#include "Context/ContextPacket.h"
#include "Model/BuildVariant.h"
#include "Model/Project.h"

#include <QSet>

#include <optional>

namespace qh {

// Decides what one model step may see. From the deck and the cards the step is about it
// gathers, in a fixed order and under fixed headers, the memory contract, the request,
// the starting thought, ground rules, the goal, rejections, rules and decisions in
// scope, the selected cards, the person's notes on the route, the path that led there,
// source passages, finished runs in the same folder and lane, and kept cards. Binding
// material always goes in; the rest only while it fits the token budget. Every function
// is pure over values and may run on any thread.
class ContextCompiler {
public:
    // The version of the context format, written into every context and receipt.
    static const QString& version();

    static ContextPacket compile(const Project& project, ContextOperation operation,
        const std::optional<QUuid>& cardID, const QList<QUuid>& cardIDs, const QString& instruction,
        qint64 budget, const std::optional<QString>& folder, const std::optional<BuildVariant>& lane,
        const std::optional<QUuid>& doorID, qint64 reservedTokens);

    // The card as context text; the person's notes only when asked for.
    static QString render(const Card& card, bool includingNotes);

    // UTF-8 bytes divided by 3, rounded up, at least 1: how every text is measured
    // against a token budget.
    static qint64 estimatedTokens(QStringView text);

    // 64 lower-case hexadecimal digits that change when the card's meaning changes.
    static QString revision(const Card& card);

    static QString policyRevision(const Project& project, const QList<QUuid>& anchors,
        ContextOperation operation, const std::optional<QUuid>& doorID);

    static QList<Card> lineage(const Project& project, const QList<QUuid>& anchors);
    static bool applies(
        const std::optional<ContextScope>& scope, const QSet<QUuid>& anchors, const QSet<QUuid>& lineage);
    static QString scopeLabel(const Card& card);
    static bool goalApplies(const HarnessGoal& goal, const QSet<QUuid>& route, ContextOperation operation);
    static QString chosenRoute(const Card& card, const Project& project);
    static bool sameFolder(const QString& a, const QString& b);

    // The cards to blame when a recorded context has gone stale, ordered by id text;
    // empty while it is current.
    static QList<QUuid> staleDependencies(const ContextReceipt& receipt, const Project& project);
    static QList<QUuid> staleDependencies(const Card& card, const Project& project);

    // The memory contract that opens every context, after its first line.
    static const QString& memoryContract();
};

} // namespace qh
