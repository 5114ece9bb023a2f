#include "AgentTools/BuildActivity.h"

#include "AgentTools/StepText.h"

namespace qh {

namespace {

void addName(QList<QString>& names, const QString& name)
{
    if (!name.isEmpty() && !names.contains(name))
        names.append(name);
}

QString countedTitle(const QList<BuildStep>& steps, const QString& prefix, const QString& suffix)
{
    if (steps.size() == 1)
        return steps.front().title;
    return prefix + QString::number(steps.size()) + suffix;
}

QList<QString> pathsOf(const BuildStep& step)
{
    if (step.files)
        return *step.files;
    if (step.detail)
        return { *step.detail };
    return {};
}

} // namespace

bool BuildActivity::Fact::isRunning() const
{
    return std::any_of(steps.begin(), steps.end(),
        [](const BuildStep& step) { return step.state == BuildStep::State::Running; });
}

BuildActivity::BuildActivity(const QList<BuildStep>& steps)
{
    QList<BuildStep> problems, asks, edits, commands, looks, reads, searches, web, helpers, other;
    QList<QString> editNames, readNames;
    bool readCanvas = false;
    for (const BuildStep& step : steps) {
        switch (step.kind) {
        case BuildStep::Kind::Message:
            break;
        case BuildStep::Kind::Command: {
            const QString title = StepText::command(step.detail.value_or(QString()));
            if (title == QLatin1String("Read files")) {
                reads.append(step);
                for (const QString& file : StepText::files(step.detail.value_or(QString())))
                    addName(readNames, file);
            } else if (StepText::isLooking(title)) {
                searches.append(step);
            } else {
                commands.append(step);
            }
            break;
        }
        case BuildStep::Kind::Edit:
            edits.append(step);
            for (const QString& path : pathsOf(step))
                addName(editNames, path);
            break;
        case BuildStep::Kind::Read:
            reads.append(step);
            if (step.title == QLatin1String("Read your canvas"))
                readCanvas = true;
            else
                addName(readNames, step.detail.value_or(QString()));
            break;
        case BuildStep::Kind::Search:
            searches.append(step);
            break;
        case BuildStep::Kind::Web:
            web.append(step);
            break;
        case BuildStep::Kind::Helper:
            helpers.append(step);
            break;
        case BuildStep::Kind::Other:
            other.append(step);
            break;
        case BuildStep::Kind::Ask:
            asks.append(step);
            break;
        case BuildStep::Kind::Problem:
            if (std::none_of(problems.begin(), problems.end(),
                    [&](const BuildStep& earlier) { return earlier.title == step.title; }))
                problems.append(step);
            break;
        case BuildStep::Kind::Look:
            if (!step.title.startsWith(QLatin1String("Put ")))
                looks.append(step);
            break;
        case BuildStep::Kind::Plan:
            plan = step.plan;
            break;
        }
    }

    for (const BuildStep& step : problems)
        facts.append({ QStringLiteral("problem-") + step.id, BuildStep::Kind::Problem, step.title, { step },
            {}, { step } });
    for (const BuildStep& step : asks)
        facts.append(
            { QStringLiteral("ask-") + step.id, BuildStep::Kind::Ask, step.title, { step }, {}, {} });

    if (!edits.isEmpty()) {
        QString title;
        if (editNames.size() >= 2)
            title = QStringLiteral("Edited %1 files").arg(editNames.size());
        else if (edits.size() == 1)
            title = edits.front().title;
        else if (editNames.size() == 1)
            title = QStringLiteral("Edited ") + StepText::name(editNames.front());
        else
            title = QStringLiteral("Made %1 edits").arg(edits.size());
        QList<QString> madeGood;
        for (const BuildStep& step : edits) {
            if (step.state == BuildStep::State::Ok)
                madeGood += step.files.value_or(QList<QString>());
        }
        QList<BuildStep> failures;
        for (const BuildStep& step : edits) {
            const QList<QString> files = step.files.value_or(QList<QString>());
            if (step.state == BuildStep::State::Failed
                && std::none_of(
                    files.begin(), files.end(), [&](const QString& file) { return madeGood.contains(file); }))
                failures.append(step);
        }
        facts.append({ QStringLiteral("edits"), BuildStep::Kind::Edit, title, edits, editNames, failures });
    }
    if (!commands.isEmpty()) {
        QList<BuildStep> failures;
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
        facts.append({ QStringLiteral("commands"), BuildStep::Kind::Command,
            countedTitle(commands, QStringLiteral("Ran "), QStringLiteral(" commands")), commands, {},
            failures });
    }
    if (!looks.isEmpty())
        facts.append({ QStringLiteral("looks"), BuildStep::Kind::Look,
            countedTitle(looks, QStringLiteral("Looked at the page "), QStringLiteral("\u00D7")), looks, {},
            {} });
    if (!reads.isEmpty()) {
        QString names;
        if (readNames.size() == 1)
            names = StepText::name(readNames.front());
        else if (readNames.size() > 1)
            names = QStringLiteral("%1 files").arg(readNames.size());
        QString title;
        if (readCanvas)
            title = !names.isEmpty() ? QStringLiteral("Read your canvas and ") + names
                : reads.size() > 1   ? QStringLiteral("Read your canvas and some files")
                                     : QStringLiteral("Read your canvas");
        else
            title = !names.isEmpty() ? QStringLiteral("Read ") + names
                : reads.size() > 1   ? QStringLiteral("Read some files")
                                     : reads.front().title;
        facts.append({ QStringLiteral("reads"), BuildStep::Kind::Read, title, reads, readNames, {} });
    }
    const auto group = [&](const char* id, BuildStep::Kind kind, const QList<BuildStep>& bin,
                           const char* prefix, const char* suffix) {
        if (!bin.isEmpty())
            facts.append({ QString::fromLatin1(id), kind,
                countedTitle(bin, QString::fromUtf8(prefix), QString::fromUtf8(suffix)), bin, {}, {} });
    };
    group("searches", BuildStep::Kind::Search, searches, "Searched the project ", "\u00D7");
    group("web", BuildStep::Kind::Web, web, "Looked things up online ", "\u00D7");
    group("helpers", BuildStep::Kind::Helper, helpers, "Handed ", " side tasks to helpers");
    group("other", BuildStep::Kind::Other, other, "Used other tools ", "\u00D7");
}

} // namespace qh
