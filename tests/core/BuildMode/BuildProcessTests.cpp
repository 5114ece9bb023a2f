#include "BuildMode/BuildProcess.h"
#include "Providers/AgentLocator.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(BuildProcessTests, EnvironmentCarriesTheLoginShellsPath)
{
    // The person's real login shell, asked once for the whole run.
    const QString& path = AgentLocator::loginPath();
    EXPECT_TRUE(path.endsWith(AgentLocator::fallbackFolders().join(QLatin1Char(':'))));
    EXPECT_EQ(&AgentLocator::loginPath(), &path);
    const auto environment = BuildProcess::environment({ { QStringLiteral("EXTRA"), QStringLiteral("1") } });
    EXPECT_EQ(environment.value(QStringLiteral("PATH")), path);
    EXPECT_EQ(environment.value(QStringLiteral("EXTRA")), QStringLiteral("1"));
    EXPECT_EQ(environment.value(QStringLiteral("CI")), QStringLiteral("1"));
}

} // namespace
} // namespace qh
