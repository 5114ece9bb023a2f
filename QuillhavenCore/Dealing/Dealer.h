#pragma once

#include "Dealing/DealerProfile.h"
#include "Dealing/FoundBridge.h"
#include "Dealing/GeneratedDeal.h"
#include "Dealing/Pause.h"
#include "Model/ContextReceipt.h"
#include "Model/Project.h"
#include "Providers/AIProvider.h"

#include <functional>
#include <memory>
#include <optional>

namespace qh {

// What say more gives back: the text, the web sources it relies on and what the step saw.
struct Elaboration {
    QString text;
    QList<WebSource> sources;
    std::optional<ContextReceipt> receipt;

    bool operator==(const Elaboration&) const = default;
};

// New doors for a card, with the receipt of the request that produced them.
struct NewDoors {
    QList<Door> doors;
    std::optional<ContextReceipt> receipt;
};

// The stage of the model call that adds excerpts of the pages a request links: it may
// append to the user text, record what it showed or left out in the working receipt and
// add citations to the request's box. Without one, requests go out as built.
using LinkedPageStep = std::function<void(
    AIRequest& request, std::optional<ContextReceipt>& receipt, const CancellationToken& token)>;

// Runs every model operation of the program: one back end paired with one dealer lens.
// Operations block the calling worker thread until the model answers, and fail with the
// provider's AIError or with AIError::unreadable (a reply without anything usable, or a
// card, door or source that is not in the project).
class Dealer {
public:
    Dealer(std::shared_ptr<const AIProvider> provider, DealerProfile profile, Pause pause = pauseFor,
        LinkedPageStep linkedPages = {});

    const DealerProfile& profile() const { return m_profile; }

    Expected<GeneratedDeal, AIError> deal(const Project& project, int count, bool web,
        const PartialTextCallback& onPartial = {},
        const CancellationToken& token = CancellationToken::none()) const;
    Expected<GeneratedDeal, AIError> deal(const QString& thought, const QString& constraints, int count,
        bool web, const PartialTextCallback& onPartial = {},
        const CancellationToken& token = CancellationToken::none()) const;
    Expected<GeneratedCard, AIError> explore(const Project& project, const QUuid& cardID, const QUuid& doorID,
        bool web, const PartialTextCallback& onPartial = {},
        const CancellationToken& token = CancellationToken::none()) const;
    Expected<GeneratedCard, AIError> anotherDirection(const Project& project, bool web,
        const PartialTextCallback& onPartial = {},
        const CancellationToken& token = CancellationToken::none()) const;
    Expected<NewDoors, AIError> doors(const Project& project, const QUuid& cardID, bool replacing,
        const CancellationToken& token = CancellationToken::none()) const;
    Expected<Elaboration, AIError> elaborate(const Project& project, const QUuid& cardID, bool web,
        const CancellationToken& token = CancellationToken::none()) const;
    Expected<QString, AIError> elaborate(const Project& project, const QUuid& cardID,
        const CancellationToken& token = CancellationToken::none()) const;
    Expected<QList<GeneratedCard>, AIError> synthesize(const Project& project, const QList<QUuid>& cardIDs,
        int count, bool web, const CancellationToken& token = CancellationToken::none()) const;

    // The best bridge between two of the candidates' branches, or nothing when the model
    // found none worth making (or named cards that do not qualify). No retry.
    Expected<std::optional<FoundBridge>, AIError> findBridge(const Project& project,
        const QList<Card>& candidates, const CancellationToken& token = CancellationToken::none()) const;

    // The cards with the step's final receipt and, when pages were cited, their web
    // sources resolved against those pages.
    static QList<GeneratedCard> grounded(QList<GeneratedCard> cards, const AIRequest& request);

private:
    AIRequest prepared(AIRequest request, bool web) const;
    Expected<QString, AIError> complete(
        const AIRequest& request, const PartialTextCallback& onPartial, const CancellationToken& token) const;
    Expected<GeneratedDeal, AIError> dealCards(const AIRequest& request, int maxCards,
        const PartialTextCallback& onPartial, const CancellationToken& token) const;
    // One more attempt after a rate limit (following a 2.5 second pause) or an unreadable
    // reply (at once); every other failure, and the second attempt's, is final.
    template<class T>
    Expected<T, AIError> withOneRetry(const std::function<Expected<T, AIError>(bool second)>& attempt,
        const CancellationToken& token) const;
    bool pauseAfterRateLimit(const CancellationToken& token) const;

    // A back end with web search is given a callback even when the caller wants no
    // partial text, so that it streams (and gathers citations) the same way either way.
    static PartialTextCallback ignoringCallback(bool web);
    static PartialTextCallback callerOrIgnoring(const PartialTextCallback& onPartial, bool web);

    std::shared_ptr<const AIProvider> m_provider;
    DealerProfile m_profile;
    Pause m_pause;
    LinkedPageStep m_linkedPages;
};

template<class T>
Expected<T, AIError> Dealer::withOneRetry(
    const std::function<Expected<T, AIError>(bool second)>& attempt, const CancellationToken& token) const
{
    Expected<T, AIError> first = attempt(false);
    if (first)
        return first;
    if (first.error() == AIError::rateLimited()) {
        if (!pauseAfterRateLimit(token))
            return Unexpected(AIError::cancelled());
    } else if (!(first.error() == AIError::unreadable())) {
        return first;
    }
    return attempt(true);
}

} // namespace qh
