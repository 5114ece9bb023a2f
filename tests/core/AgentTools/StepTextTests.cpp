/*
 * Checks StepText, which rewrites what an agent did into short past-tense phrases for a person. It
 * covers shell commands, tool names, searches, globs, file changes and paths relative to the run
 * folder, and it pulls plain sentences out of error output. Commands are first unwrapped from
 * shell -c wrappers, then classified by program and subcommand, falling back to "Ran <program>".
 * The last test checks the MCP config that AgentToolServer hands to Claude Code for its endpoint
 * URL.
 */
#include "AgentTools/AgentToolServer.h"
#include "AgentTools/StepText.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// One input and the phrase or word form expected for it.
struct StepTextRow {
    const char* input;
    const char* expected;
};

// The rows show that a leading cd … && is skipped but a lone cd is not. A shell -lc wrapper is
// looked through. sed -i counts as writing while sed -n counts as reading, and cat with a redirect
// counts as writing. Commands chained with ';' that mix programs read as "Looked around". An
// unknown program keeps its name, plus its subcommand when it has one.
TEST(StepTextTests, CommandsReadAsWhatTheyDo)
{
    const StepTextRow rows[] = {
        { "cd app && npm test", "Ran the tests" },
        { "cd app", "Ran cd app" },
        { "/bin/zsh -lc \"npm run build\"", "Built the project" },
        { "bash -lc 'git status'", "Checked git" },
        { "yarn", "Installed packages" },
        { "yarn test", "Ran the tests" },
        { "yarn build", "Built the project" },
        { "cat > notes.txt", "Wrote to files" },
        { "cat notes.txt", "Read files" },
        { "echo hi", "Wrote to files" },
        { "make test", "Ran the tests" },
        { "make", "Built the project" },
        { "python3 --version", "Checked what's installed" },
        { "npx create-vite app", "Set up the project" },
        { "rg -n foo src | head", "Searched the code" },
        { "ls -la; cat a.txt", "Looked around" },
        { "./scripts/check.sh", "Ran ./scripts/check.sh" },
        { "FOO=1 ./node_modules/.bin/prisma migrate dev", "Ran prisma migrate" },
        { "env", "Ran env" },
        { "git push origin main --force-with-lease", "Ran git push" },
        { "sed -i s/a/b/ x.txt", "Wrote to files" },
        { "sed -n 1,40p src/app.js", "Read files" },
    };
    for (const StepTextRow& row : rows) {
        SCOPED_TRACE(row.input);
        // Each input is compared with one whole phrase.
        EXPECT_EQ(StepText::command(QString::fromUtf8(row.input)), QString::fromUtf8(row.expected));
    }
}

// program() skips env assignments, sudo and npx; env with nothing after its assignments gives "a
// command". A 30-character name is cut to its first 22 characters plus an ellipsis. A second word
// is kept as the subcommand ("migrate") but dropped when it is 16 characters long or capitalised.
TEST(StepTextTests, ProgramsAndUnwrapping)
{
    EXPECT_EQ(StepText::program(QStringLiteral("env X=1")), QStringLiteral("a command"));
    EXPECT_EQ(StepText::program(QStringLiteral("sudo npx prisma migrate")), QStringLiteral("prisma migrate"));
    EXPECT_EQ(StepText::program(QStringLiteral("abcdefghijklmnopqrstuvwxyz1234")),
        QStringLiteral("abcdefghijklmnopqrstuv\u2026"));
    EXPECT_EQ(StepText::program(QStringLiteral("tool fifteen-chars-xx")), QStringLiteral("tool"));
    EXPECT_EQ(StepText::program(QStringLiteral("tool Build")), QStringLiteral("tool"));

    EXPECT_EQ(StepText::unwrap(QStringLiteral("/bin/bash -lc \"echo \\\"a\\\\b\\\"\"")),
        QStringLiteral("echo \"a\\b\""));
    EXPECT_EQ(StepText::unwrap(QStringLiteral("sh -c 'echo \\\"x'")), QStringLiteral("echo \\\"x"));
    EXPECT_EQ(StepText::unwrap(QStringLiteral("  sh -c \"unclosed  ")), QStringLiteral("\"unclosed"));
    EXPECT_EQ(StepText::unwrap(QStringLiteral("npm test")), QStringLiteral("npm test"));
}

