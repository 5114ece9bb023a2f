// The tools that read the deck: the canvas around the run's card and one card's memory.

#include "AgentBridge/AgentBridge.h"

#include "AgentBridge/CanvasReading.h"
#include "AgentTools/ToolArguments.h"
#include "Context/ContextCompiler.h"
#include "Model/BuildVerdict.h"

#include <QJsonDocument>

namespace qh {
namespace {

// A UUID as it is, else a serial reference such as c4; nothing when neither names a card.
std::optional<QUuid> resolvedCard(const QString& reference, const Project& project)
{
    // Tries the text as a UUID first, and only when that fails looks it up as a serial reference
    // such as "c4". A well-formed UUID is returned even when no card has it, so callers still
    // check membership.
    const QUuid id = QUuid::fromString(reference);
    if (!id.isNull())
        return id;
    if (const std::optional<Card> card = project.cardForSerialRef(reference))
        return card->id;
    return std::nullopt;
}

// The lane of the run's own card, read from its build; none when the card is gone or has no build.
std::optional<BuildVariant> laneOf(const Project& project, const QUuid& runCardID)
{
    const Card* runCard = project.cards.find(runCardID);
    return runCard && runCard->build ? runCard->build->variant : std::nullopt;
}

} // namespace

// Fetches the project asynchronously through the deck and passes it on; with no deck, the callback
// runs at once with nothing.
void AgentBridge::withProject(const QUuid& projectID, std::function<void(const std::optional<Project>&)> then)
{
    if (!m_deck) {
        then(std::nullopt);
        return;
    }
    // The QPointer guards the deck's answer: if this bridge is destroyed before the deck replies,
    // `then` is never called, so callers can't count on getting an answer.
    QPointer<AgentBridge> self(this);
    m_deck->project(projectID, [self, then = std::move(then)](std::optional<Project> deck) {
        if (self)
            then(deck);
    });
}

void AgentBridge::canvas(const Run& run, AgentToolServer::Answer answer)
{
    const QUuid cardID = run.cardID;
    // The card id is captured by value because the reply may come after this call has returned.
    withProject(run.projectID, [cardID, answer = std::move(answer)](const std::optional<Project>& project) {
        if (!project)
            answer(AgentToolResult::error(QStringLiteral("The canvas isn't available right now.")));
        else
            answer(AgentToolResult::text(CanvasReading::text(*project, cardID)));
    });
}

void AgentBridge::query(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer)
{
    withProject(
        run.projectID, [arguments, run, answer = std::move(answer)](const std::optional<Project>& project) {
            if (!project) {
                answer(AgentToolResult::error(QStringLiteral("The deck is not available.")));
                return;
            }
            QUuid target = run.cardID;
            // A cardId that resolves to nothing silently falls back to the run's own card; only a
            // UUID that isn't in the deck reaches the error below.
            if (const auto reference = ToolArguments::string(arguments, QStringLiteral("cardId")))
                target = resolvedCard(*reference, *project).value_or(run.cardID);
            if (!project->cards.contains(target)) {
                answer(AgentToolResult::error(QStringLiteral("That card is not in this deck.")));
                return;
            }
            const std::optional<qint64> asked
                = ToolArguments::integer(arguments, QStringLiteral("tokenBudget"));
            // Keeps the budget within the 400–12000 range the tool's schema advertises: 50 becomes
            // 400, 20000 becomes 12000, and no tokenBudget gives 4000.
            const qint64 budget = asked ? std::clamp<qint64>(*asked, 400, 12000) : 4000;

            ContextRequest request;
            request.operation = ContextOperation::CanvasReading;
            request.cardID = target;
            request.budget = budget;
            request.folder = run.folder;
            // The lane comes from the run's card, not the target, so reading another card still
            // uses this run's folder and lane.
            request.lane = laneOf(*project, run.cardID);
            const ContextPacket packet = ContextCompiler::compile(*project, request);
            QJsonObject reply { { QStringLiteral("text"), packet.text } };
            // The receipt is added to the structured reply only when it encodes; the text is sent
            // either way.
            if (const auto receipt = Json::encodeValue(packet.receipt))
                reply.insert(QStringLiteral("receipt"), *receipt);
            AgentToolResult result = AgentToolResult::text(packet.text);
            result.structuredContent = QJsonDocument(reply).toJson(QJsonDocument::Compact);
            answer(result);
        });
}

AgentToolResult AgentBridge::goal(const Run& run)
{
    // The live record, not the deck: the goal's state as the run stands now.
    const LiveBuild* live = m_manager ? m_manager->live(run.cardID) : nullptr;
    // No live build means the run has ended, or that no manager is attached.
    if (!live)
        return AgentToolResult::error(QStringLiteral("This run ended."));
    const BuildRun& record = live->run;
    QJsonObject reply;
    if (record.goal)
        if (const auto encoded = Json::encodeValue(*record.goal))
            reply.insert(QStringLiteral("goal"), *encoded);
    // The verification is always attempted, even with no goal; goal and acceptedAt appear only
    // when they are set and encode.
    if (const auto verification = Json::encodeValue(BuildVerdict::effective(record)))
        reply.insert(QStringLiteral("verification"), *verification);
    if (record.acceptedAt)
        if (const auto accepted = Json::encodeValue(*record.acceptedAt))
            reply.insert(QStringLiteral("acceptedAt"), *accepted);
    // The plain text is the goal's instruction, or a fixed sentence when no goal was authorized;
    // the JSON details go in structuredContent.
    AgentToolResult result
        = AgentToolResult::text(record.goal ? record.goal->instruction()
                                            : QStringLiteral("No bounded goal was authorized for this run."));
    result.structuredContent = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    return result;
}

} // namespace qh
