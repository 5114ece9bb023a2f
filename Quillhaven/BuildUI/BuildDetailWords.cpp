/*
 * Builds the sentences the opened build card shows from a run or card: headings, acceptance
 * criteria with their coverage, timestamps, the "You asked" meta line, change counts, agent-named
 * prompts, earlier attempts and the "Copy summary" text. Every function here takes its inputs and
 * returns text or small value structs, with no shared state. Dates pass through when(), which the
 * acceptance line and attempt labels both use, so timestamps read alike across the card.
 */
#include "BuildUI/BuildDetailWords.h"

#include "Model/BuildRunSummary.h"
#include "Model/BuildVerdict.h"
#include "Model/VerificationOutcome.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace qh::BuildDetailWords {

QString verificationHeading(const BuildRun& run)
{
    return QStringLiteral("Independent checks \u00B7 ") + verificationLabel(BuildVerdict::effective(run));
}

// A run with no goal has no criteria. Only checks that passed count, and a criterion is covered
// only when a check names it with the exact same string; for example, the criterion "Loads
// offline" named only by a failed check gives "Loads offline · not checked".
QList<Criterion> criteria(const BuildRun& run)
{
    if (!run.goal)
        return {};
    QSet<QString> covered;
    for (const BuildCheck& check : run.checks.value_or(QList<BuildCheck>()))
        if (check.passed)
            for (const QString& criterion : check.criteria.value_or(QList<QString>()))
                covered.insert(criterion);
    QList<Criterion> out;
    for (const QString& criterion : run.goal->acceptanceCriteria) {
        const bool checked = covered.contains(criterion);
        out.append({ criterion
                + (checked ? QStringLiteral(" \u00B7 checked") : QStringLiteral(" \u00B7 not checked")),
            checked });
    }
    return out;
}

bool hasFailedCheck(const BuildRun& run)
{
    for (const BuildCheck& check : run.checks.value_or(QList<BuildCheck>()))
        if (check.failed())
            return true;
    return false;
}

// Strips the seconds field and the separator before it from the locale's short time format.
// "HH:mm:ss" becomes "HH:mm", and "h:mm:ss AP" becomes "h:mm AP". The result is trimmed so a
// leftover space doesn't end the format. The time is shown in local time.
QString when(const QDateTime& at, const QLocale& locale)
{
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // The seconds with the separator before them: "HH:mm:ss" reads "HH:mm".
    static const QRegularExpression seconds(QStringLiteral("[^A-Za-z']*s+"));
    time.remove(seconds);
    const QDateTime local = at.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(local.time(), time.trimmed());
}

QString acceptedOn(const QDateTime& at)
{
    // Uses the default locale through when()'s default argument.
    return QStringLiteral("You accepted this result on ") + when(at) + QLatin1Char('.');
}

// The home folder is replaced by "~" wherever it occurs, but not when home is empty or "/",
// because a "/" home would turn every slash into "~". For example, folder "/home/a/site" with home
// "/home/a", model "m" and cost 0.374 gives "~/site" and "· m · $0.37". A cost of zero or less is
// left out, and with no folder the leading "· " is dropped.
AskedMeta askedMeta(const BuildRun& run, const QString& home)
{
    AskedMeta out;
    if (!run.folder.isEmpty()) {
        out.folder = run.folder;
        if (!home.isEmpty() && home != QLatin1String("/"))
            out.folder.replace(home, QStringLiteral("~"));
    }
    QStringList parts;
    if (run.model && !run.model->isEmpty())
        parts.append(*run.model);
    if (run.cost && *run.cost > 0)
        parts.append(QStringLiteral("$") + QString::number(*run.cost, 'f', 2));
    if (!parts.isEmpty())
        out.parts = (out.folder.isEmpty() ? QString() : QStringLiteral("\u00B7 "))
            + parts.join(QStringLiteral(" \u00B7 "));
    return out;
}

QString changesHeading(const BuildRun& run)
{
    if (run.changes.isEmpty())
        return QStringLiteral("Changed");
    // For example, three changes on an undone run give "Changed 3 files · undone".
    const qsizetype count = run.changes.size();
    return QStringLiteral("Changed ") + QString::number(count) + QStringLiteral(" file")
        + (count == 1 ? QString() : QStringLiteral("s"))
        + (run.undone ? QStringLiteral(" \u00B7 undone") : QString());
}

QString noChangesMessage(const BuildRun& run)
{
    // Both the before and after snapshots present means changes were tracked and there simply were
    // none; otherwise the run had no tracking.
    if (run.before && run.after)
        return QStringLiteral("No files changed.");
    return QStringLiteral("Changes weren't tracked for this folder. Undo and the list of changes need git "
                          "and a folder under 20,000 files and 600 MB.");
}

QString failureHelp(AgentKind agent)
{
    return QStringLiteral("What ") + agentDisplayName(agent) + QStringLiteral(" said when it stopped");
}

QString nextPlaceholder(AgentKind agent)
{
    return QStringLiteral("Tell ") + agentDisplayName(agent) + QStringLiteral(" what to do next\u2026");
}

QString attemptLabel(const BuildRun& attempt, const QLocale& locale)
{
    return BuildRunSummary::outcomeLabel(attempt) + QStringLiteral(" \u00B7 ")
        + when(attempt.startedAt, locale);
}

QString attemptFiles(const BuildRun& attempt)
{
    QStringList lines;
    // Any kind other than added or deleted reads as "modified".
    for (const FileChange& change : attempt.changes) {
        const char* word = change.kind == FileChange::Kind::Added ? "added"
            : change.kind == FileChange::Kind::Deleted            ? "deleted"
                                                                  : "modified";
        lines.append(QString::fromLatin1(word) + QLatin1Char(' ') + change.path);
    }
    return lines.join(QLatin1Char('\n'));
}

// Title, body and the run's card lines are separated by blank lines, and an empty body or empty
// card lines leave no gap.
QString summary(const Card& card)
{
    QStringList parts { card.title };
    if (!card.body.isEmpty())
        parts.append(card.body);
    if (card.build) {
        const QList<QString> lines = BuildRunSummary::cardLines(*card.build);
        if (!lines.isEmpty())
            parts.append(QStringList(lines).join(QLatin1Char('\n')));
    }
    return parts.join(QStringLiteral("\n\n"));
}

// Lines are counted by splitting on '\n', so a trailing newline counts as an empty last line. Five
// lines kept to two give "…\nline4\nline5", and text that already fits comes back unchanged.
QString lastLines(const QString& text, int lines)
{
    const QStringList all = text.split(QLatin1Char('\n'));
    if (all.size() <= lines)
        return text;
    return QStringLiteral("\u2026\n") + all.mid(all.size() - lines).join(QLatin1Char('\n'));
}

// The mirror of lastLines: it keeps the first lines and marks the cut with a trailing "\n…".
QString firstLines(const QString& text, int lines)
{
    const QStringList all = text.split(QLatin1Char('\n'));
    if (all.size() <= lines)
        return text;
    return all.mid(0, lines).join(QLatin1Char('\n')) + QStringLiteral("\n\u2026");
}

} // namespace qh::BuildDetailWords
