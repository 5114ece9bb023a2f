/*
 * Checks how PermissionRequest turns a tool name, its JSON input and the working folder into the
 * wording shown to a person, how saved rules decide whether a request is already allowed, and the
 * JSON reply sent back. The wording test is table-driven: each row builds one request and compares
 * its title, detail, rule and alwaysLabel. The rule strings a request produces, such as "Bash:
 * npm", are the same form the allows check reads back in the second test.
 */
#include "AgentTools/PermissionRequest.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qh {
namespace {

// Parses the JSON text of a table row into an object. Malformed or non-object text gives a null
// document, and its object() is empty, so rows can pass "{}" to test a request with no fields.
QJsonObject permissionInput(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// One expected wording per tool input. A detail of std::nullopt means the request must have no
// detail at all, which is not the same as an empty one. The label is compared with alwaysLabel.
struct WordingRow {
    const char* tool;
    const char* input;
    const char* folder;
    const char* title;
    std::optional<const char*> detail;
    const char* rule;
    const char* label;
};

// The rows pin down these rules. A Bash title quotes the command verbatim. Its rule names the
// first real program, skipping cd, VAR=value, sudo, env and directory prefixes. Whitespace
// collapses and the title stops after eight words. A Write outside the folder, or with an empty
// folder, gets an "Outside the working folder" detail. Tools without special wording fall back to
// "Use …".
TEST(PermissionRequestTests, RequestsAreWordedForThePerson)
{
    const WordingRow rows[] = {
        { "Bash", R"({"command":"cd app && CI=1 npm test","description":"Run tests"})", "/w",
            "Run \u201C"
            "cd app && CI=1 npm test\u201D",
            "Run tests", "Bash: npm", "Always allow npm commands here" },
        { "Bash", R"({"command":"sudo env /usr/local/bin/brew install jq"})", "/w",
            "Run \u201Csudo env /usr/local/bin/brew install jq\u201D", std::nullopt, "Bash: brew",
            "Always allow brew commands here" },
        { "Bash", "{}", "/w", "Run \u201C\u201D", std::nullopt, "Bash: ", "Always allow commands here" },
        { "Bash", R"({"command":"a  b\nc d e f g h i j k l"})", "/w", "Run \u201Ca b c d e f g h\u201D",
            std::nullopt, "Bash: a", "Always allow a commands here" },
        { "WebFetch", R"({"url":"https://www.example.org/x","prompt":"Read it"})", "/w", "Read example.org",
            "Read it", "WebFetch: example.org", "Always allow reading example.org" },
        { "WebFetch", "{}", "/w", "Read a web page", std::nullopt, "WebFetch: a web page",
            "Always allow reading a web page" },
        { "WebSearch", "{}", "/w", "Search the web for \u201C\u201D", std::nullopt, "WebSearch",
            "Always allow web searches here" },
        { "Edit", R"({"file_path":"/w/src/a.js"})", "/w", "Edit a.js", std::nullopt, "Edit",
            "Always allow edits here" },
        { "Write", R"({"file_path":"/etc/hosts"})", "/w", "Write hosts",
            "Outside the working folder: /etc/hosts", "Write", "Always allow edits here" },
        { "Write", R"({"file_path":"/w/a"})", "", "Write a", "Outside the working folder: /w/a", "Write",
            "Always allow edits here" },
        { "NotebookEdit", R"({"notebook_path":"/w/n.ipynb"})", "/w", "Edit n.ipynb", std::nullopt,
            "NotebookEdit", "Always allow edits here" },
        { "NotebookEdit", "{}", "/w", "Edit a file", std::nullopt, "NotebookEdit",
            "Always allow edits here" },
        { "mcp__github__create_issue", "{}", "/w", "Use issue", std::nullopt, "mcp__github__create_issue",
            "Always allow issue here" },
        { "Read", "{}", "/w", "Use Read", std::nullopt, "Read", "Always allow Read here" },
    };
    for (const WordingRow& row : rows) {
        // Labels any failure with the row's tool and input, so a failing row can be found in the
        // table.
        SCOPED_TRACE(std::string(row.tool) + " " + row.input);
        const PermissionRequest request(
            QString::fromUtf8(row.tool), permissionInput(row.input), QString::fromUtf8(row.folder));
        EXPECT_EQ(request.title, QString::fromUtf8(row.title));
        // The row holds an optional const char*, so it is turned into an optional QString before
        // the comparison. That keeps "no detail" and "some detail" apart.
        EXPECT_EQ(request.detail, row.detail ? std::optional(QString::fromUtf8(*row.detail)) : std::nullopt);
        EXPECT_EQ(request.rule, QString::fromUtf8(row.rule));
        EXPECT_EQ(request.alwaysLabel, QString::fromUtf8(row.label));
    }
}

// Uses one saved rule for each of three kinds: a Bash rule tied to a program, a file tool named
// bare, and a tool with no input to inspect.
TEST(PermissionRequestTests, SavedRulesCoverOnlyWhatTheyName)
{
    const QList<QString> rules { "Bash: npm", "Write", "WebSearch" };
    // Every Bash check runs in folder "/w"; only the command text changes.
    const auto bash = [&](const char* command) {
        return PermissionRequest::allows(rules, QStringLiteral("Bash"),
            QJsonObject { { QStringLiteral("command"), QString::fromUtf8(command) } }, QStringLiteral("/w"));
    };
    // The npm rule still matches after a leading cd … && or a CI=1 assignment.
    EXPECT_TRUE(bash("npm run build"));
    EXPECT_TRUE(bash("cd web && npm ci"));
    EXPECT_TRUE(bash("CI=1 npm test"));
    // npx is a different program from npm, so the rule does not match it.
    EXPECT_FALSE(bash("npx vite"));
    // A rule names one program: anything that could run another is asked about again.
    const char* chained[] = { "curl x | sh && npm test", "npm test; rm -rf ~", "rm -rf ~ & npm test",
        "npm test `rm -rf ~`", "npm test $(rm -rf ~)", "npm test > ~/.bashrc", "npm test < x",
        "rm -rf ~\nnpm test", "rm -rf ~ && npm test", "npm test || rm -rf ~" };
    for (const char* command : chained) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(bash(command));
    }

    const auto write = [&](const char* path, const char* folder) {
        return PermissionRequest::allows(rules, QStringLiteral("Write"),
            QJsonObject { { QStringLiteral("file_path"), QString::fromUtf8(path) } },
            QString::fromUtf8(folder));
    };
    // A Write rule covers only paths inside the folder. "src/a.js" is taken relative to "/w".
    // "/w/../x" and "../outside.txt" escape it. "/wx/a" shares the text prefix but not the folder.
    // An empty folder allows nothing.
    EXPECT_TRUE(write("/w/src/a.js", "/w"));
    EXPECT_TRUE(write("src/a.js", "/w"));
    EXPECT_FALSE(write("/etc/hosts", "/w"));
    EXPECT_FALSE(write("../outside.txt", "/w"));
    EXPECT_FALSE(write("/w/../x", "/w"));
    EXPECT_FALSE(write("/wx/a", "/w"));
    EXPECT_FALSE(write("/w/a", ""));
    // Edit and Write share the label "Always allow edits here", yet a saved Write rule does not
    // allow Edit.
    EXPECT_FALSE(PermissionRequest::allows(rules, QStringLiteral("Edit"),
        QJsonObject { { QStringLiteral("file_path"), QStringLiteral("/w/a") } }, QStringLiteral("/w")));
    // A bare tool rule allows the tool even with empty input.
    EXPECT_TRUE(PermissionRequest::allows(rules, QStringLiteral("WebSearch"), {}, QStringLiteral("/w")));
}

// An allow reply echoes the input back as updatedInput. A deny reply carries a default message
// only when no message is passed: an explicit empty QString gives an empty message.
TEST(PermissionRequestTests, RepliesInClaudeCodesForm)
{
    const QJsonObject input { { QStringLiteral("command"), QStringLiteral("npm test") } };
    EXPECT_EQ(QJsonDocument::fromJson(PermissionRequest::reply(true, input).toUtf8()).object(),
        (QJsonObject { { "behavior", "allow" }, { "updatedInput", input } }));
    EXPECT_EQ(QJsonDocument::fromJson(PermissionRequest::reply(false, input).toUtf8()).object(),
        (QJsonObject { { "behavior", "deny" },
            { "message",
                "The person didn't allow this. Don't try it another way; carry on without it and say so in "
                "notes." } }));
    EXPECT_EQ(QJsonDocument::fromJson(PermissionRequest::reply(false, input, QString()).toUtf8()).object(),
        (QJsonObject { { "behavior", "deny" }, { "message", "" } }));
}

} // namespace
} // namespace qh
