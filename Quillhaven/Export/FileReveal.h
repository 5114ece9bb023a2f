#pragma once

#include <QString>

namespace qh {

// Shows files and folders in the desktop's file manager, without waiting for it: the one
// way every part of the program reveals something on disk. Where no file manager answers
// on the session bus, the folder goes to the desktop's opener instead (only ever a
// folder: a file handed to the opener could run).
namespace FileReveal {

// The file selected in its folder; a missing file shows its folder, when that exists.
// False when neither exists.
bool show(const QString& path);
// The folder itself; false when it is no folder.
bool showFolder(const QString& path);

} // namespace FileReveal
} // namespace qh
