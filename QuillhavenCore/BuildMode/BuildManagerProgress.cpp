// BuildManager's members for a running agent's progress as it arrives.
#include "BuildMode/BuildManager.h"
#include "Model/GoalProgress.h"

#include <QFileInfo>

namespace qh {

namespace {

// Every step kind except messages and plans counts as an action.
bool isAction(const BuildStep& step)
{
    return step.kind != BuildStep::Kind::Message && step.kind != BuildStep::Kind::Plan;
}

// Returns the first file ending in html or htm, ignoring case.
std::optional<QString> pageOf(const BuildStep& step)
{
    for (const QString& file : step.files.value_or(QList<QString>())) {
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == u"html" || suffix == u"htm")
            return file;
    }
    return std::nullopt;
}

} // namespace

// Marks the run as heard from and buffers the events. At most one flush timer is pending per card,
// so a burst arrives as one update after flushDelay.
void BuildManager::receive(const QList<BuildEvent>& events, const QUuid& cardID)
{
    const auto found = m_live.find(cardID);
    if (found != m_live.end() && !found->second.heard)
        found->second.heard = true;
    m_pendingSteps[cardID].append(events);
    if (m_flushes.contains(cardID))
        return;
    m_flushes[cardID] = m_services.clock->after(flushDelay, [this, cardID] { flush(cardID); });
}

void BuildManager::flush(const QUuid& cardID)
{
    m_flushes.erase(cardID);
    const QList<BuildEvent> events = m_pendingSteps.take(cardID);
    const auto found = m_live.find(cardID);
    if (events.isEmpty() || found == m_live.end())
        return;
    LiveBuild& build = found->second;
    // Works on a copy of the run and writes it back once all events are applied.
    BuildRun run = build.run;
    std::optional<QString> activity = build.activity;
    bool edited = false;
    for (const BuildEvent& event : events) {
        if (const auto* session = std::get_if<BuildEvents::Session>(&event)) {
            run.sessionID = session->id;
        } else if (const auto* stepEvent = std::get_if<BuildEvents::Step>(&event)) {
            BuildStep step = stepEvent->step;
            if (isAction(step)) {
                // The key includes the launch number, so the same step ID in a relaunch counts as
                // a new action, for example "2:abc".
                const QString key = QString::number(run.launchCount.value_or(0)) + u':' + step.id;
                if (!build.actionIDs.contains(key)) {
                    build.actionIDs.insert(key);
                    run.actionCount = run.actionCount.value_or(0) + 1;
                }
                if (step.kind == BuildStep::Kind::Edit && step.state == BuildStep::State::Ok)
                    edited = true;
            }
            // Searches backward for a step with the same ID. A new step is appended and the oldest
            // are trimmed to stepsKept. A known step is replaced but keeps its first timestamp,
            // and a plan is moved to the end.
            qsizetype at = run.steps.size() - 1;
            while (at >= 0 && run.steps.at(at).id != step.id)
                --at;
            if (at < 0) {
                run.steps.append(step);
                if (run.steps.size() > stepsKept)
                    run.steps.remove(0, run.steps.size() - stepsKept);
            } else {
                step.at = run.steps.at(at).at;
                if (step.kind == BuildStep::Kind::Plan) {
                    run.steps.removeAt(at);
                    run.steps.append(step);
                } else {
                    run.steps[at] = step;
                }
            }
            // Any step other than a plan clears the activity text.
            if (step.kind != BuildStep::Kind::Plan)
                activity.reset();
        } else if (const auto* said = std::get_if<BuildEvents::Activity>(&event)) {
            // While stopping, the activity stays "Stopping" whatever the agent says.
            activity = build.stopRequested ? QStringLiteral("Stopping") : said->text;
        } else if (const auto* finished = std::get_if<BuildEvents::Finished>(&event)) {
            // Outcome and failure are kept in their own maps for when the run ends.
            m_outcomes.insert(cardID, finished->outcome);
            if (finished->sessionID)
                run.sessionID = finished->sessionID;
        } else if (const auto* failed = std::get_if<BuildEvents::Failed>(&event)) {
            m_failures.insert(cardID, failed->message);
        }
    }

    if (edited) {
        // Only the first preview is chosen: the newest successful edit that touched an HTML page.
        // It is also written to the stored card.
        if (!run.preview) {
            for (qsizetype i = run.steps.size() - 1; i >= 0; --i) {
                const BuildStep& step = run.steps.at(i);
                if (step.kind != BuildStep::Kind::Edit || step.state != BuildStep::State::Ok)
                    continue;
                if (const std::optional<QString> page = pageOf(step)) {
                    run.preview = page;
                    write(build.projectID, cardID, false, true, false, [page](Card& card) {
                        if (card.build)
                            card.build->preview = page;
                    });
                    break;
                }
            }
        }
        Q_EMIT folderChanged(run.folder);
    }
    build.run = run;
    build.activity = build.stopRequested ? std::optional<QString>(QStringLiteral("Stopping")) : activity;
    const QUuid projectID = build.projectID;
    changed(cardID);

    if (run.goal) {
        // The goal's earlier runs are read from the deck, this one from the live record.
        withProject(projectID, [cardID](BuildManager& manager, const std::optional<Project>& deck) {
            const auto live = manager.m_live.find(cardID);
            if (live == manager.m_live.end() || live->second.stopRequested || !live->second.run.goal)
                return;
            BuildRun& current = live->second.run;
            const GoalProgress progress = GoalProgress::of(deck, *current.goal, cardID);
            if (progress.steps + GoalProgress::stepsOf(current) >= current.goal->limits.maxSteps()) {
                current.limitReason = QStringLiteral("The goal reached its step limit.");
                manager.stop(cardID);
            }
        });
    }
}

} // namespace qh
