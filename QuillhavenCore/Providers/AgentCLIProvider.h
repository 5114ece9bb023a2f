#pragma once

#include "Model/AgentKind.h"
#include "Providers/AIProvider.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

namespace qh {

// Deals cards through a coding-agent program installed on this computer (Claude Code,
// Codex or Gemini CLI) instead of a web service. Each request starts the program once,
// without interaction, in a fresh private folder that is removed afterwards, hands it the
// system text, the user text and the JSON schema, and turns its output into the reply
// text. Claude Code streams the growing card to the partial-text callback.
//
// Every run is bounded: a time limit, 64 MiB of standard output, the last 64 KiB of
// standard error. Time-out and cancellation stop the program's whole process group before
// `complete` returns; so does the end of a run for whatever the program left running.
class AgentCLIProvider final : public AIProvider {
public:
    // A blank model (spaces and tabs) stands for the program's own default.
    AgentCLIProvider(AgentKind kind, QString binary, std::optional<QString> model, QString reasoningEffort);

    AgentKind kind() const { return m_kind; }
    const QString& binary() const { return m_binary; }
    const std::optional<QString>& model() const { return m_model; }
    const QString& reasoningEffort() const { return m_reasoningEffort; }

    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // The program's complete environment; without one it gets the agent environment of
    // the login shell's PATH (`AgentLocator::childEnvironment`).
    void setEnvironment(QMap<QString, QString> environment) { m_environment = std::move(environment); }

    using AIProvider::complete;
    Expected<QString, AIError> complete(const AIRequest& request, const PartialTextCallback& onPartial,
        const CancellationToken& token) const override;

    // The connection check: a tiny request; any reply text counts as success.
    Expected<void, AIError> ping(const CancellationToken& token = CancellationToken::none()) const override;

    // The JSON object of a program's output: the whole text, else the last line that is one.
    static std::optional<QJsonObject> lastJSONObject(const QString& text);
    // The reply in the output of a run that ended well; `lastMessage` is Codex's file.
    static Expected<QString, AIError> extract(
        AgentKind kind, const QString& output, const QString& lastMessage);
    // The error of a run that ended with a status other than 0, from the words it wrote.
    static AIError failure(AgentKind kind, const QString& output, const QString& errors);
    // The schema as Claude Code is given it: optional fields it cannot leave out are no
    // longer required.
    static QJsonValue claudeResponseSchema(const QJsonValue& schema);

    // Linux refuses a single argument of this many bytes or more.
    static constexpr qsizetype argumentLimit = 128 * 1024;

private:
    AgentKind m_kind;
    QString m_binary;
    std::optional<QString> m_model;
    QString m_reasoningEffort;
    std::chrono::milliseconds m_timeout = std::chrono::seconds(150);
    std::optional<QMap<QString, QString>> m_environment;
};

} // namespace qh
