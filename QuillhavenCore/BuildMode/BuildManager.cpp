/*
 * Covers the manager's lookups of live builds, the ending of every agent process, and its reads,
 * card writes and saves through the BuildDeck service. Callbacks that arrive later hold the
 * manager through a QPointer and do nothing once it is gone. A failed save is kept as
 * projectSaveError.
 */
#include "BuildMode/BuildManager.h"

#include <QPointer>

namespace qh {

BuildManager::BuildManager(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    Q_ASSERT(m_services.deck && m_services.launcher && m_services.clock && m_services.runner);
}

// The agents' exit handlers hold the manager weakly, so they end quietly after this.
BuildManager::~BuildManager() = default;

const LiveBuild* BuildManager::live(const QUuid& cardID) const
{
    const auto found = m_live.find(cardID);
    // The pointer stays valid until that card leaves m_live, since std::map doesn't move its
    // elements.
    return found == m_live.end() ? nullptr : &found->second;
}

QList<LiveBuild> BuildManager::running() const
{
    QList<LiveBuild> builds;
    for (const auto& entry : m_live)
        builds.append(entry.second);
    // Builds with equal start times keep the map's key order.
    std::stable_sort(builds.begin(), builds.end(),
        [](const LiveBuild& a, const LiveBuild& b) { return a.run.startedAt < b.run.startedAt; });
    return builds;
}

void BuildManager::terminateAll()
{
    m_shuttingDown = true;
    for (const auto& process : std::as_const(m_processes))
        process->terminateNow();
}

void BuildManager::offThread(std::function<std::function<void(BuildManager&)>()> work)
{
    // The work's returned continuation is applied to the manager back on the GUI thread; an empty
    // one means nothing to do there.
    m_services.runner->runFor(this, std::move(work), [this](const std::function<void(BuildManager&)>& then) {
        if (then)
            then(*this);
    });
}

void BuildManager::withProject(const QUuid& projectID, WithProject then)
{
    QPointer<BuildManager> self(this);
    m_services.deck->project(projectID, [self, then = std::move(then)](std::optional<Project> deck) {
        if (self)
            then(*self, deck);
    });
}

void BuildManager::write(const QUuid& projectID, const QUuid& cardID, bool finished, bool remeasure,
    bool sync, std::function<void(Card&)> change)
{
    // A finished run always has its card measured again, whatever remeasure says.
    m_services.deck->write(projectID, cardID, finished || remeasure, sync, std::move(change));
}

void BuildManager::changeProject(const QUuid& projectID, std::function<void(Project&)> change, AfterSave then)
{
    // Cleared before each attempt so an old error doesn't outlive a later successful save.
    setProjectSaveError(std::nullopt);
    QPointer<BuildManager> self(this);
    m_services.deck->changeProject(
        projectID, std::move(change), [self, then = std::move(then)](Expected<void, QString> saved) {
            if (!self)
                return;
            if (!saved)
                self->setProjectSaveError(saved.error());
            if (then)
                then(*self, bool(saved));
        });
}

void BuildManager::setProjectSaveError(const std::optional<QString>& error)
{
    if (m_projectSaveError == error)
        return;
    m_projectSaveError = error;
    Q_EMIT projectSaveErrorChanged();
}

} // namespace qh
