/*
 * Builds the ordered list of checks for a workspace folder. Entries from the folder's
 * ".quillhaven/checks.json" come first, or a single rejection entry when that file breaks a rule
 * or cannot be read. Checks inferred from the files present follow: Swift, then package.json, then
 * Python tests. The combined list is deduplicated, keeping the first occurrence. `commands` uses
 * `command` for the package.json check and adds a separate Build check only when that check is
 * Tests. `failureExcerpt` stands apart: it trims a failed check's output down to its problem
 * lines, each with the line before it.
 */
#include "BuildMode/CheckPlan.h"

#include "BuildMode/DevServerPlan.h"
#include "BuildMode/WorkspaceFile.h"
#include "Support/Json.h"
#include "Support/Text.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qh::CheckPlan {

namespace {

// At most 12 entries, matching the "1–12" promised by `rejectedFile`; `manifestLimit` caps every
// read of package.json and the Python manifests at 4 MiB.
constexpr qsizetype maxEntries = 12;
constexpr qsizetype maxCommandCharacters = 4000;
constexpr qsizetype manifestLimit = 4 * 1024 * 1024;
constexpr qsizetype excerptLineCharacters = 240;
// How many trailing non-blank lines `failureExcerpt` keeps when no line looks like a problem.
constexpr qsizetype fallbackLines = 10;

// Only spaces and tabs make a text blank, so a text holding other whitespace, such as a lone
// newline, still counts as filled.
bool blank(const QString& text)
{
    return Text::trimmedBy(text, Text::isSpaceOrTab).isEmpty();
}

// The rejection is itself a command with an empty command line and `validationError` set, so it
// sits in the list as an entry that may not run.
Command rejection()
{
    return { QStringLiteral("Acceptance checks"), QString(), std::nullopt, QString::fromUtf8(rejectedFile) };
}

// The top-level shape `Json::decode` reads: a "checks" array whose elements decode as `Command`.
struct ChecksFile {
    QList<Command> checks;
    template<class V>
    void describe(V& v)
    {
        v("checks", checks);
    }
};

// For example, manager "pnpm" with script "test" gives "pnpm run test"; "npm" gives "npm run
// test".
QString runCommand(const QString& manager, const QString& script)
{
    if (manager == QLatin1String("npm"))
        return QStringLiteral("npm run ") + script;
    return manager + QStringLiteral(" run ") + script;
}

// Nothing when the file cannot be read whole within the limit, is not a JSON object, or is the
// empty object "{}".
std::optional<QJsonObject> package(const QString& folder)
{
    const auto bytes
        = WorkspaceFile::readWhole(QDir(folder).filePath(QStringLiteral("package.json")), manifestLimit);
    if (!bytes)
        return std::nullopt;
    auto object = Json::parseObject(*bytes);
    if (!object || object->isEmpty())
        return std::nullopt;
    return *object;
}

// True when the key is absent, holds something other than an object (an array, say), or holds an
// empty object.
bool emptyMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return !value.isObject() || value.toObject().isEmpty();
}

// The first Python test file under "tests", without following links.
bool hasPythonTests(const QString& folder)
{
    // The iterator also walks hidden and system entries and yields nothing when "tests" does not
    // exist. The name must start with "test" and the path end in ".py", so
    // "tests/unit/test_api.py" counts and "tests/api_test.py" does not.
    const QString tests = QDir(folder).filePath(QStringLiteral("tests"));
    QDirIterator it(tests, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QLatin1String("test")) && path.endsWith(QLatin1String(".py")))
            return true;
    }
    return false;
}

// pytest is chosen when any manifest that reads as strict UTF-8 mentions "pytest" anywhere, or
// when pytest.ini exists even if it is unreadable. Otherwise unittest discovery runs with the same
// "test*.py" pattern that `hasPythonTests` looks for.
QString pythonCommand(const QString& folder)
{
    const QDir dir(folder);
    QStringList texts;
    for (const char* name : { "pyproject.toml", "requirements.txt", "requirements-dev.txt", "pytest.ini" }) {
        if (const auto bytes = WorkspaceFile::readWhole(dir.filePath(QLatin1String(name)), manifestLimit)) {
            if (const auto text = Text::strictUtf8(*bytes))
                texts.append(*text);
        }
    }
    if (texts.join(QLatin1Char('\n')).contains(QLatin1String("pytest"))
        || QFileInfo::exists(dir.filePath(QStringLiteral("pytest.ini"))))
        return QStringLiteral("python3 -m pytest tests");
    return QStringLiteral("python3 -m unittest discover -s tests -p 'test*.py'");
}

} // namespace

