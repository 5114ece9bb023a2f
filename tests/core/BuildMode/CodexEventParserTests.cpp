/*
 * Tests CodexEventParser, which turns JSON event lines of thread, item, turn and error types into
 * build events, rendered as short strings by test::eventLines. The first test runs each line
 * through a new parser, so every row pins down one mapping with no earlier state. The second test
 * feeds a whole turn through one parser to show that the final report is read from the last agent
 * message and also kept in result().
 */
#include "BuildEventText.h"
#include "BuildMode/CodexEventParser.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

const QDateTime codexNow = QDateTime::fromSecsSinceEpoch(1'700'000'000);

// Joins the rendered events of all lines in order, using the same fixed time for each.
QStringList codexFeed(CodexEventParser& parser, const QStringList& lines)
{
    QStringList events;
    for (const QString& line : lines)
        events += test::eventLines(parser.parse(line, codexNow));
    return events;
}

// One table row: a label for the trace, the single input line and the exact event strings it must
// give.
struct CodexRow {
    const char* name;
    const char* line;
    QStringList expected;
};

TEST(CodexEventParserTests, LinesBecomeEvents)
{
    const CodexRow rows[] = {
        { "thread without id", R"({"type":"thread.started"})", {} },
        { "thread", R"({"type":"thread.started","thread_id":"th"})", { "session th" } },
        { "not an object", "[]", {} },
        { "started message",
            R"({"type":"item.started","item":{"id":"m","type":"agent_message","text":"Hi there"}})", {} },
        { "reasoning",
            R"({"type":"item.updated","item":{"type":"reasoning","text":" Looking at the layout first. Then"}})",
            { "activity Looking at the layout first" } },
        { "looking command exit 1",
            R"({"type":"item.completed","item":{"id":"c1","type":"command_execution","command":"/bin/bash -lc 'rg foo'","exit_code":1}})",
            { "step c1 command ok Searched the code" } },
        { "test exit 1",
            R"({"type":"item.completed","item":{"id":"c2","type":"command_execution","command":"npm test","exit_code":1,"status":"completed"}})",
            { "step c2 command failed Ran the tests" } },
        { "exit 2",
            R"({"type":"item.completed","item":{"id":"c3","type":"command_execution","command":"ls","exit_code":2}})",
            { "step c3 command failed Looked around" } },
        { "running command",
            R"({"type":"item.started","item":{"id":"c4","type":"command_execution","command":"ls"}})",
            { "step c4 command running Looked around" } },
        { "declined started",
            R"({"type":"item.started","item":{"id":"c5","type":"command_execution","command":"ls","status":"declined"}})",
            { "step c5 command running Looked around" } },
        { "declined completed",
            R"({"type":"item.completed","item":{"id":"c5","type":"command_execution","command":"ls","status":"declined"}})",
            { "step c5 command failed Looked around" } },
        { "failed started",
            R"({"type":"item.started","item":{"id":"c6","type":"command_execution","status":"failed"}})",
            { "step c6 command failed Ran " } },
        { "file change without changes",
            R"({"type":"item.completed","item":{"id":"f","type":"file_change"}})",
            { "step f edit ok Edited files" } },
        { "created file",
            R"({"type":"item.completed","item":{"id":"f2","type":"file_change","changes":[{"path":"/w/site/index.html","kind":"add"}]}})",
            { "step f2 edit ok Created index.html" } },
        { "todo list",
            R"({"type":"item.updated","item":{"type":"todo_list","items":[{"text":"a","completed":true},{"text":"b"},{"text":"c"}]}})",
            { "step plan plan ok 1 of 3 planned steps done", "activity b" } },
        { "todo list all done",
            R"({"type":"item.updated","item":{"type":"todo_list","items":[{"text":"a","completed":true}]}})",
            { "step plan plan ok 1 of 1 planned steps done" } },
        { "web search",
            R"({"type":"item.started","item":{"id":"s","type":"web_search","query":"a b c d e f g"}})",
            { "step s web running Searched the web for \u201Ca b c d e f\u201D" } },
        { "empty web search", R"({"type":"item.completed","item":{"id":"s","type":"web_search"}})",
            { "step s web ok Searched the web" } },
        { "own tool",
            R"({"type":"item.completed","item":{"id":"t","type":"mcp_tool_call","server":"quillhaven","tool":"show_page","arguments":{"page":"a.html"}}})",
            { "step t look ok Put a.html on the card" } },
        { "own server, unknown tool",
            R"({"type":"item.completed","item":{"id":"t","type":"mcp_tool_call","server":"quillhaven","tool":"do_it"}})",
            { "step t other ok Used Quillhaven: do it" } },
        { "error item",
            R"({"type":"item.completed","item":{"id":"e","type":"error","message":"error: The model refused the request"}})",
            { "step e problem failed The model refused the request" } },
        { "reconnecting", R"({"type":"error","message":"RECONNECTING... 2/5"})",
            { "activity Reconnecting" } },
        { "stack trace", R"j({"type":"error","message":"TypeError: x\n    at foo (a.js:1)"})j",
            { "activity Ran into a problem" } },
        { "failed turn", R"({"type":"turn.failed","error":"plain"})",
            { "failed Codex couldn't finish this turn." } },
        { "failed turn message", R"({"type":"turn.failed","error":{"message":"Quota exceeded"}})",
            { "failed Quota exceeded" } },
        { "turn without message", R"({"type":"turn.completed"})",
            { "failed Codex finished without saying what it did." } },
    };
    for (const CodexRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new parser per row, so no row depends on what an earlier one left behind.
        CodexEventParser parser(QStringLiteral("/w"));
        EXPECT_EQ(codexFeed(parser, { QString::fromUtf8(row.line) }), row.expected);
    }
}

// The first message becomes a step titled with its first sentence. On turn.completed, the last
// message, a fenced json block, supplies the title and summary of the finished event.
TEST(CodexEventParserTests, TheReportComesFromTheLastMessage)
{
    CodexEventParser parser(QStringLiteral("/w"));
    EXPECT_EQ(
        codexFeed(parser,
            { R"({"type":"thread.started","thread_id":"th"})",
                R"({"type":"item.completed","item":{"id":"m1","type":"agent_message","text":"I will build it now. Then"}})",
                R"({"type":"item.completed","item":{"id":"m2","type":"agent_message","text":"```json\n{\"title\":\"Page\",\"summary\":\"Made a page\"}\n```"}})",
                R"({"type":"turn.completed"})" }),
        (QStringList {
            "session th", "step m1 message ok I will build it now", "finished Page | Made a page" }));
    // The parsed report stays available from result() after the turn has ended.
    ASSERT_TRUE(parser.result());
    EXPECT_EQ(parser.result()->summary, QStringLiteral("Made a page"));
}

} // namespace
} // namespace qh
