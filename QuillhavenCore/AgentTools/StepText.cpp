/*
 * Turns raw agent activity (shell command lines, tool names, search and glob patterns, file-change
 * lists and error text) into short step titles for a person. A command line goes through unwrap to
 * drop a shell wrapper and commandSegments to split it on separators. command then takes the first
 * segment that isn't a cd and tries groupTitle's ordered prefix tables. When no table matches, it
 * falls back to the literal segment or to program's short form. name and words are shared helpers
 * for the title builders, and plainProblem uses readsAsProse to decide whether an error's first
 * line can be shown as it is.
 */
#include "AgentTools/StepText.h"

#include "Support/Text.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace qh::StepText {

QString relative(const QString& path, const QString& folder)
{
    // A trailing slash is forced so that folder "/a/run" never matches a sibling such as
    // "/a/runner/x"; with folder "/tmp/run" and path "/tmp/run/src/a.c", the result is "src/a.c".
    const QString root = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString privateFolder = QStringLiteral("/private");
    if (path.startsWith(root))
        return path.mid(root.size());
    // Only the path carries "/private": for path "/private/tmp/run/a.c" and folder "/tmp/run",
    // mid(8 + 9) gives "a.c".
    if (path.startsWith(privateFolder + root))
        return path.mid(privateFolder.size() + root.size());
    // Only the folder carries "/private": root "/private/tmp/run/" minus its first 8 characters is
    // "/tmp/run/", so path "/tmp/run/a.c" is cut at 17 - 8 = 9, giving "a.c".
    if (root.startsWith(privateFolder + QLatin1Char('/')) && path.startsWith(root.mid(privateFolder.size())))
        return path.mid(root.size() - privateFolder.size());
    // Paths outside the folder come back unchanged, and so does the folder itself written without
    // a slash.
    return path;
}

QString name(const QString& path)
{
    QStringView rest(path);
    // Trailing slashes are dropped first, so "src/lib/" names "lib" rather than an empty piece.
    while (rest.endsWith(u'/'))
        rest.chop(1);
    // lastIndexOf gives -1 when there is no slash, so the +1 starts at 0 and keeps the whole rest.
    const QStringView last = rest.mid(rest.lastIndexOf(u'/') + 1);
    // A path such as "/" or "" leaves nothing, and then the original text is returned.
    return last.isEmpty() ? path : last.toString();
}

QString unwrap(const QString& command)
{
    const QString text = command.trimmed();
    static const char* const wrappers[] = { "/bin/zsh -lc ", "/bin/bash -lc ", "bash -lc ", "zsh -lc ",
        "/bin/sh -c ", "sh -c ", "/bin/zsh -c ", "/bin/bash -c " };
    // The wrappers are tried in table order and the first prefix that matches decides; the prefix
    // must include its trailing space.
    for (const char* wrapper : wrappers) {
        if (!text.startsWith(QLatin1String(wrapper)))
            continue;
        QString rest = text.mid(qsizetype(qstrlen(wrapper)));
        // An unquoted remainder such as "ls -la" is returned as is.
        if (rest.isEmpty() || (rest.front() != u'"' && rest.front() != u'\''))
            return rest;
        // A lone quote, or a closing character that differs from the opening one, leaves the
        // remainder with its quotes.
        if (rest.size() < 2 || rest.back() != rest.front())
            return rest;
        const bool doubleQuoted = rest.front() == u'"';
        rest = rest.mid(1, rest.size() - 2);
        // Only double-quoted text is unescaped, \" before \\, so bash -lc "echo \"hi\"" gives echo
        // "hi"; single-quoted text is kept verbatim.
        if (doubleQuoted) {
            rest.replace(QLatin1String("\\\""), QLatin1String("\""));
            rest.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        }
        return rest;
    }
    return text;
}

