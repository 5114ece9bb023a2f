/*
 * Reads a project folder's package.json into a plan for starting its dev server, and finds the
 * local address a running server prints. plan takes the first usable script, then fills in the
 * package manager from the folder's lock files, whether node_modules is missing, and any port the
 * script's text names; command turns the finished plan into one shell line. address and isLocal
 * work on URL text alone and keep no state.
 */
#include "BuildMode/DevServerPlan.h"

#include "BuildMode/WorkspaceFile.h"
#include "Support/Json.h"
#include "Support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>

namespace qh {

namespace {

// The byte limit handed to readWhole for package.json: 4 MiB.
constexpr qsizetype packageLimit = 4 * 1024 * 1024;

} // namespace

QString DevServerPlan::managerIn(const QString& folder)
{
    const QDir dir(folder);
    // Checked in this order, and the first one found wins: a folder holding both pnpm-lock.yaml
    // and yarn.lock counts as pnpm.
    const std::pair<const char*, const char*> lockFiles[] = {
        { "pnpm-lock.yaml", "pnpm" },
        { "yarn.lock", "yarn" },
        { "bun.lockb", "bun" },
        { "bun.lock", "bun" },
    };
    for (const auto& [file, manager] : lockFiles) {
        if (QFileInfo::exists(dir.filePath(QLatin1String(file))))
            return QString::fromLatin1(manager);
    }
    return QStringLiteral("npm");
}

std::optional<DevServerPlan> DevServerPlan::plan(const QString& folder)
{
    const QDir dir(folder);
    const auto bytes = WorkspaceFile::readWhole(dir.filePath(QStringLiteral("package.json")), packageLimit);
    if (!bytes)
        return std::nullopt;
    const auto package = Json::parseObject(*bytes);
    if (!package)
        return std::nullopt;
    // A missing "scripts" key, or one that is not an object, gives no plan.
    const QJsonValue scripts = package->value(QStringLiteral("scripts"));
    if (!scripts.isObject())
        return std::nullopt;
    // With both "dev" and "start" present, dev wins; a script that is empty or not a string is
    // skipped for the next name.
    for (const char* name : { "dev", "start", "serve", "preview" }) {
        const QJsonValue script = scripts.toObject().value(QLatin1String(name));
        if (!script.isString() || script.toString().isEmpty())
            continue;
        DevServerPlan plan;
        plan.manager = managerIn(folder);
        plan.script = QString::fromLatin1(name);
        // Only the name is checked, not what it holds.
        plan.needsInstall = !QFileInfo::exists(dir.filePath(QStringLiteral("node_modules")));
        plan.port = portIn(script.toString());
        plan.text = script.toString();
        return plan;
    }
    return std::nullopt;
}

QString DevServerPlan::command() const
{
    // Only npm needs "run" before a script name: manager "yarn" with script "dev" gives "yarn
    // dev".
    const QString run = manager == QLatin1String("npm") ? QStringLiteral("npm run ") + script
                                                        : manager + QLatin1Char(' ') + script;
    // With needsInstall set for npm this is "npm install && npm run dev", so the script runs only
    // after a successful install.
    return needsInstall ? manager + QStringLiteral(" install && ") + run : run;
}

std::optional<int> DevServerPlan::portIn(const QString& script)
{
    // Tried in order: "vite --port 5173" gives 5173 from the first pattern, and "python -m
    // http.server 8000" gives 8000 from the second.
    static const QRegularExpression patterns[] = {
        Text::pattern(R"((?:--port|-p|-l|--listen)[ =](\d{2,5})\b)"),
        Text::pattern(R"(http\.server\s+(\d{2,5})\b)"),
        Text::pattern(R"((?:localhost|127\.0\.0\.1|0\.0\.0\.0):(\d{2,5})\b)"),
    };
    for (const QRegularExpression& pattern : patterns) {
        const QRegularExpressionMatch match = pattern.match(script);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int value = match.captured(1).toInt(&ok);
        // Five digits allow 99999; that fails this range check, and the next pattern is tried.
        if (ok && value >= 1 && value <= 65535)
            return value;
    }
    return std::nullopt;
}

std::optional<QUrl> DevServerPlan::address(const QString& line)
{
    // Colour escapes are stripped first, so that an escape next to the address is not taken into
    // the match.
    static const QRegularExpression colours = Text::pattern("\\x{1B}\\[[0-9;]*[A-Za-z]");
    static const QRegularExpression local
        = Text::pattern(R"(https?://(localhost|127\.0\.0\.1|0\.0\.0\.0|\[::1?\])(:\d+)?[^\s'"\)\]]*)");
    QString plain = line;
    plain.remove(colours);
    const QRegularExpressionMatch match = local.match(plain);
    if (!match.hasMatch())
        return std::nullopt;
    QString text = match.captured(0);
    text.replace(QStringLiteral("0.0.0.0"), QStringLiteral("localhost"));
    text.replace(QStringLiteral("[::1]"), QStringLiteral("localhost"));
    text.replace(QStringLiteral("[::]"), QStringLiteral("localhost"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool DevServerPlan::isLocal(const QUrl& url)
{
    // Any scheme starting with "http" passes, so both http and https do.
    if (url.host().isEmpty() || url.scheme().isEmpty() || !url.scheme().startsWith(QLatin1String("http")))
        return false;
    const QString host = url.host().toLower();
    // Subdomains such as "app.localhost" count as local too.
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")
        || host == QLatin1String("0.0.0.0") || host == QLatin1String("::1") || host == QLatin1String("[::1]")
        || host.endsWith(QLatin1String(".localhost"));
}

} // namespace qh
