/*
 * Holds the settings as one JSON object in memory and mirrors it to a file through WholeFile. A
 * Found read before construction seeds both the object and whether the old file must be set aside.
 * Every set or remove changes the object first, then rewrites the whole file.
 */
#include "App/SettingsStore.h"

#include "Support/Json.h"
#include "Support/TaskMailbox.h"

#include <QStandardPaths>
#include <QThread>

namespace qh {

namespace {
const QString lastProjectKey = QStringLiteral("lastProject");
}

SettingsStore::Found SettingsStore::read(const QString& path)
{
    Found found;
    bool unreadable = false;
    // With no bytes, found keeps empty values, and only the unreadable flag decides whether the
    // file is set aside.
    const std::optional<QByteArray> bytes = WholeFile::read(path, unreadable);
    found.unusable = unreadable;
    if (!bytes)
        return found;
    if (auto object = Json::parseObject(*bytes))
        found.values = *object;
    else
        found.unusable = true;
    return found;
}

void SettingsStore::readInBackground(QString path, QObject* context, std::function<void(Found)> done)
{
    // The answer is dropped should the context go first.
    auto box = std::make_shared<const TaskMailbox>(context);
    QThread* reader = QThread::create([path = std::move(path), box, done = std::move(done)] {
        // The init-capture calls read on the reader thread, so only the finished Found is posted
        // back to the context's thread.
        box->post([done, found = read(path)]() mutable { done(std::move(found)); });
    });
    // The thread deletes itself once it has finished, so nothing has to keep or join it.
    QObject::connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    reader->start();
}

SettingsStore::SettingsStore(QString path, Found found, WholeFile::Clock clock)
    : m_file(std::move(path), std::move(clock))
    , m_values(std::move(found.values))
{
    if (found.unusable)
        m_file.markUnusable();
}

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/Settings.json");
}

void SettingsStore::set(const QString& key, const QJsonValue& value, WholeFile::Written written)
{
    m_values.insert(key, value);
    write(std::move(written));
}

void SettingsStore::remove(const QString& key, WholeFile::Written written)
{
    m_values.remove(key);
    write(std::move(written));
}

std::optional<QUuid> SettingsStore::lastProject() const
{
    const auto id = Json::decodeValue<QUuid>(value(lastProjectKey));
    // A stored value that does not decode, or one that decodes to the null UUID, reads as no
    // project.
    if (!id || id->isNull())
        return std::nullopt;
    return *id;
}

void SettingsStore::setLastProject(const QUuid& id, WholeFile::Written written)
{
    const auto encoded = Json::encodeValue(id);
    set(lastProjectKey, *encoded, std::move(written));
}

void SettingsStore::write(WholeFile::Written written)
{
    m_file.writeInBackground(Json::serialize(m_values, Json::Layout::Indented), std::move(written));
}

} // namespace qh
