/*
 * Builds goals with cleaned criteria and renders the instruction block every run toward the goal
 * is given, with one "- " line per criterion in the person's order.
 */
#include "Model/BuildGoal.h"

namespace qh {

BuildGoal BuildGoal::make(const QUuid& id, const QList<QString>& acceptanceCriteria,
    const BuildLimits& limits, bool continueUntilVerified, const QDateTime& startedAt)
{
    // Criteria start empty so that only the trimmed, non-empty ones below are added; for example
    // {" Fast ", "  "} becomes {"Fast"}.
    BuildGoal goal { id, {}, limits, continueUntilVerified, startedAt };
    for (const QString& criterion : acceptanceCriteria) {
        const QString trimmed = criterion.trimmed();
        if (!trimmed.isEmpty())
            goal.acceptanceCriteria.append(trimmed);
    }
    return goal;
}

QString BuildGoal::instruction() const
{
    // The criteria lines sit between the heading and a blank line; with no criteria the
    // heading is followed by two blank lines.
    QStringList lines;
    for (const QString& criterion : acceptanceCriteria)
        lines.append(QStringLiteral("- ") + criterion);
    // Any change to this wording, including the described checks.json shape, reaches every run
    // that is told this goal.
    return QStringLiteral("ACCEPTANCE CRITERIA\n") + lines.join(QLatin1Char('\n'))
        + QStringLiteral(
            "\n\nQuillhaven checks acceptance independently. Where a criterion can be tested, add a "
            ".quillhaven/checks.json file containing a checks array of {name, command, criteria:[exact "
            "criterion "
            "text]}. Each command must actually test the named criteria, fail when unmet, and finish without "
            "a "
            "watcher. Do not mark your own claims verified. If a criterion requires the person's judgment or "
            "access you lack, say that in notes.");
}

} // namespace qh
