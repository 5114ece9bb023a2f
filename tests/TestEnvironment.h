#pragma once

// What the tests take from where they run: the patience of their waits, and whether a
// missing program skips a test or fails it. Included into every test source by the build.
//
// The tests' waits and wall-clock bounds are written for a quiet machine. A slow run (the
// sanitizer build, a loaded CI machine) gives them more time with QH_TEST_PATIENCE, a
// whole factor (default 1) by which every wait for a condition and every upper bound on
// elapsed time is multiplied. A wait only bounds how long a test may wait for what must
// happen; it never times the program (benchmarks do).
#include <QTest>
#include <QtGlobal>

#include <chrono>
#include <utility>

namespace qh::test {

inline int patience()
{
    static const int factor = [] {
        bool given = false;
        const int value = qEnvironmentVariableIntValue("QH_TEST_PATIENCE", &given);
        return given && value > 0 ? value : 1;
    }();
    return factor;
}

// A wait of `ms` milliseconds on a quiet machine, stretched by the patience factor.
inline int patient(int ms)
{
    return ms * patience();
}

template<class Rep, class Period>
std::chrono::duration<Rep, Period> patient(std::chrono::duration<Rep, Period> span)
{
    return span * patience();
}

// Runs the event loop until `predicate` holds or the stretched time is up (QtTest's own
// default is five seconds).
template<class Predicate>
[[nodiscard]] bool waitFor(Predicate&& predicate, int ms = 5000)
{
    return QTest::qWaitFor(std::forward<Predicate>(predicate), patient(ms));
}

// On CI (CI=true), where scripts/setup has installed every program the tests use.
inline bool onCI()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace qh::test

// Skips the test when `present` is false, naming the missing `program`, except on CI,
// where the test fails instead: a test that can't run there must not pass unseen.
// Usable in a test body and in SetUp.
#define QH_NEEDS_PROGRAM(present, program)                                                                   \
    do {                                                                                                     \
        if (!(present)) {                                                                                    \
            if (::qh::test::onCI())                                                                          \
                FAIL() << (program) << " must be installed on CI: run scripts/setup.";                       \
            GTEST_SKIP() << (program) << " is not installed; scripts/setup installs it.";                    \
        }                                                                                                    \
    } while (false)
