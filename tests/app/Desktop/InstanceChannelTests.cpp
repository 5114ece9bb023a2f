#include "Desktop/InstanceChannel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace qh;

namespace {

// Runs the blocking hand-over on its own thread while this one serves the socket.
bool handOverServed(const InstanceChannel& channel, const LaunchArguments& arguments)
{
    auto done = std::async(std::launch::async, [&] { return channel.handOver(arguments, 5000); });
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return done.get();
}

} // namespace

TEST(InstanceChannelTest, ASecondLaunchHandsItsArgumentsToTheFirst)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("q.socket");
    InstanceChannel first(path);
    ASSERT_TRUE(first.listen());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);

    InstanceChannel second(path);
    EXPECT_FALSE(second.listen()) << "a live copy keeps its socket";

    QSignalSpy received(&first, &InstanceChannel::received);
    const LaunchArguments arguments { { "/tmp/a.quillhaven", "/tmp/b c.quillhaven" }, true, std::nullopt };
    ASSERT_TRUE(handOverServed(second, arguments));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.front().front().value<LaunchArguments>(), arguments);
}

TEST(InstanceChannelTest, NobodyListeningOrADeadSocketMeansFirstLaunch)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("q.socket");
    EXPECT_FALSE(InstanceChannel(path).handOver({}, 200));

    // A socket file whose copy died: bound, never listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    InstanceChannel channel(path);
    EXPECT_TRUE(channel.listen());
}

TEST(InstanceChannelTest, MalformedMessagesAreRefused)
{
    const QByteArray good = InstanceChannel::encode({ { "/x.quillhaven" }, false, std::nullopt });
    ASSERT_TRUE(InstanceChannel::decode(good));
    QByteArray wrongMagic = good;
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
        EXPECT_FALSE(InstanceChannel::decode(c.bytes));
    }
}
