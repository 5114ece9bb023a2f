/*
 * Replays recorded JSON-lines output from two agent programs through ClaudeStreamParser and
 * CodexEventParser. It then compares the resulting events, rendered as text lines by eventLines,
 * with the expected story of the run. Each parser is fed the whole fixture line by line and keeps
 * its state across lines, so session ids, running-then-finished step pairs and the final result
 * all come from that sequence. Two fixtures are hand-written and two are recorded from real runs
 * against a loopback model.
 */
#include "BuildEventText.h"
#include "BuildMode/ClaudeStreamParser.h"
#include "BuildMode/CodexEventParser.h"
#include "core/FixtureFiles.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// The parser is taken by reference so that its state builds up over the whole fixture and result()
// can be read afterwards.
template<class Parser>
QStringList replay(Parser& parser, const char* fixture)
{
    // Holds every event of every line in the order produced, so the whole list is checked at once.
    QStringList events;
    // Empty lines, including the one after a final newline, are skipped and never reach the
    // parser.
    for (const QString& line :
        test::fixtureText(QString::fromLatin1(fixture)).split(u'\n', Qt::SkipEmptyParts))
        events += test::eventLines(parser.parse(line, QDateTime::fromSecsSinceEpoch(1'700'000'000)));
    return events;
}

TEST(AgentFixtureTests, ClaudeCodeRunReadsAsSteps)
{
    // The run folder given here is the one file paths in the fixture are reported relative to.
    ClaudeStreamParser parser(QStringLiteral("/tmp/quillhaven-build-run"));
    // Streamed text shows up as a growing activity before its message step. Each tool step appears
    // first as running and then as ok or failed under the same id. The plan step is reported twice
    // with the same text.
    EXPECT_EQ(replay(parser, "agents/claude-stream.jsonl"),
        (QStringList {
            "session 5f1c2a9e-8d1b-4f7a-9c3e-2b6d8e4a1f00",
            "activity Thinking",
            "activity Writing",
            "activity I'll read the canvas first",
            "activity I'll read the canvas first, then write the page",
            "step 0b6f2c1e-1-0 message ok I'll read the canvas first, then write the page",
            "activity Reading your canvas",
            "step toolu_01 read running Read your canvas",
            "step toolu_01 read ok Read your canvas",
            "activity Planning",
            "activity Writing the page",
            "step plan plan ok Planned 2 steps",
            "step plan plan ok Planned 2 steps",
            "activity Writing a file",
            "activity Writing index.html",
            "step toolu_03 edit running Wrote index.html",
            "step toolu_03 edit ok Wrote index.html",
            "step toolu_04 command running List the folder",
            "step toolu_04 command ok List the folder",
            "step toolu_05 command running Remove old notes",
            "step toolu_05 command failed Remove old notes",
            "finished A greeting page | Wrote index.html with a heading that greets the visitor.",
        }));
}

TEST(AgentFixtureTests, CodexRunReadsAsSteps)
{
    CodexEventParser parser(QStringLiteral("/tmp/quillhaven-build-run"));
    // Unlike Claude, some Codex items appear only in their final state, such as the edit step that
    // is never running.
    EXPECT_EQ(replay(parser, "agents/codex-events.jsonl"),
        (QStringList {
            "session 0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b",
            "activity Planning the page I need to read the canvas and then write index.html",
            "step item_1 read running Read your canvas",
            "step item_1 read ok Read your canvas",
            "step plan plan ok Planned 2 steps",
            "activity Write the page",
            "step item_3 command running Looked around",
            "step item_3 command ok Looked around",
            "step item_4 edit ok Created index.html",
            "step item_5 command ok Searched the code", // rg finding nothing exits 1
            "finished A greeting page | Wrote index.html with a heading that greets the visitor.",
        }));
    // ASSERT stops the test here, so the next line never dereferences an empty result.
    ASSERT_TRUE(parser.result());
    EXPECT_EQ(parser.result()->preview, QStringLiteral("index.html"));
}

// Runs of the real programs against the loopback model, as RealBuildRunsTests keeps them
// when QH_WRITE_AGENT_FIXTURES is set (their ids change each time they are written).
TEST(AgentFixtureTests, RealClaudeCodeRunReadsAsSteps)
{
    ClaudeStreamParser parser(QStringLiteral("/tmp/quillhaven-build-run"));
    // The command steps keep the description the agent gave them rather than a wording built by
    // StepText.
    EXPECT_EQ(replay(parser, "agents/claude-stream-real.jsonl"),
        (QStringList {
            "session fd5a097b-9f69-4457-9405-9e14e8659472",
            "activity Thinking",
            "activity Preparing a command",
            "step toolu_1 command running Write a file",
            "step toolu_1 command ok Write a file",
            "activity Preparing a command",
            "step toolu_2 command running Write another",
            "step toolu_2 command failed Write another", // refused through the approve tool
            "activity Reading your canvas",
            "step toolu_3 read running Read your canvas",
            "step toolu_3 read ok Read your canvas",
            "activity Wrapping up",
            "finished A tide page | Wrote approved.txt.",
        }));
}

TEST(AgentFixtureTests, RealCodexRunReadsAsSteps)
{
    CodexEventParser parser(QStringLiteral("/tmp/quillhaven-build-run"));
    // Only the first item and the read step come through as steps before the result.
    EXPECT_EQ(replay(parser, "agents/codex-events-real.jsonl"),
        (QStringList {
            "session 01a27634-4d7d-78a0-a436-9972024a76f4",
            // The loopback model is unknown to Codex, which says so as an error item.
            "step item_0 problem failed Model metadata for double-model not found. Defaulting to fallback "
            "metadata; this can degrade performance",
            "step item_1 read running Read your canvas",
            "step item_1 read ok Read your canvas",
            "finished A tide page | Wrote approved.txt.",
        }));
    ASSERT_TRUE(parser.result());
    // The preview names the file the run wrote.
    EXPECT_EQ(parser.result()->preview, QStringLiteral("approved.txt"));
}

} // namespace
} // namespace qh
