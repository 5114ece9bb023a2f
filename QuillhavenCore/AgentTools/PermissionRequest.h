#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// Claude Code's permission prompt in the person's words: what the agent wants to do, the
// always-allow rule it stands for and the label of the answer that saves that rule.
struct PermissionRequest {
    QString title;
    std::optional<QString> detail;
    QString rule;
    QString alwaysLabel;

    // The tool name as Claude Code sent it, its input and the run's folder (may be empty).
    PermissionRequest(const QString& tool, const QJsonObject& input, const QString& folder);

    // The program a shell command runs: the first word after the last "&&" that is not a
    // setting or one of sudo, env, time, nohup, exec; empty when there is none.
    static QString program(const QString& command);

    // Whether saved rules cover the call. A rule names one program, so a command line that
    // could run anything else (";", a lone "&", "|", "`", "$(", redirections, line breaks,
    // or an "&&" part that is neither cd nor that program) is never covered; nor is an edit
    // of a file outside the folder.
    static bool allows(
        const QList<QString>& rules, const QString& tool, const QJsonObject& input, const QString& folder);

    // The answer in the form Claude Code expects, as compact JSON text.
    static QString reply(
        bool allow, const QJsonObject& input, const std::optional<QString>& message = std::nullopt);

    bool operator==(const PermissionRequest&) const = default;
};

} // namespace qh
