/*
 * Checks BuildAttention's overwrite question: confirmOverwrite asks it through the program's
 * prompts and passes the prompt's answer on to its callback, and overwriteDetail words the
 * question by the count of files and by whether a path or a way changed them.
 */
#include "app/App/AppTestSupport.h"

#include "BuildSide/BuildAttention.h"

namespace qh::apptest {
namespace {

class BuildAttentionTest : public AppTest { };

TEST_F(BuildAttentionTest, TheOverwriteQuestionGoesThroughTheProgramsPromptsAndHandsOnTheAnswer)
{
    start();
    BuildAttention attention(*app);
    // Both answers are tried; clearing the recorded confirmations first means each round checks
    // only the question it raised itself.
    for (const bool accept : { true, false }) {
        prompts.confirmations.clear();
        prompts.confirmAnswer = accept;
        std::optional<bool> answered;
        attention.confirmOverwrite(3, true, [&](bool use) { answered = use; });
        EXPECT_EQ(
            prompts.confirmations, QStringList { "Your folder has changed in the same files|Use Its Files" });
        EXPECT_EQ(answered, accept);
    }
}

TEST_F(BuildAttentionTest, TheOverwriteDetailNamesThePathOrWayAndTheFiles)
{
    // A count of 1 with true reads "path" and "the file"; a count of 4 with false reads "way" and
    // "the 4 files".
    EXPECT_EQ(BuildAttention::overwriteDetail(1, true),
        "Since this path split off, your folder changed some of the same files. Use this path's version of "
        "the file it changed? Your folder's other files stay as they are, and you can undo it from the "
        "card.");
    EXPECT_EQ(BuildAttention::overwriteDetail(4, false),
        "Since this way split off, your folder changed some of the same files. Use this way's version of "
        "the 4 files it changed? Your folder's other files stay as they are, and you can undo it from the "
        "card.");
}

} // namespace
} // namespace qh::apptest
