#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace qh {

// Where a page file of a build folder is served and under which address: every page
// view and capture serves one root folder under "quillhaven-page://site/". Pure: no
// widget, no engine; the file system is only asked which paths exist and where links
// lead.
namespace PageAddress {

// The scheme and the one host of every page address.
inline constexpr const char* scheme = "quillhaven-page";
inline constexpr const char* host = "site";
QString prefix(); // "quillhaven-page://site/"

// The root served for a page file of a folder: the folder with its links resolved, when
// the page lies inside it. A page outside the folder, or a folder that is empty, is never
// served, so that a page can't read its way through the files beside it.
std::optional<QString> root(const QString& folder, const QString& page);

// The address of a file under a root: its path relative to the root, each piece
// percent-encoded (unreserved characters, sub-delimiters but ";", ":" and "@" stay).
QUrl address(const QString& file, const QString& root);

// The file a request of a page asks for: the path decoded once, NUL refused, a folder
// given its index.html, and the final file, with every link resolved, inside the root.
// None when the request is refused; the file need not exist.
std::optional<QString> file(const QUrl& request, const QString& root);

// The path a request asks for within a snapshot: decoded once, without the leading "/",
// with index.html for a folder; none for NUL or a ".." piece.
std::optional<QString> snapshotPath(const QUrl& request);

// The MIME type of a file extension, with "; charset=utf-8" on text and JSON types.
QString contentType(const QString& extension);
// The MIME type alone: the table, else the system's registry, else octet-stream.
QString mime(const QString& extension);

// Whether `path` is `base` or lies beneath it (both already resolved).
bool isWithin(const QString& path, const QString& base);

// A path with its links resolved as far as it exists; the part that doesn't exist yet
// is kept as written (already cleaned).
QString resolved(const QString& path);

} // namespace PageAddress
} // namespace qh
