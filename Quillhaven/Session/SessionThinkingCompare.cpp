// SessionThinking's members for the Compare page: alternatives compared against criteria by
// the model, and one of them adopted as the decision.
#include "Session/SessionThinking.h"

#include "Dealing/Prompts.h"
#include "Dealing/ResponseParser.h"
#include "Layout/CardLayout.h"
#include "Providers/AIError.h"
#include "Session/DealingState.h"
#include "Session/DealtCard.h"
#include "Session/PanelState.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Session/SessionSeams.h"
#include "Session/SessionViewState.h"
#include "Support/SessionClock.h"

namespace qh {

namespace {

// The footprint CardLayout::placeFree searches a free spot for; the comparison card's own size
// comes from measureEdited, not from this box.
const QSizeF comparisonBox { 420, 340 };
// How far above the top edge of the alternatives' united frame the card is wished: alternatives
// whose union starts at y = 500 put the wished corner at y = 140.
constexpr double comparisonLift = 360;
// Reply tokens, context budget and temperature, passed in that order to Prompts::contextRequest.
constexpr int comparisonReplyTokens = 2400;
constexpr int comparisonBudget = 8000;
constexpr double comparisonTemperature = 0.4;

// Joined line by line after the instruction to make the task; it asks for one card, matching
// ResponseParser::cards(*reply, 1) below.
const QStringList comparisonGuidance {
    QStringLiteral(
        "Give one card with a concrete recommendation and its most important tradeoff in the first "
        "paragraph."),
    QStringLiteral(
        "Then use a Markdown table with one row per alternative and one column per criterion. State "
        "uncertainties instead of inventing scores."),
    QStringLiteral("Explain which supplied evidence supports the differences. Use card references to make "
                   "provenance clear."),
    QStringLiteral(
        "This is a proposed comparison, not a decision. Only the person can adopt an alternative."),
    QStringLiteral("Offer useful follow-up questions. Return the cards schema with one card."),
};

} // namespace

// Every card in sortedCards() order except the root, set-aside cards, build cards and cards with
// asks set. comparePaths filters through this too, so an id it gets that fails these tests is
// dropped.
QList<Card> SessionThinking::comparisonEligibleCards() const
{
    QList<Card> eligible;
    for (const Card& card : m_seams.project().sortedCards()) {
        if (card.origin != CardOrigin::Root && !card.isSetAside() && !card.isBuild() && !card.asks)
            eligible.append(card);
    }
    return eligible;
}

QList<Card> SessionThinking::comparisonCandidates() const
{
    const QList<Card> eligible = comparisonEligibleCards();
    QList<Card> selected;
    QList<Card> kept;
    for (const Card& card : eligible) {
        if (m_seams.viewState().selection().contains(card.id))
            selected.append(card);
        if (card.kept)
            kept.append(card);
    }
    // Two or more selected eligible cards win; otherwise the kept eligible cards, which may be
    // fewer than two or none. One selected card and three kept ones give the three kept ones.
    return selected.size() >= 2 ? selected : kept;
}

void SessionThinking::comparePaths(const QList<QUuid>& cardIDs, const QList<QString>& criteria)
{
    // The set collapses repeated ids, and the loop below takes the alternatives in deck order, not
    // in the order of cardIDs.
    const QSet<QUuid> wanted(cardIDs.cbegin(), cardIDs.cend());
    QList<Card> alternatives;
    QList<QUuid> alternativeIDs;
    for (const Card& card : comparisonEligibleCards()) {
        if (wanted.contains(card.id)) {
            alternatives.append(card);
            alternativeIDs.append(card.id);
        }
    }
    const QList<QString> cleaned = cleanedEntries(criteria);
    // A silent no-op with fewer than two alternatives, no criteria left after cleaning, or a step
    // already running: criteria {"  ", "cost"} clean to {"cost"} and go on.
    if (alternatives.size() < 2 || cleaned.isEmpty() || m_seams.dealingState().harnessBusy())
        return;
    // Checked before beginHarnessStep, so nothing is busy yet and there is nothing to undo.
    if (const std::optional<AIError> readiness = m_seams.readinessError()) {
        m_seams.reactToError(*readiness, false);
        return;
    }
    // Criteria "cost" and "speed" give "Compare these alternatives against the same criteria:
    // cost; speed".
    const QString instruction = QStringLiteral("Compare these alternatives against the same criteria: ")
        + cleaned.join(QStringLiteral("; "));
    const QString task = instruction + u'\n' + comparisonGuidance.join(u'\n');
    const AIRequest request = Prompts::contextRequest(m_seams.project(), ContextOperation::Comparison,
        std::nullopt, alternativeIDs, instruction, task, QStringLiteral("cards"), Prompts::cardsSchema(),
        comparisonReplyTokens, comparisonBudget, m_seams.open().profile(), comparisonTemperature,
        std::nullopt);
    // Taken on the GUI thread and stamped on the generated card, so the card carries the receipt
    // of the request that produced it.
    const std::optional<ContextReceipt> receipt = request.contextReceipt();
    const std::shared_ptr<const AIProvider> provider = m_seams.host().makeProvider(false);
    // The step is busy from here, so both branches of the returned closure clear harnessBusy.
    const CancellationToken token = beginHarnessStep();
    runHarnessStep(token,
        [provider, request, receipt, alternatives, cleaned](
            const CancellationToken& stop) -> std::function<void(SessionThinking&)> {
            std::optional<GeneratedCard> generated;
            // The default covers a reply that parses but holds no cards: generated stays empty and
            // the error line reads as unreadable.
            AIError failure = AIError::unreadable();
            if (const Expected<QString, AIError> reply = provider->complete(request, stop); !reply) {
                failure = reply.error();
            } else if (const Expected<GeneratedDeal, AIError> deal = ResponseParser::cards(*reply, 1);
                       !deal) {
                failure = deal.error();
            } else if (!deal->cards.isEmpty()) {
                generated = deal->cards.first();
                generated->contextReceipt = receipt;
            }
            return [generated, failure, alternatives, cleaned](SessionThinking& self) {
                if (!generated) {
                    self.m_seams.dealingState().setHarnessBusy(false);
                    self.m_seams.dealingState().setHarnessError(
                        QStringLiteral("Couldn't compare these paths: ") + failure.headline()
                        + QStringLiteral(". ") + failure.detail());
                    return;
                }
                const QDateTime now = self.m_seams.clock().now();
                // The same `now` stamps the card and its CardComparison record.
                Card card = DealtCard::make(*generated, QUuid::createUuid(), CardOrigin::Synthesis, now,
                    self.m_seams.open().profile().name);
                card.branch = -1;
                card.depth = 1;
                // The union starts from the first alternative's frame rather than from the
                // default-constructed rect. Frames (0, 500, 300×200) and (400, 520, 300×200) unite
                // to x 0–700, top 500, so the wished point is (350, 140). The frames are those
                // read when comparePaths ran.
                QRectF united;
                for (const Card& alternative : alternatives)
                    united = united.isNull() ? alternative.frame() : united.united(alternative.frame());
                const QPointF wished(united.center().x(), united.top() - comparisonLift);
                // Measured before placement, which runs against the current project.
                self.m_seams.open().edits().measureEdited(card, false);
                const QPointF corner
                    = CardLayout::placeFree(wished, comparisonBox, self.m_seams.project(), {}, {});
                card.x = corner.x();
                card.y = corner.y();
                self.m_seams.change(QStringLiteral("Compare Paths"), [&](Project& deck) {
                    // The serial is allocated inside the change, from the deck being edited.
                    card.serial = deck.allocateSerial();
                    deck.cards.insert(card.id, card);
                    // ids keeps every alternative, deleted ones included, so the record lists what
                    // was compared even where no link is drawn.
                    QList<QUuid> ids;
                    for (const Card& alternative : alternatives) {
                        ids.append(alternative.id);
                        // An alternative deleted meanwhile gets no link to nowhere.
                        if (deck.cards.contains(alternative.id))
                            deck.links.append(
                                Link { QUuid::createUuid(), alternative.id, card.id, LinkKind::Synthesis });
                    }
                    // comparisons is optional; an absent list starts empty and gets this record.
                    QList<CardComparison> comparisons = deck.comparisons.value_or(QList<CardComparison> {});
                    comparisons.append(
                        CardComparison { QUuid::createUuid(), card.title, ids, cleaned, card.id, now });
                    deck.comparisons = std::move(comparisons);
                });
                self.m_seams.dealingState().setHarnessBusy(false);
                self.m_seams.viewState().setFocusID(card.id);
                self.m_seams.viewState().setSelection({ card.id });
                self.m_seams.open().overlays().openCard(card.id);
                if (self.m_seams.panelState().showHarness())
                    self.showHarness(std::nullopt);
            };
        });
}

// Silent no-op when the comparison is gone, the card isn't one of its alternatives, or the card no
// longer exists.
void SessionThinking::adoptAlternative(const QUuid& cardID, const QUuid& comparisonID)
{
    std::optional<CardComparison> comparison;
    for (const CardComparison& made : m_seams.project().comparisons.value_or(QList<CardComparison> {})) {
        if (made.id == comparisonID) {
            comparison = made;
            break;
        }
    }
    const Card* adopted = m_seams.project().cards.find(cardID);
    if (!comparison || !comparison->cardIDs.contains(cardID) || !adopted)
        return;
    const QDateTime now = m_seams.clock().now();
    // Adopting "Use SQLite" after criteria cost and speed gives: Chose “Use SQLite” after
    // comparing cost, speed.
    const QString reason = QStringLiteral("Chose “") + adopted->title + QStringLiteral("” after comparing ")
        + comparison->criteria.join(QStringLiteral(", ")) + u'.';
    m_seams.change(QStringLiteral("Adopt Alternative"), [&](Project& deck) {
        // The adopted card becomes a kept decision, leaves any set-aside state and gets the deck's
        // scope.
        deck.cards.update(cardID, [&](Card& card) {
            card.decided = true;
            card.kept = true;
            card.keptAt = now;
            card.setAside = std::nullopt;
            card.setAsideReason = std::nullopt;
            card.contextScope = ContextScope::deck();
        });
        // Every other alternative still in the deck loses its decision, kept mark and ground rule
        // and is set aside with the reason; the comparison record and its card stay as they are.
        for (const QUuid& other : comparison->cardIDs) {
            if (other == cardID || !deck.cards.contains(other))
                continue;
            deck.cards.update(other, [&](Card& card) {
                card.decided = false;
                card.kept = false;
                card.keptAt = std::nullopt;
                card.setAside = true;
                card.setAsideReason = reason;
                card.groundRule = std::nullopt;
            });
        }
    });
    if (m_seams.panelState().showHarness())
        showHarness(std::nullopt);
    m_seams.open().navigator().reveal(cardID, true);
    m_seams.notify(
        QStringLiteral("Your choice is now a decision. The alternatives and comparison are preserved."));
}

} // namespace qh
