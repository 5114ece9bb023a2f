/*
 * Tests InstanceChannel, a local socket through which a launch either starts listening or hands
 * its LaunchArguments to a copy already listening. The outcome reaches a callback as an
 * InstanceChannel::Start. started() begins a launch and waits while events are served until that
 * callback fires. The cases cover the hand-over and the socket's permissions, a hand-over with
 * every pool thread busy, a listener that never answers, a stale socket file, a channel destroyed
 * before its answer and malformed messages.
 */
#include "Desktop/InstanceChannel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace qh;

namespace {

// Runs a launch's start to its outcome, serving the sockets meanwhile.
InstanceChannel::Start started(
    InstanceChannel& channel, const LaunchArguments& arguments, int timeoutMs = 2000)
{
    // Stays empty until the callback fires.
    std::optional<InstanceChannel::Start> found;
    channel.start(
        arguments, [&found](InstanceChannel::Start start) { found = start; }, timeoutMs);
    // Waits up to four times the launch's own timeout; if no outcome came, WithoutChannel is
    // returned, so the test fails on the outcome instead of crashing.
    EXPECT_TRUE(test::waitFor([&found] { return found.has_value(); }, 4 * timeoutMs));
    return found.value_or(InstanceChannel::Start::WithoutChannel);
}

} // namespace

TEST(InstanceChannelTest, ASecondLaunchHandsItsArgumentsToTheFirst)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("q.socket");
    InstanceChannel first(path);
    ASSERT_EQ(started(first, {}), InstanceChannel::Start::Listening);
    // The socket file gives others no read or write access and the group no read access.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);

    QSignalSpy received(&first, &InstanceChannel::received);
    InstanceChannel second(path);
    // One path holds a space, so the encoding must keep a path whole.
    const LaunchArguments arguments { { "/tmp/a.quillhaven", "/tmp/b c.quillhaven" }, true, std::nullopt };
    ASSERT_EQ(started(second, arguments), InstanceChannel::Start::HandedOver);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.front().front().value<LaunchArguments>(), arguments);
}

TEST(InstanceChannelTest, TheHandOverWaitsOnNoThread)
{
    // Every pool thread is busy for the whole hand-over: it runs on the socket's events.
    QThreadPool* pool = QThreadPool::globalInstance();
    // Occupies every pool thread until release is raised.
    const int threads = pool->maxThreadCount();
    QSemaphore release;
    QSemaphore busy;
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            busy.release();
            release.acquire();
        });
    // Waits until all of them are really blocked.
    busy.acquire(threads);

    QTemporaryDir folder;
    const QString path = folder.filePath("q.socket");
    InstanceChannel first(path);
    const InstanceChannel::Start listening = started(first, {});
    QSignalSpy received(&first, &InstanceChannel::received);
    InstanceChannel second(path);
    const InstanceChannel::Start handedOver
        = started(second, { { "/tmp/a.quillhaven" }, false, std::nullopt });
    // The pool is freed only after both outcomes are known, so the hand-over finished without any
    // pool thread.
    release.release(threads);
    pool->waitForDone();
    EXPECT_EQ(listening, InstanceChannel::Start::Listening);
    EXPECT_EQ(handedOver, InstanceChannel::Start::HandedOver);
    EXPECT_EQ(received.size(), 1);
}

TEST(InstanceChannelTest, ACopyThatNeverAnswersKeepsItsSocket)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("q.socket");
    // A server that accepts connections but never replies.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(path));
    InstanceChannel late(path);
    // After 300 ms without an answer the launch gives up with WithoutChannel.
    EXPECT_EQ(started(late, {}, 300), InstanceChannel::Start::WithoutChannel);
    // The socket still leads to the copy that holds it.
    while (QLocalSocket* earlier = silent.nextPendingConnection())
        delete earlier;
    QLocalSocket probe;
    // Connections left from the late launch were removed above, so a pending connection now can
    // only be this probe, which shows the socket was left in place.
    probe.connectToServer(path);
    EXPECT_TRUE(test::waitFor([&silent] { return silent.hasPendingConnections(); }));
}

TEST(InstanceChannelTest, NobodyListeningOrADeadSocketMeansFirstLaunch)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("q.socket");
    {
        InstanceChannel alone(path);
        // Nobody at the path, so the channel listens there itself.
        EXPECT_EQ(started(alone, {}, 200), InstanceChannel::Start::Listening);
    }

    // A socket file whose copy died: bound, never listening.
    const QString dead = folder.filePath("dead.socket");
    // Bound and then closed without listening, the socket leaves a file that nothing answers on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The copy is bounded by the size of sun_path.
    qstrncpy(address.sun_path, QFile::encodeName(dead).constData(), sizeof address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(dead));

    InstanceChannel channel(dead);
    // The channel takes over the dead socket's path instead of giving up.
    EXPECT_EQ(started(channel, {}, 200), InstanceChannel::Start::Listening);
}

TEST(InstanceChannelTest, ALaunchGoneBeforeTheAnswerIsToldNothing)
{
    QTemporaryDir folder;
    bool told = false;
    {
        InstanceChannel gone(folder.filePath("q.socket"));
        // The channel is destroyed right after starting, so the callback must never run.
        gone.start(
            {}, [&told](InstanceChannel::Start) { told = true; }, 200);
    }
    // Waiting for the pool and then processing events gives any late answer its chance to arrive
    // before told is checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
}

TEST(InstanceChannelTest, MalformedMessagesAreRefused)
{
    const QByteArray good = InstanceChannel::encode({ { "/x.quillhaven" }, false, std::nullopt });
    // An encoded message decodes back.
    ASSERT_TRUE(InstanceChannel::decode(good));
    QByteArray wrongMagic = good;
    // The byte at index 4 is one the test treats as part of the magic.
    wrongMagic[4] = 'X';
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "empty", {} },
        { "truncated", good.left(good.size() - 1) },
        { "trailing bytes", good + "x" },
        { "wrong magic", wrongMagic },
        { "garbage", QByteArray("\x00\x00\x00\x04zzzz", 8) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each broken form must be refused as a whole, not decoded in part.
        EXPECT_FALSE(InstanceChannel::decode(c.bytes));
    }
}
