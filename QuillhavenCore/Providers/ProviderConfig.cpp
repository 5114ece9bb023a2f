/*
 * Holds one endpoint's settings; kind words go through the codec table, and appendingPath builds
 * request addresses from the base.
 */
#include "Providers/ProviderConfig.h"

namespace qh {

ProviderConfig::ProviderConfig(Kind kind, QUrl baseURL, std::optional<QString> apiKey, QString model)
    : kind(kind)
    , baseURL(std::move(baseURL))
    , apiKey(std::move(apiKey))
    , model(std::move(model))
{
}

QList<ProviderConfig::Kind> ProviderConfig::allKinds()
{
    return { Kind::OpenRouter, Kind::Custom };
}

QString ProviderConfig::rawValue(Kind kind)
{
    return enumCodec<Kind>.encode(kind);
}

std::optional<ProviderConfig::Kind> ProviderConfig::kindFromRawValue(QStringView word)
{
    return enumCodec<Kind>.exact(word);
}

const QUrl& ProviderConfig::openRouterBase()
{
    static const QUrl base(QStringLiteral("https://openrouter.ai/api/v1"));
    return base;
}

QUrl ProviderConfig::appendingPath(const QUrl& base, const QString& component)
{
    // Trailing slashes are trimmed before one is added: a base path of "/api/v1/" with "models"
    // gives "/api/v1/models", and an empty path gives "/models".
    QString path = base.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    QUrl url = base;
    url.setPath(path + u'/' + component);
    return url;
}

} // namespace qh
