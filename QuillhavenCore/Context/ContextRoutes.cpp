/*
 * Helpers that place a model step within its deck. `lineage` walks each anchor's ancestry on an
 * explicit stack. The ordered result and its id set feed `applies` and `goalApplies`, which decide
 * which scoped cards and which goal bind the step. `sameFolder` compares paths after resolving the
 * deepest part that exists on disk. `idText` and `idTextLess` give the text form and order of ids
 * that `DeckIndex` uses to sort joins.
 */
#include "Context/ContextRoutes.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <tuple>

namespace qh::ContextRoutes {

namespace {

// One card of the lineage walk: first its parent, then the inputs joined into it,
// then the card itself.
struct Visit {
    // Stage 0 means the parent is not entered yet; nextJoin indexes this card's list from
    // deck.joinsInto.
    const Card* card;
    int stage = 0;
    qsizetype nextJoin = 0;
};

// The deepest existing folder of a standardised path with its links resolved,
// followed by the components that do not exist (yet).
QString resolved(const QString& path)
{
    // Strips trailing components until one exists, then canonicalises that prefix and puts the
    // stripped ones back: for "/a/b/c" where only "/a" exists, the result is canonical("/a") +
    // "/b/c".
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    while (true) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty()) {
            missing.prepend(canonical);
            return QDir::cleanPath(missing.join(QLatin1Char('/')));
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        // No slash left, or only the leading one of an absolute path: the rest is kept unresolved.
        if (slash <= 0) {
            missing.prepend(existing);
            return QDir::cleanPath(missing.join(QLatin1Char('/')));
        }
        missing.prepend(existing.mid(slash + 1));
        existing = existing.left(slash);
    }
}

} // namespace

QList<const Card*> lineage(const DeckIndex& deck, const QList<QUuid>& anchors)
{
    QList<const Card*> result;
    QSet<QUuid> visited;
    QList<Visit> stack;
    // An id is marked visited before it is pushed, so a cycle or a repeated anchor ends the walk
    // instead of looping; unknown ids are marked but never pushed.
    const auto enter = [&](const QUuid& id) {
        if (visited.contains(id))
            return;
        visited.insert(id);
        if (const Card* card = deck.card(id))
            stack.append(Visit { card });
    };
    for (const QUuid& anchor : anchors) {
        enter(anchor);
        while (!stack.isEmpty()) {
            // The reference is not used after enter(), since append may move the stack's storage.
            Visit& top = stack.last();
            if (top.stage == 0) {
                top.stage = 1;
                if (top.card->parentID)
                    enter(*top.card->parentID);
                continue;
            }
            const QList<const Link*>& joins = deck.joinsInto(top.card->id);
            if (top.nextJoin < joins.size()) {
                const QUuid from = joins[top.nextJoin++]->from;
                enter(from);
                continue;
            }
            // A card is emitted only after its parent and every join source, so for A parent of B
            // parent of C the result is A, B, C.
            result.append(top.card);
            stack.removeLast();
        }
    }
    return result;
}

bool applies(const std::optional<ContextScope>& scope, const QSet<QUuid>& anchors, const QSet<QUuid>& lineage)
{
    if (!scope)
        return true;
    switch (scope->kind) {
    case ContextScope::Kind::Deck:
        return true;
    case ContextScope::Kind::Path:
        return scope->ownerID && lineage.contains(*scope->ownerID);
    case ContextScope::Kind::Run:
        return scope->ownerID && anchors.contains(*scope->ownerID);
    }
    return false;
}

QString scopeLabel(const Card& card)
{
    return card.contextScope.value_or(ContextScope::deck()).displayLabel();
}

bool goalApplies(const HarnessGoal& goal, const QSet<QUuid>& route, ContextOperation operation)
{
    // An anchored goal needs its anchor on the route; run cards need any one of them; a goal with
    // neither binds only Goal steps.
    if (goal.anchorCardID)
        return route.contains(*goal.anchorCardID);
    if (!goal.runCardIDs.isEmpty())
        return std::any_of(goal.runCardIDs.cbegin(), goal.runCardIDs.cend(),
            [&](const QUuid& id) { return route.contains(id); });
    return operation == ContextOperation::Goal;
}

QString chosenRoute(const Card& card, const Project& project)
{
    if (!card.parentID || !card.viaDoorID)
        return QString();
    const Card* parent = project.cards.find(*card.parentID);
    if (!parent)
        return QString();
    for (const Door& door : parent->doors) {
        if (door.id == *card.viaDoorID)
            return QLatin1String("The person chose: \"") + door.label + QLatin1String("\"\n");
    }
    return QString();
}

bool sameFolder(const QString& a, const QString& b)
{
    return resolved(a) == resolved(b);
}

QString idText(const QUuid& id)
{
    return QString::fromLatin1(id.toByteArray(QUuid::WithoutBraces).toUpper());
}

bool idTextLess(const QUuid& a, const QUuid& b)
{
    // Field by field in the order the text writes them; hexadecimal digits of a fixed
    // width order like the numbers they stand for.
    return std::tie(a.data1, a.data2, a.data3) < std::tie(b.data1, b.data2, b.data3)
        || (std::tie(a.data1, a.data2, a.data3) == std::tie(b.data1, b.data2, b.data3)
            && std::lexicographical_compare(a.data4, a.data4 + 8, b.data4, b.data4 + 8));
}

QSet<QUuid> idsOf(const QList<const Card*>& cards)
{
    QSet<QUuid> ids;
    ids.reserve(cards.size());
    for (const Card* card : cards)
        ids.insert(card->id);
    return ids;
}

} // namespace qh::ContextRoutes
