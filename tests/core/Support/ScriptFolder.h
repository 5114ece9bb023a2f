#pragma once

#include "Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qh::test {

// A temporary folder for fake programs: POSIX sh scripts written by the tests, and the
// files they leave behind.
class ScriptFolder {
public:
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // Writes an executable script that runs `body` under /bin/sh, and returns its path.
    QString script(const QString& name, const QByteArray& body,
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) const
    {
        const QString where = file(name);
        QDir().mkpath(QFileInfo(where).path());
        QFile out(where);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(where);
        out.write("#!/bin/sh\n" + body);
        out.close();
        out.setPermissions(permissions);
        return where;
    }

    QByteArray read(const QString& name) const
    {
        QFile in(file(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    bool exists(const QString& name) const { return QFileInfo::exists(file(name)); }

private:
    QTemporaryDir m_dir;
};

// The process group of a child whose script wrote its process id ($$) to a file.
inline pid_t recordedGroup(const ScriptFolder& folder, const QString& name = QStringLiteral("pid"))
{
    return pid_t(folder.read(name).trimmed().toInt());
}

} // namespace qh::test
