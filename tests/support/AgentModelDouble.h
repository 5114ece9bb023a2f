#pragma once

#include "core/Providers/LoopbackHttpServer.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>

namespace qh::test {

// One answer of the model in a scripted conversation.
struct ModelStep {
    enum class Kind {
        Call, // a tool call
        Report, // the run's report: Claude Code's structured-output tool, Codex's last message
        Say, // a text that ends the turn
    };
    Kind kind = Kind::Say;
    // Call: the tool as Claude Code names it ("Bash", "Write", "mcp__quillhaven__show_page").
    // Codex is given a "mcp__<server>__<tool>" call as the tool in that server's namespace.
    QString tool;
    // Call: the arguments; Report: the report.
    QJsonObject input;
    // Say: the text.
    QString text;
    // How long the model thinks before this answer.
    std::chrono::milliseconds delay { 0 };

    static ModelStep call(
        const QString& tool, const QJsonObject& input, std::chrono::milliseconds delay = {});
    static ModelStep report(const QJsonObject& report, std::chrono::milliseconds delay = {});
    static ModelStep say(const QString& text, std::chrono::milliseconds delay = {});
};

// One request that reached the double and what it made of it.
struct ModelExchange {
    // The path without its query ("/v1/messages", "/v1/responses").
    QByteArray path;
    QJsonObject body;
    bool streamed = false;
    // The marker of the script that answered; empty for a side request (one without tools,
    // such as a title) or a request no script took.
    QString marker;
    // The step answered: the number of tool results in the conversation so far; -1 when no
    // step was.
    int step = -1;
    // Why a request of a conversation found no step to answer with; empty when one did.
    QString problem;
    // When the request came, in milliseconds since the epoch.
    qint64 receivedMs = 0;
};

// The model service a coding agent calls, on 127.0.0.1: the Anthropic Messages API for
// Claude Code and the OpenAI Responses API for Codex, streamed or not. Each conversation
// is scripted by a marker found in its first user message ("Way 2 of 3"), so runs side
// by side follow scripts of their own. The step a request gets is the number of tool
// results the conversation holds, so a retried request gets the same answer; once the
// steps are spent a closing "Done." ends the turn. Requests that declare no tools (Claude
// Code's titles and checks) get that text too.
//
// A request the scripts can't answer (no marker matches, a step past the end plus one,
// a tool the request doesn't offer) is recorded as a problem, written to standard error
// and answered with a 400 error that names it, so the agent ends instead of waiting.
class AgentModelDouble {
public:
    AgentModelDouble();
    AgentModelDouble(const AgentModelDouble&) = delete;
    AgentModelDouble& operator=(const AgentModelDouble&) = delete;

    // The base address: ANTHROPIC_BASE_URL for Claude Code; Codex's provider adds "/v1".
    QUrl url() const { return m_server.url(); }
    // Scripts every conversation whose first user message holds `marker`; the longest
    // marker wins, and an empty one takes the conversations no other script takes.
    void script(const QString& marker, const QList<ModelStep>& steps);

    // Every request so far, in the order they came.
    QList<ModelExchange> exchanges() const;
    // The requests one script answered.
    QList<ModelExchange> conversation(const QString& marker) const;
    // What the scripts couldn't answer, one line each.
    QStringList problems() const;

    // The variables that point Claude Code at the double, with a key it accepts and no
    // traffic elsewhere.
    QMap<QString, QString> claudeEnvironment() const;
    // The "-c" settings that make Codex use the double as its model provider, reading the
    // key from the variable `keyVariable`.
    QStringList codexSettings(const QString& keyVariable) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    LoopbackHttpServer m_server;
};

} // namespace qh::test
