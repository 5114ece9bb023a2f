#pragma once

#include <QString>
#include <QUrl>

namespace qh {

// The local endpoint through which a running agent reaches this program's tools.
namespace AgentToolServer {

// Claude Code's client configuration for the endpoint: {"mcpServers":{"quillhaven":
// {"type":"http","url":…}}}, compact.
QString claudeConfig(const QUrl& url);

} // namespace AgentToolServer
} // namespace qh
