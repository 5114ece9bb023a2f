/*
 * Asks the model for one bridge and keeps it only when both references name different existing
 * cards on different branches that have not yet been bridged.
 */
#include "Dealing/BridgeScout.h"
#include "Dealing/Dealer.h"
#include "Dealing/Prompts.h"
#include "Dealing/ResponseParser.h"

namespace qh {

Expected<std::optional<FoundBridge>, AIError> Dealer::findBridge(
    const Project& project, const QList<Card>& candidates, const CancellationToken& token) const
{
    const AIRequest request = prepared(Prompts::bridge(project, candidates, m_profile), false);
    const Expected<QString, AIError> reply = complete(request, {}, token);
    if (!reply)
        return Unexpected(reply.error());
    Expected<std::optional<GeneratedBridge>, AIError> parsed = ResponseParser::bridge(*reply);
    if (!parsed)
        return Unexpected(parsed.error());
    // The model judged no bridge worth making; this is not an error.
    if (!*parsed)
        return std::optional<FoundBridge>();
    const std::optional<Card> from = project.cardForSerialRef((*parsed)->fromRef);
    const std::optional<Card> to = project.cardForSerialRef((*parsed)->toRef);
    // References that fail these checks give no bridge rather than an error.
    if (!from || !to || from->id == to->id || from->branch == to->branch
        || project.bridgedPairs.contains(BridgeScout::pairKey(*from, *to)))
        return std::optional<FoundBridge>();
    // The bridge card gets this request's receipt and its web sources resolved like any dealt
    // card.
    GeneratedCard card = grounded({ (*parsed)->card }, request).first();
    return std::optional<FoundBridge>(FoundBridge { *from, *to, std::move(card) });
}

} // namespace qh