// All or nothing: too many bytes, a decode failure, zero or more than 12 entries, a blank name or
// command, or a command over 4000 characters replaces the whole list with the single rejection. A
// no-op command is not rejected; it keeps its place with `validationError` set. Any
// `validationError` the file itself supplies is overwritten here.
QList<Command> fromChecksFile(const QByteArray& bytes)
{
    if (bytes.size() > fileLimit)
        return { rejection() };
    auto file = Json::decode<ChecksFile>(bytes);
    if (!file || file->checks.isEmpty() || file->checks.size() > maxEntries)
        return { rejection() };
    QList<Command> commands;
    for (Command entry : file->checks) {
        if (blank(entry.name) || blank(entry.command)
            || Text::characterCount(entry.command) > maxCommandCharacters)
            return { rejection() };
        entry.validationError
            = obviousNoOp(entry.command) ? std::optional(QString::fromUtf8(noOpCommand)) : std::nullopt;
        commands.append(entry);
    }
    return commands;
}

QList<Command> commands(const QString& folder)
{
    const QDir dir(folder);
    QList<Command> list;
    const auto file = WorkspaceFile::read(dir.filePath(QStringLiteral(".quillhaven/checks.json")), fileLimit);
    // A missing file, neither read nor unreadable, adds nothing; an unreadable one adds the
    // rejection so that the person sees the file was not used.
    if (file.found == WorkspaceFile::Found::Read)
        list += fromChecksFile(file.bytes);
    else if (file.found == WorkspaceFile::Found::Unreadable)
        list.append(rejection());

    // The presence of Package.swift alone adds both Swift checks; its contents are never read.
    if (QFileInfo::exists(dir.filePath(QStringLiteral("Package.swift")))) {
        list.append(
            { QStringLiteral("Swift tests"), QStringLiteral("swift test"), std::nullopt, std::nullopt });
        list.append(
            { QStringLiteral("Swift build"), QStringLiteral("swift build"), std::nullopt, std::nullopt });
    }

    if (const auto found = command(folder)) {
        list.append({ found->first, found->second, std::nullopt, std::nullopt });
        // The extra Build check is added only beside Tests. When `command` already chose Build,
        // adding it again would repeat it, and the deduplication below would drop it anyway.
        if (found->first == QLatin1String("Tests")) {
            const auto manifest = package(folder);
            const QJsonValue scripts = manifest ? manifest->value(QStringLiteral("scripts")) : QJsonValue();
            const QJsonValue build = scripts.toObject().value(QStringLiteral("build"));
            if (scripts.isObject() && !scripts.toObject().isEmpty() && build.isString()
                && !build.toString().isEmpty())
                list.append({ QStringLiteral("Build"),
                    runCommand(DevServerPlan::managerIn(folder), QStringLiteral("build")), std::nullopt,
                    std::nullopt });
        }
    }

    if (hasPythonTests(folder))
        list.append({ QStringLiteral("Python tests"), pythonCommand(folder), std::nullopt, std::nullopt });

    // The key joins name and command with a newline, so the same command under two names stays
    // twice. Because the first occurrence wins, checks-file entries keep priority over inferred
    // ones.
    QSet<QString> seen;
    QList<Command> unique;
    for (const Command& entry : list) {
        const QString key = entry.name + QLatin1Char('\n') + entry.command;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(entry);
    }
    return unique;
}

// Requires a "scripts" object. A project that declares dependencies yields nothing until
// node_modules exists. The test script is preferred over build. A test script containing npm's
// default "no test specified" text does not count, so such a project falls through to its build
// script.
std::optional<std::pair<QString, QString>> command(const QString& folder)
{
    const auto manifest = package(folder);
    if (!manifest)
        return std::nullopt;
    const QJsonValue scripts = manifest->value(QStringLiteral("scripts"));
    if (!scripts.isObject())
        return std::nullopt;
    if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("node_modules")))
        && !hasNoDependencies(*manifest))
        return std::nullopt;
    const QString manager = DevServerPlan::managerIn(folder);
    const QJsonValue test = scripts.toObject().value(QStringLiteral("test"));
    if (test.isString() && !test.toString().isEmpty()
        && !test.toString().contains(QLatin1String("no test specified")))
        return std::pair(QStringLiteral("Tests"), runCommand(manager, QStringLiteral("test")));
    const QJsonValue build = scripts.toObject().value(QStringLiteral("build"));
    if (build.isString() && !build.toString().isEmpty())
        return std::pair(QStringLiteral("Build"), runCommand(manager, QStringLiteral("build")));
    return std::nullopt;
}

