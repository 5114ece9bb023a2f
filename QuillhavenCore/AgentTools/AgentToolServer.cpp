#include "AgentTools/AgentToolServer.h"

#include "Support/Json.h"

#include <QJsonObject>

namespace qh::AgentToolServer {

QString claudeConfig(const QUrl& url)
{
    const QJsonObject server {
        { QStringLiteral("type"), QStringLiteral("http") },
        { QStringLiteral("url"), url.toString(QUrl::FullyEncoded) },
    };
    const QJsonObject config { { QStringLiteral("mcpServers"),
        QJsonObject { { QStringLiteral("quillhaven"), server } } } };
    return QString::fromUtf8(Json::serialize(config));
}

} // namespace qh::AgentToolServer