// words() splits camelCase and underscores into lower-case words. An all-caps run after a
// lower-case word stays joined ("getAPIKey" becomes "get apikey"), while a word that is all caps
// on its own is left as is.
TEST(StepTextTests, WordsToolsSearchesAndGlobs)
{
    const StepTextRow wordRows[] = {
        { "readFile", "read file" },
        { "list_dir", "list dir" },
        { "getAPIKey", "get apikey" },
        { "HTTP2", "HTTP2" },
        { "", "" },
    };
    for (const StepTextRow& row : wordRows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(StepText::words(QString::fromUtf8(row.input)), QString::fromUtf8(row.expected));
    }
    // An mcp__server__tool name becomes "Used Server: tool words", with the server capitalised.
    // When the server is passed separately, the name is used as the tool. A bare "mcp__" falls
    // back to "Used a tool".
    EXPECT_EQ(StepText::tool(QStringLiteral("mcp__github__create_issue")),
        QStringLiteral("Used Github: create issue"));
    EXPECT_EQ(StepText::tool(QStringLiteral("WebFetch")), QStringLiteral("Used web fetch"));
    EXPECT_EQ(StepText::tool(QStringLiteral("mcp__")), QStringLiteral("Used a tool"));
    EXPECT_EQ(StepText::tool(QStringLiteral("list_files"), QStringLiteral("my_server")),
        QStringLiteral("Used My server: list files"));

    // A search is trimmed and quoted. Regex characters, or a length over 40 (41 vs 40 characters
    // here), give the generic phrase. Past five words the quote is cut to the first five.
    EXPECT_EQ(
        StepText::search(QStringLiteral("  foo bar  ")), QStringLiteral("Searched for \u201Cfoo bar\u201D"));
    EXPECT_EQ(StepText::search(QStringLiteral("foo.*bar")), QStringLiteral("Searched the code"));
    EXPECT_EQ(StepText::search(QString(41, u'a')), QStringLiteral("Searched the code"));
    EXPECT_EQ(StepText::search(QString(40, u'a')),
        QStringLiteral("Searched for \u201C") + QString(40, u'a') + u'\u201D');
    EXPECT_EQ(StepText::search(QStringLiteral("one two three four five six")),
        QStringLiteral("Searched for \u201Cone two three four five\u201D"));
    EXPECT_EQ(StepText::search(std::nullopt), QStringLiteral("Searched the code"));

    // A glob is named by its extension, or by the whole name when it has no wildcard. Brace sets
    // and blank globs fall back to "Looked for files".
    EXPECT_EQ(StepText::glob(QStringLiteral("src/**/*.ts")), QStringLiteral("Looked for .ts files"));
    EXPECT_EQ(StepText::glob(QStringLiteral("*.{ts,tsx}")), QStringLiteral("Looked for files"));
    EXPECT_EQ(StepText::glob(QStringLiteral("README.md")), QStringLiteral("Looked for README.md"));
    EXPECT_EQ(StepText::glob(QStringLiteral(" ")), QStringLiteral("Looked for files"));
}

// files() collects file arguments, including redirect targets, drops duplicates and strips quotes.
// The last command yields none: README, /dev/null, the glob, the flag and an argument of npm are
// all left out.
TEST(StepTextTests, FilesReadEditsAndPaths)
{
    EXPECT_EQ(StepText::files(QStringLiteral("sed -n 1,40p src/app.js | head -5")),
        QList<QString> { "src/app.js" });
    EXPECT_EQ(StepText::files(QStringLiteral("cat a.txt a.txt >b.txt")), QList<QString> { "a.txt" });
    EXPECT_EQ(StepText::files(QStringLiteral("cat 'notes/x.md' > out.txt")),
        (QList<QString> { "notes/x.md", "out.txt" }));
    EXPECT_EQ(
        StepText::files(QStringLiteral("cat README /dev/null *.md -n; npm test a.js")), QList<QString> {});

    using Change = std::pair<QString, QString>;
    // A single added file reads "Created <name>". Any mix of changes reads "Edited N files", only
    // deletions read "Deleted N files", and an empty list reads "Edited files".
    EXPECT_EQ(StepText::edits({ Change { "site/index.html", "add" } }), QStringLiteral("Created index.html"));
    EXPECT_EQ(StepText::edits({ Change { "a", "add" }, Change { "b", "delete" } }),
        QStringLiteral("Edited 2 files"));
    EXPECT_EQ(StepText::edits({ Change { "a", "delete" }, Change { "b", "delete" } }),
        QStringLiteral("Deleted 2 files"));
    EXPECT_EQ(StepText::edits({}), QStringLiteral("Edited files"));

    // A /private prefix on either the path or the folder still matches. A path equal to the
    // folder, or one that merely shares its text prefix ("/tmp/runner"), comes back unchanged.
    EXPECT_EQ(
        StepText::relative(QStringLiteral("/private/tmp/run/a.txt"), QStringLiteral("/tmp/run")), "a.txt");
    EXPECT_EQ(
        StepText::relative(QStringLiteral("/tmp/run/a.txt"), QStringLiteral("/private/tmp/run/")), "a.txt");
    EXPECT_EQ(StepText::relative(QStringLiteral("/tmp/run"), QStringLiteral("/tmp/run")), "/tmp/run");
    EXPECT_EQ(
        StepText::relative(QStringLiteral("/tmp/runner/a"), QStringLiteral("/tmp/run")), "/tmp/runner/a");
    // name() ignores a trailing slash, and the root path stays "/".
    EXPECT_EQ(StepText::name(QStringLiteral("site/css/")), "css");
    EXPECT_EQ(StepText::name(QStringLiteral("/")), "/");
}

