#include "App/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qh {

WholeFile::WholeFile(QString path, Clock clock)
    : m_path(std::move(path))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

std::optional<QByteArray> WholeFile::read()
{
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QFile file(m_path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        markUnusable();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        markUnusable();
        return std::nullopt;
    }
    return bytes;
}

Expected<void, QString> WholeFile::setAside()
{
    const QFileInfo info(m_path);
    const QString stamp = m_clock().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
    QString name = info.completeBaseName() + QStringLiteral(" (set aside ") + stamp + u')';
    if (!info.suffix().isEmpty())
        name += u'.' + info.suffix();
    const QString target = info.dir().filePath(name);
    // Renaming never copies and never replaces what is already at the target.
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink() || !QDir().rename(m_path, target)) {
        return Unexpected(
            QStringLiteral("Couldn't set aside the unreadable %1 to keep it, so nothing was saved.")
                .arg(info.fileName()));
    }
    m_setAsidePath = target;
    return {};
}

Expected<void, QString> WholeFile::write(const QByteArray& bytes)
{
    const QFileInfo info(m_path);
    if (m_unusable && (info.exists() || info.isSymLink())) {
        if (auto aside = setAside(); !aside)
            return aside;
    }
    m_unusable = false;
    QDir().mkpath(info.absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return Unexpected(QStringLiteral("Couldn't save %1: %2").arg(info.fileName(), file.errorString()));
    }
    return {};
}

} // namespace qh
