/*
 * Caches diff texts per run and path, reading each one at most once. read answers at once with a
 * sentence when the run has no snapshots or there is no repository; otherwise it runs git on the
 * task runner and lands the result on this object. Every outcome is stored in m_texts and
 * announced by arrived(path), and readers then fetch it with text(). forget empties the cache, and
 * a generation counter turns away reads still under way.
 */
#include "BuildUI/DiffReader.h"

#include "BuildMode/Snapshots.h"
#include "Support/TaskRunner.h"

namespace qh {

DiffReader::DiffReader(std::shared_ptr<const Snapshots> snapshots, TaskRunner& runner, QObject* parent)
    : QObject(parent)
    , m_snapshots(std::move(snapshots))
    , m_runner(runner)
{
}

QString DiffReader::keyOf(const BuildRun& run, const QString& path)
{
    // Snapshot ids are hex digits: the separator can't occur in them.
    return run.folder + QChar(0) + run.before.value_or(QString()) + QChar(0) + run.after.value_or(QString())
        + QChar(0) + path;
}

std::optional<QString> DiffReader::text(const BuildRun& run, const QString& path) const
{
    const auto found = m_texts.constFind(keyOf(run, path));
    if (found == m_texts.constEnd())
        return std::nullopt;
    return *found;
}

bool DiffReader::reading(const BuildRun& run, const QString& path) const
{
    return m_reading.contains(keyOf(run, path));
}

void DiffReader::read(const BuildRun& run, const QString& path)
{
    const QString key = keyOf(run, path);
    // A known text or a read under way leaves the call with no effect, so repeated presses start
    // git only once.
    if (m_texts.contains(key) || m_reading.contains(key))
        return;
    if (!run.before || !run.after) {
        // Clearing the snapshot history keeps the list of changes but not what they were.
        m_texts.insert(key, clearedText());
        // Emitted inside read, before it returns.
        Q_EMIT arrived(path);
        return;
    }
    if (!m_snapshots) {
        m_texts.insert(key, failedText());
        Q_EMIT arrived(path);
        return;
    }
    m_reading.insert(key);
    ++m_started;
    // The generation at the start travels with the read. If forget runs meanwhile, land sees a
    // different value and drops the text.
    const quint64 generation = m_generation;
    m_runner.runFor(
        this,
        [path, snapshots = m_snapshots, folder = run.folder, before = *run.before, after = *run.after] {
            const Snapshots::Result<QString> diff = snapshots->diff(folder, before, after, path, limit);
            // A failed git diff lands as the failure sentence, so the row stops waiting.
            return diff ? *diff : failedText();
        },
        [this, generation, key, path](const QString& text) { land(generation, key, path, text); });
}

void DiffReader::land(quint64 generation, const QString& key, const QString& path, const QString& text)
{
    if (generation != m_generation)
        return; // read for a run the card no longer shows
    m_reading.remove(key);
    m_texts.insert(key, text);
    Q_EMIT arrived(path);
}

void DiffReader::forget()
{
    // Bumping the generation discards reads still running; clearing m_reading lets the same files
    // be read again.
    ++m_generation;
    m_texts.clear();
    m_reading.clear();
}

} // namespace qh
