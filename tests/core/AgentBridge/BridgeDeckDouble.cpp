#include "core/AgentBridge/BridgeDeckDouble.h"

namespace qh::test {

std::optional<Project> BridgeDeckDouble::project(const QUuid& projectID)
{
    if (!decks.contains(projectID))
        return std::nullopt;
    return decks.value(projectID);
}

void BridgeDeckDouble::write(const QUuid& projectID, const QUuid& cardID, bool remeasure, bool,
    const std::function<void(Card&)>& change)
{
    if (!decks.contains(projectID) || !decks[projectID].cards.contains(cardID))
        return;
    Card card = *decks[projectID].cards.find(cardID);
    change(card);
    if (remeasure)
        measure(card);
    decks[projectID].cards.insert(cardID, card);
}

Expected<void, QString> BridgeDeckDouble::changeProject(
    const QUuid& projectID, const std::function<void(Project&)>& change)
{
    if (!decks.contains(projectID))
        return Unexpected(QStringLiteral("The deck is unavailable."));
    if (savesFail)
        return Unexpected(QStringLiteral("The disk is full."));
    change(decks[projectID]);
    return {};
}

void BridgeDeckDouble::notify(const QString& text, std::chrono::seconds shown,
    const std::optional<QString>& actionTitle, std::function<void()> action)
{
    notices.append({ text, shown, actionTitle, std::move(action) });
}

void BridgeDeckDouble::measure(Card& card)
{
    card.height = 120;
    card.metrics = Card::currentMetrics;
}

void BridgeDeckDouble::addRule(const QString& folder, const QString& rule)
{
    if (!savedRules[folder].contains(rule))
        savedRules[folder].append(rule);
}

} // namespace qh::test
