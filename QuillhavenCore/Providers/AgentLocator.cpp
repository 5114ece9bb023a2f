/*
 * Works out the PATH the person's login shell would give and uses it both to find agent programs
 * and to build the environment they are started with. The result of `loginPath` lives in one
 * static `LoginPath` record. A quick check under `guard` returns a kept value. Otherwise one
 * reader at a time, under `reading`, runs `readLoginPath`, and the `forgotten` counter keeps a
 * read begun before `forgetLoginPath` from being stored as current. `find` and `childEnvironment`
 * each take a search path or fall back to `loginPath`.
 */
#include "Providers/AgentLocator.h"

#include "Support/ChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qh::AgentLocator {

namespace {

// Separates the PATH from anything the shell's profile prints first: only the text after the first
// occurrence is kept. It must match the literal in the printf argument below.
const QLatin1StringView marker("__P__");

// The fallback folders joined by colons, e.g. "/usr/local/bin:/usr/bin:/bin:<home>/.local/bin".
QString fallbackText()
{
    return fallbackFolders().join(QLatin1Char(':'));
}

// Copies this process's whole environment into a map so the callers can change entries before a
// child gets it.
QMap<QString, QString> ownEnvironment()
{
    QMap<QString, QString> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys())
        environment.insert(name, system.value(name));
    return environment;
}

// The login shell's PATH, then the folders of this program's own PATH that it lacks: a
// profile that sets PATH afresh (Debian's /etc/profile does for root) must not hide a
// program the person's own PATH reaches.
QString withOwnPath(const QString& login)
{
    // Example: login "/usr/bin:/bin" and own PATH "/bin:/opt/x:tools" give "/usr/bin:/bin:/opt/x".
    // "/bin" is already there and the relative "tools" is dropped; empty parts are skipped on both
    // sides.
    QStringList parts = login.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& part : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(part) && !parts.contains(part))
            parts.append(part);
    return parts.join(QLatin1Char(':'));
}

} // namespace

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QStringList fallbackFolders()
{
    return { QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
        QDir::homePath() + QStringLiteral("/.local/bin") };
}

QString loginShell()
{
    std::vector<char> buffer(16384);
    // getpwuid_r can return 0 with `found` null when there is no entry, so both are checked, and
    // an empty shell field also falls through to $SHELL.
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_shell && *found->pw_shell)
        return QString::fromLocal8Bit(found->pw_shell);
    const QString shell = qEnvironmentVariable("SHELL");
    return shell.isEmpty() ? QStringLiteral("/bin/sh") : shell;
}

namespace {

struct LoginPath {
    std::mutex reading; // one read of the shell at a time
    std::mutex guard; // the fields below
    std::optional<QString> path; // the latest read
    bool current = false; // false until read, and again once forgotten
    quint64 forgotten = 0; // how often it was forgotten
};

LoginPath& theLoginPath()
{
    // A function-local static, made on first use; C++ makes that first construction thread-safe.
    static LoginPath login;
    return login;
}

} // namespace

QString loginPath()
{
    LoginPath& login = theLoginPath();
    {
        const std::lock_guard guard(login.guard);
        if (login.current)
            return *login.path;
    }
    // Held across the whole shell run, so concurrent callers queue here instead of each starting a
    // shell. `guard` is released meanwhile, so `knownLoginPath` and `forgetLoginPath` never wait
    // for the shell.
    const std::lock_guard reading(login.reading);
    quint64 forgotten = 0;
    {
        const std::lock_guard guard(login.guard);
        // Read meanwhile by the call this one waited for.
        if (login.current)
            return *login.path;
        forgotten = login.forgotten;
    }
    const QString path = withOwnPath(readLoginPath(loginShell()));
    const std::lock_guard guard(login.guard);
    // A read begun before the last forgetting may predate what it wants seen.
    if (login.forgotten == forgotten) {
        login.path = path;
        login.current = true;
    }
    // The caller gets its fresh read even when it was not stored. Example: a read starts with
    // forgotten 0, `forgetLoginPath` raises it to 1, and the result is returned but the next call
    // reads again.
    return path;
}

std::optional<QString> knownLoginPath()
{
    LoginPath& login = theLoginPath();
    const std::lock_guard guard(login.guard);
    return login.path;
}

void forgetLoginPath()
{
    LoginPath& login = theLoginPath();
    const std::lock_guard guard(login.guard);
    login.current = false;
    ++login.forgotten;
}

QString readLoginPath(const QString& shell, std::chrono::milliseconds limit)
{
    ChildProcess::Spec spec;
    spec.program = shell;
    // printf rather than echo -n, which not every shell knows.
    spec.arguments = { QStringLiteral("-lic"), QStringLiteral("printf '%s' \"__P__$PATH\"") };
    spec.environment = ownEnvironment();
    spec.stopGrace = std::chrono::milliseconds(0);
    // Output is capped at 1 MiB. Only the way the run ended is checked, so a shell that exits with
    // a nonzero status still has its output used.
    const auto run = ChildProcess::run(spec, limit, CancellationToken::none(), {}, 1024 * 1024);
    if (!run || run->end != ChildProcess::End::Exited)
        return fallbackText();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString output = decoder(run->output);
    // Output that is not valid UTF-8 is refused outright rather than used half-decoded.
    if (decoder.hasError())
        return fallbackText();
    const qsizetype at = output.indexOf(marker);
    if (at < 0)
        return fallbackText();
    const QString found = output.sliced(at + marker.size()).trimmed();
    // Example: "motd\n__P__/usr/bin" gives "/usr/bin:" followed by the fallback text; nothing
    // after the marker gives the fallback text alone.
    return found.isEmpty() ? fallbackText() : found + QLatin1Char(':') + fallbackText();
}

std::optional<QString> find(AgentKind kind, const QStringList& extraDirs, const QString& searchPath)
{
    // The order is the precedence: extra folders, then absolute search-path parts, then install
    // folders under home, then "/usr/local/bin"; the first executable match wins.
    QStringList folders = extraDirs;
    for (const QString& part : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(part))
            folders.append(part);
    const QString home = QDir::homePath();
    for (const char* under :
        { "/.claude/local", "/.local/bin", "/.npm-global/bin", "/.bun/bin", "/.volta/bin" })
        folders.append(home + QLatin1StringView(under));
    folders.append(QStringLiteral("/usr/local/bin"));

    const QString binary = agentBinaryName(kind);
    for (const QString& folder : std::as_const(folders)) {
        const QString candidate = folder + QLatin1Char('/') + binary;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> find(AgentKind kind, const QStringList& extraDirs)
{
    return find(kind, extraDirs, loginPath());
}

QMap<QString, QString> childEnvironment(const QMap<QString, QString>& extra, const QString& searchPath)
{
    QMap<QString, QString> environment = ownEnvironment();
    environment.insert(QStringLiteral("PATH"), searchPath);
    environment.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    environment.insert(QStringLiteral("CI"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    // The removal runs before `extra` is applied, so an extra "QUILLHAVEN_" variable survives, and
    // `extra` may also override PATH, NO_COLOR, CI and TERM.
    environment.removeIf(
        [](const auto& entry) { return entry.key().startsWith(QLatin1StringView("QUILLHAVEN_")); });
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

QMap<QString, QString> childEnvironment(const QMap<QString, QString>& extra)
{
    // Can block on the first `loginPath`.
    return childEnvironment(extra, loginPath());
}

} // namespace qh::AgentLocator
