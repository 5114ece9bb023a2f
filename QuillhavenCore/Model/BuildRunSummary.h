#pragma once

#include "Model/BuildRun.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace qh {

// A build run written out as plain text, for its card and for the Markdown outline.
namespace BuildRunSummary {

// What the run noted, what it changed and the page it made, each line when it applies.
QList<QString> cardLines(const BuildRun& run);

// "still building", "built with Codex", "Codex couldn't finish" or "stopped".
QString cardKicker(const BuildRun& run);

// The page the run made, as its file path or address: a done run, or a running run with
// a preview, has one when the preview names a page or it changed an HTML file.
std::optional<QString> page(const BuildRun& run);

// How a page is named for people elsewhere: the file name of a local file, a public
// address unchanged, nothing for a page on this machine's own servers.
std::optional<QString> shareable(const QString& page);

// The run's state and verdict in a word or two: "Queued", "Working", "Finished",
// "Verified", "Needs attention", "Unverified" or "Stopped".
QString outcomeLabel(const BuildRun& run);

// The page made loadable: an address as written, a path as a file address (a relative
// one under the run's folder; none when the folder is empty).
std::optional<QUrl> pageURL(const BuildRun& run);

// The items of the latest plan step, as that step has them (absent when it has none).
std::optional<QList<PlanItem>> plan(const BuildRun& run);

// Whole seconds as "m:ss", from an hour on as "h:mm:ss".
QString clock(double seconds);

// Seconds in short words: "45s", "1m 5s", "2h 0m".
QString spoken(double seconds);

} // namespace BuildRunSummary
} // namespace qh
