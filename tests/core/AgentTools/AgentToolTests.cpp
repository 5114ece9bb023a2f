/*
 * Checks AgentTool's name lookup and tool definitions, the BuildStep each tool call is summarized
 * as, and the ToolArguments readers that pull typed values out of a tool's input object.
 * Definitions are checked as data: each input schema's shape, which tools carry annotations, and
 * the limits quoted in descriptions and schemas. Step rows feed raw JSON input through
 * AgentTool::step and compare kind, title and detail.
 */
#include "AgentTools/AgentTool.h"
#include "AgentTools/ToolArguments.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qh {
namespace {

QJsonObject toolInput(const char* json)
{
    // Invalid JSON yields an empty object, so a typo in a row shows up as missing arguments.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(AgentToolTests, NamesAndDefinitions)
{
    // fromQualified accepts only the server-prefixed form, and the tool part is case-sensitive.
    // fromRawName takes the bare name.
    EXPECT_EQ(
        AgentTool::fromQualified(QStringLiteral("mcp__quillhaven__approve")), AgentTool(AgentTool::Approve));
    EXPECT_EQ(AgentTool::fromQualified(QStringLiteral("approve")), std::nullopt);
    EXPECT_EQ(AgentTool::fromQualified(QStringLiteral("mcp__quillhaven__Approve")), std::nullopt);
    EXPECT_EQ(AgentTool::fromRawName(QStringLiteral("look_at_page")), AgentTool(AgentTool::LookAtPage));

    ASSERT_EQ(AgentTool::allCases().size(), 10);
    EXPECT_EQ(AgentTool::allCases().front().rawName(), QStringLiteral("look_at_page"));
    EXPECT_EQ(AgentTool::allCases().back().rawName(), QStringLiteral("approve"));
    for (const AgentTool& tool : AgentTool::allCases()) {
        SCOPED_TRACE(tool.rawName().toStdString());
        const QJsonObject definition = tool.definition();
        EXPECT_EQ(definition.value("name").toString(), tool.rawName());
        const QJsonObject schema = definition.value("inputSchema").toObject();
        EXPECT_EQ(schema.value("type").toString(), QStringLiteral("object"));
        EXPECT_TRUE(schema.value("properties").isObject());
        // Approve's schema alone leaves extra properties open; every other tool forbids them.
        if (tool == AgentTool::Approve)
            EXPECT_FALSE(schema.contains("additionalProperties"));
        else
            EXPECT_EQ(schema.value("additionalProperties"), QJsonValue(false));
        // Annotations are expected on every tool except ShowPage, AskPerson and Approve.
        const bool hinted
            = !(tool == AgentTool::ShowPage || tool == AgentTool::AskPerson || tool == AgentTool::Approve);
        EXPECT_EQ(definition.contains("annotations"), hinted);
    }
    const QString dealDescription
        = AgentTool(AgentTool::DealMany).definition().value("description").toString();
    // The escape is an en dash, so the description quotes the range as 1–8.
    EXPECT_TRUE(dealDescription.startsWith(QStringLiteral("Add 1\u20138 answer cards")));
    const QJsonValue definition(AgentTool(AgentTool::ProposeChanges).definition());
    const QJsonObject changes = definition["inputSchema"]["properties"]["changes"].toObject();
    EXPECT_EQ(changes.value("maxItems").toInt(), 12);
    // Each proposed change's card property is exactly the draft schema, so proposals and drafts
    // describe cards alike.
    EXPECT_EQ(QJsonValue(changes)["items"]["properties"]["card"].toObject(), AgentTool::draftSchema());
}

// One tool input and the step it should read as; a null detail means the step carries none.
struct ToolStepRow {
    AgentTool::Case tool;
    const char* input;
    BuildStep::Kind kind;
    const char* title;
    std::optional<const char*> detail;
};

TEST(AgentToolTests, CallsAreToldAsSteps)
{
    // A numeric width is truncated to whole pixels, a string width is ignored, and an out-of-range
    // width is dropped. A script turns the step into trying out the page, with the script as
    // detail. Page titles show only the file name, while the detail keeps the raw path. A question
    // is cut to its first twelve words in the title. Approve quotes the command when its input has
    // one and falls back to a generic title otherwise.
    const ToolStepRow rows[] = {
        { AgentTool::LookAtPage, R"({"page":"site/index.html","width":390.7})", BuildStep::Kind::Look,
            "Looked at index.html at 390 px", std::nullopt },
        { AgentTool::LookAtPage, R"({"page":"site/index.html","width":"390"})", BuildStep::Kind::Look,
            "Looked at index.html", std::nullopt },
        { AgentTool::LookAtPage, R"j({"script":"click()","width":1e30})j", BuildStep::Kind::Look,
            "Tried out the page", "click()" },
        { AgentTool::ShowPage, "{}", BuildStep::Kind::Look, "Put the page on the card", std::nullopt },
        { AgentTool::ShowPage, R"({"page":" a/b.html"})", BuildStep::Kind::Look, "Put b.html on the card",
            " a/b.html" },
        { AgentTool::ReadCanvas, "{}", BuildStep::Kind::Read, "Read your canvas", std::nullopt },
        { AgentTool::AskPerson,
            R"({"question":"one two three four five six seven eight nine ten eleven twelve thirteen"})",
            BuildStep::Kind::Ask, "Asked you: one two three four five six seven eight nine ten eleven twelve",
            "one two three four five six seven eight nine ten eleven twelve thirteen" },
        { AgentTool::AttachToCard, R"({"detail":"d"})", BuildStep::Kind::Other, "Attached evidence: material",
            "d" },
        { AgentTool::ProposeChanges, R"({"summary":"Tidy"})", BuildStep::Kind::Ask, "Proposed canvas changes",
            "Tidy" },
        { AgentTool::Approve, R"({"tool_name":"Bash","input":{"command":"npm test"}})", BuildStep::Kind::Ask,
            "Asked to run \u201Cnpm test\u201D", std::nullopt },
        { AgentTool::Approve, R"({"input":"x"})", BuildStep::Kind::Ask, "Asked to use something",
            std::nullopt },
    };
    // A fixed time, so the step's at field can be compared exactly.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    for (const ToolStepRow& row : rows) {
        SCOPED_TRACE(row.input);
        const BuildStep step
            = AgentTool(row.tool).step(toolInput(row.input), QStringLiteral("t1"), "/w", now);
        EXPECT_EQ(step.id, QStringLiteral("t1"));
        EXPECT_EQ(step.kind, row.kind);
        EXPECT_EQ(step.title, QString::fromUtf8(row.title));
        EXPECT_EQ(step.detail, row.detail ? std::optional(QString::fromUtf8(*row.detail)) : std::nullopt);
        EXPECT_EQ(step.state, BuildStep::State::Running);
        EXPECT_EQ(step.at, now);
    }
}

TEST(AgentToolTests, ArgumentReaders)
{
    const QJsonObject input
        = toolInput(R"({"blank":"   ","padded":" 42","int":"-17","plus":"+5","big":"99999999999999999999",
        "float":41.9,"negative":-3.5,"huge":1e300,"exact":9007199254740993,"flag":true,"text":"true",
        "list":[1,""," a ","b\n","\t"]})");
    // Strings are trimmed, and one that is only spaces reads as absent.
    EXPECT_EQ(ToolArguments::string(input, "blank"), std::nullopt);
    EXPECT_EQ(ToolArguments::string(input, "padded"), QStringLiteral("42"));
    // integer takes text only when it is a clean signed number. A leading space and out-of-range
    // digits are refused, while a plus sign is accepted.
    EXPECT_EQ(ToolArguments::integer(input, "padded"), std::nullopt);
    EXPECT_EQ(ToolArguments::integer(input, "int"), -17);
    EXPECT_EQ(ToolArguments::integer(input, "plus"), 5);
    EXPECT_EQ(ToolArguments::integer(input, "big"), std::nullopt);
    // JSON numbers are truncated toward zero, so 41.9 gives 41 and -3.5 gives -3. 1e300 is out of
    // range and reads as absent.
    EXPECT_EQ(ToolArguments::integer(input, "float"), 41);
    EXPECT_EQ(ToolArguments::integer(input, "negative"), -3);
    EXPECT_EQ(ToolArguments::integer(input, "huge"), std::nullopt);
    EXPECT_EQ(ToolArguments::integer(input, "missing"), std::nullopt);
    EXPECT_TRUE(ToolArguments::boolean(input, "flag"));
    // Only a JSON true counts; the string "true" reads as false.
    EXPECT_FALSE(ToolArguments::boolean(input, "text"));
    // Non-strings, empty strings and whitespace-only entries are dropped. " a " loses its spaces,
    // while "b\n" comes back unchanged.
    EXPECT_EQ(ToolArguments::strings(input, "list"), (QList<QString> { "a", "b\n" }));
}

} // namespace
} // namespace qh