bool hasNoDependencies(const QJsonObject& package)
{
    return emptyMember(package, "dependencies") && emptyMember(package, "devDependencies");
}

// The command is split on "&&", "||", newlines and ";", and every non-empty piece must be a no-op.
// For example, "echo ok && true" gives "echo ok" and "true", so it returns true, while "npm test;
// echo done" returns false. A command made only of separators returns false. A single "|" or "&"
// is not a split point.
bool obviousNoOp(const QString& command)
{
    QString text = command;
    text.replace(QStringLiteral("&&"), QStringLiteral(";"));
    text.replace(QStringLiteral("||"), QStringLiteral(";"));
    text.replace(QLatin1Char('\n'), QLatin1Char(';'));
    QStringList pieces;
    for (const QString& piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString collapsed = Text::collapse(piece);
        if (!collapsed.isEmpty())
            pieces.append(collapsed);
    }
    if (pieces.isEmpty())
        return false;
    return std::all_of(pieces.cbegin(), pieces.cend(), [](const QString& piece) {
        return piece == QLatin1String("true") || piece == QLatin1String(":")
            || piece == QLatin1String("exit 0") || piece == QLatin1String("echo")
            || piece.startsWith(QLatin1String("echo ")) || piece.startsWith(QLatin1String("printf "));
    });
}

// For each usable problem line, the line before it (if usable and not yet taken) and the line
// itself are taken. The loop stops once `limit` is reached, so the result can exceed `limit` by
// one. Noise lines, such as runner summary counts, "at" stack frames and the "Node.js v" banner,
// are never taken by this pass, not even as context.
QString failureExcerpt(const QString& output, qsizetype limit)
{
    // Both compiled without Unicode options, as test runners print them.
    static const QRegularExpression problem(
        QStringLiteral("(?i)(error|assert|expected|received|\u2716|\u2717|\\bfail(ed|ing)?\\b|not ok|cannot|"
                       "undefined|exception|panic)"));
    // The noise pattern anchors at line start: runner summary lines that begin with the info sign
    // or "#", stack frames beginning with "at", the failing-tests header, and the Node.js version
    // banner.
    static const QRegularExpression noise(
        QStringLiteral("^\\s*(\u2139|#)\\s*(tests|suites|pass|fail|cancelled|skipped|todo|duration_ms)\\b|"
                       "^\\s*at\\s|^\\s*\u2716 failing tests:|^Node\\.js v"));
    const QStringList lines = output.split(QLatin1Char('\n'));
    const auto usable
        = [&](qsizetype i) { return !blank(lines.at(i)) && !noise.match(lines.at(i)).hasMatch(); };

    QList<qsizetype> taken;
    const auto take = [&](qsizetype i) {
        if (i >= 0 && !taken.contains(i) && usable(i))
            taken.append(i);
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!usable(i) || !problem.match(lines.at(i)).hasMatch())
            continue;
        take(i - 1);
        take(i);
        if (taken.size() >= limit)
            break;
    }
    if (taken.isEmpty()) {
        // The fallback skips only blank lines, so noise lines can appear here.
        for (qsizetype i = lines.size() - 1; i >= 0 && taken.size() < fallbackLines; --i) {
            if (!blank(lines.at(i)))
                taken.append(i);
        }
    }
    // The fallback collects lines from the end backward, so sorting restores their order in the
    // output before each line is cut to 240 characters.
    std::sort(taken.begin(), taken.end());
    QStringList excerpt;
    for (qsizetype i : taken)
        excerpt.append(Text::firstCharacters(lines.at(i), excerptLineCharacters));
    return excerpt.join(QLatin1Char('\n'));
}

} // namespace qh::CheckPlan
