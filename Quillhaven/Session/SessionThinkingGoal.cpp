// SessionThinking's members for the Goal page: the deck's goal for a build agent, a goal
// card under the panel's card and then a run toward it.
#include "Session/SessionThinking.h"

#include "Model/BuildGoal.h"
#include "Session/PanelState.h"
#include "Session/SessionSeams.h"
#include "Support/SessionClock.h"
#include "Support/Text.h"

namespace qh {

namespace {

// The most words Text::clip keeps of the instruction for the goal card's title.
constexpr int goalTitleWords = 12;

} // namespace

void SessionThinking::submitGoal(const QString& instruction, const QList<QString>& criteria, int minutes,
    int steps, int attempts, std::optional<double> cost, bool repair)
{
    const QString goalText = instruction.trimmed();
    const QList<QString> cleaned = cleanedEntries(criteria);
    // A silent no-op for a blank instruction or when no criterion survives cleaning, as when there
    // is no panel card.
    if (goalText.isEmpty() || cleaned.isEmpty())
        return;
    const std::optional<Card> parent = harnessCard();
    if (!parent)
        return;
    // Only one goal may be active: any card with an active build goal stops this one with a
    // notice.
    for (const Card& card : m_seams.project().cards) {
        if (card.build && card.build->goal && card.build->isActive()) {
            m_seams.notify(QStringLiteral("Finish or stop the current goal before starting another."));
            return;
        }
    }
    const QDateTime now = m_seams.clock().now();
    // Minutes go to BuildLimits as seconds: 30 becomes 1800.0.
    const BuildLimits limits(minutes * 60.0, cost, steps, attempts);
    const BuildGoal goal = BuildGoal::make(QUuid::createUuid(), cleaned, limits, repair, now);

    QStringList body { goalText, QString(), QStringLiteral("Success means:") };
    for (const QString& criterion : cleaned)
        body.append(QStringLiteral("- ") + criterion);
    body.append(QString());
    // 30 minutes, 40 steps and 1 attempt give "Limits: 30 minutes, 40 steps, 1 attempt."; 2
    // attempts add the s.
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
    // deck.goal is replaced, so any earlier goal record goes, and the new one starts as Planned
    // and points at this card.
    m_seams.change(QStringLiteral("Set Goal"), [&](Project& deck) {
        card.serial = deck.allocateSerial();
        deck.cards.insert(card.id, card);
        // The record's limits always say "attempts", whatever the count.
        deck.goal = HarnessGoal { goal.id, card.title, cleaned,
            { QStringLiteral("%1 minutes").arg(minutes), QStringLiteral("%1 steps").arg(steps),
                QStringLiteral("%1 attempts").arg(attempts) },
            HarnessGoal::Status::Planned, {}, card.id };
    });
    if (m_seams.panelState().showHarness())
        showHarness(std::nullopt);
    // Started after the change so the goal card is already in the deck.
    m_seams.startGoalBuild(goalText, card.id, goal);
}

} // namespace qh
