#pragma once

#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <memory>
#include <optional>

namespace qh {

class SnapshotFiles;
class Snapshots;
class TaskRunner;

// Answers one web view's page-scheme requests with the files of its root folder, from
// disk or from one snapshot of the folder. Files are read on the task runner and the
// answer comes back on the GUI thread; a request the engine dropped meanwhile (a stopped
// or replaced load) is never answered. A refused or missing file fails as "not found".
class FolderScheme final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    // One snapshot of a build folder.
    struct Version {
        std::shared_ptr<const Snapshots> snapshots;
        QString folder;
        QString id;
    };

    explicit FolderScheme(TaskRunner& runner, QObject* parent = nullptr);
    ~FolderScheme() override;

    // The folder served (links resolved); until one is set, nothing is found.
    void setRoot(const QString& root) { m_root = root; }
    const QString& root() const { return m_root; }
    // Files from the snapshot instead of the disk; none serves the disk again. A new
    // version starts one git reader for it; the old one ends on the runner.
    void setVersion(const std::optional<Version>& version);
    bool hasVersion() const { return m_files != nullptr; }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    TaskRunner& m_runner;
    QString m_root = QStringLiteral("/nonexistent");
    std::shared_ptr<SnapshotFiles> m_files;
};

} // namespace qh
