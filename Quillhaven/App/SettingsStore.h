#pragma once

#include "App/WholeFile.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

// The person's settings on disk: one JSON object, one member per setting, in
// "Settings.json" in the program's configuration folder. JSON keeps the type each value
// was stored with, so a Boolean reads back as a Boolean. The file is read once, at
// creation, and rewritten whole on every change; a file that is not a JSON object loads
// as empty and is set aside before the first write. Main thread only.
class SettingsStore {
public:
    explicit SettingsStore(QString path = defaultPath(), WholeFile::Clock clock = {});

    // "Settings.json" in the program's configuration folder.
    static QString defaultPath();

    const QString& path() const { return m_file.path(); }

    // Undefined when nothing is stored under the key.
    QJsonValue value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }

    // Both change the value in memory and then write the file; a failed write is
    // reported, and the value stays in memory.
    Expected<void, QString> set(const QString& key, const QJsonValue& value);
    Expected<void, QString> remove(const QString& key);

    // The project opened last: written in upper case, read in either case.
    std::optional<QUuid> lastProject() const;
    Expected<void, QString> setLastProject(const QUuid& id);

private:
    Expected<void, QString> write();

    WholeFile m_file;
    QJsonObject m_values;
};

} // namespace qh
