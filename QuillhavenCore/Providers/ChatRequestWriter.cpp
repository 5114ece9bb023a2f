/*
 * Builds the network request and JSON body for one chat-completions attempt from the connection
 * settings and the AI request. Only OpenRouter connections get the extra headers and the body
 * members for reasoning effort, fallback models, the web plugin and the provider parameter
 * requirement. A structured attempt sends a response_format schema; a plain one carries the schema
 * inside the system text from plainSystemText.
 */
#include "Providers/ChatRequestWriter.h"

#include "Providers/Site.h"
#include "Support/Json.h"

#include <QJsonArray>

namespace qh::ChatRequestWriter {

namespace {

// Tokens added to the request's limit on OpenRouter when reasoning effort is not "low", as room
// for reasoning: a limit of 1200 becomes 4200.
constexpr int reasoningAllowance = 3000;
// The list size is checked before each fallback is added, so the list stops at three names: the
// model and two fallbacks.
constexpr qsizetype fallbackLimit = 2;

bool isOpenRouter(const ProviderConfig& config)
{
    return config.kind == ProviderConfig::Kind::OpenRouter;
}

QJsonArray messages(const QString& system, const QString& user)
{
    return QJsonArray {
        QJsonObject { { "role", "system" }, { "content", system } },
        QJsonObject { { "role", "user" }, { "content", user } },
    };
}

} // namespace

QNetworkRequest networkRequest(const ProviderConfig& config)
{
    QNetworkRequest request(
        ProviderConfig::appendingPath(config.baseURL, QStringLiteral("chat/completions")));
    request.setRawHeader("Content-Type", "application/json");
    if (config.apiKey && !config.apiKey->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + config.apiKey->toUtf8());
    if (isOpenRouter(config)) {
        request.setRawHeader("HTTP-Referer", Site::home().toString(QUrl::FullyEncoded).toUtf8());
        request.setRawHeader("X-Title", "Quillhaven");
    }
    return request;
}

std::optional<QList<QString>> modelsWithFallbacks(const ProviderConfig& config)
{
    QList<QString> models { config.model };
    // Fallbacks equal to the main model are skipped without using a slot: model "a" with fallbacks
    // ["a","b","c","d"] gives ["a","b","c"].
    for (const QString& fallback : config.fallbackModels) {
        if (models.size() > fallbackLimit)
            break;
        if (fallback != config.model)
            models.append(fallback);
    }
    // A list holding only the model itself means no fallback, and the body then omits "models".
    if (models.size() == 1)
        return std::nullopt;
    return models;
}

QJsonObject body(const ProviderConfig& config, const AIRequest& request, bool structured, bool streamed)
{
    const bool openRouter = isOpenRouter(config);
    int maxTokens = request.maxTokens;
    if (openRouter && config.reasoningEffort != u"low")
        maxTokens += reasoningAllowance;

    QJsonObject body {
        { "model", config.model },
        { "max_tokens", maxTokens },
        { "temperature", request.temperature },
        { "messages", messages(structured ? request.system : plainSystemText(request), request.user) },
    };
    if (openRouter) {
        body.insert("reasoning", QJsonObject { { "effort", config.reasoningEffort } });
        if (const auto models = modelsWithFallbacks(config))
            body.insert("models", QJsonArray::fromStringList(*models));
        if (request.webSearch) {
            const QJsonObject web { { "id", "web" }, { "engine", "exa" },
                { "max_results", request.webResults } };
            body.insert("plugins", QJsonArray { web });
        }
    }
    if (structured) {
        const QJsonObject schema {
            { "name", request.schemaName },
            { "strict", true },
            { "schema", request.schema },
        };
        body.insert("response_format", QJsonObject { { "type", "json_schema" }, { "json_schema", schema } });
        // With require_parameters, OpenRouter routes only to providers that accept every
        // parameter. When none does, its "no endpoints found" message is one the failure mapper
        // treats as a refusal.
        if (openRouter)
            body.insert("provider", QJsonObject { { "require_parameters", true } });
    }
    if (streamed)
        body.insert("stream", true);
    return body;
}

QString plainSystemText(const AIRequest& request)
{
    // The schema is serialized into the text so that an endpoint without response_format still
    // sees the exact shape it must return.
    const QString schema = QString::fromUtf8(Json::serialize(request.schema));
    return request.system
        + QStringLiteral("\n\nRespond with exactly one valid JSON object matching this JSON schema:\n")
        + schema
        + QStringLiteral(
            "\nNo prose outside the object, code fences, comments, trailing commas, extra keys, or "
            "internal reasoning. Use the schema's required fields, types, and null/empty values. "
            "Quote and escape strings correctly. Follow the TASK's counts and reference rules. "
            "Never invent a source or decision to satisfy a field.");
}

} // namespace qh::ChatRequestWriter
