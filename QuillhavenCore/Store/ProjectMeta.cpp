/*
 * Converts between a Project's settings and ProjectMeta, and between ProjectMeta and its stored
 * JSON. `of` and `applyTo` run the same copying visitor through Project::forEachSetting, in
 * opposite directions. `decode` fails only on bytes that are not a JSON object; otherwise
 * `describe` hands each setting to TolerantMetaReader, which fills the field from its key and
 * records the stored JSON of any key that throws. `encode` leaves the work to Json::encodeValue
 * and only unwraps the object.
 */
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
        read<T>(key, field);
    }

    // The more constrained overload for optional fields decodes the wrapped value_type, so the
    // stored JSON holds the bare value and assigning it engages the optional.
    template<OptionalField O>
    void operator()(const char* key, O& field)
    {
        read<typename O::value_type>(key, field);
    }

private:
    template<class T, class Field>
    void read(const char* key, Field& field)
    {
        const QJsonValue value = m_object.value(QLatin1StringView(key));
        // Missing or null keys are not recorded as undecodable, so no stored JSON is kept for
        // them.
        if (value.isUndefined() || value.isNull())
            return;
        try {
            // If read throws, the assignment never happens and the field keeps its default.
            field = JsonCodec<T>::read(value, m_context);
        } catch (const JsonError&) {
            m_undecodable.insert(QLatin1StringView(key), value);
        }
    }

    const QJsonObject& m_object;
    QJsonObject& m_undecodable;
    JsonContext m_context; // seconds since 1970
};

} // namespace

ProjectMeta ProjectMeta::of(const Project& project)
{
    ProjectMeta meta;
    // The visitor's second argument is the destination: here meta is filled from project; applyTo
    // passes them the other way round.
    Project::forEachSetting([](const char*, auto& to, const auto& from) { to = from; }, meta, project);
    return meta;
}

void ProjectMeta::applyTo(Project& project) const
{
    Project::forEachSetting([](const char*, auto& to, const auto& from) { to = from; }, project, *this);
}

Expected<ProjectMeta::Decoded, JsonError> ProjectMeta::decode(const QByteArray& bytes)
{
    auto object = Json::parseObject(bytes);
    if (!object)
        return Unexpected(object.error());
    Decoded decoded;
    TolerantMetaReader reader(*object, decoded.undecodable);
    // describe calls the reader once per setting, by key, through forEachSetting.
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
