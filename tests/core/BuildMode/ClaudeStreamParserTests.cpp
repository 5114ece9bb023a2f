/*
 * Tests ClaudeStreamParser, which takes a streamed JSON output line by line and turns each line
 * into build events: a session id, activity text, steps for tool calls and their results, and one
 * final finished or failed event. The parser keeps state between lines, such as the open content
 * block, the tool calls waiting for results, the session id and the last text. For this reason
 * each test feeds its lines in order through one parser. The helpers below build the JSON lines.
 * test::eventLines renders events as short strings like "activity Writing" or "step id kind state
 * title" for comparison.
 */
#include "BuildEventText.h"
#include "BuildMode/ClaudeStreamParser.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qh {
namespace {

// A fixed time passed with every line, so event times never depend on the real clock.
const QDateTime claudeNow = QDateTime::fromSecsSinceEpoch(1'700'000'000);

// Joins the rendered events of all lines in feeding order. A line that yields nothing adds
// nothing.
QStringList feed(ClaudeStreamParser& parser, const QStringList& lines)
{
    QStringList events;
    for (const QString& line : lines)
        events += test::eventLines(parser.parse(line, claudeNow));
    return events;
}

// A stream_event line carrying one text_delta, as sent while a text block is being written.
QString textDelta(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(
        QJsonObject { { "type", "stream_event" },
            { "event",
                QJsonObject { { "type", "content_block_delta" },
                    { "delta", QJsonObject { { "type", "text_delta" }, { "text", text } } } } } })
                                 .toJson(QJsonDocument::Compact));
}

// Like textDelta, but carries an input_json_delta. Its partial_json is a piece of a tool call's
// input JSON and may stop in the middle of a string.
QString inputDelta(const QString& json)
{
    return QString::fromUtf8(QJsonDocument(
        QJsonObject { { "type", "stream_event" },
            { "event",
                QJsonObject { { "type", "content_block_delta" },
                    { "delta",
                        QJsonObject { { "type", "input_json_delta" }, { "partial_json", json } } } } } })
                                 .toJson(QJsonDocument::Compact));
}

// A content_block_start line. The block gets a name only when one is passed, as for tool_use
// blocks.
QString blockStart(const char* type, const char* name = nullptr)
{
    QJsonObject block { { "type", type } };
    if (name)
        block.insert("name", name);
    return QString::fromUtf8(QJsonDocument(
        QJsonObject { { "type", "stream_event" },
            { "event", QJsonObject { { "type", "content_block_start" }, { "content_block", block } } } })
                                 .toJson(QJsonDocument::Compact));
}

// A whole assistant message holding one tool_use block. Its id is what a later tool_result refers
// to.
QString toolUse(const char* id, const char* name, const QJsonObject& input)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject { { "type", "assistant" },
                          { "message",
                              QJsonObject { { "id", "m1" },
                                  { "content",
                                      QJsonArray { QJsonObject { { "type", "tool_use" }, { "id", id },
                                          { "name", name }, { "input", input } } } } } } })
            .toJson(QJsonDocument::Compact));
}

// A user message holding one tool_result for the given tool_use id. content may be a plain string
// or an array of typed parts.
QString toolResult(const char* id, const QJsonValue& content, bool error = false)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject { { "type", "user" },
                          { "message",
                              QJsonObject { { "content",
                                  QJsonArray { QJsonObject { { "type", "tool_result" }, { "tool_use_id", id },
                                      { "content", content }, { "is_error", error } } } } } } })
            .toJson(QJsonDocument::Compact));
}

// An assistant message with no content. In ActivityWhileBlocksStream it lets the next text block
// announce Writing again.
const QString assistantLine = QStringLiteral(R"({"type":"assistant","message":{"content":[]}})");
const QString initLine = QStringLiteral(R"({"type":"system","subtype":"init","session_id":"s1"})");

TEST(ClaudeStreamParserTests, LinesItCannotUseChangeNothing)
{
    ClaudeStreamParser parser(QStringLiteral("/w"));
    // Covered cases: non-JSON lines, non-objects, a missing or non-string type, an unknown type,
    // an init without session_id, and a result for a tool id never seen. Each of them yields
    // nothing.
    EXPECT_EQ(feed(parser,
                  { "not json", "[1,2]", R"({"no":"type"})", R"({"type":7})", R"({"type":"mystery"})",
                      R"({"type":"system","subtype":"init"})", toolResult("nobody", "x") }),
        QStringList {});
    // Still fresh: the start line announces "Thinking".
    EXPECT_EQ(feed(parser, { initLine }), (QStringList { "session s1", "activity Thinking" }));
}

