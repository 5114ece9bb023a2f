/*
 * Summarizes a run's steps as facts for display. sortStep puts each step into a bin by its kind;
 * command steps are sorted again by their described title into reads, searches or commands.
 * Messages are dropped, and only the latest plan is kept. The constructor then appends facts in a
 * fixed order: each problem, each ask, then one grouped fact each for edits, commands, looks,
 * reads, searches, web, helpers and other. For edits and commands, a failure counts only when no
 * success made it good.
 */
#include "AgentTools/BuildActivity.h"

#include "AgentTools/StepText.h"

#include <algorithm>

namespace qh {

namespace {

// Keeps first-seen order and ignores empty and repeated names.
void addName(QList<QString>& names, const QString& name)
{
    if (!name.isEmpty() && !names.contains(name))
        names.append(name);
}

// One step keeps its own title; for example, three looks give "Looked at the page 3×". Callers
// only pass non-empty lists.
QString countedTitle(const QList<BuildStep>& steps, const QString& prefix, const QString& suffix)
{
    if (steps.size() == 1)
        return steps.front().title;
    return prefix + QString::number(steps.size()) + suffix;
}

// A step's file list is preferred over its detail, which is taken as a single path.
QList<QString> pathsOf(const BuildStep& step)
{
    if (step.files)
        return *step.files;
    if (step.detail)
        return { *step.detail };
    return {};
}

// A run's steps sorted into the bins the facts group them by.
struct ActivityBins {
    QList<BuildStep> problems, asks, edits, commands, looks, reads, searches, web, helpers, other;
    QList<QString> editNames, readNames;
    bool readCanvas = false;
    // Later Plan steps overwrite this, so the last one wins.
    std::optional<QList<PlanItem>> plan; // the latest
};

void sortCommand(ActivityBins& bins, const BuildStep& step)
{
    // The command's title comes from StepText::command of its detail. "Read files" counts as a
    // read and adds its files' names.
    const QString title = StepText::command(step.detail.value_or(QString()));
    if (title == QLatin1String("Read files")) {
        bins.reads.append(step);
        for (const QString& file : StepText::files(step.detail.value_or(QString())))
            addName(bins.readNames, file);
    } else if (StepText::isLooking(title)) {
        bins.searches.append(step);
    } else {
        bins.commands.append(step);
    }
}

void sortStep(ActivityBins& bins, const BuildStep& step)
{
    switch (step.kind) {
    case BuildStep::Kind::Message:
        break;
    case BuildStep::Kind::Command:
        sortCommand(bins, step);
        break;
    case BuildStep::Kind::Edit:
        bins.edits.append(step);
        for (const QString& path : pathsOf(step))
            addName(bins.editNames, path);
        break;
    case BuildStep::Kind::Read:
        bins.reads.append(step);
        // The canvas read sets a flag instead of adding a name, so it never counts among the read
        // files.
        if (step.title == QLatin1String("Read your canvas"))
            bins.readCanvas = true;
        else
            addName(bins.readNames, step.detail.value_or(QString()));
        break;
    case BuildStep::Kind::Search:
        bins.searches.append(step);
        break;
    case BuildStep::Kind::Web:
        bins.web.append(step);
        break;
    case BuildStep::Kind::Helper:
        bins.helpers.append(step);
        break;
    case BuildStep::Kind::Other:
        bins.other.append(step);
        break;
    case BuildStep::Kind::Ask:
        bins.asks.append(step);
        break;
    case BuildStep::Kind::Problem:
        // Problems are kept once per title; the first step with a given title stands.
        if (std::none_of(bins.problems.begin(), bins.problems.end(),
                [&](const BuildStep& earlier) { return earlier.title == step.title; }))
            bins.problems.append(step);
        break;
    case BuildStep::Kind::Look:
        // Look steps whose title starts with "Put " are left out of the looks altogether.
        if (!step.title.startsWith(QLatin1String("Put ")))
            bins.looks.append(step);
        break;
    case BuildStep::Kind::Plan:
        bins.plan = step.plan;
        break;
    }
}

// The edits as one fact; its failures are the failed edits whose files no edit made good.
BuildActivity::Fact editsFact(const ActivityBins& bins)
{
    const QList<BuildStep>& edits = bins.edits;
    QString title;
    // Two or more distinct paths give a count. A single edit keeps its own title. Several edits of
    // one path give "Edited " and its name, and edits without paths give "Made N edits".
    if (bins.editNames.size() >= 2)
        title = QStringLiteral("Edited %1 files").arg(bins.editNames.size());
    else if (edits.size() == 1)
        title = edits.front().title;
    else if (bins.editNames.size() == 1)
        title = QStringLiteral("Edited ") + StepText::name(bins.editNames.front());
    else
        title = QStringLiteral("Made %1 edits").arg(edits.size());
    QList<QString> madeGood;
    // Only the file lists of successful edits count here, not their detail.
    for (const BuildStep& step : edits) {
        if (step.state == BuildStep::State::Ok)
            madeGood += step.files.value_or(QList<QString>());
    }
    QList<BuildStep> failures;
    for (const BuildStep& step : edits) {
        const QList<QString> files = step.files.value_or(QList<QString>());
        // Order doesn't matter here: a failed edit of a.cpp is made good by an Ok edit of a.cpp
        // before or after it. A failed edit with no files always counts as a failure.
        if (step.state == BuildStep::State::Failed
            && std::none_of(
                files.begin(), files.end(), [&](const QString& file) { return madeGood.contains(file); }))
            failures.append(step);
    }
    return { QStringLiteral("edits"), BuildStep::Kind::Edit, title, edits, bins.editNames, failures };
}

// The commands as one fact; its failures are the failed commands not run again with success.
BuildActivity::Fact commandsFact(const QList<BuildStep>& commands)
{
    QList<BuildStep> failures;
    // Only a later success with the same title makes good. A failed build followed by a good build
    // leaves no failure; a good build followed by a failed one keeps the failure.
    for (qsizetype index = 0; index < commands.size(); ++index) {
        const BuildStep& step = commands[index];
        if (step.state != BuildStep::State::Failed)
            continue;
        const bool madeGood
            = std::any_of(commands.begin() + index + 1, commands.end(), [&](const BuildStep& later) {
                  return later.title == step.title && later.state == BuildStep::State::Ok;
              });
        if (!madeGood)
            failures.append(step);
    }
    return { QStringLiteral("commands"), BuildStep::Kind::Command,
        countedTitle(commands, QStringLiteral("Ran "), QStringLiteral(" commands")), commands, {}, failures };
}

QString readsTitle(const ActivityBins& bins)
{
    QString names;
    if (bins.readNames.size() == 1)
        names = StepText::name(bins.readNames.front());
    else if (bins.readNames.size() > 1)
        names = QStringLiteral("%1 files").arg(bins.readNames.size());
    // With no names and a single read, that read's own title is used; the caller ensures reads is
    // not empty.
    if (bins.readCanvas)
        return !names.isEmpty()     ? QStringLiteral("Read your canvas and ") + names
            : bins.reads.size() > 1 ? QStringLiteral("Read your canvas and some files")
                                    : QStringLiteral("Read your canvas");
    return !names.isEmpty()     ? QStringLiteral("Read ") + names
        : bins.reads.size() > 1 ? QStringLiteral("Read some files")
                                : bins.reads.front().title;
}

} // namespace

bool BuildActivity::Fact::isRunning() const
{
    // A fact counts as running while any of its steps is running.
    return std::any_of(steps.begin(), steps.end(),
        [](const BuildStep& step) { return step.state == BuildStep::State::Running; });
}

BuildActivity::BuildActivity(const QList<BuildStep>& steps)
{
    ActivityBins bins;
    for (const BuildStep& step : steps)
        sortStep(bins, step);
    plan = bins.plan;

    // Each problem is its own fact and is also listed as that fact's failure. The step's id is
    // used in the fact's id to keep ids distinct.
    for (const BuildStep& step : bins.problems)
        facts.append({ QStringLiteral("problem-") + step.id, BuildStep::Kind::Problem, step.title, { step },
            {}, { step } });
    for (const BuildStep& step : bins.asks)
        facts.append(
            { QStringLiteral("ask-") + step.id, BuildStep::Kind::Ask, step.title, { step }, {}, {} });
    if (!bins.edits.isEmpty())
        facts.append(editsFact(bins));
    if (!bins.commands.isEmpty())
        facts.append(commandsFact(bins.commands));
    if (!bins.looks.isEmpty())
        facts.append({ QStringLiteral("looks"), BuildStep::Kind::Look,
            countedTitle(bins.looks, QStringLiteral("Looked at the page "), QStringLiteral("\u00D7")),
            bins.looks, {}, {} });
    if (!bins.reads.isEmpty())
        facts.append({ QStringLiteral("reads"), BuildStep::Kind::Read, readsTitle(bins), bins.reads,
            bins.readNames, {} });
    // Appends one counted fact for a bin, and nothing for an empty bin.
    const auto group = [&](const char* id, BuildStep::Kind kind, const QList<BuildStep>& bin,
                           const char* prefix, const char* suffix) {
        if (!bin.isEmpty())
            facts.append({ QString::fromLatin1(id), kind,
                countedTitle(bin, QString::fromUtf8(prefix), QString::fromUtf8(suffix)), bin, {}, {} });
    };
    group("searches", BuildStep::Kind::Search, bins.searches, "Searched the project ", "\u00D7");
    group("web", BuildStep::Kind::Web, bins.web, "Looked things up online ", "\u00D7");
    group("helpers", BuildStep::Kind::Helper, bins.helpers, "Handed ", " side tasks to helpers");
    group("other", BuildStep::Kind::Other, bins.other, "Used other tools ", "\u00D7");
}

} // namespace qh
