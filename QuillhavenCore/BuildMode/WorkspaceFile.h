#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qh {

// A file in a workspace, written by an agent and so read with care: only a regular file
// is read (a FIFO or a link to a device would hang or never end), and never more than a
// given number of bytes.
namespace WorkspaceFile {

enum class Found { Missing, Unreadable, Read };

struct Contents {
    Found found = Found::Missing;
    QByteArray bytes; // at most the limit plus one byte, so that too much shows
};

Contents read(const QString& path, qsizetype limit);

// The bytes of a regular file of at most `limit` bytes, else nothing.
std::optional<QByteArray> readWhole(const QString& path, qsizetype limit);

} // namespace WorkspaceFile
} // namespace qh
