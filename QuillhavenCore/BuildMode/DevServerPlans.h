#pragma once

#include "BuildMode/DevServerPlan.h"
#include "Support/TaskHandle.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace qh {

class TaskRunner;

// The dev-server plans of the build folders, read on the task runner and kept per folder,
// so that nothing that draws reads package.json itself. A folder is read when it is first
// asked for and again when it changes. GUI thread only.
class DevServerPlans final : public QObject {
    Q_OBJECT

public:
    struct Entry {
        // False until the folder's first read has come back.
        bool known = false;
        std::optional<DevServerPlan> plan;
    };

    explicit DevServerPlans(TaskRunner& runner, QObject* parent = nullptr);

    // The plan as last read; an unknown folder is read now and `changed` follows.
    Entry plan(const QString& folder);
    // The folder's files changed: a folder asked for before is read again.
    void refresh(const QString& folder);

Q_SIGNALS:
    // The folder's plan was read (`folder` as it was asked for).
    void changed(const QString& folder);

private:
    void read(const QString& folder);

    TaskRunner& m_runner;
    QHash<QString, Entry> m_entries;
    // The newest read of each folder; reading again cancels the one before.
    QHash<QString, TaskHandle> m_reads;
};

} // namespace qh
