#include "support/AgentModelDouble.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

#include <cstdio>

namespace qh::test {

struct AgentModelDouble::State {
    QMutex mutex;
    QMap<QString, QList<ModelStep>> scripts;
    QList<ModelExchange> exchanges;
};

namespace {

const QString closingText = QStringLiteral("Done.");

QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QByteArray sseEvent(const char* name, const QJsonObject& data)
{
    return "event: " + QByteArray(name) + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact)
        + "\n\n";
}

// The text of a message's content, whether a string or a list of parts.
QString contentText(const QJsonValue& content)
{
    if (content.isString())
        return content.toString();
    QStringList texts;
    for (const QJsonValue& part : content.toArray())
        texts.append(part[QLatin1StringView("text")].toString());
    return texts.join(u'\n');
}

// What a request says of its conversation, the same for both services: the text of the
// person's opening messages, the tool results so far and the tools it offers.
struct Conversation {
    QString opening;
    int results = 0;
    QStringList tools;
    // Codex: the namespace each tool of a server is declared in.
    QMap<QString, QString> namespaces;
};

Conversation readMessages(const QJsonObject& request)
{
    Conversation conversation;
    bool opening = true;
    for (const QJsonValue& message : request.value(QLatin1StringView("messages")).toArray()) {
        opening &= message[QLatin1StringView("role")] == QJsonValue(QStringLiteral("user"));
        if (opening)
            conversation.opening += contentText(message[QLatin1StringView("content")]) + u'\n';
        for (const QJsonValue& part : message[QLatin1StringView("content")].toArray())
            conversation.results
                += part[QLatin1StringView("type")] == QJsonValue(QStringLiteral("tool_result"));
    }
    for (const QJsonValue& tool : request.value(QLatin1StringView("tools")).toArray())
        conversation.tools.append(tool[QLatin1StringView("name")].toString());
    return conversation;
}

Conversation readResponsesInput(const QJsonObject& request)
{
    Conversation conversation;
    bool opening = true;
    for (const QJsonValue& item : request.value(QLatin1StringView("input")).toArray()) {
        const bool userMessage = item[QLatin1StringView("role")] == QJsonValue(QStringLiteral("user"))
            || item[QLatin1StringView("role")] == QJsonValue(QStringLiteral("developer"));
        opening &= userMessage;
        if (opening)
            conversation.opening += contentText(item[QLatin1StringView("content")]) + u'\n';
        conversation.results
            += item[QLatin1StringView("type")] == QJsonValue(QStringLiteral("function_call_output"));
    }
    for (const QJsonValue& tool : request.value(QLatin1StringView("tools")).toArray()) {
        const QString name = tool[QLatin1StringView("name")].toString();
        const QJsonArray inner = tool[QLatin1StringView("tools")].toArray();
        if (inner.isEmpty() && !name.isEmpty())
            conversation.tools.append(name);
        for (const QJsonValue& member : inner) {
            conversation.tools.append(member[QLatin1StringView("name")].toString());
            conversation.namespaces.insert(member[QLatin1StringView("name")].toString(), name);
        }
    }
    return conversation;
}

// An Anthropic Messages answer: one tool call or one text, streamed when asked.
ScriptedReply messagesReply(const QJsonObject& request, int step, const std::optional<ModelStep>& answer)
{
    const bool call = answer && answer->kind != ModelStep::Kind::Say;
    const QString name = call ? answer->tool : QString();
    const QJsonObject input = call ? answer->input : QJsonObject();
    const QString text = answer && answer->kind == ModelStep::Kind::Say ? answer->text : closingText;
    const QString id = QStringLiteral("toolu_double_%1").arg(step + 1);
    const QString stop = call ? QStringLiteral("tool_use") : QStringLiteral("end_turn");
    const QJsonObject usage { { "input_tokens", 10 }, { "output_tokens", 1 } };
    const QJsonValue model = request.value(QLatin1StringView("model"));
    ScriptedReply reply;
    if (!request.value(QLatin1StringView("stream")).toBool()) {
        const QJsonObject block = call
            ? QJsonObject { { "type", "tool_use" }, { "id", id }, { "name", name }, { "input", input } }
            : QJsonObject { { "type", "text" }, { "text", text } };
        const QJsonObject message { { "id", QStringLiteral("msg_double_%1").arg(step + 1) },
            { "type", "message" }, { "role", "assistant" }, { "model", model },
            { "content", QJsonArray { block } }, { "stop_reason", stop }, { "stop_sequence", QJsonValue() },
            { "usage", usage } };
        reply = ScriptedReply::whole(200, QJsonDocument(message).toJson(QJsonDocument::Compact));
    } else {
        const QJsonObject block = call ? QJsonObject { { "type", "tool_use" }, { "id", id }, { "name", name },
            { "input", QJsonObject() } }
                                       : QJsonObject { { "type", "text" }, { "text", "" } };
        const QJsonObject delta = call
            ? QJsonObject { { "type", "input_json_delta" }, { "partial_json", compactJson(input) } }
            : QJsonObject { { "type", "text_delta" }, { "text", text } };
        const QJsonObject start { { "id", QStringLiteral("msg_double_%1").arg(step + 1) },
            { "type", "message" }, { "role", "assistant" }, { "content", QJsonArray() }, { "model", model },
            { "stop_reason", QJsonValue() }, { "stop_sequence", QJsonValue() }, { "usage", usage } };
        reply = ScriptedReply::events(
            { sseEvent("message_start", { { "type", "message_start" }, { "message", start } }),
                sseEvent("content_block_start",
                    { { "type", "content_block_start" }, { "index", 0 }, { "content_block", block } }),
                sseEvent("content_block_delta",
                    { { "type", "content_block_delta" }, { "index", 0 }, { "delta", delta } }),
                sseEvent("content_block_stop", { { "type", "content_block_stop" }, { "index", 0 } }),
                sseEvent("message_delta",
                    { { "type", "message_delta" }, { "delta", QJsonObject { { "stop_reason", stop } } },
                        { "usage", QJsonObject { { "output_tokens", 5 } } } }),
                sseEvent("message_stop", { { "type", "message_stop" } }) });
    }
    reply.delay = answer ? answer->delay : std::chrono::milliseconds(0);
    return reply;
}

// An OpenAI Responses answer: one function call or one message, streamed when asked.
ScriptedReply responsesReply(const QJsonObject& request, int step, const Conversation& conversation,
    const std::optional<ModelStep>& answer)
{
    QJsonObject item;
    if (answer && answer->kind == ModelStep::Kind::Call) {
        // "mcp__quillhaven__read_canvas" is "read_canvas" in the quillhaven server's namespace.
        QString name = answer->tool;
        if (name.startsWith(QLatin1StringView("mcp__")))
            name = name.section(QStringLiteral("__"), 2);
        item = { { "type", "function_call" }, { "id", QStringLiteral("fc_double_%1").arg(step + 1) },
            { "call_id", QStringLiteral("call_double_%1").arg(step + 1) }, { "name", name },
            { "arguments", compactJson(answer->input) }, { "status", "completed" } };
        if (conversation.namespaces.contains(name))
            item.insert(QStringLiteral("namespace"), conversation.namespaces.value(name));
    } else {
        const QString text = !answer                  ? closingText
            : answer->kind == ModelStep::Kind::Report ? compactJson(answer->input)
                                                      : answer->text;
        item = { { "type", "message" }, { "id", QStringLiteral("msg_double_%1").arg(step + 1) },
            { "role", "assistant" }, { "status", "completed" },
            { "content",
                QJsonArray { QJsonObject {
                    { "type", "output_text" }, { "text", text }, { "annotations", QJsonArray() } } } } };
    }
    const QJsonObject usage { { "input_tokens", 10 }, { "output_tokens", 5 }, { "total_tokens", 15 },
        { "input_tokens_details", QJsonObject { { "cached_tokens", 0 } } },
        { "output_tokens_details", QJsonObject { { "reasoning_tokens", 0 } } } };
    const QJsonObject response { { "id", QStringLiteral("resp_double_%1").arg(step + 1) },
        { "object", "response" }, { "created_at", 1 }, { "status", "completed" },
        { "model", request.value(QLatin1StringView("model")) }, { "output", QJsonArray { item } },
        { "usage", usage } };
    ScriptedReply reply;
    if (!request.value(QLatin1StringView("stream")).toBool()) {
        reply = ScriptedReply::whole(200, QJsonDocument(response).toJson(QJsonDocument::Compact));
    } else {
        QJsonObject started = response;
        started.insert(QStringLiteral("status"), QStringLiteral("in_progress"));
        started.insert(QStringLiteral("output"), QJsonArray());
        reply = ScriptedReply::events({ sseEvent("response.created",
                                            { { "type", "response.created" }, { "response", started } }),
            sseEvent("response.output_item.done",
                { { "type", "response.output_item.done" }, { "output_index", 0 }, { "item", item } }),
            sseEvent("response.completed", { { "type", "response.completed" }, { "response", response } }) });
    }
    reply.delay = answer ? answer->delay : std::chrono::milliseconds(0);
    return reply;
}

ScriptedReply refusal(bool messagesApi, const QString& problem)
{
    const QJsonObject error { { "type", "invalid_request_error" },
        { "message", QStringLiteral("The model double can't answer: ") + problem } };
    const QJsonObject body = messagesApi ? QJsonObject { { "type", "error" }, { "error", error } }
                                         : QJsonObject { { "error", error } };
    return ScriptedReply::whole(400, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// The script whose marker the opening holds, the longest such marker first.
std::optional<QString> markerOf(const QMap<QString, QList<ModelStep>>& scripts, const QString& opening)
{
    std::optional<QString> found;
    for (auto it = scripts.cbegin(); it != scripts.cend(); ++it)
        if (opening.contains(it.key()) && (!found || it.key().size() > found->size()))
            found = it.key();
    return found;
}

} // namespace

ModelStep ModelStep::call(const QString& tool, const QJsonObject& input, std::chrono::milliseconds delay)
{
    return { Kind::Call, tool, input, {}, delay };
}

ModelStep ModelStep::report(const QJsonObject& report, std::chrono::milliseconds delay)
{
    return { Kind::Report, QStringLiteral("StructuredOutput"), report, {}, delay };
}

ModelStep ModelStep::say(const QString& text, std::chrono::milliseconds delay)
{
    return { Kind::Say, {}, {}, text, delay };
}

AgentModelDouble::AgentModelDouble()
    : m_state(std::make_shared<State>())
{
    m_server.respondWith([state = m_state](const RecordedRequest& request) {
        ModelExchange exchange;
        exchange.receivedMs = QDateTime::currentMSecsSinceEpoch();
        exchange.path = request.path.split('?').constFirst();
        exchange.body = QJsonDocument::fromJson(request.body).object();
        exchange.streamed = exchange.body.value(QLatin1StringView("stream")).toBool();
        const bool messagesApi = exchange.path == "/v1/messages";
        const bool responsesApi = exchange.path == "/v1/responses";
        QMutexLocker lock(&state->mutex);
        const auto keep = [&](ScriptedReply reply) {
            state->exchanges.append(exchange);
            if (!exchange.problem.isEmpty())
                std::fprintf(stderr, "The model double: %s\n", qPrintable(exchange.problem));
            return reply;
        };
        if (request.method != "POST" || (!messagesApi && !responsesApi)) {
            if (exchange.path == "/v1/messages/count_tokens")
                return keep(ScriptedReply::whole(200, R"({"input_tokens":10})"));
            return keep(ScriptedReply::whole(404, R"({"error":{"message":"not here"}})"));
        }
        const Conversation conversation
            = messagesApi ? readMessages(exchange.body) : readResponsesInput(exchange.body);
        const auto answer = [&](const std::optional<ModelStep>& step) {
            return messagesApi ? messagesReply(exchange.body, exchange.step, step)
                               : responsesReply(exchange.body, exchange.step, conversation, step);
        };
        if (conversation.tools.isEmpty())
            return keep(answer(std::nullopt));

        const auto marker = markerOf(state->scripts, conversation.opening);
        if (!marker) {
            exchange.problem = QStringLiteral("no script's marker is in the conversation's opening: \"%1\"")
                                   .arg(conversation.opening.trimmed().left(300));
            return keep(refusal(messagesApi, exchange.problem));
        }
        exchange.marker = *marker;
        exchange.step = conversation.results;
        const QList<ModelStep>& steps = state->scripts.value(*marker);
        const QString named = marker->isEmpty() ? QStringLiteral("the script")
                                                : QStringLiteral("the script \"%1\"").arg(*marker);
        if (exchange.step == steps.size())
            return keep(answer(std::nullopt));
        if (exchange.step > steps.size()) {
            exchange.problem = QStringLiteral("%1 has %2 steps, and the conversation holds %3 tool results")
                                   .arg(named)
                                   .arg(steps.size())
                                   .arg(exchange.step);
            return keep(refusal(messagesApi, exchange.problem));
        }
        ModelStep step = steps.at(exchange.step);
        if (step.kind == ModelStep::Kind::Report && !conversation.tools.contains(step.tool)) {
            // Without a report tool the report is the turn's last text.
            step.kind = messagesApi ? ModelStep::Kind::Say : ModelStep::Kind::Report;
            step.text = compactJson(step.input);
        }
        const QString offered = messagesApi || !step.tool.startsWith(QLatin1StringView("mcp__"))
            ? step.tool
            : step.tool.section(QStringLiteral("__"), 2);
        // An agent may hold a server's tools back until it searches for them, and still
        // runs a call of one.
        const bool deferred = messagesApi && step.tool.startsWith(QLatin1StringView("mcp__"));
        if (step.kind == ModelStep::Kind::Call && !deferred && !conversation.tools.contains(offered)) {
            exchange.problem = QStringLiteral("step %1 of %2 calls %3, which the request doesn't offer (%4)")
                                   .arg(exchange.step + 1)
                                   .arg(named, step.tool, conversation.tools.join(QStringLiteral(", ")));
            return keep(refusal(messagesApi, exchange.problem));
        }
        return keep(answer(step));
    });
}

void AgentModelDouble::script(const QString& marker, const QList<ModelStep>& steps)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->scripts.insert(marker, steps);
}

QList<ModelExchange> AgentModelDouble::exchanges() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->exchanges;
}

QList<ModelExchange> AgentModelDouble::conversation(const QString& marker) const
{
    QList<ModelExchange> found;
    for (const ModelExchange& exchange : exchanges())
        if (exchange.step >= 0 && exchange.marker == marker)
            found.append(exchange);
    return found;
}

QStringList AgentModelDouble::problems() const
{
    QStringList found;
    for (const ModelExchange& exchange : exchanges())
        if (!exchange.problem.isEmpty())
            found.append(exchange.problem);
    return found;
}

QMap<QString, QString> AgentModelDouble::claudeEnvironment() const
{
    return { { QStringLiteral("ANTHROPIC_BASE_URL"), url().toString() },
        { QStringLiteral("ANTHROPIC_API_KEY"), QStringLiteral("sk-test-double") },
        { QStringLiteral("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), QStringLiteral("1") } };
}

QStringList AgentModelDouble::codexSettings(const QString& keyVariable) const
{
    return { QStringLiteral(
                 "model_providers.double={name=\"double\",base_url=\"%1/v1\",wire_api=\"responses\","
                 "env_key=\"%2\"}")
                 .arg(url().toString(), keyVariable),
        QStringLiteral("model_provider=\"double\"") };
}

} // namespace qh::test
