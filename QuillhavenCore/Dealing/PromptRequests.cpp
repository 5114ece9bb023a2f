/*
 * Builds the AIRequest for each dealer operation. Each public function looks up what it needs in
 * the project and returns nothing when a card or door id is not found. It then passes an
 * instruction, task, schema, token limit, context budget and temperature to contextRequest.
 * contextRequest estimates the tokens of everything around the compiled context and reserves them,
 * lets ContextCompiler fill the rest of the budget, and stores a receipt holding the final
 * estimate.
 */
#include "Dealing/Prompts.h"

#include "Context/ContextCompiler.h"

namespace qh::Prompts {
namespace {

// The operations whose dealer call can add web search, so their context leaves room for it.
bool mayUseWeb(ContextOperation operation)
{
    return operation == ContextOperation::Opening || operation == ContextOperation::Explore
        || operation == ContextOperation::AnotherDirection || operation == ContextOperation::Elaborate
        || operation == ContextOperation::Synthesis;
}

std::optional<Card> cardIn(const Project& project, const QUuid& id)
{
    const Card* card = project.cards.find(id);
    if (!card)
        return std::nullopt;
    return *card;
}

} // namespace

AIRequest contextRequest(const Project& project, ContextOperation operation,
    const std::optional<QUuid>& cardID, const QList<QUuid>& cardIDs, const QString& instruction,
    const QString& task, const QString& schemaName, const QJsonObject& schema, int maxTokens, int budget,
    const DealerProfile& profile, double temperature, const std::optional<QUuid>& doorID)
{
    // The same taskPart is counted in the reservation and placed in the user text, so the two stay
    // equal.
    const QString taskPart = QStringLiteral("\n\n") + task;
    const QString systemText = system(profile);
    QString surrounding = systemText + u'\n' + taskPart;
    // Web and research instructions only enlarge the reservation, and the request below holds just
    // the system text, the context and the task.
    if (mayUseWeb(operation))
        surrounding += webInstructions();
    if (operation == ContextOperation::Elaborate)
        surrounding += u'\n' + researchPass();
    // Adds a margin of 16 tokens on top of the estimate and the provider overhead.
    const int reserved = estimatedTokens(surrounding) + providerOverhead(schema) + 16;

    const ContextPacket packet = ContextCompiler::compile(project,
        ContextRequest {
            .operation = operation,
            .cardID = cardID,
            .cardIDs = cardIDs,
            .instruction = instruction,
            .budget = budget,
            .doorID = doorID,
            .reservedTokens = reserved,
        });

    // The user text is the compiled context followed by the task.
    AIRequest request(systemText, packet.text + taskPart, schemaName, schema, maxTokens, temperature);
    ContextReceipt receipt = packet.receipt;
    // Re-estimated from the texts actually sent, and overflow is set when this exceeds the
    // receipt's budget.
    receipt.estimatedTokens
        = estimatedTokens(request.system + u'\n' + request.user) + providerOverhead(schema);
    receipt.overflow = receipt.estimatedTokens > receipt.tokenBudget;
    request.setContextReceipt(receipt);
    request.linkedURLs = packet.linkedURLs;
    return request;
}

AIRequest deal(const Project& project, int count, const DealerProfile& profile)
{
    const std::optional<Card> root = project.root();
    // Without a root card there is no focal card and the instruction is empty. The task already
    // starts with "\n\nTASK\n", and taskPart adds two more newlines before it.
    return contextRequest(project, ContextOperation::Opening, root ? std::optional(root->id) : std::nullopt,
        {}, root ? root->title : QString(), QStringLiteral("\n\nTASK\n") + dealTask(count),
        QStringLiteral("deal"), cardsSchema(), 4000, 8000, profile, 0.9, std::nullopt);
}

std::optional<AIRequest> explore(
    const Project& project, const QUuid& cardID, const QUuid& doorID, const DealerProfile& profile)
{
    const std::optional<Card> card = cardIn(project, cardID);
    if (!card)
        return std::nullopt;
    // The door must belong to this card; otherwise there is no request.
    const auto door
        = std::find_if(card->doors.begin(), card->doors.end(), [&](const Door& d) { return d.id == doorID; });
    if (door == card->doors.end())
        return std::nullopt;
    // The card's other door labels go to exploreTask along with the chosen one.
    QStringList others;
    for (const Door& other : card->doors) {
        if (other.id != doorID)
            others.append(other.label);
    }
    return contextRequest(project, ContextOperation::Explore, cardID, {}, door->label,
        exploreTask(door->label, others), QStringLiteral("card"), cardsSchema(), 2400, 8000, profile, 0.9,
        doorID);
}

AIRequest anotherDirection(const Project& project, const DealerProfile& profile)
{
    const std::optional<Card> root = project.root();
    // The root's children become the context cards. With no root, both the list and the title part
    // are empty.
    QList<QUuid> children;
    if (root) {
        for (const Card& child : project.children(root->id))
            children.append(child.id);
    }
    return contextRequest(project, ContextOperation::AnotherDirection, std::nullopt, children,
        QStringLiteral("Another direction for ") + (root ? root->title : QString()), anotherDirectionTask(),
        QStringLiteral("card"), cardsSchema(), 2400, 8000, profile, 0.9, std::nullopt);
}

std::optional<AIRequest> doorsForCard(
    const Project& project, const QUuid& cardID, bool replacing, const DealerProfile& profile)
{
    const std::optional<Card> card = cardIn(project, cardID);
    if (!card)
        return std::nullopt;
    QStringList current;
    // Current labels are passed only when replacing, while titles of existing children are always
    // passed.
    if (replacing) {
        for (const Door& door : card->doors)
            current.append(door.label);
    }
    QStringList explored;
    for (const Card& child : project.children(cardID))
        explored.append(child.title);
    return contextRequest(project, ContextOperation::Doors, cardID, {},
        QStringLiteral("Different useful follow-ups"),
        doorsTask(current, explored, card->origin == CardOrigin::User), QStringLiteral("doors"),
        doorsSchema(), 1000, 8000, profile, 0.9, std::nullopt);
}

std::optional<AIRequest> elaborate(const Project& project, const QUuid& cardID, const DealerProfile& profile)
{
    const std::optional<Card> card = cardIn(project, cardID);
    if (!card)
        return std::nullopt;
    // Uses the text schema with a lower temperature of 0.7 and 1400 tokens.
    return contextRequest(project, ContextOperation::Elaborate, cardID, {},
        QStringLiteral("Say more about ") + card->title, elaborateTask(card->origin == CardOrigin::User),
        QStringLiteral("text"), textSchema(), 1400, 8000, profile, 0.7, std::nullopt);
}

AIRequest synthesize(
    const Project& project, const QList<QUuid>& cardIDs, int count, const DealerProfile& profile)
{
    // The ids are not checked here, and this request gets the largest context budget (12000) and
    // token limit (4500).
    return contextRequest(project, ContextOperation::Synthesis, std::nullopt, cardIDs,
        QStringLiteral("Make sense of the selected cards"), synthesisTask(count), QStringLiteral("synthesis"),
        cardsSchema(), 4500, 12000, profile, 0.8, std::nullopt);
}

} // namespace qh::Prompts
