#pragma once

#include "Model/BuildRun.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace qh {

class Snapshots;
class TaskRunner;

// Reads the text diffs of an opened build card's changed files from the folder's private
// snapshot repository, one file at a time, as its row is first opened. git runs on the
// task runner, never on the GUI thread; the text comes back through a guarded pointer.
// A diff is kept under the run's before and after snapshots and the path, so a new run
// on the same card never shows the old run's diff; `forget` drops them all.
class DiffReader final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype limit = 120000; // characters read, then "\n…"

    // No snapshots: every read fails at once.
    DiffReader(std::shared_ptr<const Snapshots> snapshots, TaskRunner& runner, QObject* parent = nullptr);

    static QString failedText() { return QStringLiteral("Couldn't read this change."); }
    static QString clearedText()
    {
        return QStringLiteral("This change can't be read any more: its snapshots were cleared.");
    }

    // The diff of that file of the run, or the sentence why it can't be read; none while
    // it has not been read.
    std::optional<QString> text(const BuildRun& run, const QString& path) const;
    // Starts reading it unless it is known or being read. A run without its snapshots
    // can't be read, and says so at once.
    void read(const BuildRun& run, const QString& path);
    bool reading(const BuildRun& run, const QString& path) const;
    // Forgets every diff and drops the reads under way.
    void forget();
    // How many reads went to git.
    int started() const { return m_started; }

Q_SIGNALS:
    // A diff arrived, or a failure is known.
    void arrived(const QString& path);

private:
    static QString keyOf(const BuildRun& run, const QString& path);
    void land(quint64 generation, const QString& key, const QString& path, const QString& text);

    std::shared_ptr<const Snapshots> m_snapshots;
    TaskRunner& m_runner;
    QHash<QString, QString> m_texts;
    QSet<QString> m_reading;
    quint64 m_generation = 0;
    int m_started = 0;
};

} // namespace qh
