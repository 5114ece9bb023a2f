/*
 * Builds the request that asks the model for one useful bridge card between cards of different
 * branches. bridgeTask lists each candidate with its branch, adds the pairs already bridged and
 * appends fixed instructions. bridge passes that task and the candidates' ids to contextRequest.
 */
#include "Dealing/Prompts.h"

namespace qh::Prompts {

namespace {

// Fixed text placed after the membership list. It makes "found" false with empty cards an accepted
// answer when nothing qualifies.
const QString bridgeInstructions = QStringLiteral(
    "\nTASK\nLook for one useful, non-obvious connection between two supplied cards from DIFFERENT "
    "branches. A bridge must add something: a combined mechanism, a newly visible dependency, a "
    "consequential conflict, or one branch solving a specific obstacle in the other.\nTest both "
    "necessity and relevance. Would the proposed thought still work unchanged without either source "
    "card? Is it merely a shared theme, synonym, or lesson? Would it change what the person can "
    "understand or do next? Reject superficial connections and reframings already present.\nUse only "
    "supplied references, distinct branches, and pairs not already bridged in either order. Respect "
    "current ground rules and set-aside reasons. Do not infer missing facts to make the connection "
    "work.\nIf one qualifies, set \"found\" to true, put its exact card references without brackets in "
    "\"from\" and \"to\", and write exactly 1 card in \"cards\". Title: at most 8 words naming the new "
    "thought, not just the shared topic. Body: at most 50 words showing what the two contributions "
    "imply together. Give exactly 2 natural follow-up doors, one developing the combined thought; set "
    "\"ends\": false.\nOtherwise set \"found\" to false, \"from\" and \"to\" to \"\", and \"cards\" to "
    "[]. Finding no worthwhile bridge is a successful result. Return only the best qualifying bridge, "
    "not a quota of connections.");

} // namespace

QString bridgeTask(const Project& project, const QList<Card>& candidates)
{
    QStringList lines;
    for (const Card& card : candidates)
        lines.append(QStringLiteral("[c%1] Branch %2").arg(card.serial).arg(card.branch + 1));
    QString task = QStringLiteral("\n\nBRANCH MEMBERSHIP\n") + lines.join(u'\n');
    // The already-bridged section is omitted when the project has no bridged pairs.
    if (!project.bridgedPairs.isEmpty())
        task += QStringLiteral("\nPAIRS ALREADY BRIDGED (don't reuse): ")
            + project.bridgedPairs.join(QStringLiteral(", ")) + u'\n';
    return task + bridgeInstructions;
}

AIRequest bridge(const Project& project, const QList<Card>& candidates, const DealerProfile& profile)
{
    QList<QUuid> ids;
    for (const Card& card : candidates)
        ids.append(card.id);
    // No focal card or door. The limits are 1400 tokens, a context budget of 8000 and temperature
    // 0.7, and Bridge is not among the operations mayUseWeb names.
    return contextRequest(project, ContextOperation::Bridge, std::nullopt, ids,
        QStringLiteral("Useful connection between branches"), bridgeTask(project, candidates),
        QStringLiteral("bridge"), bridgeSchema(), 1400, 8000, profile, 0.7, std::nullopt);
}

} // namespace qh::Prompts
