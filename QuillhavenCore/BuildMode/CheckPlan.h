#pragma once

#include "Support/JsonCodec.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace qh {

// Which command checks judge what an agent left in a workspace folder: the entries of
// the folder's ".quillhaven/checks.json", then those inferred from the kind of project,
// without duplicates. Also shortens the output of a check that failed.
namespace CheckPlan {

struct Command {
    QString name;
    QString command; // one shell command line, run in the folder
    std::optional<QList<QString>> criteria; // the exact criterion texts it tests
    std::optional<QString> validationError; // why it may not run; absent when it may

    bool operator==(const Command&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("name", name);
        v("command", command);
        v("criteria", criteria);
        v("validationError", validationError);
    }
};

// The rejection of a checks file that breaks a rule.
inline constexpr const char* rejectedFile = "The .quillhaven/checks.json file must contain 1\u201312 named "
                                            "commands with their acceptance criteria.";
inline constexpr const char* noOpCommand
    = "This command reports success without checking a behavior. Use an assertion or a real test.";
inline constexpr qsizetype fileLimit = 64000;

// The checks to run in the folder, in order. Never fails; only reads.
QList<Command> commands(const QString& folder);

// The commands of a checks file's bytes (at most `fileLimit`, else rejected).
QList<Command> fromChecksFile(const QByteArray& bytes);

// The package.json check: ("Tests", run test) or ("Build", run build), or nothing.
std::optional<std::pair<QString, QString>> command(const QString& folder);

// Neither "dependencies" nor "devDependencies" holds anything.
bool hasNoDependencies(const QJsonObject& package);

// The command can only report success without testing anything ("echo ok", "true").
bool obviousNoOp(const QString& command);

// The problem lines of a failed command's output, each with the line before it, about
// `limit` lines of at most 240 characters; the last ten lines when none is a problem.
QString failureExcerpt(const QString& output, qsizetype limit);

} // namespace CheckPlan
} // namespace qh
