/*
 * Runs the Dealer's model operations on a project. Each operation builds a request through Prompts
 * and passes it through prepared. Card replies go through dealCards; text replies go through
 * complete and are then parsed by ResponseParser into doors or an elaboration. Prompt builders
 * that take card IDs return an optional, and an empty one ends the call with AIError::unreadable
 * before anything is sent. Most operations run inside withOneRetry, whose lambda gets a flag; when
 * the flag is set, the caller's partial-text callback is swapped for another.
 */
#include "Dealing/Dealer.h"

#include "Dealing/Prompts.h"
#include "Dealing/ResponseParser.h"

namespace qh {
Expected<GeneratedDeal, AIError> Dealer::deal(const Project& project, int count, bool web,
    const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    // The second attempt compiles the context afresh, with fresh boxes.
    return withOneRetry<GeneratedDeal>(
        [&](bool second) {
            const AIRequest request = prepared(Prompts::deal(project, count, m_profile), web);
            // When the flag is set, dealCards is handed ignoringCallback(web) instead of the
            // caller's onPartial.
            return dealCards(request, count, second ? ignoringCallback(web) : onPartial, token);
        },
        token);
}

Expected<GeneratedCard, AIError> Dealer::explore(const Project& project, const QUuid& cardID,
    const QUuid& doorID, bool web, const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    // An empty optional means no prompt could be built for this card and door, so the call fails
    // as unreadable without contacting the model.
    const std::optional<AIRequest> built = Prompts::explore(project, cardID, doorID, m_profile);
    if (!built)
        return Unexpected(AIError::unreadable());
    // Both attempts send the one request built here: one context, one pair of boxes.
    return withOneRetry<GeneratedCard>(
        [&](bool second) -> Expected<GeneratedCard, AIError> {
            const AIRequest request = prepared(*built, web);
            // Asks dealCards for exactly one card and keeps only the first card of the reply,
            // dropping any deck title.
            auto deal = dealCards(
                request, 1, second ? ignoringCallback(web) : callerOrIgnoring(onPartial, web), token);
            if (!deal)
                return Unexpected(deal.error());
            return deal->cards.first();
        },
        token);
}

Expected<GeneratedCard, AIError> Dealer::anotherDirection(const Project& project, bool web,
    const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    // Unlike deal and explore, this sends once with no retry, and the caller's callback is passed
    // through unchanged.
    const AIRequest request = prepared(Prompts::anotherDirection(project, m_profile), web);
    auto deal = dealCards(request, 1, onPartial, token);
    if (!deal)
        return Unexpected(deal.error());
    return deal->cards.first();
}

Expected<NewDoors, AIError> Dealer::doors(
    const Project& project, const QUuid& cardID, bool replacing, const CancellationToken& token) const
{
    const std::optional<AIRequest> built = Prompts::doorsForCard(project, cardID, replacing, m_profile);
    if (!built)
        return Unexpected(AIError::unreadable());
    // Doors never use web and stream nothing: prepared is given false and complete an empty
    // callback. The receipt comes from the prepared request.
    const AIRequest request = prepared(*built, false);
    const Expected<QString, AIError> reply = complete(request, {}, token);
    if (!reply)
        return Unexpected(reply.error());
    Expected<QList<Door>, AIError> doors = ResponseParser::doors(*reply);
    if (!doors)
        return Unexpected(doors.error());
    return NewDoors { std::move(*doors), request.effectiveContextReceipt() };
}

Expected<Elaboration, AIError> Dealer::elaborate(
    const Project& project, const QUuid& cardID, bool web, const CancellationToken& token) const
{
    std::optional<AIRequest> built = Prompts::elaborate(project, cardID, m_profile);
    if (!built)
        return Unexpected(AIError::unreadable());
    AIRequest request = *built;
    // Web is applied by hand here, with the research-pass text appended to the user message on a
    // new line. That is why prepared below is given false rather than web.
    if (web) {
        request = Prompts::withWeb(std::move(request));
        request.user += u'\n' + Prompts::researchPass();
    }
    request = prepared(std::move(request), false);
    return withOneRetry<Elaboration>(
        [&](bool) -> Expected<Elaboration, AIError> {
            const Expected<QString, AIError> reply = complete(request, ignoringCallback(web), token);
            if (!reply)
                return Unexpected(reply.error());
            auto parsed = ResponseParser::textWithSources(*reply);
            if (!parsed)
                return Unexpected(parsed.error());
            // Source references parsed from the reply are resolved against the citations this
            // prepared request carries.
            return Elaboration { parsed->first,
                ResponseParser::resolve(parsed->second, request.citations().all(), web),
                request.effectiveContextReceipt() };
        },
        token);
}

Expected<QString, AIError> Dealer::elaborate(
    const Project& project, const QUuid& cardID, const CancellationToken& token) const
{
    // Text-only form: runs the full elaboration without web, then drops its sources and receipt.
    Expected<Elaboration, AIError> elaboration = elaborate(project, cardID, false, token);
    if (!elaboration)
        return Unexpected(elaboration.error());
    return elaboration->text;
}

Expected<QList<GeneratedCard>, AIError> Dealer::synthesize(const Project& project,
    const QList<QUuid>& cardIDs, int count, bool web, const CancellationToken& token) const
{
    return withOneRetry<QList<GeneratedCard>>(
        [&](bool) -> Expected<QList<GeneratedCard>, AIError> {
            // Rebuilt on every attempt, and no caller callback is accepted, so dealCards always
            // gets ignoringCallback(web).
            const AIRequest request = prepared(Prompts::synthesize(project, cardIDs, count, m_profile), web);
            auto deal = dealCards(request, 5, ignoringCallback(web), token);
            if (!deal)
                return Unexpected(deal.error());
            return deal->cards;
        },
        token);
}

} // namespace qh
