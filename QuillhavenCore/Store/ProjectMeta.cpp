#include "Store/ProjectMeta.h"

#include "Model/Project.h"
#include "Support/Json.h"

namespace qh {

namespace {

// Reads each key on its own; a value that fails keeps the field's default and is set
// aside with its stored JSON.
class TolerantMetaReader {
public:
    TolerantMetaReader(const QJsonObject& object, QJsonObject& undecodable)
        : m_object(object)
        , m_undecodable(undecodable)
    {
    }

    template<class T>
    void operator()(const char* key, T& field)
    {
        const QJsonValue value = m_object.value(QLatin1StringView(key));
        if (value.isUndefined() || value.isNull())
            return;
        try {
            field = JsonCodec<T>::read(value, m_context);
        } catch (const JsonError&) {
            m_undecodable.insert(QLatin1StringView(key), value);
        }
    }

    template<class T>
    void operator()(const char* key, std::optional<T>& field)
    {
        const QJsonValue value = m_object.value(QLatin1StringView(key));
        if (value.isUndefined() || value.isNull())
            return;
        try {
            field = JsonCodec<T>::read(value, m_context);
        } catch (const JsonError&) {
            m_undecodable.insert(QLatin1StringView(key), value);
        }
    }

private:
    const QJsonObject& m_object;
    QJsonObject& m_undecodable;
    JsonContext m_context; // seconds since 1970
};

} // namespace

ProjectMeta ProjectMeta::of(const Project& project)
{
    ProjectMeta meta;
    meta.constraints = project.constraints;
    meta.nextSerial = project.nextSerial;
    meta.camera = project.camera;
    meta.lastBridgeCheckSerial = project.lastBridgeCheckSerial;
    meta.lastBridgeSerial = project.lastBridgeSerial;
    meta.bridgedPairs = project.bridgedPairs;
    meta.dealerID = project.dealerID;
    meta.landings = project.landings;
    meta.lastEchoSerial = project.lastEchoSerial;
    meta.workspace = project.workspace;
    meta.buildAgent = project.buildAgent;
    meta.buildPaths = project.buildPaths;
    meta.waypoints = project.waypoints;
    meta.goal = project.goal;
    meta.comparisons = project.comparisons;
    return meta;
}

void ProjectMeta::applyTo(Project& project) const
{
    project.constraints = constraints;
    project.nextSerial = nextSerial;
    project.camera = camera;
    project.lastBridgeCheckSerial = lastBridgeCheckSerial;
    project.lastBridgeSerial = lastBridgeSerial;
    project.bridgedPairs = bridgedPairs;
    project.dealerID = dealerID;
    project.landings = landings;
    project.lastEchoSerial = lastEchoSerial;
    project.workspace = workspace;
    project.buildAgent = buildAgent;
    project.buildPaths = buildPaths;
    project.waypoints = waypoints;
    project.goal = goal;
    project.comparisons = comparisons;
}

Expected<ProjectMeta::Decoded, JsonError> ProjectMeta::decode(const QByteArray& bytes)
{
    auto object = Json::parseObject(bytes);
    if (!object)
        return Unexpected(object.error());
    Decoded decoded;
    TolerantMetaReader reader(*object, decoded.undecodable);
    decoded.meta.describe(reader);
    return decoded;
}

Expected<QJsonObject, JsonError> ProjectMeta::encode() const
{
    auto value = Json::encodeValue(*this);
    if (!value)
        return Unexpected(value.error());
    return value->toObject();
}

} // namespace qh
