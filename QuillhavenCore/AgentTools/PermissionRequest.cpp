/*
 * Turns an agent's tool call into the words of a permission prompt and checks calls against saved
 * always-allow rules. The constructor chooses the title, detail, rule and label by tool: shell
 * commands by program, fetches by host, searches under one rule, file edits by path, and other
 * tools by name. allows rebuilds the request to find its rule. It then narrows shell rules to
 * lines that run only that program, and file rules to paths inside the folder. reply builds the
 * JSON answer.
 */
#include "AgentTools/PermissionRequest.h"

#include "AgentTools/StepText.h"
#include "AgentTools/ToolArguments.h"
#include "Support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace qh {

namespace {

bool isFileTool(const QString& tool)
{
    return tool == QLatin1String("Write") || tool == QLatin1String("Edit")
        || tool == QLatin1String("MultiEdit") || tool == QLatin1String("NotebookEdit");
}

std::optional<QString> editedPath(const QJsonObject& input)
{
    if (auto path = ToolArguments::string(input, QStringLiteral("file_path")))
        return path;
    return ToolArguments::string(input, QStringLiteral("notebook_path"));
}

QString siteOf(const QJsonObject& input)
{
    const auto address = ToolArguments::string(input, QStringLiteral("url"));
    if (!address)
        return QStringLiteral("a web page");
    const QUrl url(*address, QUrl::StrictMode);
    QString host = url.isValid() ? url.host() : QString();
    host.remove(QStringLiteral("www."));
    return host.isEmpty() ? QStringLiteral("a web page") : host;
}

QString shortName(const QString& tool)
{
    // A tool name starting with mcp__ shows only its last underscore-separated piece:
    // mcp__notes__read_file shows as "file".
    if (!tool.startsWith(QLatin1String("mcp__")))
        return tool;
    const QStringList pieces = tool.split(u'_', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? tool : pieces.back();
}

// Whether a command line does nothing but run `program`, perhaps after changing folder.
bool runsOnly(const QString& command, const QString& program)
{
    // The lookarounds match a lone & while leaving && free to act as the separator split on below.
    static const QRegularExpression chaining(QStringLiteral(R"([;|`<>\n\r]|\$\(|(?<!&)&(?!&))"));
    if (command.contains(chaining))
        return false;
    for (const QString& part : command.split(QStringLiteral("&&"))) {
        const QString trimmed = part.trimmed();
        // cd parts are skipped, so a make rule covers "cd src && make". With a rm rule, "make &&
        // rm x" still fails, because make is neither cd nor rm.
        if (trimmed == QLatin1String("cd") || trimmed.startsWith(QLatin1String("cd ")))
            continue;
        if (PermissionRequest::program(trimmed) != program)
            return false;
    }
    return true;
}

// The path with links resolved as far as it exists; a file about to be written need not.
QString resolvedPath(const QString& path)
{
    QString existing = path;
    QString rest;
    // Walks up until some prefix exists and keeps the dropped tail. For /a/b/new.txt where only /a
    // exists, the result is /a's canonical path followed by /b/new.txt. If no such prefix is
    // found, the path comes back unchanged.
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return path;
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical + rest;
}

// Links count: a path through a link that leads out of the folder is outside it.
bool insideFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString root = resolvedPath(QDir::cleanPath(folder));
    const QString resolved
        = resolvedPath(QDir::cleanPath(QDir::isAbsolutePath(path) ? path : folder + u'/' + path));
    // The root gets a trailing slash, so /work does not contain /workshop. A root of / needs none.
    return resolved == root || resolved.startsWith(root == QLatin1String("/") ? root : root + u'/');
}

} // namespace

