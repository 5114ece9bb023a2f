#pragma once

#include "Model/AgentKind.h"
#include "Model/BuildRun.h"
#include "Model/Card.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace qh {

// The sentences of the opened build card, made from the run they tell of.
namespace BuildDetailWords {

// "Independent checks · Verified" and its kin.
QString verificationHeading(const BuildRun& run);

// One acceptance criterion of the run's goal and whether a passing check names it.
struct Criterion {
    QString text; // "… · checked" or "… · not checked"
    bool covered = false;
    bool operator==(const Criterion&) const = default;
};
QList<Criterion> criteria(const BuildRun& run);

// Whether the run has a failed check, so that the agent may be asked to fix it.
bool hasFailedCheck(const BuildRun& run);

// A moment as the detail names it: the locale's short date and its short time, to the
// minute (never with seconds, which some locales' short time keeps).
QString when(const QDateTime& at, const QLocale& locale = QLocale());
// "You accepted this result on <date>." in the person's locale.
QString acceptedOn(const QDateTime& at);

// The line under "You asked": the folder with the home folder as "~", then the model and
// the cost with two decimals. Either half may be empty.
struct AskedMeta {
    QString folder;
    QString parts; // "· model · $0.37", without the leading "· " when there is no folder
    bool operator==(const AskedMeta&) const = default;
};
AskedMeta askedMeta(const BuildRun& run, const QString& home);

// "Changed 1 file", "Changed 3 files · undone", or "Changed" for a run with no changes.
QString changesHeading(const BuildRun& run);
// The sentence under "Changed" for a done run that changed nothing.
QString noChangesMessage(const BuildRun& run);

// "What Codex said when it stopped".
QString failureHelp(AgentKind agent);
// "Tell Claude Code what to do next…"
QString nextPlaceholder(AgentKind agent);

// "<outcome> · <date>" of an earlier attempt.
QString attemptLabel(const BuildRun& attempt, const QLocale& locale = QLocale());
// Its changed files, one "<kind> <path>" line each.
QString attemptFiles(const BuildRun& attempt);

// The card's title, its body and the run's card lines, as "Copy summary" writes them.
QString summary(const Card& card);

// Text that shows as much of its end as fits in `lines` lines.
QString lastLines(const QString& text, int lines);
QString firstLines(const QString& text, int lines);

} // namespace BuildDetailWords
} // namespace qh
