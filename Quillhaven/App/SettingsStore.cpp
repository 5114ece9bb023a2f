#include "App/SettingsStore.h"

#include "Support/Json.h"

#include <QStandardPaths>

namespace qh {

namespace {
const QString lastProjectKey = QStringLiteral("lastProject");
}

SettingsStore::SettingsStore(QString path, WholeFile::Clock clock)
    : m_file(std::move(path), std::move(clock))
{
    const auto bytes = m_file.read();
    if (!bytes)
        return;
    auto object = Json::parseObject(*bytes);
    if (!object) {
        m_file.markUnusable();
        return;
    }
    m_values = *object;
}

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/Settings.json");
}

Expected<void, QString> SettingsStore::set(const QString& key, const QJsonValue& value)
{
    m_values.insert(key, value);
    return write();
}

Expected<void, QString> SettingsStore::remove(const QString& key)
{
    m_values.remove(key);
    return write();
}

std::optional<QUuid> SettingsStore::lastProject() const
{
    const auto id = Json::decodeValue<QUuid>(value(lastProjectKey));
    if (!id || id->isNull())
        return std::nullopt;
    return *id;
}

Expected<void, QString> SettingsStore::setLastProject(const QUuid& id)
{
    const auto encoded = Json::encodeValue(id);
    return set(lastProjectKey, *encoded);
}

Expected<void, QString> SettingsStore::write()
{
    return m_file.write(Json::serialize(m_values, Json::Layout::Indented));
}

} // namespace qh
