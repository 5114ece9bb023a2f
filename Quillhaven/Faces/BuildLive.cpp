/*
 * Derives what a working card shows from the build manager's live run: of() decides whether a card
 * gets a value and adds the waiting and clock facts, the constructor copies the shown parts of the
 * live run, and headlineOf() picks the sentence.
 */
#include "Faces/BuildLive.h"

#include "BuildMode/LiveBuild.h"
#include "BuildSide/BuildState.h"
#include "BuildSide/OwnCopies.h"
#include "Model/BuildRunSummary.h"
#include "Model/Card.h"
#include "Model/Project.h"

namespace qh {

namespace {

// Working steps only, the rule BuildFace counts by too.
bool counted(const BuildStep& step)
{
    return step.kind != BuildStep::Kind::Message && step.kind != BuildStep::Kind::Plan;
}

} // namespace

BuildLive::BuildLive(const LiveBuild* live, bool queued)
    : headline(headlineOf(live, queued))
{
    if (!live)
        return;
    for (const BuildStep& step : live->recent()) {
        // Only id, kind, title and state are copied, so changes to a step's other fields leave the
        // value equal.
        BuildStep shown;
        shown.id = step.id;
        shown.kind = step.kind;
        shown.title = step.title;
        shown.state = step.state;
        recent.append(shown);
    }
    plan = BuildRunSummary::plan(live->run).value_or(QList<PlanItem>());
    for (const BuildStep& step : live->run.steps)
        steps += counted(step) ? 1 : 0;
    waiting = live->waitingOn.has_value();
    // True only when the activity is exactly "Stopping".
    stopping = live->activity == QStringLiteral("Stopping");
    startedAt = live->run.startedAt;
}

std::optional<BuildLive> BuildLive::of(const Card& card, BuildRun::Status status, const Project& deck,
    const BuildState* builds, const QDateTime& now)
{
    // Done, failed and stopped runs get none.
    if (status != BuildRun::Status::Queued && status != BuildRun::Status::Running)
        return std::nullopt;
    const LiveBuild* live = builds ? builds->run(card.id) : nullptr;
    BuildLive shown(live, status == BuildRun::Status::Queued);
    // A run waiting behind another path's may move into its own copy of the folder.
    shown.ownCopy = live && live->waitingOn && OwnCopies::waitsOnAnotherPath(deck, card, *live->waitingOn);
    // Hours are judged only while running, from the live start or else the stored run's.
    if (status == BuildRun::Status::Running && card.build)
        shown.hours = showsHours(shown.startedAt.value_or(card.build->startedAt), now);
    return shown;
}

bool BuildLive::showsHours(const QDateTime& since, const QDateTime& now)
{
    // An invalid start never shows hours; a start exactly 3600 seconds before `now` does.
    return since.isValid() && since.secsTo(now) >= 3600;
}

QString BuildLive::headlineOf(const LiveBuild* live, bool queued)
{
    const QString activity = live ? live->activity.value_or(QString()) : QString();
    // Queued: the activity or a default sentence, always ending in a full stop.
    if (queued) {
        QString text
            = activity.isEmpty() ? QStringLiteral("Waiting for the run before it to finish") : activity;
        if (!text.endsWith(QLatin1Char('.')))
            text += QLatin1Char('.');
        return text;
    }
    if (!live)
        return QStringLiteral("Getting ready\u2026");
    // Else the first that applies: the activity with an ellipsis unless it ends in one or a full
    // stop ("Running tests" becomes "Running tests…"); the active plan item with an ellipsis; the
    // latest message's title; or "Working…".
    if (!activity.isEmpty()) {
        if (activity.endsWith(QStringLiteral("\u2026")) || activity.endsWith(QLatin1Char('.')))
            return activity;
        return activity + QStringLiteral("\u2026");
    }
    for (const PlanItem& item : BuildRunSummary::plan(live->run).value_or(QList<PlanItem>()))
        if (item.active)
            return item.text + QStringLiteral("\u2026");
    for (auto step = live->run.steps.crbegin(); step != live->run.steps.crend(); ++step)
        if (step->kind == BuildStep::Kind::Message)
            return step->title;
    return QStringLiteral("Working\u2026");
}

} // namespace qh
