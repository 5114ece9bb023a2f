#include "Session/ProjectSession.h"

#include "Context/StalenessCheck.h"
#include "Dealing/Prompts.h"
#include "Dealing/ResponseParser.h"
#include "Dealing/Schemas.h"
#include "Layout/CardLayout.h"
#include "Session/DealtCard.h"
#include "Support/Text.h"

namespace qh {

// Comparing alternatives against criteria, adopting one, and the deck's goal.

namespace {

const QSizeF comparisonBox { 420, 340 };
constexpr double comparisonLift = 360;
constexpr int comparisonReplyTokens = 2400;
constexpr int comparisonBudget = 8000;
constexpr double comparisonTemperature = 0.4;
constexpr int goalTitleWords = 12;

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

// Each entry trimmed; the empty ones dropped; order and repeats kept.
QList<QString> cleanedEntries(const QList<QString>& entries)
{
    QList<QString> kept;
    for (const QString& entry : entries) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept;
}

} // namespace

// MARK: Comparing

QList<Card> ProjectSession::comparisonEligibleCards() const
{
    QList<Card> eligible;
    for (const Card& card : m_project.sortedCards()) {
        if (card.origin != CardOrigin::Root && !card.isSetAside() && !card.isBuild() && !card.asks)
            eligible.append(card);
    }
    return eligible;
}

QList<Card> ProjectSession::comparisonCandidates() const
{
    const QList<Card> eligible = comparisonEligibleCards();
    QList<Card> selected;
    QList<Card> kept;
    for (const Card& card : eligible) {
        if (m_view.selection().contains(card.id))
            selected.append(card);
        if (card.kept)
            kept.append(card);
    }
    return selected.size() >= 2 ? selected : kept;
}

void ProjectSession::comparePaths(const QList<QUuid>& cardIDs, const QList<QString>& criteria)
{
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
    if (alternatives.size() < 2 || cleaned.isEmpty() || m_dealingState.harnessBusy())
        return;
    if (const std::optional<AIError> readiness = readinessError()) {
        reactToError(*readiness, false);
        return;
    }
    const QString instruction = QStringLiteral("Compare these alternatives against the same criteria: ")
        + cleaned.join(QStringLiteral("; "));
    const QString task = instruction + u'\n' + comparisonGuidance.join(u'\n');
    const AIRequest request = Prompts::contextRequest(m_project, ContextOperation::Comparison, std::nullopt,
        alternativeIDs, instruction, task, QStringLiteral("cards"), Prompts::cardsSchema(),
        comparisonReplyTokens, comparisonBudget, profile(), comparisonTemperature, std::nullopt);
    const std::optional<ContextReceipt> receipt = request.contextReceipt();
    const std::shared_ptr<const AIProvider> provider = m_host.makeProvider(false);
    const CancellationToken token = beginHarnessStep();
    runHarnessStep(token,
        [provider, request, receipt, alternatives, cleaned](
            const CancellationToken& stop) -> std::function<void(ProjectSession&)> {
            std::optional<GeneratedCard> generated;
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
            return [generated, failure, alternatives, cleaned](ProjectSession& session) {
                if (!generated) {
                    session.m_dealingState.setHarnessBusy(false);
                    session.m_dealingState.setHarnessError(QStringLiteral("Couldn't compare these paths: ")
                        + failure.headline() + QStringLiteral(". ") + failure.detail());
                    return;
                }
                const QDateTime now = session.m_clock.now();
                Card card = DealtCard::make(
                    *generated, QUuid::createUuid(), CardOrigin::Synthesis, now, session.profile().name);
                card.branch = -1;
                card.depth = 1;
                QRectF united;
                for (const Card& alternative : alternatives)
                    united = united.isNull() ? alternative.frame() : united.united(alternative.frame());
                const QPointF wished(united.center().x(), united.top() - comparisonLift);
                session.measureEdited(card, false);
                const QPointF corner
                    = CardLayout::placeFree(wished, comparisonBox, session.m_project, {}, {});
                card.x = corner.x();
                card.y = corner.y();
                session.change(QStringLiteral("Compare Paths"), [&](Project& deck) {
                    std::optional<StalenessCheck> check;
                    DealtCard::markStale(card, deck, check);
                    card.serial = deck.allocateSerial();
                    deck.cards.insert(card.id, card);
                    QList<QUuid> ids;
                    for (const Card& alternative : alternatives) {
                        ids.append(alternative.id);
                        // An alternative deleted meanwhile gets no link to nowhere.
                        if (deck.cards.contains(alternative.id))
                            deck.links.append(
                                Link { QUuid::createUuid(), alternative.id, card.id, LinkKind::Synthesis });
                    }
                    QList<CardComparison> comparisons = deck.comparisons.value_or(QList<CardComparison> {});
                    comparisons.append(
                        CardComparison { QUuid::createUuid(), card.title, ids, cleaned, card.id, now });
                    deck.comparisons = std::move(comparisons);
                });
                session.m_dealingState.setHarnessBusy(false);
                session.m_view.setFocusID(card.id);
                session.m_view.setSelection({ card.id });
                session.openCard(card.id);
                if (session.m_panels.showHarness())
                    session.showHarness(std::nullopt);
            };
        });
}

void ProjectSession::adoptAlternative(const QUuid& cardID, const QUuid& comparisonID)
{
    std::optional<CardComparison> comparison;
    for (const CardComparison& made : m_project.comparisons.value_or(QList<CardComparison> {})) {
        if (made.id == comparisonID) {
            comparison = made;
            break;
        }
    }
    const Card* adopted = m_project.cards.find(cardID);
    if (!comparison || !comparison->cardIDs.contains(cardID) || !adopted)
        return;
    const QDateTime now = m_clock.now();
    const QString reason = QStringLiteral("Chose “") + adopted->title + QStringLiteral("” after comparing ")
        + comparison->criteria.join(QStringLiteral(", ")) + u'.';
    change(QStringLiteral("Adopt Alternative"), [&](Project& deck) {
        deck.cards.update(cardID, [&](Card& card) {
            card.decided = true;
            card.kept = true;
            card.keptAt = now;
            card.setAside = std::nullopt;
            card.setAsideReason = std::nullopt;
            card.contextScope = ContextScope::deck();
        });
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
    if (m_panels.showHarness())
        showHarness(std::nullopt);
    reveal(cardID, true);
    notify(QStringLiteral("Your choice is now a decision. The alternatives and comparison are preserved."));
}

// MARK: Goal

void ProjectSession::submitGoal(const QString& instruction, const QList<QString>& criteria, int minutes,
    int steps, int attempts, std::optional<double> cost, bool repair)
{
    const QString goalText = instruction.trimmed();
    const QList<QString> cleaned = cleanedEntries(criteria);
    if (goalText.isEmpty() || cleaned.isEmpty())
        return;
    const std::optional<Card> parent = harnessCard();
    if (!parent)
        return;
    for (const Card& card : m_project.cards) {
        if (card.build && card.build->goal && card.build->isActive()) {
            notify(QStringLiteral("Finish or stop the current goal before starting another."));
            return;
        }
    }
    const QDateTime now = m_clock.now();
    const BuildLimits limits(minutes * 60.0, cost, steps, attempts);
    const BuildGoal goal = BuildGoal::make(QUuid::createUuid(), cleaned, limits, repair, now);

    QStringList body { goalText, QString(), QStringLiteral("Success means:") };
    for (const QString& criterion : cleaned)
        body.append(QStringLiteral("- ") + criterion);
    body.append(QString());
    body.append(QStringLiteral("Limits: %1 minutes, %2 steps, %3 attempt%4.")
                    .arg(minutes)
                    .arg(steps)
                    .arg(attempts)
                    .arg(attempts == 1 ? QString() : QStringLiteral("s")));

    Card card;
    card.id = QUuid::createUuid();
    card.kind = CardKind::Question;
    card.origin = CardOrigin::User;
    card.title = Text::clip(goalText, goalTitleWords);
    card.body = body.join(u'\n');
    card.kept = true;
    card.keptAt = now;
    card.createdAt = now;
    card.contextScope = ContextScope::path(parent->id);
    placeUnder(card, *parent);
    change(QStringLiteral("Set Goal"), [&](Project& deck) {
        card.serial = deck.allocateSerial();
        deck.cards.insert(card.id, card);
        // The record's limits always say "attempts", whatever the count.
        deck.goal = HarnessGoal { goal.id, card.title, cleaned,
            { QStringLiteral("%1 minutes").arg(minutes), QStringLiteral("%1 steps").arg(steps),
                QStringLiteral("%1 attempts").arg(attempts) },
            HarnessGoal::Status::Planned, {}, card.id };
    });
    if (m_panels.showHarness())
        showHarness(std::nullopt);
    startGoalBuild(goalText, card.id, goal);
}

void ProjectSession::startGoalBuild(const QString& instruction, const QUuid& from, const BuildGoal& goal)
{
    m_host.startGoalBuild(*this, instruction, from, goal);
}

} // namespace qh
