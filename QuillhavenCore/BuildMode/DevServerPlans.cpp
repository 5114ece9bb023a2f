#include "BuildMode/DevServerPlans.h"

#include "BuildMode/DevServers.h"
#include "Support/TaskRunner.h"

#include <QCoreApplication>
#include <QPointer>

namespace qh {

DevServerPlans::DevServerPlans(TaskRunner& runner, QObject* parent)
    : QObject(parent)
    , m_runner(runner)
{
}

DevServerPlans::Entry DevServerPlans::plan(const QString& folder)
{
    const QString key = DevServers::key(folder);
    if (!m_reads.contains(key))
        read(folder);
    return m_entries.value(key);
}

void DevServerPlans::refresh(const QString& folder)
{
    if (m_reads.contains(DevServers::key(folder)))
        read(folder);
}

void DevServerPlans::read(const QString& folder)
{
    const QString key = DevServers::key(folder);
    const quint64 serial = ++m_serial;
    m_reads.insert(key, serial);
    const QPointer<DevServerPlans> self(this);
    m_runner.run([self, folder, key, serial] {
        std::optional<DevServerPlan> plan = DevServerPlan::plan(folder);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, folder, key, serial, plan = std::move(plan)] {
                if (!self || self->m_reads.value(key) != serial)
                    return;
                self->m_entries.insert(key, Entry { true, plan });
                Q_EMIT self->changed(folder);
            },
            Qt::QueuedConnection);
    });
}

} // namespace qh
