/*
 * Helpers for card edits that never touch the session: typed text cleaned, the text a card copies
 * as, a door the person adds, and the plan of a deletion.
 */
#include "Session/CardEdits.h"

#include "Model/BuildRunSummary.h"
#include "Model/CardTree.h"
#include "Model/Project.h"
#include "Support/Text.h"

#include <algorithm>

namespace qh::CardEdits {

QString cleanLine(const QString& text)
{
    return Text::collapse(text);
}

QString cleanBody(const QString& text)
{
    return Text::trimmedBy(text, Text::isWhiteSpace);
}

QString copyText(const Card& card)
{
    // Title, body and the build's summary lines are joined with a blank line between blocks; an
    // empty body or summary adds no block.
    QStringList blocks { card.title };
    if (!card.body.isEmpty())
        blocks.append(card.body);
    if (card.build) {
        const QList<QString> lines = BuildRunSummary::cardLines(*card.build);
        if (!lines.isEmpty())
            blocks.append(QStringList(lines).join(QLatin1Char('\n')));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

Door ownDoor(const QString& label)
{
    Door door;
    door.id = QUuid::createUuid();
    door.label = label;
    door.byUser = true;
    return door;
}

std::optional<Deletion> deletion(const Project& project, const QSet<QUuid>& ids)
{
    // Ids not in the deck are ignored; with none found there is no plan.
    QList<const Card*> named;
    for (const QUuid& id : ids) {
        if (const Card* card = project.cards.find(id))
            named.append(card);
    }
    if (named.isEmpty())
        return std::nullopt;
    Deletion plan;
    // The ids are a set and only found cards are counted, so equal sizes mean every card was
    // named; only then is the root card deleted too.
    plan.everything = named.size() == project.cards.size();
    if (!plan.everything)
        named.removeIf([](const Card* card) { return card->origin == CardOrigin::Root; });
    if (named.isEmpty())
        return std::nullopt;
    // chosen lists the named cards in serial order, and going adds every descendant of each.
    std::sort(named.begin(), named.end(), CardTree::serialOrder);
    for (const Card* card : std::as_const(named)) {
        plan.chosen.append(card->id);
        plan.going.insert(card->id);
        for (const Card& below : project.descendants(card->id))
            plan.going.insert(below.id);
    }
    return plan;
}

QString deletionNotice(qsizetype count)
{
    // The count is placed as given, so one card reads "Removed 1 cards".
    return QStringLiteral("Removed %1 cards").arg(count);
}

} // namespace qh::CardEdits
