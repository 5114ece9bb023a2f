/*
 * Tests ModelDiscoveryConnection, which runs a program and exchanges one JSON object per line over
 * its standard input and output. nextMessage is checked on its own as a line framer. start, send,
 * receive, response and stop are checked against FakeAgent scripts that echo, pause, stay silent
 * or ignore TERM. The tests expect NotInstalled for programs that cannot run, Unavailable once
 * output ends or a reply is unusable, and TimedOut or Cancelled when a wait is cut short.
 */
#include "Providers/ModelDiscoveryConnection.h"

#include "core/Model/JsonEdit.h"
#include "core/Providers/FakeAgent.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <thread>

namespace qh {
namespace {

using namespace std::chrono_literals;
using ConnectionError = ModelDiscoveryConnection::Error;
using test::FakeAgent;
using test::jsonObject;

// Starts the agent with no arguments, its folder as working folder and a plain PATH. The check
// uses EXPECT because gtest ASSERT works only in functions returning void. On failure the helper
// returns nullptr.
std::unique_ptr<ModelDiscoveryConnection> connect(const FakeAgent& agent,
    std::chrono::milliseconds timeout = 10s, const CancellationToken& token = CancellationToken::none())
{
    auto connection = ModelDiscoveryConnection::start(agent.path(), {}, agent.folder().path(),
        { { QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin") } }, timeout, token);
    EXPECT_TRUE(connection);
    return connection ? std::move(*connection) : nullptr;
}

TEST(ModelDiscoveryConnectionTests, FramesOutputIntoObjectsPerLine)
{
    // An outer empty result means more bytes are needed, and the inner value is an object or an
    // error. The empty line is skipped and the half object waits. "[1]" and "plain" each give
    // InvalidReply, and every line that is read is removed, so the buffer ends empty.
    QByteArray buffer = "{\"a\":1}\n\n{\"b\":";
    auto first = ModelDiscoveryConnection::nextMessage(buffer);
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, jsonObject(R"({"a":1})"));
    // Half an object waits for the rest of its line.
    EXPECT_FALSE(ModelDiscoveryConnection::nextMessage(buffer));
    buffer += "2}\n[1]\nplain\n";
    EXPECT_EQ(**ModelDiscoveryConnection::nextMessage(buffer), jsonObject(R"({"b":2})"));
    EXPECT_EQ(ModelDiscoveryConnection::nextMessage(buffer)->error(), ConnectionError::InvalidReply);
    EXPECT_EQ(ModelDiscoveryConnection::nextMessage(buffer)->error(), ConnectionError::InvalidReply);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(ModelDiscoveryConnectionTests, ProgramsThatAreNotThereAreNotInstalled)
{
    test::ScriptFolder folder;
    const QString plain
        = folder.script(QStringLiteral("plain"), "true\n", QFile::ReadOwner | QFile::WriteOwner);
    // A missing file, a file without execute permission and a folder all count as NotInstalled.
    for (const QString& binary : { folder.file(QStringLiteral("missing")), plain, folder.path() }) {
        SCOPED_TRACE(qPrintable(binary));
        auto connection
            = ModelDiscoveryConnection::start(binary, {}, folder.path(), {}, 1s, CancellationToken::none());
        ASSERT_FALSE(connection);
        EXPECT_EQ(connection.error(), ConnectionError::NotInstalled);
    }
}

TEST(ModelDiscoveryConnectionTests, SendsAndReceivesLines)
{
    // The script echoes one input line, then prints an empty line and an object split by a 50 ms
    // sleep, so receive must join two reads. Input::Left leaves stdin unread by the recording code
    // so the exchange can happen.
    FakeAgent agent(R"(IFS= read -r line
printf '%s\n\n{"x":' "$line"
sleep 0.05
printf '1}\n'
)",
        QStringLiteral("agent"), FakeAgent::Input::Left);
    auto connection = connect(agent);
    ASSERT_TRUE(connection->send(jsonObject(R"({"hello":"world"})")));
    EXPECT_EQ(connection->receive().valueOr({}), jsonObject(R"({"hello":"world"})"));
    EXPECT_EQ(connection->receive().valueOr({}), jsonObject(R"({"x":1})"));
    // The program ended: its output is over.
    EXPECT_EQ(connection->receive().error(), ConnectionError::Unavailable);
    connection->stop();
    // Calling stop a second time is allowed.
    connection->stop();
}

TEST(ModelDiscoveryConnectionTests, ResponseWaitsForItsOwnId)
{
    // response(2) passes over id 1, the string id "2" and a notification, then returns the empty
    // result of numeric id 2. Id 3, whose reply also has "error":null, and id 4, whose result is
    // an array, both give Unavailable.
    FakeAgent agent(
        R"(printf '%s\n' '{"id":1,"result":{"a":1}}' '{"id":"2","result":{}}' '{"method":"note"}' \
  '{"id":2,"result":{}}' '{"id":3,"error":null,"result":{}}' '{"id":4,"result":[]}'
cat > /dev/null
)",
        QStringLiteral("agent"), FakeAgent::Input::Left);
    auto connection = connect(agent);
    EXPECT_EQ(connection->response(2).valueOr(jsonObject(R"({"not":"this"})")), QJsonObject());
    EXPECT_EQ(connection->response(3).error(), ConnectionError::Unavailable);
    EXPECT_EQ(connection->response(4).error(), ConnectionError::Unavailable);
}

TEST(ModelDiscoveryConnectionTests, DeadlineAndCancellationEndTheWait)
{
    // exec replaces the shell with a 30 s sleep that prints nothing.
    FakeAgent agent("echo $$ > pid\nexec sleep 30\n", QStringLiteral("agent"), FakeAgent::Input::Left);
    auto started = std::chrono::steady_clock::now();
    // With a 200 ms timeout, receive must end with TimedOut long before the sleep would.
    auto silent = connect(agent, 200ms);
    EXPECT_EQ(silent->receive().error(), ConnectionError::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, test::patient(5s));

    CancellationToken token;
    auto waiting = connect(agent, 10s, token);
    // started is reset just before cancel, so the 5 s bound measures from the cancellation.
    std::thread canceller([&] {
        std::this_thread::sleep_for(50ms);
        started = std::chrono::steady_clock::now();
        token.cancel();
    });
    EXPECT_EQ(waiting->receive().error(), ConnectionError::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    canceller.join();
    // After the token is cancelled, send fails with Cancelled as well.
    EXPECT_EQ(waiting->send(QJsonObject()).error(), ConnectionError::Cancelled);
}

TEST(ModelDiscoveryConnectionTests, StopEndsAProgramThatIgnoresTerm)
{
    // The script ignores TERM. stop still takes at least 1 s, and afterwards the process group no
    // longer runs.
    FakeAgent agent("trap '' TERM\necho '{}'\nwhile :; do sleep 1; done\n", QStringLiteral("agent"),
        FakeAgent::Input::Left);
    auto connection = connect(agent);
    ASSERT_TRUE(connection->receive());
    const auto started = std::chrono::steady_clock::now();
    connection->stop();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_FALSE(ChildProcess::groupRuns(agent.group()));
}

} // namespace
} // namespace qh
