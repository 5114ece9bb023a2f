#pragma once

#include "App/WholeFile.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QObject;

namespace qh {

// The person's settings on disk: one JSON object, one member per setting, in
// "Settings.json" in the program's configuration folder. JSON keeps the type each value
// was stored with, so a Boolean reads back as a Boolean. The file is read once, off the
// GUI thread, before the store is made (the first window's look and the deck it opens
// come from it), and rewritten whole on every change on the file's worker; a file that
// is not a JSON object loads as empty and is set aside before the first write. Main
// thread only.
class SettingsStore {
public:
    // What the file held when it was read.
    struct Found {
        QJsonObject values;
        // There, but unreadable or not a JSON object: set aside before the first write.
        bool unusable = false;
    };
    // Waits on the disk: never on the GUI thread.
    static Found read(const QString& path);
    // Reads on a thread of its own; `done` gets what was found on `context`'s thread
    // while `context` lives.
    static void readInBackground(QString path, QObject* context, std::function<void(Found)> done);

    // A store over what `found` says the file at `path` holds.
    SettingsStore(QString path, Found found, WholeFile::Clock clock = {});

    // "Settings.json" in the program's configuration folder.
    static QString defaultPath();

    const QString& path() const { return m_file.path(); }

    // Undefined when nothing is stored under the key.
    QJsonValue value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }

    // Both change the value in memory at once and then write the file off the GUI
    // thread; `written`, when given, is told how that went. After a failed write the value
    // stays in memory and reaches the file with the next write that works.
    void set(const QString& key, const QJsonValue& value, WholeFile::Written written = {});
    void remove(const QString& key, WholeFile::Written written = {});

    // `then` runs once the writes asked for so far are done.
    void afterWrites(std::function<void()> then) { m_file.afterWork(std::move(then)); }

    // The project opened last: written in upper case, read in either case.
    std::optional<QUuid> lastProject() const;
    void setLastProject(const QUuid& id, WholeFile::Written written = {});

private:
    void write(WholeFile::Written written);

    WholeFile m_file;
    QJsonObject m_values;
};

} // namespace qh
