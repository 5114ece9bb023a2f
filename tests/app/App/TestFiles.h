#pragma once

#include "App/SettingsStore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qh {

// Files as another run of the program, or the person, left them.
inline void plantFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Empty when there is no file.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The settings file at `path` as the program reads it at start: off this thread, waited
// for here.
inline SettingsStore::Found readSettings(const QString& path)
{
    auto found = std::make_shared<std::optional<SettingsStore::Found>>();
    SettingsStore::readInBackground(
        path, QCoreApplication::instance(), [found](SettingsStore::Found read) { *found = std::move(read); });
    EXPECT_TRUE(test::waitFor([found] { return found->has_value(); }, 30000)) << path.toStdString();
    return found->value_or(SettingsStore::Found {});
}

// The time the stores are told it is, and the stamp it gives names of set-aside files.
inline const QDateTime setAsideTime(QDate(2025, 3, 7), QTime(14, 5, 9));
inline const QString setAsideStamp = QStringLiteral("(set aside 2025-03-07 at 14.05.09)");

// The name a store gives its unreadable file `stem`.json when it sets it aside at setAsideTime.
inline QString setAsideName(const QString& stem)
{
    return stem + QLatin1Char(' ') + setAsideStamp + QStringLiteral(".json");
}

// An environment variable with another value for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value)
        : m_name(name)
        , m_saved(qgetenv(name))
        , m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

} // namespace qh
