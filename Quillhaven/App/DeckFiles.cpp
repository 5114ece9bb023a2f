/*
 * Writes decks to files the person chooses and reads a deck file into the library, with the file
 * work running as LibraryJobs jobs. Saving and exporting first ask AppPrompts for a path and do
 * nothing if the person cancels; the deck is captured by value for the job, and a failure is
 * reported through the prompts when the answer comes back.
 */
#include "App/DeckFiles.h"

#include "App/AppPrompts.h"
#include "App/LibraryJobs.h"
#include "Export/Exporter.h"
#include "Store/Exchange.h"
#include "Support/FileReplace.h"

#include <QFile>

namespace qh {

namespace {

Expected<void, QString> writeDeckFile(const Project& deck, const QString& path)
{
    // Encoding comes first; its failure returns the encoder's reason, and nothing is written.
    const auto bytes = Exchange::encode(deck);
    if (!bytes)
        return Unexpected(bytes.error().reason());
    return FileReplace::write(path, *bytes);
}

} // namespace

DeckFiles::DeckFiles(LibraryJobs& jobs, AppPrompts& prompts)
    : m_jobs(jobs)
    , m_prompts(prompts)
{
}

void DeckFiles::saveDeckFile(const Project& deck)
{
    const QString extension = Exchange::fileExtension();
    const auto path = m_prompts.chooseSaveFile(Exporter::sanitized(deck.name) + u'.' + extension,
        QStringLiteral("Quillhaven deck (*.%1)").arg(extension), extension);
    if (!path)
        return;
    // The answer of this job is only checked for failure; success shows nothing.
    m_jobs.run([deck, path = *path](LibraryJobs::Worker&) { return writeDeckFile(deck, path); },
        [this](const Expected<void, QString>& written) {
            if (!written)
                m_prompts.alert(QStringLiteral("Couldn't export"), written.error());
        });
}

void DeckFiles::exportCopy(const Project& deck, std::function<void()> written)
{
    const auto path
        = m_prompts.chooseExportFile(Exporter::sanitized(deck.name) + QStringLiteral(".quillhaven"));
    if (!path)
        return;
    m_jobs.run([deck, path = *path](LibraryJobs::Worker&) { return writeDeckFile(deck, path); },
        [this, written = std::move(written)](const Expected<void, QString>& wrote) {
            if (!wrote) {
                m_prompts.showError(wrote.error());
                return;
            }
            // `written` runs only when the file was written; on an error it never runs.
            written();
        });
}

void DeckFiles::importDeck(const QString& path, const QDateTime& now, std::function<void(AddedDeck)> done)
{
    m_jobs.run(
        [path, now](LibraryJobs::Worker& worker) {
            AddedDeck refused;
            QFile file(path);
            // A file that can't be opened gets one fixed sentence, while a decode failure gives
            // the decoder's own description.
            if (!file.open(QIODevice::ReadOnly)) {
                refused.error = QStringLiteral("Couldn't import that file.");
                return refused;
            }
            auto decoded = Exchange::decode(file.readAll(), true);
            if (!decoded) {
                refused.error = decoded.error().description();
                return refused;
            }
            Project project = std::move(*decoded);
            // The time is passed in from the caller, not read on the worker.
            project.updatedAt = now;
            // The deck is added through the worker's own store handle.
            return AddedDeck::into(worker.store.get(), std::move(project));
        },
        std::move(done));
}

} // namespace qh
