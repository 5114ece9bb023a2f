#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace qh::test {

// The SHA-256 of every file in the folder and below, in hex, by path relative to the
// folder; ".git" is left out. Two equal maps: the same files with the same bytes.
QMap<QString, QByteArray> folderHashes(const QString& folder);

// The SHA-256 of one file in hex; empty when it can't be read.
QByteArray fileHash(const QString& path);

} // namespace qh::test
