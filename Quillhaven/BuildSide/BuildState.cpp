/*
 * `publish` splits the manager's run list into per-card maps of steps, questions and previews,
 * then hands each to its setter. Each setter goes through publishField with its own change signal.
 */
#include "BuildSide/BuildState.h"

#include "Session/PublishedField.h"

namespace qh {

const LiveBuild* BuildState::run(const QUuid& cardID) const
{
    // A linear scan in run order; the first run with that card's id is returned.
    for (const LiveBuild& build : m_runs)
        if (build.id == cardID)
            return &build;
    return nullptr;
}

void BuildState::publish(const QList<LiveBuild>& runs)
{
    QHash<QUuid, QList<BuildStep>> steps;
    QHash<QUuid, BuildQuestion> questions;
    QHash<QUuid, QString> previews;
    for (const LiveBuild& build : runs) {
        if (!build.run.steps.isEmpty())
            steps.insert(build.id, build.run.steps);
        if (build.run.question)
            questions.insert(build.id, *build.run.question);
        // A preview the run marks hidden is left out, so views see no page for that card; an unset
        // hidden flag counts as shown.
        if (build.run.preview && !build.run.previewHidden.value_or(false))
            previews.insert(build.id, *build.run.preview);
    }
    // The runs first: a view that hears of a step finds its run.
    setRuns(runs);
    setSteps(std::move(steps));
    setQuestions(std::move(questions));
    setPreviews(std::move(previews));
}

void BuildState::setRuns(QList<LiveBuild> value)
{
    publishField(*this, m_runs, std::move(value), &BuildState::runsChanged);
}

void BuildState::setSteps(QHash<QUuid, QList<BuildStep>> value)
{
    publishField(*this, m_steps, std::move(value), &BuildState::stepsChanged);
}

void BuildState::setQuestions(QHash<QUuid, BuildQuestion> value)
{
    publishField(*this, m_questions, std::move(value), &BuildState::questionsChanged);
}

void BuildState::setPreviews(QHash<QUuid, QString> value)
{
    publishField(*this, m_previews, std::move(value), &BuildState::previewsChanged);
}

} // namespace qh
