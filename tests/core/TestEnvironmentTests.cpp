#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace qh {
namespace {

void needsAMissingProgram()
{
    QH_NEEDS_PROGRAM(false, "git");
    ADD_FAILURE() << "a missing program ends the test before this";
}

// A missing program skips a test on a person's machine and fails it on CI, where
// scripts/setup installs everything.
TEST(TestEnvironment, AMissingProgramFailsOnCI)
{
    const QByteArray before = qgetenv("CI");
    const bool had = qEnvironmentVariableIsSet("CI");
    qputenv("CI", "true");
    EXPECT_FATAL_FAILURE(needsAMissingProgram(), "git must be installed on CI");
    if (had)
        qputenv("CI", before);
    else
        qunsetenv("CI");
}

} // namespace
} // namespace qh
