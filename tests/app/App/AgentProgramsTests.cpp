/*
 * Checks that makeAgentProvider returns a CLI provider for the found program. The provider must
 * keep the kind, binary path and reasoning effort it was given. A blank or whitespace-only model
 * must be stored as no model.
 */
#include "App/AgentPrograms.h"
#include "Providers/AgentCLIProvider.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(AgentProgramsTests, MakesACardWriterForTheFoundProgram)
{
    // Each case pairs the model that is passed in with the value the provider must keep. The empty
    // and the tab-and-space models keep nothing. Any other text is kept unchanged.
    const struct {
        QString model;
        std::optional<QString> stored;
    } cases[] = { { QString(), std::nullopt }, { QStringLiteral(" \t"), std::nullopt },
        { QStringLiteral("opus"), QStringLiteral("opus") } };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.model));
        const auto made = AgentPrograms::makeAgentProvider(
            AgentKind::Codex, QStringLiteral("/opt/bin/codex"), c.model, QStringLiteral("medium"));
        const auto* writer = dynamic_cast<const AgentCLIProvider*>(made.get());
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->kind(), AgentKind::Codex);
        EXPECT_EQ(writer->binary(), QStringLiteral("/opt/bin/codex"));
        EXPECT_EQ(writer->model(), c.stored);
        EXPECT_EQ(writer->reasoningEffort(), QStringLiteral("medium"));
    }
}

} // namespace
} // namespace qh
