/*
 * Tests a serial job queue and the choice of app data scope. Async jobs must run in the order they
 * were queued, never overlap, and run on the queue's own thread. Destroying the queue must first
 * finish the jobs still queued. A sync call made from inside one of the queue's own jobs must
 * abort instead of deadlocking.
 */
#include "Store/AppDataScope.h"
#include "Store/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace qh {
namespace {

TEST(SerialQueue, RunsJobsOneAtATimeInOrderOnItsOwnThread)
{
    SerialQueue queue;
    std::vector<int> order;
    std::atomic<int> running = 0;
    bool overlapped = false;
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            overlapped |= running++ != 0;
            order.push_back(i);
            --running;
        });
    }
    // This sync job is queued after all 100 async jobs and waits for them, so once it returns,
    // order and overlapped can be read without a race.
    const bool onQueue = queue.sync([&] { return queue.isCurrent(); });
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}

TEST(SerialQueue, FinishesQueuedJobsBeforeItStops)
{
    int done = 0;
    {
        SerialQueue queue;
        for (int i = 0; i < 10; ++i)
            queue.async([&] { ++done; });
    }
    EXPECT_EQ(done, 10);
}

TEST(SerialQueueDeathTest, RefusesASynchronousCallFromItsOwnJobs)
{
    // The threadsafe style re-runs the test binary for the death check instead of forking a
    // process that already has the queue's thread running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SerialQueue queue;
            queue.sync([&] { return queue.sync([] { return 1; }); });
        },
        "would wait on itself");
}

TEST(AppDataScope, OnlyTheLocalBuildIdentifierGivesTheLocalScope)
{
    EXPECT_EQ(appDataScope(std::nullopt), AppDataScope::Regular);
    EXPECT_EQ(appDataScope(QStringLiteral("app.quillhaven.Quillhaven")), AppDataScope::Regular);
    EXPECT_EQ(appDataScope(QStringLiteral("something.else")), AppDataScope::Regular);
    EXPECT_EQ(appDataScope(QString::fromLatin1(localBuildIdentifier)), AppDataScope::Local);
    EXPECT_EQ(folderName(AppDataScope::Local), "Quillhaven Local");
    EXPECT_EQ(folderName(AppDataScope::Regular), "Quillhaven");
}

} // namespace
} // namespace qh
