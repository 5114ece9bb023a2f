#include "App/SettingsStore.h"

#include "Support/Json.h"
#include "Support/ThreadGuard.h"

#include <QStandardPaths>

namespace qh {

namespace {
const QString lastProjectKey = QStringLiteral("lastProject");
}

SettingsStore::SettingsStore(QString path, WholeFile::Clock clock)
    : m_file(std::move(path), std::move(clock))
{
    const auto bytes = [&] {
        const ThreadGuard::Allowed waiting(ThreadGuard::Waiver::ReadSettingsAtStart);
        return m_file.read();
    }();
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
