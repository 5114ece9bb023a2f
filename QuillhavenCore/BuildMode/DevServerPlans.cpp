/*
 * Keeps one plan entry per folder, read off the GUI thread through the task runner. plan answers
 * at once from what is stored and starts a folder's first read; refresh reads again only folders
 * already asked for. Each finished read stores its entry and emits changed.
 */
#include "BuildMode/DevServerPlans.h"

#include "BuildMode/DevServers.h"
#include "Support/TaskRunner.h"

namespace qh {

DevServerPlans::DevServerPlans(TaskRunner& runner, QObject* parent)
    : QObject(parent)
    , m_runner(runner)
{
}

DevServerPlans::Entry DevServerPlans::plan(const QString& folder)
{
    // Going through DevServers::key lets different spellings of one folder's path share a single
    // entry.
    const QString key = DevServers::key(folder);
    if (!m_reads.contains(key))
        read(folder);
    // Until the first read comes back, this is an Entry whose known is false.
    return m_entries.value(key);
}

void DevServerPlans::refresh(const QString& folder)
{
    // A folder never asked for stays unread.
    if (m_reads.contains(DevServers::key(folder)))
        read(folder);
}

void DevServerPlans::read(const QString& folder)
{
    const QString key = DevServers::key(folder);
    // The newest read of a folder wins: the one before it is dropped.
    m_reads.value(key).cancel();
    m_reads.insert(key,
        m_runner.runFor(
            this, [folder] { return DevServerPlan::plan(folder); },
            [this, folder, key](const std::optional<DevServerPlan>& plan) {
                m_entries.insert(key, Entry { true, plan });
                // Sends the folder as it was passed in, not its key.
                Q_EMIT changed(folder);
            }));
}

} // namespace qh
