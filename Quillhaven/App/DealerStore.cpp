#include "App/DealerStore.h"

#include "Store/ProjectStore.h"
#include "Support/Json.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace qh {

namespace {

QString unreadableFile(const QString& fate)
{
    return QStringLiteral(
               "Your own dealers couldn't be read from Dealers.json, so only the built-in ones are "
               "shown. ")
        + fate;
}

} // namespace

DealerStore::DealerStore(QObject* parent)
    : DealerStore(defaultPath(), {}, parent)
{
}

DealerStore::DealerStore(QString path, WholeFile::Clock clock, QObject* parent)
    : QObject(parent)
    , m_file(std::move(path), std::move(clock))
{
    load();
}

QString DealerStore::defaultPath()
{
    return QFileInfo(ProjectStore::configuredPath()).dir().filePath(QStringLiteral("Dealers.json"));
}

void DealerStore::load()
{
    const auto bytes = m_file.read();
    if (bytes) {
        if (auto file = Json::decode<File>(*bytes)) {
            m_overrides = file->overrides;
            m_custom = file->custom;
            return;
        }
        m_file.markUnusable();
    }
    if (m_file.isUnusable()) {
        m_problem
            = unreadableFile(QStringLiteral("The file is kept: it is set aside before any dealer is saved."));
    }
}

void DealerStore::setOverrides(const QMap<QString, DealerProfile>& overrides)
{
    if (overrides == m_overrides)
        return;
    m_overrides = overrides;
    Q_EMIT overridesChanged();
}

void DealerStore::setCustom(const QList<DealerProfile>& custom)
{
    if (custom == m_custom)
        return;
    m_custom = custom;
    Q_EMIT customChanged();
}

QList<DealerProfile> DealerStore::all() const
{
    QList<DealerProfile> lenses;
    for (const DealerProfile& builtIn : DealerProfile::builtIns())
        lenses.append(m_overrides.value(builtIn.id, builtIn));
    lenses.append(m_custom);
    return lenses;
}

DealerProfile DealerStore::profile(const std::optional<QString>& id) const
{
    if (id) {
        for (const DealerProfile& lens : all()) {
            if (lens.id == *id)
                return lens;
        }
    }
    const DealerProfile& quill = DealerProfile::quill();
    return m_overrides.value(quill.id, quill);
}

bool DealerStore::isEdited(const QString& id) const
{
    return m_overrides.contains(id);
}

DealerStore::SaveResult DealerStore::update(const DealerProfile& lens)
{
    if (lens.builtIn) {
        auto overrides = m_overrides;
        overrides.insert(lens.id, lens);
        setOverrides(overrides);
    } else {
        auto custom = m_custom;
        const auto same = std::ranges::find(custom, lens.id, &DealerProfile::id);
        if (same != custom.end()) {
            *same = lens;
            setCustom(custom);
        }
    }
    return save();
}

DealerStore::Added DealerStore::add(const std::optional<DealerProfile>& from)
{
    const DealerProfile& quill = DealerProfile::quill();
    DealerProfile lens;
    lens.id
        = QStringLiteral("custom-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
    if (from) {
        lens.name = from->name + QStringLiteral(" copy");
        lens.helps = from->helps;
        lens.instructions = from->instructions;
        lens.emblem = from->emblem;
        lens.temperature = from->temperature;
    } else {
        lens.name = QStringLiteral("New dealer");
        lens.helps = QStringLiteral("Describe how this dealer helps.");
        lens.instructions = quill.instructions;
        lens.emblem = QStringLiteral("spark");
        lens.temperature = quill.temperature;
    }
    lens.builtIn = false;
    setCustom(m_custom + QList { lens });
    return { lens, save() };
}

DealerStore::SaveResult DealerStore::remove(const QString& id)
{
    auto custom = m_custom;
    custom.removeIf([&](const DealerProfile& lens) { return lens.id == id; });
    setCustom(custom);
    return save();
}

DealerStore::SaveResult DealerStore::save()
{
    const auto bytes = Json::encode(File { m_overrides, m_custom });
    if (!bytes)
        return Unexpected(QStringLiteral("Couldn't save Dealers.json: ") + bytes.error().message());
    auto written = m_file.write(*bytes);
    if (m_problem && m_file.setAsidePath()) {
        m_problem = unreadableFile(
            QStringLiteral("The file was kept as “%1”.").arg(QFileInfo(*m_file.setAsidePath()).fileName()));
    }
    return written;
}

} // namespace qh