PermissionRequest::PermissionRequest(const QString& tool, const QJsonObject& input, const QString& folder)
{
    if (tool == QLatin1String("Bash")) {
        const QString command = ToolArguments::string(input, QStringLiteral("command")).value_or(QString());
        const QString program = PermissionRequest::program(command);
        title = QStringLiteral("Run \u201C") + Text::clip(Text::collapse(command), 8)
            + QStringLiteral("\u201D");
        detail = ToolArguments::string(input, QStringLiteral("description"));
        // The rule is keyed by program, so one always-allow answer covers every command with that
        // program, limited further by runsOnly in allows.
        rule = QStringLiteral("Bash: ") + program;
        alwaysLabel = program.isEmpty()
            ? QStringLiteral("Always allow commands here")
            : QStringLiteral("Always allow ") + program + QStringLiteral(" commands here");
    } else if (tool == QLatin1String("WebFetch")) {
        const QString site = siteOf(input);
        title = QStringLiteral("Read ") + site;
        if (const auto prompt = ToolArguments::string(input, QStringLiteral("prompt")))
            detail = Text::clip(*prompt, 20);
        rule = QStringLiteral("WebFetch: ") + site;
        alwaysLabel = QStringLiteral("Always allow reading ") + site;
    } else if (tool == QLatin1String("WebSearch")) {
        const QString query = ToolArguments::string(input, QStringLiteral("query")).value_or(QString());
        title = QStringLiteral("Search the web for \u201C") + Text::clip(query, 8) + QStringLiteral("\u201D");
        rule = QStringLiteral("WebSearch");
        alwaysLabel = QStringLiteral("Always allow web searches here");
    } else if (isFileTool(tool)) {
        const QString path = editedPath(input).value_or(QStringLiteral("a file"));
        // A shown path that still starts with / after the relative step gets a detail line marking
        // it as outside the folder.
        const QString shown = folder.isEmpty() ? path : StepText::relative(path, folder);
        title = (tool == QLatin1String("Write") ? QStringLiteral("Write ") : QStringLiteral("Edit "))
            + StepText::name(shown);
        if (shown.startsWith(u'/'))
            detail = QStringLiteral("Outside the working folder: ") + shown;
        // File tools use the bare tool name as their rule. The folder test in allows is what
        // limits the rule to the working folder.
        rule = tool;
        alwaysLabel = QStringLiteral("Always allow edits here");
    } else {
        const QString name = shortName(tool);
        title = QStringLiteral("Use ") + name;
        rule = tool;
        alwaysLabel = QStringLiteral("Always allow ") + name + QStringLiteral(" here");
    }
}

QString PermissionRequest::program(const QString& command)
{
    // Only the text after the last && counts. Words containing = and the listed prefixes are
    // skipped, so "cd x && sudo FOO=1 make all" yields StepText::name of "make".
    const qsizetype last = command.lastIndexOf(QStringLiteral("&&"));
    const QString tail = last < 0 ? command : command.mid(last + 2);
    static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    static const QStringList prefixes { QStringLiteral("sudo"), QStringLiteral("env"), QStringLiteral("time"),
        QStringLiteral("nohup"), QStringLiteral("exec") };
    for (const QString& word : tail.split(spaces, Qt::SkipEmptyParts)) {
        if (word.contains(u'=') || prefixes.contains(word))
            continue;
        return StepText::name(word);
    }
    return QString();
}

bool PermissionRequest::allows(
    const QList<QString>& rules, const QString& tool, const QJsonObject& input, const QString& folder)
{
    const PermissionRequest request(tool, input, folder);
    // The rule comes from the same constructor that built the prompt, so the rule checked here is
    // the one the prompt showed.
    if (!rules.contains(request.rule))
        return false;
    if (tool == QLatin1String("Bash")) {
        const QString command = ToolArguments::string(input, QStringLiteral("command")).value_or(QString());
        return runsOnly(command, program(command));
    }
    // A file tool with no path in its input passes once its rule is saved.
    if (isFileTool(tool)) {
        if (const auto path = editedPath(input))
            return insideFolder(*path, folder);
    }
    return true;
}

QString PermissionRequest::reply(bool allow, const QJsonObject& input, const std::optional<QString>& message)
{
    QJsonObject answer;
    if (allow) {
        answer.insert(QStringLiteral("behavior"), QStringLiteral("allow"));
        // Allowing sends the input back unchanged as updatedInput. Denying carries the given
        // message, or a default that tells the agent to go on without the action.
        answer.insert(QStringLiteral("updatedInput"), input);
    } else {
        answer.insert(QStringLiteral("behavior"), QStringLiteral("deny"));
        answer.insert(QStringLiteral("message"),
            message.value_or(
                QStringLiteral("The person didn't allow this. Don't try it another way; carry on "
                               "without it and say so in notes.")));
    }
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

} // namespace qh
