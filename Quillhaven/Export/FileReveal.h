#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace qh {

// Shows files and folders in the desktop's file manager, without waiting for it: the one
// way every part of the program reveals something on disk. Where no file manager answers
// on the session bus, the folder goes to the desktop's opener instead (only ever a
// folder: a file handed to the opener could run). What is on disk is looked at on a
// worker, so a click or a menu never makes the GUI thread wait on a slow or hung disk.
namespace FileReveal {

// Whether it was shown: false when there was nothing to show.
using Shown = std::function<void(bool shown)>;

// The file selected in its folder; a missing file shows its folder, when that exists.
// `done`, when given, learns whether anything was shown.
void show(const QString& path, Shown done = {});
// The folder itself, never a file; `done` as for `show`.
void showFolder(const QString& path, Shown done = {});

// Finds on a worker whether `path` is an existing folder; `found` gets the answer on the
// application's thread while `context` (an object of that thread) lives.
void checkFolder(const QString& path, QObject* context, std::function<void(bool isFolder)> found);

// The folder `path` names with its links resolved, when it is an existing directory;
// nothing for a file, a missing path or an empty one. Waits on the disk: never on the GUI
// thread (the guard says so).
std::optional<QString> folderAt(const QString& path);

} // namespace FileReveal
} // namespace qh
