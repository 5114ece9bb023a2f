/*
 * Runs dealing requests through the provider. prepared() sets the system prompt and temperature.
 * complete() applies the linked-page step, records the token estimate in the request's receipt
 * box, and calls the provider. grounded() copies the effective receipt and resolved web sources
 * onto each card, and deal() wraps all of this in one retry.
 */
#include "Dealing/Dealer.h"

#include "Dealing/Prompts.h"
#include "Dealing/ResponseParser.h"

namespace qh {
Dealer::Dealer(std::shared_ptr<const AIProvider> provider, DealerProfile profile, Pause pause,
    LinkedPageStep linkedPages)
    : m_provider(std::move(provider))
    , m_profile(std::move(profile))
    , m_pause(std::move(pause))
    , m_linkedPages(std::move(linkedPages))
{
}

AIRequest Dealer::prepared(AIRequest request, bool web) const
{
    if (web)
        request = Prompts::withWeb(std::move(request));
    request.system = Prompts::system(m_profile);
    // A temperature above 0.5 becomes the profile's: 0.7 would be replaced, while 0.2 is kept.
    if (request.temperature > 0.5)
        request.temperature = m_profile.temperature;
    return request;
}

Expected<QString, AIError> Dealer::complete(
    const AIRequest& request, const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    AIRequest sent = request;
    // The linked-page step may extend the sent text and the working receipt, so the estimate below
    // counts what actually goes out.
    std::optional<ContextReceipt> receipt = request.contextReceipt();
    if (m_linkedPages)
        m_linkedPages(sent, receipt, token);
    if (receipt) {
        const int estimate = Prompts::estimatedTokens(sent.system + u'\n' + sent.user)
            + Prompts::providerOverhead(sent.schema);
        receipt->estimatedTokens = estimate;
        // The receipt is written back to the request's box, where grounded() later reads it as the
        // effective receipt.
        receipt->overflow = estimate > receipt->tokenBudget;
        request.contextReceiptBox().set(receipt);
    }
    return m_provider->complete(sent, onPartial, token);
}

QList<GeneratedCard> Dealer::grounded(QList<GeneratedCard> cards, const AIRequest& request)
{
    const QList<WebCitation> citations = request.citations().all();
    const std::optional<ContextReceipt> receipt = request.effectiveContextReceipt();
    for (GeneratedCard& card : cards) {
        card.contextReceipt = receipt;
        // Sources are resolved only when the request gathered citations; otherwise each card keeps
        // its web sources as parsed.
        if (!citations.isEmpty())
            card.webSources = ResponseParser::resolve(card.sourceRefs, citations, false);
    }
    return cards;
}

bool Dealer::pauseAfterRateLimit(const CancellationToken& token) const
{
    using namespace std::chrono_literals;
    // withOneRetry reads a false result as cancellation during the pause.
    return m_pause(2500ms, token);
}

PartialTextCallback Dealer::ignoringCallback(bool web)
{
    if (!web)
        return {};
    // A web request gets a callback that does nothing, so the provider streams the same way.
    return [](const QString&) {};
}

PartialTextCallback Dealer::callerOrIgnoring(const PartialTextCallback& onPartial, bool web)
{
    return onPartial ? onPartial : ignoringCallback(web);
}

Expected<GeneratedDeal, AIError> Dealer::dealCards(const AIRequest& request, int maxCards,
    const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    const Expected<QString, AIError> reply = complete(request, onPartial, token);
    if (!reply)
        return Unexpected(reply.error());
    // A parse failure is returned as it is, without grounding.
    Expected<GeneratedDeal, AIError> deal = ResponseParser::cards(*reply, maxCards);
    if (!deal)
        return deal;
    deal->cards = grounded(std::move(deal->cards), request);
    return deal;
}

Expected<GeneratedDeal, AIError> Dealer::deal(const QString& thought, const QString& constraints, int count,
    bool web, const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    return withOneRetry<GeneratedDeal>(
        [&](bool second) {
            // The request is rebuilt on each attempt, and the second attempt's partial text goes
            // to the ignoring callback rather than to the caller.
            const AIRequest request = prepared(Prompts::deal(thought, constraints, count, m_profile), web);
            return dealCards(
                request, count, second ? ignoringCallback(web) : callerOrIgnoring(onPartial, web), token);
        },
        token);
}

} // namespace qh
