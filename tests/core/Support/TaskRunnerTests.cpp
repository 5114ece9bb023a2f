#include "Support/TaskRunner.h"
#include "Support/ThreadPoolRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace qh {
namespace {

// Lets the event loop run until every job of the pool has finished and what they posted
// has been delivered.
void settle(ThreadPoolRunner& runner)
{
    runner.waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(TaskRunnerTest, AResultComesBackOnTheContextsThreadWhileItLives)
{
    ThreadPoolRunner runner;
    QObject context;
    QThread* workedOn = nullptr;
    QThread* deliveredOn = nullptr;
    int got = 0;
    runner.runFor(
        &context,
        [&] {
            workedOn = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            deliveredOn = QThread::currentThread();
            got = value;
        });
    bool voidDelivered = false;
    runner.runFor(
        &context, [] {}, [&] { voidDelivered = true; });
    settle(runner);
    EXPECT_EQ(got, 42);
    EXPECT_TRUE(voidDelivered);
    EXPECT_NE(workedOn, QThread::currentThread());
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}

TEST(TaskRunnerTest, NothingIsDeliveredToAContextThatEndedOrAfterACancel)
{
    ThreadPoolRunner runner;
    QSemaphore started;
    QSemaphore release;
    std::atomic<bool> sawStop = false;
    int delivered = 0;

    // The context ends while its work runs: the answer is dropped and the token says so.
    auto context = std::make_unique<QObject>();
    runner.runFor(
        context.get(),
        [&](const CancellationToken& token) {
            started.release();
            release.acquire();
            sawStop = token.isCancelled();
            return 1;
        },
        [&](int) { ++delivered; });
    started.acquire();
    context.reset();
    release.release();
    settle(runner);
    EXPECT_TRUE(sawStop);

    // Cancelled after the work finished but before the answer was delivered.
    QObject kept;
    const TaskHandle handle = runner.runFor(
        &kept, [] { return 2; }, [&](int) { ++delivered; });
    runner.waitForDone();
    handle.cancel();
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    // The context ends with the answer already posted to it.
    auto posted = std::make_unique<QObject>();
    runner.runFor(
        posted.get(), [] { return 3; }, [&](int) { ++delivered; });
    runner.waitForDone();
    posted.reset();
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    EXPECT_EQ(delivered, 0);
}

TEST(TaskRunnerTest, MoveOnlyResultsAndCallablesTravel)
{
    ThreadPoolRunner runner;
    QObject context;
    int got = 0;
    auto seed = std::make_unique<int>(5);
    runner.runFor(
        &context, [seed = std::move(seed)] { return std::make_unique<int>(*seed + 1); },
        [&got, keep = std::make_unique<int>(1)](std::unique_ptr<int> value) { got = *value + *keep; });
    settle(runner);
    EXPECT_EQ(got, 7);
}

TEST(TaskMailboxTest, PostsReachALivingContextOnlyAndTheContextsEndCancels)
{
    ThreadPoolRunner runner;
    const CancellationToken token;
    auto context = std::make_unique<QObject>();
    auto box = std::make_shared<const TaskMailbox>(context.get(), token);
    QThread* deliveredOn = nullptr;
    int delivered = 0;
    runner.run([box, &deliveredOn, &delivered] {
        box->post([&deliveredOn, &delivered, moved = std::make_unique<int>(1)] {
            deliveredOn = QThread::currentThread();
            delivered += *moved;
        });
    });
    settle(runner);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(deliveredOn, QThread::currentThread());

    // Posted, then the context ends before its turn: dropped, and the token is cancelled.
    runner.run([box, &delivered] { box->post([&delivered] { ++delivered; }); });
    runner.waitForDone();
    context.reset();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(token.isCancelled());

    // Posting after the end does nothing at all.
    runner.run([box, &delivered] { box->post([&delivered] { ++delivered; }); });
    settle(runner);
    EXPECT_EQ(delivered, 1);
}

} // namespace
} // namespace qh