namespace {

QList<QString> commandSegments(const QString& unwrapped)
{
    // The split ignores quoting, so "cd app && npm test" gives "cd app", "" and "npm test"; the
    // empty pieces are kept, trimmed.
    static const QRegularExpression separators(QStringLiteral("[\\n;|&]"));
    QList<QString> segments;
    for (const QString& piece : unwrapped.split(separators))
        segments.append(piece.trimmed());
    return segments;
}

// A prefix list and the title it gives; groupTitle reads these tables in declaration order.
struct CommandGroup {
    std::initializer_list<const char*> entries;
    const char* title;
};

// Matches a whole command or the entry followed by a space: "make" matches "make" and "make test",
// but not "makefile". Callers pass lower-cased text.
bool matchesEntry(const QString& lowered, const char* entry)
{
    const QLatin1String word(entry);
    return lowered == word || (lowered.startsWith(word) && lowered.mid(word.size()).startsWith(u' '));
}

bool matchesAny(const QString& lowered, std::initializer_list<const char*> entries)
{
    for (const char* entry : entries) {
        if (matchesEntry(lowered, entry))
            return true;
    }
    return false;
}

// Each check returns on the first match, so order decides overlaps. "node --version" is caught as
// a version check before "node" can read as a script, and "cat > f" is caught as a write before
// "cat" can read as a read.
std::optional<QString> groupTitle(const QString& lowered)
{
    if (lowered.endsWith(QLatin1String(" --version")) || lowered.endsWith(QLatin1String(" -v")))
        return QStringLiteral("Checked what's installed");
    // "yarn" alone installs; "yarn test" and its kin belong to the later groups.
    if (lowered == QLatin1String("yarn")
        || matchesAny(lowered,
            { "npm install", "npm i", "npm ci", "yarn add", "yarn install", "pnpm install", "pnpm i",
                "pnpm add", "bun install", "bun add", "pip install", "pip3 install", "python -m pip install",
                "python3 -m pip install", "brew install", "cargo add", "uv add", "uv pip install",
                "poetry add", "gem install", "bundle install", "go get" }))
        return QStringLiteral("Installed packages");
    // Tests come before builds so that "make test" gives "Ran the tests" and not "Built the
    // project", which the bare "make" entry would give.
    static const CommandGroup groups[] = {
        { { "npm test", "npm run test", "yarn test", "pnpm test", "bun test", "pytest", "python -m pytest",
              "python3 -m pytest", "cargo test", "swift test", "go test", "jest", "vitest", "npx vitest",
              "npx jest", "npx playwright test", "rspec", "make test" },
            "Ran the tests" },
        { { "npm run build", "yarn build", "pnpm build", "pnpm run build", "bun run build", "cargo build",
              "swift build", "go build", "make", "tsc", "npx tsc", "vite build", "npx vite build",
              "xcodebuild" },
            "Built the project" },
        { { "npm run lint", "npx eslint", "eslint", "ruff", "npm run typecheck", "npx prettier", "prettier",
              "black", "swiftlint" },
            "Checked the code" },
        { { "npm run dev", "npm start", "npm run start", "yarn dev", "pnpm dev", "vite", "npx vite",
              "python -m http.server", "python3 -m http.server", "npx serve", "open" },
            "Started the app" },
    };
    for (const CommandGroup& group : groups) {
        if (matchesAny(lowered, group.entries))
            return QString::fromLatin1(group.title);
    }
    // "npx create-" is a plain prefix with no word boundary, so "npx create-vite app" sets up the
    // project.
    if (lowered.startsWith(QLatin1String("npx create-"))
        || matchesAny(lowered,
            { "npm create", "npm init", "yarn create", "pnpm create", "cargo new", "cargo init",
                "swift package init", "go mod init", "uv init" }))
        return QStringLiteral("Set up the project");
    static const CommandGroup later[] = {
        { { "git init" }, "Set up git" },
        { { "git commit" }, "Committed" },
        { { "git status", "git diff", "git log", "git show", "git add" }, "Checked git" },
        { { "mkdir" }, "Made folders" },
        { { "cp", "mv" }, "Moved files" },
        { { "rm" }, "Removed files" },
        { { "ls", "find", "tree", "pwd", "fd" }, "Looked around" },
    };
    for (const CommandGroup& group : later) {
        if (matchesAny(lowered, group.entries))
            return QString::fromLatin1(group.title);
    }
    // A cat with any ">" in it, such as "cat > notes.txt" or a heredoc into a file, counts as
    // writing; a plain "cat a.txt" falls through to "Read files".
    if (matchesEntry(lowered, "cat") && lowered.contains(u'>'))
        return QStringLiteral("Wrote to files");
    // "sed -n" reads while "sed -i" writes; each entry needs its space-separated option, so a bare
    // "sed" matches neither.
    static const CommandGroup last[] = {
        { { "cat", "sed -n", "head", "tail", "nl", "less", "wc", "file", "stat" }, "Read files" },
        { { "rg", "grep", "ag", "ack" }, "Searched the code" },
        { { "curl", "wget" }, "Fetched a URL" },
        { { "node", "python", "python3", "ruby", "deno", "bun", "swift", "go run", "cargo run", "npx tsx",
              "tsx" },
            "Ran a script" },
        { { "sed -i", "perl -pi", "apply_patch", "printf", "echo", "tee" }, "Wrote to files" },
        { { "touch" }, "Made files" },
        { { "chmod" }, "Changed file permissions" },
        { { "git clone" }, "Copied a repository" },
        { { "git checkout", "git switch", "git branch", "git merge", "git rebase", "git stash", "git reset",
              "git restore" },
            "Worked with git" },
        { { "which", "command -v" }, "Checked what's installed" },
        { { "kill", "pkill", "killall", "lsof", "ps" }, "Checked running programs" },
        { { "sleep" }, "Waited" },
        { { "unzip", "tar", "zip" }, "Unpacked files" },
    };
    for (const CommandGroup& group : last) {
        if (matchesAny(lowered, group.entries))
            return QString::fromLatin1(group.title);
    }
    // No table matched; command then titles the segment itself.
    return std::nullopt;
}

} // namespace

