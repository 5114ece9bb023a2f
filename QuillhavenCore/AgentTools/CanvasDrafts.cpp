/*
 * Turns an agent's card arguments into a deck card in two stages. parse refuses any key outside a
 * fixed list, then decodes the object with the JSON codec. card checks the title, body and doors,
 * and builds a Card under the given parent. Identity, lineage, size, time and context scope are
 * set here, so only the title, body, kind, doors and end flag come from the draft.
 */
#include "AgentTools/CanvasDrafts.h"

#include "Support/Json.h"
#include "Support/Text.h"

#include <QSet>

namespace qh::CanvasDrafts {

Expected<CanvasDraft, CanvasOperationError> parse(const QJsonObject& arguments)
{
    static const QStringList keys { QStringLiteral("type"), QStringLiteral("title"), QStringLiteral("body"),
        QStringLiteral("door"), QStringLiteral("doors"), QStringLiteral("ends") };
    // Any key outside the list refuses the whole draft before decoding, whatever its value.
    for (const QString& key : arguments.keys()) {
        if (!keys.contains(key))
            return Unexpected(CanvasOperationError::invalid(
                QStringLiteral("Cards cannot assign a user's stance, rule or goal.")));
    }
    auto draft = Json::decodeValue<CanvasDraft>(QJsonValue(arguments));
    if (!draft)
        return Unexpected(CanvasOperationError::invalid(
            QStringLiteral("A card needs a title, body and valid follow-up doors.")));
    return *draft;
}

Expected<Card, CanvasOperationError> card(
    const CanvasDraft& draft, qint64 serial, const Card& parent, CardOrigin origin)
{
    // The lower bound on the title is counted after trimming and the upper bound before it, both
    // with Text::characterCount.
    if (Text::characterCount(draft.title.trimmed()) < 3 || draft.body.trimmed().isEmpty()
        || Text::characterCount(draft.body) > 12000 || Text::characterCount(draft.title) > 300)
        return Unexpected(CanvasOperationError::invalid(
            QStringLiteral("Each proposed card needs a clear title and a bounded, nonempty answer.")));
    QList<Door> doors;
    QSet<QString> seen;
    for (const CanvasDraft::FollowUp& followUp : draft.doors.value_or(QList<CanvasDraft::FollowUp>())) {
        const QString label = Text::collapse(followUp.label);
        const int words = Text::wordCount(label);
        // Every entry is checked for length, including entries later dropped as duplicates.
        if (words < 2 || words > 24)
            return Unexpected(CanvasOperationError::invalid(
                QStringLiteral("A door must be a complete follow-up message of 2\u201324 words.")));
        // Duplicates are matched after collapsing and lowercasing, and the first spelling wins:
        // "Why now?" followed by "why  NOW?" keeps only the first door.
        const QString key = label.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        Door door;
        door.id = QUuid::createUuid();
        door.label = label;
        door.operation = followUp.op;
        doors.append(door);
    }
    // The limit counts distinct doors, so five entries with one repeat still pass.
    if (doors.size() > 4)
        return Unexpected(
            CanvasOperationError::invalid(QStringLiteral("A card can propose at most four doors.")));

    Card card;
    card.id = QUuid::createUuid();
    card.serial = serial;
    // A drafted card is never a decision: deciding is the person's.
    card.kind = !draft.type || *draft.type == CardKind::Decision ? CardKind::Idea : *draft.type;
    card.origin = origin;
    card.title = Text::clip(draft.title, 14);
    card.body = draft.body;
    const bool ends = draft.ends.value_or(false);
    // An ending card drops its doors, but they were still checked above, so a bad door refuses
    // even an ending draft.
    card.doors = ends ? QList<Door>() : doors;
    card.ended = ends;
    card.parentID = parent.id;
    card.branch = parent.branch;
    card.depth = parent.depth + 1;
    card.width = CardGeometry::width;
    card.height = CardGeometry::defaultHeight;
    card.createdAt = QDateTime::currentDateTimeUtc();
    card.contextScope = ContextScope::path(parent.id);
    return card;
}

} // namespace qh::CanvasDrafts
