#pragma once

#include "BuildMode/BuildEvent.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// Claude Code's stream JSON, one line at a time, as build events: the session, steps for
// what the agent said and did, a short activity line while it works, and at the end the
// report or a sentence saying why it failed. A line it cannot use yields nothing.
class ClaudeStreamParser {
public:
    explicit ClaudeStreamParser(QString folder);

    QList<BuildEvent> parse(const QString& line, const QDateTime& now);

    // Text kept of a streaming text block and of a streaming tool input, in characters.
    static constexpr qsizetype keptText = 399;
    static constexpr qsizetype keptInput = 599;
    static constexpr qsizetype keptOutput = 1600;

    // The activity while a tool call's input streams in.
    static QString preparing(const QString& tool, const QString& input, qint64 chars, const QString& folder);
    // A short title from what the agent wrote: its first sentence, at most 16 words.
    static QString firstSentence(const QString& text);
    // A command title from the agent's own description of it.
    static QString described(const QString& text);
    // The text of a tool result's content.
    static QString text(const QJsonValue& content);
    // The trimmed text, or "…" and its last `limit` characters.
    static QString bounded(const QString& text, qsizetype limit);
    // One line for a permission the agent was refused.
    static QString denial(const QJsonObject& denial);

private:
    struct Streaming {
        QString kind;
        std::optional<QString> tool;
        QString input;
        qint64 chars = 0;
    };

    void say(const QString& text, QList<BuildEvent>& events);
    void partial(const QJsonObject& event, QList<BuildEvent>& events);
    void system(const QJsonObject& line, QList<BuildEvent>& events);
    void assistant(const QJsonObject& line, const QDateTime& now, QList<BuildEvent>& events);
    void user(const QJsonObject& line, QList<BuildEvent>& events);
    BuildEvent result(const QJsonObject& line) const;
    BuildStep step(
        const QString& tool, const QJsonObject& input, const QString& id, const QDateTime& now) const;

    QString m_folder;
    QHash<QString, BuildStep> m_steps; // by tool-use id
    std::optional<QJsonObject> m_structured;
    std::optional<QString> m_session;
    std::optional<QString> m_lastText;
    std::optional<Streaming> m_streaming;
    std::optional<QString> m_lastActivity;
};

} // namespace qh
