/*
 * Finds the pinned agent programs under the folder that the QH_PINNED_AGENTS_DIR macro fixes at
 * build time, finds node on the PATH, and lists what is missing.
 */
#include "support/PinnedAgents.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace qh::test {

QString pinnedAgentsFolder()
{
    return QStringLiteral(QH_PINNED_AGENTS_DIR);
}

QString pinnedAgent(const QString& name)
{
    const QFileInfo program(pinnedAgentsFolder() + u'/' + name);
    // A file that is missing or not executable counts as not installed.
    return program.isExecutable() ? program.absoluteFilePath() : QString();
}

QString nodeFolder()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    return node.isEmpty() ? QString() : QFileInfo(node).absolutePath();
}

QStringList missingAgentPrograms(const QStringList& names)
{
    QStringList missing;
    if (nodeFolder().isEmpty())
        missing.append(QStringLiteral("Node.js"));
    for (const QString& name : names)
        if (pinnedAgent(name).isEmpty())
            missing.append(name);
    return missing;
}

bool onContinuousIntegration()
{
    // Only the exact value true counts; an unset or different value means a local run.
    return qEnvironmentVariable("CI") == QLatin1StringView("true");
}

} // namespace qh::test
