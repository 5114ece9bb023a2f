#pragma once

#include <QString>

namespace qh {

// Shows a saved file in the desktop's file manager with the file selected, without
// waiting for the file manager; where none answers on the session bus, its folder opens.
namespace FileReveal {

void show(const QString& path);

} // namespace FileReveal
} // namespace qh
