#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace qh {

// How an agent's steps are worded for the person. Pure functions; lengths are counted in
// characters as the person sees them.
namespace StepText {

// The path relative to the run's folder when it lies inside it, else unchanged. Plain
// prefix tests, case-sensitive and on the text as written; "/private" in front of
// either side is looked through, since some tools report temporary folders that way.
QString relative(const QString& path, const QString& folder);

// The file name of a path (a trailing "/" ignored), or the whole path when it has none.
QString name(const QString& path);

// A command without the shell wrapper ("/bin/zsh -lc '…'" and its kin) and its quotes.
QString unwrap(const QString& command);

// A command line as a step title: "Ran the tests", "Installed packages", "Ran git push"…
QString command(const QString& line);

// The program a command segment runs, as "prisma migrate" or "a command".
QString program(const QString& segment);

// An identifier as plain lower-case words ("readFile" gives "read file"); upper-case
// abbreviations stay as written.
QString words(const QString& identifier);

// "Used " and the tool, with its server when one is known or named in the tool.
QString tool(const QString& name, const std::optional<QString>& server = std::nullopt);

// A code search as a title: "Searched for “…”", or "Searched the code" for patterns.
QString search(const std::optional<QString>& query);

// A file pattern as a title: "Looked for .ts files", "Looked for README.md"…
QString glob(const std::optional<QString>& pattern);

// The files a command reads with cat, sed, head and their kin, in order, once each.
QList<QString> files(const QString& read);

// A set of file changes (path, kind word: "add", "delete", "update"…) as a title.
QString edits(const QList<std::pair<QString, QString>>& changes);

// Whether a command title says the agent only looked at the project.
bool isLooking(const QString& title);

// The first line of an error text when it reads as a sentence for a person (without
// "error:" and similar marks), or nothing for code, traces, paths and error codes.
std::optional<QString> plainProblem(const QString& text);

} // namespace StepText
} // namespace qh
