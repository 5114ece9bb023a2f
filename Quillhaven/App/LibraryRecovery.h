#pragma once

#include "App/LibraryFiles.h"
#include "Support/Expected.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qh {

class AppPrompts;
class LibraryJobs;
class ProjectStore;

// The library's way back from trouble: its files set aside for an empty one, a backup
// chosen and put in its place, a backup made now, and the last failed backup's sentence.
// The file work runs on the library's worker; the answers come back on the GUI thread.
class LibraryRecovery {
public:
    LibraryRecovery(
        LibraryJobs& jobs, AppPrompts& prompts, QString libraryPath, LibraryFiles::Rename renameFile);

    // Sets the library's files aside under a dated name; the sentence when they stay.
    std::optional<QString> setAside() const;
    // Lets the person choose a backup and puts a checked copy of it in place of the
    // library, which is set aside. `done` hears why it failed, or nothing once the backup
    // is in place; it never runs when the person chooses none.
    void restoreBackup(std::function<void(std::optional<QString> error)> done);
    // Backs the open library up at once; `done` hears the backup's path or why not.
    void backUp(std::function<void(const Expected<QString, QString>&)> done);
    // The sentence of the last failed automatic backup; `done` runs while `receiver`
    // lives, with nothing when there is none or no library.
    void readBackupError(QObject* receiver, std::function<void(const std::optional<QString>&)> done);
    // Shows the backups folder of `store`, or where the library's backups would be.
    void revealBackups(const ProjectStore* store) const;

private:
    LibraryJobs& m_jobs;
    AppPrompts& m_prompts;
    QString m_libraryPath;
    LibraryFiles::Rename m_renameFile;
};

} // namespace qh
