/*
 * Reads an agent's proposal into typed changes and applies them to a project. parse checks the
 * summary, the change count and each change's keys, operation and card references, and only reads
 * the deck. reviewText words the parsed changes for the person. apply runs each change in order on
 * a copy of the project held in Working, so later changes see the cards and links made by earlier
 * ones. The copy replaces the project only when every change succeeds.
 */
#include "AgentTools/CanvasProposals.h"

#include "AgentTools/CanvasDrafts.h"
#include "AgentTools/ToolArguments.h"
#include "Context/StalenessCheck.h"
#include "Support/Text.h"

#include <QJsonArray>

namespace qh::CanvasProposals {

namespace {

CanvasOperationError refusal(const char* sentence)
{
    return CanvasOperationError::invalid(QString::fromUtf8(sentence));
}

// "c4", "[c4]", "C 4": the card with that serial.
std::optional<QUuid> cardBySerialRef(const Project& project, const QString& reference)
{
    // Strips every leading and trailing c, bracket or space, then reads the rest as a decimal
    // number, so "[C 4]" becomes 4. Inner spaces stay, so "c 4 5" fails to parse. The first card
    // with a matching serial wins.
    QString text = reference.toLower();
    const auto dropped = [](QChar c) { return c == u'c' || c == u'[' || c == u']' || c == u' '; };
    while (!text.isEmpty() && dropped(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && dropped(text.back()))
        text.chop(1);
    bool ok = false;
    const qint64 serial = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    for (const Card& card : project.cards) {
        if (card.serial == serial)
            return card.id;
    }
    return std::nullopt;
}

Expected<QUuid, CanvasOperationError> resolve(const Project& project, const QString& reference)
{
    // A reference that parses as a UUID is taken as one and must exist in the deck. Only a null
    // parse falls back to the serial form. Either way, an unknown card is refused with the
    // reference quoted.
    const QUuid parsed = QUuid::fromString(reference);
    const std::optional<QUuid> candidate
        = parsed.isNull() ? cardBySerialRef(project, reference) : std::optional(parsed);
    if (!candidate || !project.cards.contains(*candidate))
        return Unexpected(CanvasOperationError::invalid(QStringLiteral("Unknown card: ") + reference));
    return *candidate;
}

Expected<std::optional<QUuid>, CanvasOperationError> resolveOptional(
    const Project& project, const QJsonObject& change, const char* key)
{
    // When ToolArguments::string gives nothing, the result is an empty optional rather than a
    // refusal. Any reference it does give must resolve.
    const auto reference = ToolArguments::string(change, QLatin1String(key));
    if (!reference)
        return std::optional<QUuid>();
    auto resolved = resolve(project, *reference);
    if (!resolved)
        return Unexpected(resolved.error());
    return std::optional<QUuid>(*resolved);
}

Expected<CanvasProposal::Change, CanvasOperationError> parseChange(
    const QJsonObject& object, const Project& project)
{
    static const QStringList keys { QStringLiteral("op"), QStringLiteral("from"), QStringLiteral("to"),
        QStringLiteral("cards"), QStringLiteral("card"), QStringLiteral("door"), QStringLiteral("reason") };
    const auto opRefused
        = refusal("Use connect, branch, merge or archive; no goal or stance operations are allowed.");
    // A key outside the seven listed gets the same refusal as an unknown operation.
    for (const QString& key : object.keys()) {
        if (!keys.contains(key))
            return Unexpected(opRefused);
    }
    // The op must decode exactly through the Kind codec. A missing op becomes an empty string and
    // is refused.
    const auto op = enumCodec<CanvasProposal::Kind>.exact(
        ToolArguments::string(object, QStringLiteral("op")).value_or(QString()));
    if (!op)
        return Unexpected(opRefused);
    CanvasProposal::Change change;
    change.op = *op;
    const QJsonValue card = object.value(QStringLiteral("card"));
    // A card value that is not an object is ignored here. Whether a change needs a card is decided
    // by apply.
    if (card.isObject()) {
        auto draft = CanvasDrafts::parse(card.toObject());
        if (!draft)
            return Unexpected(draft.error());
        change.card = *draft;
    }
    auto from = resolveOptional(project, object, "from");
    if (!from)
        return Unexpected(from.error());
    change.from = *from;
    auto to = resolveOptional(project, object, "to");
    if (!to)
        return Unexpected(to.error());
    change.to = *to;
    QList<QUuid> cards;
    for (const QString& reference : ToolArguments::strings(object, QStringLiteral("cards"))) {
        auto resolved = resolve(project, reference);
        if (!resolved)
            return Unexpected(resolved.error());
        cards.append(*resolved);
    }
    change.cards = cards;
    change.door = ToolArguments::string(object, QStringLiteral("door"));
    // Without a top-level door, the draft's own door supplies the question. grow refuses when
    // neither is present.
    if (!change.door && change.card)
        change.door = change.card->door;
    change.reason = ToolArguments::string(object, QStringLiteral("reason"));
    return change;
}

QString shortForm(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).left(8).toUpper();
}

// The deck copy that changes alter, and the ids of the cards made so far, in order.
struct Working {
    Project deck;
    QList<QUuid> made;
};

std::optional<CanvasOperationError> connect(const CanvasProposal::Change& change, Working& work)
{
    if (!change.from || !change.to || *change.from == *change.to || !work.deck.cards.contains(*change.from)
        || !work.deck.cards.contains(*change.to))
        return refusal("A connection needs two different existing cards.");
    // A link already running the same way makes the change a no-op rather than a refusal. A link
    // in the opposite direction does not count.
    for (const Link& link : work.deck.links) {
        if (link.from == *change.from && link.to == *change.to)
            return std::nullopt;
    }
    work.deck.links.append(Link { QUuid::createUuid(), *change.from, *change.to, LinkKind::User });
    return std::nullopt;
}

std::optional<CanvasOperationError> grow(
    const CanvasProposal::Change& change, const QUuid& runID, Working& work)
{
    const bool merge = change.op == CanvasProposal::Kind::Merge;
    if (!change.card)
        return refusal("A branch or merge needs its proposed card.");
    if (!change.door)
        return refusal(
            "A branch or merge needs the complete question that leads from its parent to this answer.");
    const QString question = Text::collapse(*change.door);
    const int words = Text::wordCount(question);
    if (words < 2 || words > 24)
        return refusal("A proposed door must be a complete question of 2\u201324 words.");
    // Without from, the new card hangs under the run card itself.
    const QUuid parentID = change.from.value_or(runID);
    const Card* parent = work.deck.cards.find(parentID);
    if (!parent)
        return refusal("The proposed parent no longer exists.");
    const QList<QUuid> sources = change.cards.value_or(QList<QUuid>());
    // Sources must include at least two distinct existing cards. A repeated source is allowed and
    // still gets its own synthesis link below.
    if (merge) {
        const QSet<QUuid> distinct(sources.begin(), sources.end());
        const bool known = std::all_of(
            sources.begin(), sources.end(), [&](const QUuid& id) { return work.deck.cards.contains(id); });
        if (distinct.size() < 2 || !known)
            return refusal("A merge needs at least two existing source cards.");
    }
    // The serial comes from the working copy, so a refusal after this point leaves the project's
    // counter untouched.
    const qint64 serial = work.deck.nextSerial++;
    auto made
        = CanvasDrafts::card(*change.card, serial, *parent, merge ? CardOrigin::Synthesis : CardOrigin::Ai);
    if (!made)
        return made.error();
    // A parent door that already has a target and the same lowercased label counts as the question
    // already answered, and the change is refused.
    for (const Door& door : parent->doors) {
        if (door.targetID && door.label.toLower() == question.toLower())
            return refusal("That door is already answered; its card was preserved.");
    }
    Door door;
    door.id = QUuid::createUuid();
    door.label = question;
    door.targetID = made->id;
    // The door and the card point at each other: the parent's new door targets the card, and the
    // card records the door it came through.
    made->viaDoorID = door.id;
    work.deck.cards.update(parentID, [&](Card& card) { card.doors.append(door); });
    work.deck.cards.insert(made->id, *made);
    work.made.append(made->id);
    if (merge) {
        for (const QUuid& source : sources)
            work.deck.links.append(Link { QUuid::createUuid(), source, made->id, LinkKind::Synthesis });
    }
    return std::nullopt;
}

std::optional<CanvasOperationError> archive(
    const CanvasProposal::Change& change, const QUuid& runID, Working& work)
{
    // A missing from, an unknown card, the root, the run card and a card with an active build are
    // all refused.
    const Card* card = change.from ? work.deck.cards.find(*change.from) : nullptr;
    if (!card || card->origin == CardOrigin::Root || card->id == runID
        || (card->build && card->build->isActive()))
        return refusal("An active run or starting thought cannot be archived by a proposal.");
    // Setting a card aside also clears its kept, decided and ground-rule marks.
    work.deck.cards.update(card->id, [&](Card& target) {
        target.setAside = true;
        target.setAsideReason
            = change.reason.value_or(QStringLiteral("Set aside through your accepted canvas proposal."));
        target.kept = false;
        target.keptAt.reset();
        target.decided = false;
        target.groundRule = false;
    });
    return std::nullopt;
}

} // namespace

Expected<CanvasProposal, CanvasOperationError> parse(
    const QJsonObject& arguments, const Project& project, const QUuid& runID)
{
    // The summary and the change list share one refusal sentence, whichever check fails.
    const auto shapeRefused = refusal("Give a short summary and 1\u201312 typed changes.");
    const auto summary = ToolArguments::string(arguments, QStringLiteral("summary"));
    if (!summary || Text::characterCount(*summary) > 600)
        return Unexpected(shapeRefused);
    const QJsonValue changesValue = arguments.value(QStringLiteral("changes"));
    const QJsonArray changes = changesValue.toArray();
    // changes must be an array of 1–12 entries, each one an object, or the whole proposal is
    // refused.
    if (!changesValue.isArray() || changes.isEmpty() || changes.size() > 12
        || !std::all_of(
            changes.begin(), changes.end(), [](const QJsonValue& change) { return change.isObject(); }))
        return Unexpected(shapeRefused);
    CanvasProposal proposal;
    proposal.id = QUuid::createUuid();
    proposal.summary = *summary;
    proposal.runID = runID;
    for (const QJsonValue& value : changes) {
        auto change = parseChange(value.toObject(), project);
        if (!change)
            return Unexpected(change.error());
        proposal.changes.append(*change);
    }
    return proposal;
}

QString reviewText(const CanvasProposal& proposal)
{
    QStringList entries;
    for (qsizetype index = 0; index < proposal.changes.size(); ++index) {
        const CanvasProposal::Change& change = proposal.changes[index];
        // Each entry starts with its number from 1 and the op's codec name capitalised: a codec
        // name "merge" in the second change gives "2. Merge: ". Then comes either the card's title
        // and body, or the short ids of from, to and cards in that order.
        QString word = enumCodec<CanvasProposal::Kind>.encode(change.op);
        word[0] = word[0].toUpper();
        QString entry = QString::number(index + 1) + QStringLiteral(". ") + word + QStringLiteral(": ");
        if (change.card) {
            entry += change.card->title + u'\n' + change.card->body;
        } else {
            QStringList named;
            for (const auto& id : { change.from, change.to }) {
                if (id)
                    named.append(shortForm(*id));
            }
            for (const QUuid& id : change.cards.value_or(QList<QUuid>()))
                named.append(shortForm(id));
            entry += named.join(QStringLiteral(", "));
        }
        if (change.reason)
            entry += QStringLiteral("\nWhy: ") + *change.reason;
        entries.append(entry);
    }
    return entries.join(QStringLiteral("\n\n"));
}

Expected<QList<QUuid>, CanvasOperationError> apply(const CanvasProposal& proposal, Project& project)
{
    // apply rechecks the change count and needs the run card to exist, whatever built the
    // proposal.
    if (proposal.changes.isEmpty() || proposal.changes.size() > 12 || !project.cards.contains(proposal.runID))
        return Unexpected(refusal("A proposal needs an existing run and 1\u201312 operations."));
    // When a receipt is present, any finding from StalenessCheck refuses the proposal as stale
    // before anything changes.
    if (proposal.receipt && !StalenessCheck(project).of(*proposal.receipt).isEmpty())
        return Unexpected(CanvasOperationError::stale());
    // Work runs on a copy. An early return on a refusal discards it, leaving the project and its
    // nextSerial as they were.
    Working work { project, {} };
    for (const CanvasProposal::Change& change : proposal.changes) {
        std::optional<CanvasOperationError> refused;
        switch (change.op) {
        case CanvasProposal::Kind::Connect:
            refused = connect(change, work);
            break;
        case CanvasProposal::Kind::Branch:
        case CanvasProposal::Kind::Merge:
            refused = grow(change, proposal.runID, work);
            break;
        case CanvasProposal::Kind::Archive:
            refused = archive(change, proposal.runID, work);
            break;
        }
        if (refused)
            return Unexpected(*refused);
    }
    // The project takes the working deck only here, once every change has succeeded.
    project = std::move(work.deck);
    return work.made;
}

} // namespace qh::CanvasProposals
