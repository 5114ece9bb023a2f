/*
 * Holds the task texts built by Prompts to golden fixture files byte for byte, and checks how
 * optional blocks and a bare thought's rules shape a deal request. A change to any task wording
 * has to be matched in the fixtures.
 */
#include "Dealing/Prompts.h"
#include "core/FixtureFiles.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(PromptTasks, TaskTextsAreByteExact)
{
    EXPECT_EQ(Prompts::dealTask(3), test::fixtureText(QStringLiteral("dealing/prompts/deal-task-3.txt")));
    EXPECT_EQ(Prompts::exploreTask(QStringLiteral("What would this cost on a small budget?"),
                  { QStringLiteral("Who shows up first?"), QStringLiteral("Make it smaller") }),
        test::fixtureText(QStringLiteral("dealing/prompts/explore-task.txt")));
    EXPECT_EQ(Prompts::anotherDirectionTask(),
        test::fixtureText(QStringLiteral("dealing/prompts/another-direction-task.txt")));
    EXPECT_EQ(Prompts::doorsTask({ QStringLiteral("A b"), QStringLiteral("C d") },
                  { QStringLiteral("First child"), QStringLiteral("Second child") }, true),
        test::fixtureText(QStringLiteral("dealing/prompts/doors-task.txt")));
    EXPECT_EQ(Prompts::elaborateTask(true),
        test::fixtureText(QStringLiteral("dealing/prompts/elaborate-task-user.txt")));
    EXPECT_EQ(Prompts::elaborateTask(false),
        test::fixtureText(QStringLiteral("dealing/prompts/elaborate-task-other.txt")));
    EXPECT_EQ(
        Prompts::synthesisTask(4), test::fixtureText(QStringLiteral("dealing/prompts/synthesis-task-4.txt")));
    EXPECT_EQ(Prompts::linkedPageInstructions(),
        test::fixtureText(QStringLiteral("dealing/prompts/linked-page-instructions.txt")));
    // Byte sizes are pinned as well, so an edit that keeps its fixture in step still has to update
    // these counts.
    EXPECT_EQ(Prompts::linkedPageInstructions().toUtf8().size(), 379);
    EXPECT_EQ(Prompts::dealTask(3).toUtf8().size(), 41 + 1 + 701);
}

TEST(PromptTasks, OptionalBlocksAppearOnlyWhenTheyHaveLines)
{
    // With no other follow-ups, the task comes straight after the quoted follow-up and asks for
    // exactly one card.
    const QString single = Prompts::exploreTask(QStringLiteral("Why?"), {});
    EXPECT_TRUE(
        single.contains(QStringLiteral("Why?\"\n\nTASK\nAnswer the follow-up \"Why?\" in exactly 1 card")));

    // With no children and false, the current follow-ups are listed under a heading saying the
    // person wants different ones. With none at all, the text begins at TASK.
    const QString replacing
        = Prompts::doorsTask({ QStringLiteral("One two"), QStringLiteral("Three four") }, {}, false);
    EXPECT_TRUE(
        replacing.startsWith(QStringLiteral("\nITS CURRENT FOLLOW-UPS (the person wants different ones)\n- "
                                            "One two\n- Three four\n\nTASK\nSuggest exactly 3")));
    EXPECT_TRUE(Prompts::doorsTask({}, {}, false).startsWith(QStringLiteral("\nTASK\nSuggest exactly 3")));

    const QString seven = Prompts::synthesisTask(7);
    EXPECT_TRUE(seven.contains(QStringLiteral("Write exactly 7 cards. For each")));
    EXPECT_TRUE(seven.contains(QStringLiteral("- Smallest experiment\nUse only angles")));
}

TEST(PromptTasks, BareThoughtDealCarriesTheThoughtAndTrimmedRules)
{
    // The thought carries a bare domain and the rules a full URL, and the request expects two
    // linked URLs.
    const QString thought = QStringLiteral("  Dinner with neighbours? see example.com/plan ");
    const AIRequest request = Prompts::deal(
        thought, QStringLiteral("  No apps.\nhttps://a.example/rules \n"), 3, DealerProfile::builtIns()[2]);
    EXPECT_EQ(request.system, Prompts::system(DealerProfile::builtIns()[2]));
    EXPECT_TRUE(request.user.startsWith(
        test::fixtureText(QStringLiteral("dealing/prompts/bare-thought-user.txt")).section(u'\n', 0, 2)));
    // Each rules line is trimmed, and the rules end right before the TASK heading.
    EXPECT_TRUE(request.user.contains(QStringLiteral("No apps.\nhttps://a.example/rules\n\nTASK\n")));
    EXPECT_EQ(request.schemaName, QStringLiteral("deal"));
    EXPECT_EQ(request.schema, Prompts::cardsSchema());
    EXPECT_EQ(request.maxTokens, 4000);
    EXPECT_EQ(request.temperature, 0.9);
    EXPECT_FALSE(request.webSearch);
    ASSERT_TRUE(request.linkedURLs.has_value());
    EXPECT_EQ(request.linkedURLs->size(), 2);

    // Whitespace-only rules add no block. The user text is the first two fixture lines, a blank
    // line, TASK and the deal task.
    const AIRequest noRules = Prompts::deal(thought, QStringLiteral(" \n "), 3, DealerProfile::quill());
    EXPECT_EQ(noRules.user,
        test::fixtureText(QStringLiteral("dealing/prompts/bare-thought-user.txt")).section(u'\n', 0, 1)
            + u'\n' + QStringLiteral("\nTASK\n") + Prompts::dealTask(3));
}

} // namespace
} // namespace qh
