#pragma once

#include "Support/Expected.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qh {

// A library file with its SQLite companions "-wal" and "-shm", handled as one library:
// always the file first, then "-wal", then "-shm".
namespace LibraryFiles {

// "", "-wal" and "-shm", in the order the three files are handled.
const QStringList& suffixes();

// Renames one file; the error is the system's description of the failure.
using Rename = std::function<Expected<void, QString>(const QString& from, const QString& to)>;
Expected<void, QString> renameFile(const QString& from, const QString& to);

// Moves each of the three files that exists to `target` plus its suffix. When a move
// fails, what was already moved goes back, so the library keeps its log, and the
// system's description of the failure is returned. When a file can't go back either,
// the description goes on to say which files now have which names, so the person can
// put the library together again.
Expected<void, QString> moveAside(
    const QString& path, const QString& target, const Rename& rename = renameFile);

// Removes the three files, ignoring failures.
void removeAll(const QString& path);

} // namespace LibraryFiles
} // namespace qh
