#include "AgentTools/AgentToolServer.h"
#include "AgentTools/StepText.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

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

TEST(AgentToolServer, ClaudeConfigNamesTheEndpoint)
{
    EXPECT_EQ(AgentToolServer::claudeConfig(QUrl(QStringLiteral("http://127.0.0.1:4100/mcp/abc"))),
        QStringLiteral(
            R"({"mcpServers":{"quillhaven":{"type":"http","url":"http://127.0.0.1:4100/mcp/abc"}}})"));
}

} // namespace
} // namespace qh
