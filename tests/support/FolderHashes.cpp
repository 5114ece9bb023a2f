/*
 * Hashes files with SHA-256 so a test can compare a folder before and after a run: folderHashes
 * walks the tree, hidden files included, and keys each fileHash by its path relative to the
 * folder.
 */
#include "support/FolderHashes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace qh::test {

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    // An unreadable file yields an empty hash instead of ending the walk.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

QMap<QString, QByteArray> folderHashes(const QString& folder)
{
    QMap<QString, QByteArray> hashes;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        // Skips the .git entry and everything under it, so repository bookkeeping never makes two
        // maps differ.
        if (relative == QLatin1StringView(".git") || relative.startsWith(QLatin1StringView(".git/")))
            continue;
        hashes.insert(relative, fileHash(path));
    }
    return hashes;
}

} // namespace qh::test
