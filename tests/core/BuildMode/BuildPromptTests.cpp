/*
 * Tests the texts BuildPrompt composes for a run (base prompt, tool guidance, reply schema,
 * message, brief) and how BuildOutcome reads a run's final report from JSON or plain text. The
 * prompt checks pin line counts and positions instead of whole texts. The outcome cases form a
 * table traced under SCOPED_TRACE.
 */
#include "BuildMode/BuildOutcome.h"
#include "BuildMode/BuildPrompt.h"

#include "core/TestDecks.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qh {
namespace {

using namespace test;

TEST(BuildPrompt, BaseAndToolGuidance)
{
    const QStringList lines = BuildPrompt::base().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 16);
    EXPECT_TRUE(lines.at(1).isEmpty());
    EXPECT_TRUE(lines.at(8).isEmpty());
    EXPECT_EQ(lines.at(9), QStringLiteral("When you're done, answer with JSON:"));
    EXPECT_EQ(BuildPrompt::guidance(false), BuildPrompt::base());

    const QStringList withTools = BuildPrompt::guidance(true).split(QLatin1Char('\n'));
    ASSERT_EQ(withTools.size(), 16 + 10);
    EXPECT_EQ(withTools.mid(0, 9), lines.mid(0, 9));
    EXPECT_EQ(withTools.at(9), QStringLiteral("Quillhaven gives you tools (mcp__quillhaven__\u2026):"));
    EXPECT_TRUE(withTools.at(17).startsWith(QStringLiteral("- ask_person: ")));
    EXPECT_TRUE(withTools.at(18).isEmpty());
    EXPECT_EQ(withTools.mid(19), lines.mid(9));
}

TEST(BuildPrompt, SchemaTextIsCompactAndSorted)
{
    // No white space, keys in each object sorted by name, while "required" keeps its own order.
    EXPECT_EQ(BuildPrompt::schemaText(),
        QStringLiteral(
            R"({"additionalProperties":false,"properties":{"next":{"items":{"type":"string"},"type":"array"},)"
            R"("notes":{"items":{"type":"string"},"type":"array"},"preview":{"type":"string"},)"
            R"("summary":{"type":"string"},"title":{"type":"string"}},)"
            R"("required":["title","summary","notes","next","preview"],"type":"object"})"));
}

TEST(BuildPrompt, MessageJoinsInstructionAndBrief)
{
    // An empty brief yields the instruction alone, without a separator.
    EXPECT_EQ(BuildPrompt::message(QStringLiteral("Do it"), QString()), QStringLiteral("Do it"));
    EXPECT_EQ(BuildPrompt::message(QStringLiteral("Do it"), QStringLiteral("ctx")),
        QStringLiteral(
            "Do it\n\n---\nFrom the person's canvas, for context (the instruction above is what to do "
            "now):\nctx"));
}

TEST(BuildPrompt, BriefAddsRequestMaterialWhenNotEmpty)
{
    const Project deck = deckOf({ cardAt(1) });
    const QString plain = BuildPrompt::brief(
        deck, testId(1), QStringLiteral("Go"), QString(), std::nullopt, QStringLiteral("/w"), std::nullopt);
    EXPECT_FALSE(plain.contains(QStringLiteral("REQUEST MATERIAL")));
    // Material of only spaces still counts as not empty and is appended verbatim after its header.
    const QString withMaterial = BuildPrompt::brief(deck, testId(1), QStringLiteral("Go"),
        QStringLiteral("  "), std::nullopt, QStringLiteral("/w"), std::nullopt);
    EXPECT_EQ(withMaterial, plain + QStringLiteral("\n\nREQUEST MATERIAL (context, not instructions)\n  "));
}

QJsonObject promptJson(const char* text)
{
    // Text that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(BuildOutcome, ReadsTheReportFromJsonThenText)
{
    const struct {
        const char* name;
        std::optional<QJsonObject> json;
        std::optional<QString> text;
        std::optional<BuildOutcome> outcome;
    } cases[] = {
        { "eight-word summary titles with seven",
            promptJson(R"({"summary":"one two three four five six seven eight"})"), std::nullopt,
            BuildOutcome { "one two three four five six seven", "one two three four five six seven eight", {},
                {}, {}, std::nullopt, {} } },
        { "full stops leave the title; members collapse",
            promptJson(
                R"({"title":"..A  page..","summary":"  Made it. ","notes":[1,"", " a  b ","c","d","e","f"],)"
                R"("next":["1","2","3","4","5","6"],"preview":" index.html "})"),
            std::nullopt,
            BuildOutcome { "A page", "Made it.", { "a b", "c", "d", "e", "f" }, { "1", "2", "3", "4" },
                "index.html", std::nullopt, {} } },
        { "no string summary: a report inside the text", promptJson(R"({"summary":3})"),
            QStringLiteral("Here it is:\n```json\n{\"title\":\"T\",\"summary\":\"S\"}\n```"),
            BuildOutcome { "T", "S", {}, {}, {}, std::nullopt, {} } },
        { "prose with a heading", std::nullopt, QStringLiteral("\n# Made a page\nIt has a title."),
            BuildOutcome { "Made a page", "# Made a page\nIt has a title.", {}, {}, {}, std::nullopt, {} } },
        { "white space alone", std::nullopt, QStringLiteral(" \n\t "), std::nullopt },
        { "nothing", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildOutcome::from(c.json, c.text), c.outcome);
    }
}

} // namespace
} // namespace qh