QString command(const QString& line)
{
    const QString unwrapped = unwrap(line);
    // The whole unwrapped text is the default, used when every segment is empty or a cd.
    QString segment = unwrapped;
    for (const QString& candidate : commandSegments(unwrapped)) {
        if (!candidate.isEmpty() && !candidate.startsWith(QLatin1String("cd "))
            && candidate != QLatin1String("cd")) {
            segment = candidate;
            break;
        }
    }
    // The lower-cased copy is used only for matching; a literal title keeps the original case.
    if (const auto title = groupTitle(segment.toLower()))
        return *title;
    static const QRegularExpression awkward(QStringLiteral(R"(["'`$<>(){}*\\])"));
    // Short plain segments are shown whole, so "git push" gives "Ran git push". A segment over 28
    // characters, or one with quotes, $, redirections, brackets, * or a backslash, is shortened by
    // program.
    if (Text::characterCount(segment) <= 28 && !segment.contains(awkward))
        return QStringLiteral("Ran ") + segment;
    return QStringLiteral("Ran ") + program(segment);
}

QString program(const QString& segment)
{
    static const QRegularExpression space = Text::pattern(R"(\s+)");
    QStringList tokens = segment.split(space, Qt::SkipEmptyParts);
    static const QStringList prefixes { QStringLiteral("env"), QStringLiteral("sudo"), QStringLiteral("exec"),
        QStringLiteral("time"), QStringLiteral("nohup"), QStringLiteral("npx"), QStringLiteral("bunx") };
    // Leading VAR=value assignments and runner words are dropped, so "sudo FOO=1 npx prisma
    // migrate dev" reduces to "prisma migrate dev …".
    while (!tokens.isEmpty() && (tokens.front().contains(u'=') || prefixes.contains(tokens.front())))
        tokens.removeFirst();
    // The segment was only runner words or assignments.
    if (tokens.isEmpty())
        return QStringLiteral("a command");
    // A program given by path is shown by its file name: "/usr/local/bin/node" gives "node".
    QString program = name(tokens.front());
    // A name over 24 characters is cut to 22 characters plus the ellipsis.
    if (Text::characterCount(program) > 24)
        program = Text::firstCharacters(program, 22) + Text::ellipsis;
    static const QRegularExpression subcommand(QStringLiteral("^[a-z][a-z0-9:-]*$"));
    // The second token is kept only when it looks like a lower-case subcommand of at most 14
    // characters, so "migrate" stays while "--name" and "src/app.ts" don't.
    if (tokens.size() > 1 && tokens[1].size() <= 14 && subcommand.match(tokens[1]).hasMatch())
        return program + u' ' + tokens[1];
    return program;
}

QString words(const QString& identifier)
{
    QString spaced;
    const QList<uint> scalars = identifier.toUcs4();
    for (qsizetype index = 0; index < scalars.size(); ++index) {
        const char32_t scalar = scalars[index];
        // _, -, . and / each become a space.
        if (scalar == U'_' || scalar == U'-' || scalar == U'.' || scalar == U'/') {
            spaced += u' ';
            continue;
        }
        // A space goes before an upper-case letter that follows a lower-case letter or a digit, so
        // runs of capitals stay together: "getV2Data" becomes "get V2 Data".
        if (QChar::isUpper(scalar) && index > 0
            && (QChar::isLower(scalars[index - 1]) || QChar::isNumber(scalars[index - 1])))
            spaced += u' ';
        spaced += QString::fromUcs4(&scalar, 1);
    }
    // The text is split on spaces with empty pieces skipped, so doubled separators leave no blank
    // words.
    QStringList pieces = Text::collapse(spaced).split(u' ', Qt::SkipEmptyParts);
    for (QString& piece : pieces) {
        const QList<uint> letters = piece.toUcs4();
        // A piece of two or more scalars, all capitals or digits, keeps its case, so "V2" and "ID"
        // stay while "Data" becomes "data" and a lone "A" becomes "a".
        const bool abbreviation = letters.size() >= 2
            && std::all_of(letters.begin(), letters.end(),
                [](uint c) { return QChar::isUpper(char32_t(c)) || QChar::isNumber(char32_t(c)); });
        if (!abbreviation)
            piece = piece.toLower();
    }
    return pieces.join(u' ');
}

QString tool(const QString& toolName, const std::optional<QString>& givenServer)
{
    QString name = toolName;
    std::optional<QString> server = givenServer;
    // For "mcp__git_hub__create_issue", the server part is "git_hub" and the tool part is
    // "create_issue".
    if (name.startsWith(QLatin1String("mcp__"))) {
        const QStringList parts = name.mid(5).split(QStringLiteral("__"));
        // With no "__" after the prefix, the text is only a tool name and any given server is
        // kept.
        if (parts.size() == 1) {
            name = parts.front();
        } else {
            // A server passed in wins over the one embedded in the name.
            if (!server)
                server = parts.front();
            // Further "__" parts join with spaces: "mcp__s__a__b" names the tool "a b".
            name = parts.mid(1).join(u' ');
        }
    }
    const QString toolWords = words(name);
    const QString serverWords = server ? words(*server) : QString();
    if (!serverWords.isEmpty()) {
        // Only the first letter of the server is raised, so the example above gives "Used Git hub:
        // create issue".
        const QString label = serverWords.left(1).toUpper() + serverWords.mid(1);
        return toolWords.isEmpty() ? QStringLiteral("Used ") + label
                                   : QStringLiteral("Used ") + label + QStringLiteral(": ") + toolWords;
    }
    return toolWords.isEmpty() ? QStringLiteral("Used a tool") : QStringLiteral("Used ") + toolWords;
}

QString search(const std::optional<QString>& query)
{
    const QString text = query ? query->trimmed() : QString();
    static const QRegularExpression special(QStringLiteral(R"([\\^$\[\](){}|*+?])"));
    // Blank queries, ones holding regex metacharacters, and ones of 41 characters or more all give
    // the generic title.
    if (text.isEmpty() || text.contains(special) || Text::characterCount(text) >= 41)
        return QStringLiteral("Searched the code");
    // A query of six or more words is passed through Text::clip with 5; shorter ones are shown
    // whole in curly quotes.
    const QString shown = Text::wordCount(text) >= 6 ? Text::clip(text, 5) : text;
    return QStringLiteral("Searched for \u201C") + shown + QStringLiteral("\u201D");
}

QString glob(const std::optional<QString>& pattern)
{
    const QString text = pattern ? pattern->trimmed() : QString();
    if (text.isEmpty())
        return QStringLiteral("Looked for files");
    const QString last = name(text);
    static const QRegularExpression wild(QStringLiteral(R"([*?{\[])"));
    // A pattern with no wildcard names a file: "docs/README.md" gives "Looked for README.md".
    if (!last.contains(wild))
        return QStringLiteral("Looked for ") + last;
    static const QRegularExpression extension(QStringLiteral(R"(^\*\.([A-Za-z0-9]{1,8})$)"));
    // A pattern is named by its extension only when it is exactly "*." followed by 1 to 8 letters
    // or digits; "*.{ts,tsx}" falls to the generic title.
    if (const auto match = extension.match(last); match.hasMatch())
        return QStringLiteral("Looked for .") + match.captured(1) + QStringLiteral(" files");
    return QStringLiteral("Looked for files");
}

QList<QString> files(const QString& read)
{
    static const QStringList readers { QStringLiteral("cat"), QStringLiteral("sed"), QStringLiteral("head"),
        QStringLiteral("tail"), QStringLiteral("nl"), QStringLiteral("less"), QStringLiteral("wc"),
        QStringLiteral("file"), QStringLiteral("stat") };
    static const QRegularExpression space = Text::pattern(R"(\s+)");
    QList<QString> found;
    // Each segment of the unwrapped command is read on its own, so "cat a.txt; head b.md" finds
    // both files.
    for (const QString& segment : commandSegments(unwrap(read))) {
        QStringList tokens = segment.split(space, Qt::SkipEmptyParts);
        for (QString& token : tokens) {
            // Quotes are stripped from both ends of each token before any test, so "'src/a.c'"
            // counts as src/a.c.
            while (!token.isEmpty() && (token.front() == u'"' || token.front() == u'\''))
                token.remove(0, 1);
            while (!token.isEmpty() && (token.back() == u'"' || token.back() == u'\''))
                token.chop(1);
        }
        // The first token must be exactly one of the readers, so a segment led by "sudo" or "rg"
        // contributes nothing.
        if (tokens.isEmpty() || !readers.contains(tokens.front()))
            continue;
        for (const QString& token : tokens.mid(1)) {
            // Options, globs, redirections, tokens with neither a dot nor a slash, /dev paths and
            // repeats are skipped. In "sed -n 1,80p src/main.cpp", only "src/main.cpp" is kept.
            if (token.startsWith(u'-') || token.contains(u'*') || token.contains(u'>')
                || (!token.contains(u'.') && !token.contains(u'/'))
                || token.startsWith(QLatin1String("/dev/")) || found.contains(token))
                continue;
            found.append(token);
        }
    }
    return found;
}

QString edits(const QList<std::pair<QString, QString>>& changes)
{
    if (changes.isEmpty())
        return QStringLiteral("Edited files");
    const auto every = [&](const char* kind) {
        return std::all_of(changes.begin(), changes.end(),
            [&](const auto& change) { return change.second == QLatin1String(kind); });
    };
    // The verb is Created only when every kind is "add" and Deleted only when every kind is
    // "delete"; any mix reads as Edited.
    const QString verb = every("add") ? QStringLiteral("Created")
        : every("delete")             ? QStringLiteral("Deleted")
                                      : QStringLiteral("Edited");
    // A single change is named by its file: ("src/a.ts", "update") gives "Edited a.ts"; three
    // all-add changes give "Created 3 files".
    if (changes.size() == 1)
        return verb + u' ' + name(changes.front().first);
    return verb + u' ' + QString::number(changes.size()) + QStringLiteral(" files");
}

bool isLooking(const QString& title)
{
    // These must equal, character for character, the titles groupTitle returns; renaming one there
    // needs the same change here.
    return title == QLatin1String("Looked around") || title == QLatin1String("Read files")
        || title == QLatin1String("Searched the code") || title == QLatin1String("Checked git");
}

namespace {

bool readsAsProse(const QString& line)
{
    // Any of these marks (brackets, escaped newlines, stack-frame indents, hex, comparisons,
    // assignments, scopes or URLs) makes a line read as code.
    static const char* const marks[] = { "{", "}", "[", "]", "\\n", "    at ", "Traceback", "node:internal",
        "0x", "<", ">", "=", "::", "://" };
    for (const char* mark : marks) {
        if (line.contains(QLatin1String(mark)))
            return false;
    }
    // Lines that start "at " read as trace frames, whatever their case.
    if (line.toLower().startsWith(QLatin1String("at ")))
        return false;
    // These reject exception names such as "TypeError: …", paths with at least two slashes such as
    // "/usr/lib/x", and upper-case codes of five or more characters such as "ENOENT".
    static const QRegularExpression exceptionType = Text::pattern(R"(^[A-Za-z.]+(Error|Exception)\b)");
    static const QRegularExpression path = Text::pattern(R"((?:^|[\s'"(])(?:~|\.\.|\.)?/\S+/)");
    static const QRegularExpression code = Text::pattern(R"(\b[A-Z][A-Z0-9_]{4,}\b)");
    if (exceptionType.match(line).hasMatch() || path.match(line).hasMatch() || code.match(line).hasMatch())
        return false;
    qsizetype all = 0;
    qsizetype plain = 0;
    for (const char32_t scalar : line.toUcs4()) {
        ++all;
        if (scalar == U' ' || QChar::isLetter(scalar))
            ++plain;
    }
    // At least 70% of the scalars must be letters or spaces. "Port 3000 is already in use" has 23
    // of 27, about 0.85, so it reads as prose.
    return plain >= 0.7 * double(all);
}

} // namespace

std::optional<QString> plainProblem(const QString& text)
{
    QString line;
    // The first non-blank line is kept; if every line is blank, line ends empty and nothing is
    // returned.
    for (const QString& candidate : text.split(QLatin1Char('\n'))) {
        line = candidate.trimmed();
        if (!line.isEmpty())
            break;
    }
    line.remove(QLatin1Char('`'));
    // Prefixes are stripped in this order, so "error: warning: x" becomes "x", while "warning:
    // error: x" only loses "warning:".
    for (const char* prefix : { "error:", "fatal:", "warning:" }) {
        if (line.toLower().startsWith(QLatin1String(prefix)))
            line = line.mid(qsizetype(qstrlen(prefix))).trimmed();
    }
    // The line must be non-empty, at most 20 words and at most 160 characters before the prose
    // test runs.
    if (line.isEmpty() || Text::wordCount(line) > 20 || Text::characterCount(line) > 160)
        return std::nullopt;
    if (!readsAsProse(line))
        return std::nullopt;
    return line;
}

} // namespace qh::StepText