// plainProblem keeps the first non-empty line, removes "error:" and "fatal:" prefixes and
// backticks, and gives nothing for text that reads like code rather than a sentence. That covers
// type names, paths, error codes, stack frames, empty text, 21 words, and mostly numbers.
TEST(StepTextTests, PlainProblemsKeepOnlySentences)
{
    EXPECT_EQ(
        StepText::plainProblem(QStringLiteral("\n  error: Could not find the file you asked for\nmore")),
        QStringLiteral("Could not find the file you asked for"));
    EXPECT_EQ(StepText::plainProblem(QStringLiteral("error: fatal: `main` is gone")),
        QStringLiteral("main is gone"));
    const char* refused[] = {
        "TypeError: x is undefined",
        "cannot open /usr/local/lib/x/",
        "ENOENT: no such file",
        "    at Object.<anonymous> (index.js:1:1)",
        "at foo bar",
        "",
        "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
        "seventeen "
        "eighteen nineteen twenty twentyone",
        "1234 5678 9012 3456 ok",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StepText::plainProblem(QString::fromUtf8(text)), std::nullopt);
    }
}

// Matching is case-sensitive ("/Work" does not match "/work"), and a relative path is returned as
// given.
TEST(StepText, RelativeRemovesTheFolderWithOrWithoutPrivate)
{
    const struct {
        const char* path;
        const char* folder;
        const char* relative;
    } cases[] = {
        { "/work/site/src/app.js", "/work/site", "src/app.js" },
        { "/work/site/src/app.js", "/work/site/", "src/app.js" },
        { "/private/work/site/index.html", "/work/site", "index.html" },
        { "/private/tmp/w/index.html", "/tmp/w", "index.html" },
        { "/tmp/w/a/b.txt", "/private/tmp/w", "a/b.txt" },
        { "/work/site2/index.html", "/work/site", "/work/site2/index.html" },
        { "/work/site", "/work/site", "/work/site" },
        { "/Work/site/index.html", "/work/site", "/Work/site/index.html" },
        { "site/index.html", "/work/site", "site/index.html" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepText::relative(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.relative)
            << c.path;
}

// Text with symbols such as "=" is refused as well, and a capitalised "Error:" prefix is stripped
// just like "error:".
TEST(StepText, PlainProblemKeepsOnlySentencesForAPerson)
{
    const struct {
        const char* text;
        std::optional<QString> problem;
    } cases[] = {
        { "error: Could not find the file you asked for",
            QStringLiteral("Could not find the file you asked for") },
        { "\n  Error: fatal: `git` is missing here\nsecond", QStringLiteral("git is missing here") },
        { "TypeError: x is undefined", std::nullopt },
        { "cannot open /usr/local/lib/x/ for you", std::nullopt },
        { "ENOENT: no such file", std::nullopt },
        { "    at Object.run (index.js:1:2)", std::nullopt },
        { "value = 3 was wrong", std::nullopt },
        { "1234 5678 90 12 34", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepText::plainProblem(QString::fromUtf8(c.text)), c.problem) << c.text;
}

// Expects compact JSON with one HTTP server entry whose url is the endpoint exactly as passed.
TEST(AgentToolServer, ClaudeConfigNamesTheEndpoint)
{
    EXPECT_EQ(AgentToolServer::claudeConfig(QUrl(QStringLiteral("http://127.0.0.1:4100/mcp/abc"))),
        QStringLiteral(
            R"({"mcpServers":{"quillhaven":{"type":"http","url":"http://127.0.0.1:4100/mcp/abc"}}})"));
}

} // namespace
} // namespace qh
