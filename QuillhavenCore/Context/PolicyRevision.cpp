/*
 * Works out a step's policy revision, a digest of everything that binds or frames it. route()
 * resolves the anchors' lineage once, so a caller judging many receipts can reuse it. of() gathers
 * seven texts in a fixed order: the project constraints, the root title, the goal when it applies,
 * the policy lines of in-scope cards, the bridge and synthesis links into the lineage, the routes
 * chosen along the lineage and the label of the door being answered. It then digests them as one
 * JSON array through a process-wide memo.
 */
#include "Context/PolicyRevision.h"

#include "Context/CardRevision.h"
#include "Context/ContextRoutes.h"
#include "Context/SharedMemo.h"

#include <QJsonArray>

#include <algorithm>

namespace qh::PolicyRevision {

namespace {

// Keeps only bridge and synthesis links whose target is in the lineage, one "from:to:kind" line
// each. Sorting makes the result independent of the order links are stored in the project.
QString linkLines(const DeckIndex& deck, const QSet<QUuid>& lineage)
{
    QStringList lines;
    for (const Link& link : deck.project().links) {
        if ((link.kind == LinkKind::Bridge || link.kind == LinkKind::Synthesis)
            && lineage.contains(link.to)) {
            lines.append(ContextRoutes::idText(link.from) + QLatin1Char(':') + ContextRoutes::idText(link.to)
                + QLatin1Char(':') + enumCodec<LinkKind>.encode(link.kind));
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines.join(QLatin1Char('\n'));
}

QString goalText(const Project& project, const QSet<QUuid>& lineage, ContextOperation operation)
{
    // An inapplicable or absent goal gives an empty string rather than dropping the slot, so every
    // text keeps its position in the digested array.
    if (!project.goal || !ContextRoutes::goalApplies(*project.goal, lineage, operation))
        return QString();
    const HarnessGoal& goal = *project.goal;
    return QStringList {
        ContextRoutes::idText(goal.id),
        goal.title,
        QStringList(goal.acceptanceCriteria).join(QLatin1Char('\n')),
        QStringList(goal.limits).join(QLatin1Char('\n')),
        goal.anchorCardID ? ContextRoutes::idText(*goal.anchorCardID) : QString(),
    }
        .join(QLatin1Char('|'));
}

// Looks for the door only on the anchors' own cards and takes the first match. It gives an empty
// label when no door is asked for, an anchor card is missing or no card holds that door.
QString doorLabel(const DeckIndex& deck, const QList<QUuid>& anchors, const std::optional<QUuid>& doorID)
{
    if (!doorID)
        return QString();
    for (const QUuid& anchor : anchors) {
        const Card* card = deck.card(anchor);
        if (!card)
            continue;
        for (const Door& door : card->doors) {
            if (door.id == *doorID)
                return door.label;
        }
    }
    return QString();
}

// Policy revisions already worked out, by their exact inputs. A session judges every
// receipt of a deck after each change; their policy texts are mostly unchanged and can
// run to many kilobytes, so digesting them again each time would dominate the pass.
QString digestOf(const QStringList& texts)
{
    // Holds up to 32768 distinct input lists and is emptied whole when a new one arrives at that
    // limit; the memo is shared by every thread.
    static SharedMemo<QStringList, QString> memo(32768);
    if (const auto known = memo.find(texts))
        return *known;
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    const QString revision = CardRevision::digest(array);
    memo.store(texts, revision);
    return revision;
}

} // namespace

Route route(const DeckIndex& deck, const QList<QUuid>& anchors)
{
    Route route;
    route.lineage = ContextRoutes::lineage(deck, anchors);
    route.lineageIDs = ContextRoutes::idsOf(route.lineage);
    // As a set, duplicate anchors collapse into one entry.
    route.anchorIDs = QSet<QUuid>(anchors.cbegin(), anchors.cend());
    return route;
}

QList<const Card*> policyCardsInScope(const DeckIndex& deck, const Route& route)
{
    QList<const Card*> cards;
    for (const Card* card : deck.policyCards()) {
        // A card counts when its context scope applies to the anchors or to any card of the
        // lineage.
        if (ContextRoutes::applies(card->contextScope, route.anchorIDs, route.lineageIDs))
            cards.append(card);
    }
    return cards;
}

QString of(const DeckIndex& deck, const QList<QUuid>& anchors, ContextOperation operation,
    const std::optional<QUuid>& doorID)
{
    return of(deck, route(deck, anchors), anchors, operation, doorID);
}

// The route must be the one worked out for these same anchors; a route from other anchors would
// mix two steps into one digest.
QString of(const DeckIndex& deck, const Route& steps, const QList<QUuid>& anchors, ContextOperation operation,
    const std::optional<QUuid>& doorID)
{
    const Project& project = deck.project();

    QStringList routeLines;
    for (const Card* card : steps.lineage)
        routeLines.append(ContextRoutes::chosenRoute(*card, project));

    // The order of these texts is part of the digest, so reordering them changes every revision
    // and makes every stored receipt read as stale.
    const QStringList texts {
        project.constraints,
        deck.root() ? deck.root()->title : QString(),
        goalText(project, steps.lineageIDs, operation),
        deck.policyLines(policyCardsInScope(deck, steps)),
        linkLines(deck, steps.lineageIDs),
        routeLines.join(QLatin1Char('\n')),
        doorLabel(deck, anchors, doorID),
    };
    return digestOf(texts);
}

} // namespace qh::PolicyRevision
