/*
 * Implements the in-memory deck double's out-of-line overrides. Each one acts at once on the
 * public fields and calls its continuation before returning, so a test sees every effect
 * synchronously.
 */
#include "core/AgentBridge/BridgeDeckDouble.h"

namespace qh::test {

void BridgeDeckDouble::project(const QUuid& projectID, Loaded then)
{
    then(decks.contains(projectID) ? std::optional(decks.value(projectID)) : std::nullopt);
}

void BridgeDeckDouble::write(
    const QUuid& projectID, const QUuid& cardID, bool remeasure, bool, std::function<void(Card&)> change)
{
    // A write to a missing deck or card does nothing; otherwise the change works on a copy that is
    // stored back.
    if (!decks.contains(projectID) || !decks[projectID].cards.contains(cardID))
        return;
    Card card = *decks[projectID].cards.find(cardID);
    change(card);
    if (remeasure)
        measure(card);
    decks[projectID].cards.insert(cardID, card);
}

void BridgeDeckDouble::changeProject(const QUuid& projectID, std::function<void(Project&)> change, Saved then)
{
    // A missing deck is reported before savesFail is checked; the change runs only when both
    // checks pass.
    if (!decks.contains(projectID))
        return then(Unexpected(QStringLiteral("The deck is unavailable.")));
    if (savesFail)
        return then(Unexpected(QStringLiteral("The disk is full.")));
    change(decks[projectID]);
    then({});
}

void BridgeDeckDouble::notify(const QString& text, std::chrono::seconds shown,
    const std::optional<QString>& actionTitle, std::function<void()> action)
{
    notices.append({ text, shown, actionTitle, std::move(action) });
}

void BridgeDeckDouble::measure(Card& card)
{
    // Every measured card gets a fixed height of 120 and the current metrics.
    card.height = 120;
    card.metrics = Card::currentMetrics;
}

void BridgeDeckDouble::addRule(const QString& folder, const QString& rule)
{
    // A rule is stored once per folder, however often it is added.
    if (!savedRules[folder].contains(rule))
        savedRules[folder].append(rule);
}

} // namespace qh::test
