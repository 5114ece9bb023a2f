#pragma once

#include "AgentTools/AgentTool.h"
#include "AgentTools/AgentToolResult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace qh {

// The protocol of the local endpoint through which a running agent reaches this
// program's tools: JSON-RPC 2.0 of the Model Context Protocol in POST bodies, one reply
// per request. It keeps nothing between requests and needs no event loop: each tool call
// goes to an executor that answers through a callback, now or minutes later.
namespace AgentToolServer {

// Accepted protocol versions, newest first; the first is the default.
inline constexpr const char* versions[] = { "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05" };
inline constexpr const char* instructions
    = "Quillhaven, the canvas this run is a card on. look_at_page shows you the page you made; show_page "
      "puts one on the person's card; read_canvas reads their thinking; ask_person asks them.";

// The most requests a batch may hold; a longer one is refused whole, before any runs.
inline constexpr qsizetype maximumBatch = 100;
// Once the replies of a batch fill this many bytes, its requests not run yet are answered
// with an error instead of running, so a reply stays within this and one request's reply.
inline constexpr qsizetype maximumBatchReply = 4'194'304;

using Answer = std::function<void(const AgentToolResult&)>;
// Runs one tool; calls the answer exactly once, on any thread, at any later time.
using Executor = std::function<void(AgentTool, const QJsonObject& arguments, Answer answer)>;

struct Response {
    int status = 200;
    std::optional<QByteArray> body; // none for 202
    bool operator==(const Response&) const = default;
};

// One POST body in, the HTTP status and reply body out through `done`. The members of a
// batch are answered one after another, each tool call finished before the next starts.
// An empty batch, or one of more than `maximumBatch` requests, is an invalid request.
void handle(const QByteArray& body, Executor executor, std::function<void(Response)> done);

// One request object: its reply, or none for a notification or a message without a
// string method.
void reply(
    const QJsonObject& request, Executor executor, std::function<void(std::optional<QJsonObject>)> done);

QJsonObject error(const QJsonValue& id, int code, const QString& message);

// Claude Code's client configuration for the endpoint: {"mcpServers":{"quillhaven":
// {"type":"http","url":…}}}, compact.
QString claudeConfig(const QUrl& url);

} // namespace AgentToolServer
} // namespace qh
