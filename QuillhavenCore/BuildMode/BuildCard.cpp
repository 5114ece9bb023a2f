/*
 * Builds a build card from a BuildRun, along with the manager job that runs it. make places the
 * card one level below its parent on the parent's branch, at the default size and with a new id on
 * each call. job copies the run's settings, adds freshMessage's text and chooses a dollar budget.
 */
#include "BuildMode/BuildCard.h"

#include "BuildMode/BuildPrompt.h"

namespace qh {

Card BuildCard::make(const Card& parent, const QString& title, const std::optional<QUuid>& via, BuildRun run,
    const QDateTime& now)
{
    Card card;
    card.id = QUuid::createUuid();
    card.kind = CardKind::Idea;
    card.origin = CardOrigin::Build;
    card.title = title;
    card.parentID = parent.id;
    card.viaDoorID = via;
    card.branch = parent.branch;
    card.depth = parent.depth + 1;
    card.width = width;
    card.height = height;
    card.createdAt = now;
    card.build = std::move(run);
    return card;
}

QString BuildCard::freshMessage(const BuildRun& run)
{
    // The brief comes first and the goal's instruction follows after a blank line; with neither,
    // the tail is empty.
    QString tail = run.brief.value_or(QString());
    if (run.goal)
        tail += QStringLiteral("\n\n") + run.goal->instruction();
    return BuildPrompt::message(run.instruction, tail);
}

BuildManager::Job BuildCard::job(const QUuid& cardID, const QUuid& projectID, const QString& deckName,
    const QString& label, const QString& binary, const BuildRun& run, double personBudget)
{
    BuildManager::Job job;
    job.cardID = cardID;
    job.projectID = projectID;
    job.deckName = deckName;
    job.label = label;
    job.folder = run.folder;
    job.agent = run.agent;
    job.binary = binary;
    job.instruction = run.instruction;
    job.message = freshMessage(run);
    job.model = run.model;
    job.access = run.access;
    // A goal's cost limit wins; otherwise personBudget is used only when positive, and the budget
    // is left unset at zero or less.
    if (run.goal && run.goal->limits.costUSD())
        job.budget = run.goal->limits.costUSD();
    else if (personBudget > 0)
        job.budget = personBudget;
    job.templateRun = run;
    return job;
}

} // namespace qh
