#include "Providers/ProviderConfig.h"

namespace qh {

namespace {
constexpr std::pair<ProviderConfig::Kind, const char*> kindWords[] = {
    { ProviderConfig::Kind::OpenRouter, "openRouter" },
    { ProviderConfig::Kind::Custom, "custom" },
};
}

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
    return enumWord<Kind>(kindWords, kind);
}

std::optional<ProviderConfig::Kind> ProviderConfig::kindFromRawValue(QStringView word)
{
    return enumFromWord<Kind>(kindWords, word);
}

const QUrl& ProviderConfig::openRouterBase()
{
    static const QUrl base(QStringLiteral("https://openrouter.ai/api/v1"));
    return base;
}

QUrl ProviderConfig::appendingPath(const QUrl& base, const QString& component)
{
    QString path = base.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    QUrl url = base;
    url.setPath(path + u'/' + component);
    return url;
}

} // namespace qh
