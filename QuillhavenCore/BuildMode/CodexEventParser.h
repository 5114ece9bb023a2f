#pragma once

#include "BuildMode/BuildEvent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// Codex's JSON event stream, one line at a time, as build events. Remembers the thread,
// the agent's last message (the report is made from it), the outcome and the last failure.
class CodexEventParser {
public:
    explicit CodexEventParser(QString folder);

    QList<BuildEvent> parse(const QString& line, const QDateTime& now);

    const std::optional<BuildOutcome>& result() const { return m_outcome; }
    const std::optional<QString>& session() const { return m_session; }
    const std::optional<QString>& failure() const { return m_failure; }

private:
    QList<BuildEvent> item(const QJsonObject& item, bool completed, const QDateTime& now);

    QString m_folder;
    std::optional<QString> m_session;
    std::optional<QString> m_lastMessage;
    std::optional<BuildOutcome> m_outcome;
    std::optional<QString> m_failure;
};

} // namespace qh