TEST(ClaudeStreamParserTests, ActivityWhileBlocksStream)
{
    ClaudeStreamParser parser(QStringLiteral("/w"));
    // A second text block start would repeat the current activity, so nothing new is sent.
    EXPECT_EQ(feed(parser, { blockStart("text"), blockStart("text") }), QStringList { "activity Writing" });
    EXPECT_EQ(feed(parser, { assistantLine, blockStart("text") }), QStringList { "activity Writing" });

    // The title waits for 24 characters and ends at the first colon after 27.
    EXPECT_EQ(feed(parser, { textDelta("Short start"), textDelta(" of the plan here: then more") }),
        QStringList { "activity Short start of the plan here" });

    // A 400-character text with no punctuation is sent whole as the title. Once a title is out,
    // later text in the same block gives no new activity.
    ClaudeStreamParser longer(QStringLiteral("/w"));
    feed(longer, { blockStart("text") });
    EXPECT_EQ(
        feed(longer, { textDelta(QString(400, u'x')) }), QStringList { "activity " + QString(400, u'x') });
    EXPECT_EQ(feed(longer, { textDelta(" Something new. And more words") }), QStringList {});

    // Text that opens with a brace is taken for a JSON report, so no title comes from it and the
    // activity stays Writing.
    ClaudeStreamParser json(QStringLiteral("/w"));
    EXPECT_EQ(feed(json, { blockStart("text"), textDelta("{\"summary\": \"a long json report\"}") }),
        QStringList { "activity Writing" });

    // Write input arrives in pieces. While the path is still open the activity is generic. Once
    // the content key follows the path, the activity names the file. As content grows, its size is
    // added in KB: about 4.9 thousand characters show as 4 KB, so the size is rounded down.
    ClaudeStreamParser writing(QStringLiteral("/w"));
    EXPECT_EQ(feed(writing, { blockStart("tool_use", "Write"), inputDelta(R"({"file_path":"/w/site/ind)") }),
        QStringList { "activity Writing a file" });
    EXPECT_EQ(feed(writing, { inputDelta(R"(ex.html","content":")") }),
        QStringList { "activity Writing index.html" });
    EXPECT_EQ(feed(writing, { inputDelta(QString(5000 - 41, u'a')) }),
        QStringList { QStringLiteral("activity Writing index.html \u00B7 4 KB") });
    // After content_block_stop, a further input delta belongs to no open block and yields nothing.
    EXPECT_EQ(feed(writing,
                  { R"({"type":"stream_event","event":{"type":"content_block_stop"}})", inputDelta("x") }),
        QStringList {});
}

TEST(ClaudeStreamParserTests, ToolCallsBecomeSteps)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // old.txt exists in the working folder, so Write on it reads Rewrote, while the absent new.txt
    // reads Wrote.
    QFile existing(folder.filePath("old.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ClaudeStreamParser parser(folder.path());

    struct StepRow {
        const char* name;
        const char* input;
        const char* expected;
    };
    // Bash takes its description, capitalised and without the final period, and keeps only eight
    // words plus an ellipsis when longer. Without a description, Bash gets a title guessed from
    // the command. Paths shrink to file names and domains to their host. Search, web and helper
    // inputs are quoted or cut to six words. Skill names are split into words, and slash commands
    // keep their first word. MCP tools from quillhaven get their own wording, and other servers
    // get "Used Server: tool words".
    const StepRow rows[] = {
        { "Bash", R"({"command":"npm test","description":"run the tests."})",
            "command running Run the tests" },
        { "Bash",
            R"({"command":"npm test","description":"one two three four five six seven eight nine ten eleven"})",
            "command running One two three four five six seven eight\u2026" },
        { "Bash", R"({"command":"cd app && npm test"})", "command running Ran the tests" },
        { "Write", R"({"file_path":"old.txt"})", "edit running Rewrote old.txt" },
        { "Write", R"({"file_path":"new.txt"})", "edit running Wrote new.txt" },
        { "Edit", R"({})", "edit running Edited a file" },
        { "Read", R"({"file_path":"/elsewhere/a.md"})", "read running Read a.md" },
        { "Glob", R"({"pattern":"**/*.ts"})", "search running Looked for .ts files" },
        { "Grep", R"({"pattern":"useState"})", "search running Searched for \u201CuseState\u201D" },
        { "WebFetch", R"({"url":"https://www.example.com/a"})", "web running Read example.com" },
        { "WebSearch", R"({"query":"a b c d e f g"})",
            "web running Searched the web for \u201Ca b c d e f\u201D" },
        { "Task", R"({"description":"check every link in the whole site"})",
            "helper running Asked a helper: check every link in the whole" },
        { "Skill", R"({"name":"pdfReader"})", "other running Used the pdf reader skill" },
        { "SlashCommand", R"({"command":"  /review now"})", "other running Ran /review" },
        { "AskUserQuestion", R"({"questions":[{"question":"Blue or green?"}]})",
            "ask running Asked you: Blue or green?" },
        { "mcp__quillhaven__look_at_page", R"({"page":"index.html"})", "look running Looked at index.html" },
        { "mcp__quillhaven__nothing", R"({})", "other running Used Quillhaven: nothing" },
        { "mcp__github__create_issue", R"({})", "other running Used Github: create issue" },
    };
    // Each row gets a fresh id, so every call opens a new step instead of updating an earlier one.
    int index = 0;
    for (const StepRow& row : rows) {
        SCOPED_TRACE(row.name + std::string(" ") + row.input);
        const QString id = QStringLiteral("t%1").arg(index++);
        const QJsonObject input = QJsonDocument::fromJson(QByteArray(row.input)).object();
        EXPECT_EQ(feed(parser, { toolUse(id.toLatin1().constData(), row.name, input) }),
            QStringList { "step " + id + " " + QString::fromUtf8(row.expected) });
    }
}

// A tool_result completes the step with the matching id: the state becomes Ok, or Failed when
// is_error is set. Bash output keeps only its last 1600 characters behind an ellipsis. A Read
// keeps its file name as detail and shows no output. For an array result, the text parts are
// trimmed and used as output.
TEST(ClaudeStreamParserTests, ResultsFinishTheirSteps)
{
    ClaudeStreamParser parser(QStringLiteral("/w"));
    // 2000 characters in all: the 400 leading a's are dropped and the 1600 b's remain.
    const QString longOutput = QString(400, u'a') + QString(1600, u'b');
    BuildEvent finished;
    parser.parse(toolUse("c", "Bash", QJsonObject { { "command", "npm test" } }), claudeNow);
    auto events = parser.parse(toolResult("c", longOutput), claudeNow);
    ASSERT_EQ(events.size(), 1);
    auto step = std::get<BuildEvents::Step>(events.front()).step;
    EXPECT_EQ(step.state, BuildStep::State::Ok);
    EXPECT_EQ(step.output, QStringLiteral("\u2026") + QString(1600, u'b'));

    parser.parse(toolUse("r", "Read", QJsonObject { { "file_path", "/w/a.txt" } }), claudeNow);
    step = std::get<BuildEvents::Step>(parser.parse(toolResult("r", "file text"), claudeNow).front()).step;
    EXPECT_EQ(step.output, std::nullopt);
    EXPECT_EQ(step.detail, QStringLiteral("a.txt"));

    const QJsonArray parts { QJsonObject { { "type", "text" }, { "text", "  no such file " } },
        QJsonObject { { "type", "image" } } };
    // Uses id r again: a second result for the Read call still finds it, this time as an error.
    step = std::get<BuildEvents::Step>(parser.parse(toolResult("r", parts, true), claudeNow).front()).step;
    EXPECT_EQ(step.state, BuildStep::State::Failed);
    EXPECT_EQ(step.output, QStringLiteral("no such file"));
}

TEST(ClaudeStreamParserTests, PlansAndMessages)
{
    ClaudeStreamParser parser(QStringLiteral("/w"));
    const QJsonArray todos { QJsonObject { { "content", "Write page" }, { "status", "completed" } },
        QJsonObject {
            { "content", "Style it" }, { "activeForm", "Styling it" }, { "status", "in_progress" } },
        QJsonObject { { "content", "Test" }, { "status", "pending" } } };
    EXPECT_EQ(feed(parser, { toolUse("p1", "TodoWrite", QJsonObject { { "todos", todos } }) }),
        (QStringList { "activity Styling it", "step plan plan ok 1 of 3 planned steps done" }));
    const QJsonArray fresh { QJsonObject { { "content", "a" } }, QJsonObject { { "content", "b" } },
        QJsonObject { { "content", "c" } } };
    EXPECT_EQ(feed(parser, { toolUse("p2", "TodoWrite", QJsonObject { { "todos", fresh } }) }),
        (QStringList { "step plan plan ok Planned 3 steps" }));

    struct SentenceRow {
        const char* text;
        const char* title;
    };
    // firstSentence strips ** and ` marks and leading blank lines, and ends at a period followed
    // by more text. A sentence as short as "Done." is not taken alone. Text without an end is cut
    // after sixteen words with an ellipsis, and a trailing dash becomes an ellipsis.
    const SentenceRow sentences[] = {
        { "**I built** the `page` now. Then more", "I built the page now" },
        { "\n\n  Done. Everything else follows", "Done. Everything else follows" },
        { "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
          "seventeen "
          "eighteen nineteen",
            "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
            "sixteen\u2026" },
        { "Next I will check the links -", "Next I will check the links\u2026" },
        { "A short plain title", "A short plain title" },
    };
    for (const SentenceRow& row : sentences) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(
            ClaudeStreamParser::firstSentence(QString::fromUtf8(row.text)), QString::fromUtf8(row.title));
    }
    // The thinking block yields no step. The text becomes a message step whose id u9-1 is built
    // from the line's uuid, titled with the trimmed text, which is short enough to stay whole.
    const QString line = QStringLiteral(
        R"({"type":"assistant","uuid":"u9","message":{"content":[{"type":"thinking"},{"type":"text","text":"  Made it. Bye "}]}})");
    EXPECT_EQ(feed(parser, { line }), QStringList { "step u9-1 message ok Made it. Bye" });
}

TEST(ClaudeStreamParserTests, ResultLinesEndTheRun)
{
    struct ResultRow {
        const char* name;
        QStringList before;
        const char* line;
        const char* expected;
    };
    // Reading the rows: a budget subtype wins even over structured_output. The errors list is
    // joined by line breaks, and the non-string 3 is skipped. A bare subtype becomes the message,
    // and is_error alone gets a generic text. A success needs either earlier assistant text or a
    // StructuredOutput call, whose title and summary make the report.
    const ResultRow rows[] = {
        { "budget wins over a report", {},
            R"({"type":"result","subtype":"error_max_budget_usd","is_error":false,"structured_output":{"summary":"x"}})",
            "failed It reached the spending limit set in Settings \u25B8 Build before it finished." },
        { "errors joined", {},
            R"({"type":"result","subtype":"error_during_execution","is_error":true,"result":"","errors":["a",3,"b"]})",
            "failed a\nb" },
        { "subtype alone", {}, R"({"type":"result","subtype":"error_max_turns"})", "failed error_max_turns" },
        { "no message", {}, R"({"type":"result","is_error":true})", "failed The run stopped with an error." },
        { "last text",
            { R"({"type":"assistant","message":{"content":[{"type":"text","text":"Built the page.\nIt works."}]}})" },
            R"({"type":"result","subtype":"success"})", nullptr },
        { "nothing said", {}, R"({"type":"result","subtype":"success"})",
            "failed Claude Code finished without saying what it did." },
        { "structured output call",
            { R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"so","name":"StructuredOutput","input":{"title":"T","summary":"S"}}]}})" },
            R"({"type":"result","subtype":"success"})", "finished T | S" },
    };
    for (const ResultRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh parser per row, so only that row's before lines shape the result.
        ClaudeStreamParser parser(QStringLiteral("/w"));
        feed(parser, row.before);
        const QStringList events = feed(parser, { QString::fromUtf8(row.line) });
        ASSERT_EQ(events.size(), 1);
        // The last-text row checks only the prefix, since its report wording comes from that text.
        if (row.expected)
            EXPECT_EQ(events.front(), QString::fromUtf8(row.expected));
        else
            EXPECT_TRUE(events.front().startsWith("finished "));
    }

    // A success carries the session id seen at init and total_cost_usd. Each permission denial
    // becomes a plain request: an edit names the file, Bash shows the command inside bash -lc,
    // WebFetch gets a generic phrase, and an MCP tool gets its server and tool in words.
    ClaudeStreamParser parser(QStringLiteral("/w"));
    feed(parser, { initLine });
    const auto events
        = parser.parse(QStringLiteral(R"({"type":"result","subtype":"success","total_cost_usd":0.42,
        "structured_output":{"title":"Page","summary":"Made it"},
        "permission_denials":[{"tool_name":"Edit","tool_input":{"file_path":"/w/src/app.js"}},
            {"tool_name":"Bash","tool_input":{"command":"bash -lc 'rm -rf build'"}},
            {"tool_name":"WebFetch","tool_input":{"url":"nope"}},{"tool_name":"mcp__x__do_it","tool_input":{}}]})"),
            claudeNow);
    ASSERT_EQ(events.size(), 1);
    const auto& end = std::get<BuildEvents::Finished>(events.front());
    EXPECT_EQ(end.sessionID, QStringLiteral("s1"));
    EXPECT_EQ(end.outcome.cost, 0.42);
    EXPECT_EQ(end.outcome.denied,
        (QList<QString> { "Change app.js", "Run `rm -rf build`", "Open a web page", "Use X: do it" }));
}

} // namespace
} // namespace qh
