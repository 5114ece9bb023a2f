#pragma once

#include <QString>

#include <optional>

namespace qh {

// The workspace folders agents run in: when two are the same place, and whether one
// changed during a run.
namespace WorkspaceAccess {

// Absolute, without "." and ".." or doubled separators, with symbolic links resolved as
// far as the path exists; a missing path is the cleaned absolute path.
QString canonical(const QString& path);

// SHA-256 over every entry's relative path, size and modification time (".git" left
// out, links recorded as links, never followed), as 64 hex digits; nothing when the
// folder can't be read completely.
std::optional<QString> changeStamp(const QString& folder);

// The same folder, one inside the other, or either the root folder.
bool overlaps(const QString& a, const QString& b);

// The line the stamp records for one entry's modification time: seconds since 1970 in
// the shortest form that reads back exactly, with ".0" when whole.
QString stampTime(double seconds);

} // namespace WorkspaceAccess
} // namespace qh
