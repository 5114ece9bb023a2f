#pragma once

#include "Support/Expected.h"

#include <QString>
#include <QStringList>

namespace qh {

// A library file with its SQLite companions "-wal" and "-shm", handled as one library:
// always the file first, then "-wal", then "-shm".
namespace LibraryFiles {

// "", "-wal" and "-shm", in the order the three files are handled.
const QStringList& suffixes();

// Moves each of the three files that exists to `target` plus its suffix. When a move
// fails, what was already moved goes back, so the library keeps its log, and the
// system's description of the failure is returned.
Expected<void, QString> moveAside(const QString& path, const QString& target);

// Removes the three files, ignoring failures.
void removeAll(const QString& path);

} // namespace LibraryFiles
} // namespace qh
