/*
 * Runs git against a separate git folder and work tree with fixed options. `spec` builds the
 * program, the options, the arguments as bytes and an environment with no inherited `GIT_`
 * variables. `run` adds the input, waits with no practical time limit and turns a nonzero exit
 * into a `Failure` with git's error text. `located` finds the program once per process.
 */
#include "BuildMode/GitRunner.h"

#include "BuildMode/PathBytes.h"

#include "Providers/AgentLocator.h"
#include "Support/ChildProcess.h"

#include <QDir>
#include <QProcessEnvironment>

#include <limits>

namespace qh {

namespace {

QMap<QString, QString> gitEnvironment(const std::optional<QString>& index)
{
    QMap<QString, QString> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys()) {
        // Every GIT_ variable could change what git does (GIT_CONFIG_PARAMETERS can even
        // start programs), so none is inherited.
        if (!name.startsWith(QLatin1String("GIT_")))
            environment.insert(name, system.value(name));
    }
    // These keep the person's global and system configuration out, make a credential prompt fail
    // instead of wait, and stop read-only commands from taking optional locks.
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    // Only when a caller names one does git use this index file instead of the git folder's.
    if (index)
        environment.insert(QStringLiteral("GIT_INDEX_FILE"), *index);
    return environment;
}

} // namespace

const std::optional<QString>& GitRunner::located()
{
    // A function-local static, built on the first call; later calls return the same result even if
    // git appears or goes afterwards.
    static const std::optional<QString> git = []() -> std::optional<QString> {
        for (const char* path : { "/usr/local/bin/git", "/usr/bin/git" }) {
            if (AgentLocator::isExecutableFile(QString::fromLatin1(path)))
                return QString::fromLatin1(path);
        }
        // Relative entries of the search path are skipped, so the result never depends on the
        // current folder.
        for (const QString& folder : AgentLocator::loginPath().split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            const QString path = QDir(folder).filePath(QStringLiteral("git"));
            if (QDir::isAbsolutePath(folder) && AgentLocator::isExecutableFile(path))
                return path;
        }
        return std::nullopt;
    }();
    return git;
}

std::optional<ChildProcess::Spec> GitRunner::spec(const QStringList& arguments, const QString& gitDir,
    const QString& workTree, const std::optional<QString>& index) const
{
    // `run` turns this into a failure with `noGit` set.
    if (!m_git)
        return std::nullopt;
    ChildProcess::Spec spec;
    spec.program = *m_git;
    // Every path after "--" is a name, never a pattern.
    spec.arguments = { QStringLiteral("--git-dir=") + gitDir, QStringLiteral("--work-tree=") + workTree,
        QStringLiteral("--literal-pathspecs") };
    // The person's own ignore and attribute files are read even without a global
    // configuration, unless these name nothing.
    const char* const settings[] = { "core.autocrlf=false", "core.quotepath=false", "commit.gpgsign=false",
        "gc.auto=0", "core.fsmonitor=false", "core.hooksPath=/dev/null", "core.excludesFile=/dev/null",
        "core.attributesFile=/dev/null", "user.name=Quillhaven" };
    for (const char* setting : settings)
        spec.arguments << QStringLiteral("-c") << QString::fromLatin1(setting);
    // The committer address comes from the `committer` constant.
    spec.arguments << QStringLiteral("-c") << QStringLiteral("user.email=") + QString::fromLatin1(committer);
    // Only the caller's arguments are carried as `PathBytes` bytes, so names that are not UTF-8
    // reach git unchanged.
    for (const QString& argument : arguments)
        spec.rawArguments.append(PathBytes::bytes(argument));
    spec.environment = gitEnvironment(index);
    spec.directory = workTree;
    return spec;
}

Expected<QByteArray, GitRunner::Failure> GitRunner::run(const QStringList& arguments, const QString& gitDir,
    const QString& workTree, const std::optional<QByteArray>& input,
    const std::optional<QString>& index) const
{
    std::optional<ChildProcess::Spec> made = spec(arguments, gitDir, workTree, index);
    // No git program: `noGit` set and no text.
    if (!made)
        return Unexpected(Failure { true, {} });
    ChildProcess::Spec& spec = *made;
    // Without input, standard input is the null device, so git never waits on it.
    spec.input = input ? ChildProcess::Input::Bytes : ChildProcess::Input::Null;
    spec.inputBytes = input.value_or(QByteArray());
    spec.keepErrors = true;
    // Up to 1 MiB (1024 * 1024 bytes) of git's error output is kept for the failure's text.
    spec.errorTail = 1024 * 1024;
    // git has no time limit: a snapshot of a large folder takes what it takes.
    auto result = ChildProcess::run(spec, std::chrono::hours(24 * 365), CancellationToken::none(), {},
        std::numeric_limits<qsizetype>::max());
    // Git couldn't be started or waited for: `noGit` stays false and the text says why.
    if (!result)
        return Unexpected(Failure { false, result.error() });
    // A nonzero exit becomes a failure carrying git's trimmed error output; the standard output is
    // dropped.
    if (result->exitStatus != 0)
        return Unexpected(Failure { false, QString::fromUtf8(result->errors).trimmed() });
    return std::move(result->output);
}

} // namespace qh
