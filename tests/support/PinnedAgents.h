#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace qh::test {

// The folder where scripts/setup installs the pinned Claude Code and Codex.
QString pinnedAgentsFolder();
// The pinned program's absolute path; empty when it isn't installed.
QString pinnedAgent(const QString& name);
// The folder node runs from; empty without Node.js.
QString nodeFolder();
// What keeps the named pinned programs from running ("Node.js", "claude"); empty when
// nothing does.
QStringList missingAgentPrograms(const QStringList& names);
// Whether the tests run on CI, where a missing program is a failure.
bool onContinuousIntegration();

} // namespace qh::test

// Skips the test when Node.js or one of the named pinned programs is missing, and fails
// it instead on CI.
#define QH_REQUIRE_PINNED_AGENTS(...)                                                                        \
    do {                                                                                                     \
        const QStringList qhMissingPrograms = ::qh::test::missingAgentPrograms({ __VA_ARGS__ });             \
        if (!qhMissingPrograms.isEmpty()) {                                                                  \
            if (::qh::test::onContinuousIntegration())                                                       \
                FAIL() << "Missing on CI: " << qPrintable(qhMissingPrograms.join(QStringLiteral(", ")))      \
                       << "; scripts/setup installs them.";                                                  \
            GTEST_SKIP() << "Not installed: " << qPrintable(qhMissingPrograms.join(QStringLiteral(", ")))    \
                         << "; scripts/setup installs them.";                                                \
        }                                                                                                    \
    } while (false)
