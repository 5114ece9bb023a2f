#include "App/LibraryFiles.h"

#include <QFile>

namespace qh::LibraryFiles {

const QStringList& suffixes()
{
    static const QStringList list { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") };
    return list;
}

Expected<void, QString> moveAside(const QString& path, const QString& target)
{
    QStringList moved;
    for (const QString& suffix : suffixes()) {
        QFile file(path + suffix);
        if (!file.exists())
            continue;
        if (file.rename(target + suffix)) {
            moved.append(suffix);
            continue;
        }
        const QString reason = file.errorString();
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            QFile::rename(target + *it, path + *it);
        return Unexpected(reason);
    }
    return {};
}

void removeAll(const QString& path)
{
    for (const QString& suffix : suffixes())
        QFile::remove(path + suffix);
}

} // namespace qh::LibraryFiles
