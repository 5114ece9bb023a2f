#pragma once

#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QString>

#include <functional>

namespace qh {

// A copy of a folder tree, made for a build that must not touch the folder itself: every
// file is cloned copy-on-write where the file system shares blocks (FICLONE), else copied
// inside the kernel (copy_file_range), else read and written. Links are made again as
// links and never followed; a link that leads elsewhere in the tree leads to the same
// place in the copy, one that leads out of it to the same place outside. Modes and
// modification times are kept. Sockets, pipes and devices are left out. Names are taken
// byte for byte.
//
// Blocks until the copy is made: call it off the GUI thread.
class FolderCopy {
public:
    enum class Failure {
        NoSource, // the folder is not a folder
        Exists, // the copy's place is taken, or can't be made
        Stopped, // asked to stop
        Failed, // a file or folder couldn't be copied
    };

    struct Progress {
        qint64 files = 0; // files and links made so far
        qint64 bytes = 0; // their size
    };

    struct Copied {
        QString folder; // the copy
        qint64 files = 0;
        qint64 links = 0;
        qint64 folders = 0; // the copy's own folder included
        qint64 bytes = 0; // the size of the files
        qint64 written = 0; // the bytes actually written; the rest are shared clones
        qint64 skipped = 0; // sockets, pipes and devices left out
    };

    // Which ways of copying a file may be tried; a test or a benchmark turns some off.
    struct Ways {
        bool clone = true;
        bool range = true;
    };

    using Report = std::function<void(const Progress&)>;

    // The files between two reports.
    static constexpr qint64 reportEvery = 64;

    // Copies `folder` as a folder of the same name inside `into`, which is made when it
    // is missing. A copy that can't be finished, or is stopped, is removed again; a place
    // already taken is left as it was. `report` is called on this thread now and then.
    static Expected<Copied, Failure> copy(const QString& folder, const QString& into,
        const CancellationToken& stop = CancellationToken::none(), const Report& report = {});
    // The same, trying only the ways of copying a file that `ways` allows.
    static Expected<Copied, Failure> copy(const QString& folder, const QString& into,
        const CancellationToken& stop, const Report& report, Ways ways);

    // Removes a folder tree, read-only folders inside it included; links are removed,
    // never followed. True when nothing is left.
    static bool remove(const QString& folder);

    // The words for a failure.
    static QString message(Failure failure);
};

} // namespace qh
