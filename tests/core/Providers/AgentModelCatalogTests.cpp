/*
 * Tests AgentModelCatalog, which lists an agent's models by launching the agent program and asking
 * it over its standard streams. Shell scripts play the two agents. The ClaudeCode one reads one
 * request line, records it in record/sent and replays the test's "answer" file. The Codex one
 * records every request line and answers each numbered id from a "reply<id>" file. The pure
 * parsers claudeEntries and codexEntries are checked first, then discover against the scripts,
 * then the caching models call, which keeps successes for ten minutes per program file, settings
 * choice and modification time.
 */
#include "Providers/AgentModelCatalog.h"

#include "core/Model/JsonEdit.h"
#include "core/Providers/FakeAgent.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <thread>
#include <utime.h>

namespace qh {
namespace {

using namespace std::chrono_literals;
using Entry = AgentModelCatalog::Entry;
using DiscoveryError = AgentModelCatalog::DiscoveryError;
using test::FakeAgent;
using test::jsonObject;

// The search path given to every discovery in these tests; the agent itself is always reached
// through its full path.
const QString plainPath = QStringLiteral("/usr/bin:/bin");

// Claude Code answering its initialize request with the file "answer" after some chatter.
FakeAgent fakeClaude()
{
    // Each launch appends a line to record/runs, which runs() counts. After the one read line, the
    // script first prints an init message and a control_response for another request_id, so the
    // catalog must skip lines until the reply to its own "models" id. The final cat keeps the
    // process alive, reading stdin until it is closed.
    return FakeAgent(R"(echo run >> "$r/runs"
IFS= read -r line
printf '%s\n' "$line" > "$r/sent"
echo '{"type":"system","subtype":"init"}'
echo '{"type":"control_response","response":{"request_id":"other","subtype":"success","response":{}}}'
cat "$r/../answer"
cat > /dev/null
)",
        QStringLiteral("claude"), FakeAgent::Input::Left);
}

// Codex's app-server answering each request with the file "reply<id>", or an empty result.
FakeAgent fakeCodex()
{
    // The numeric id is cut out with parameter expansion. For a line holding "id":2,"params"...,
    // the first expansion leaves 2,"params"... and the second strips from the first non-digit on,
    // leaving 2. A line with no id, such as the initialized notification, gets no reply. A request
    // without a reply file gets an empty result, which is what the initialize request with id 1
    // receives.
    return FakeAgent(R"(echo run >> "$r/runs"
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$r/sent"
  id=${line#*\"id\":}; id=${id%%[!0-9]*}
  [ -z "$id" ] && continue
  if [ -f "$r/../reply$id" ]; then cat "$r/../reply$id"; else echo "{\"id\":$id,\"result\":{}}"; fi
done
)",
        QStringLiteral("codex"), FakeAgent::Input::Left);
}

// Replaces the named file in the agent's folder with the content plus a newline. A failed
// ASSERT_TRUE here returns only from this helper, not from the calling test.
void write(const FakeAgent& agent, const QString& name, const QByteArray& content)
{
    QFile file(agent.folder().file(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content + "\n");
}

int runs(const FakeAgent& agent)
{
    // Counts launches as the newline-ended lines the scripts append to record/runs.
    return int(agent.folder().read(QStringLiteral("record/runs")).count('\n'));
}

Expected<QList<Entry>, DiscoveryError> discover(const FakeAgent& agent, AgentKind kind,
    bool userSettings = false, std::chrono::milliseconds timeout = 10s,
    const CancellationToken& token = CancellationToken::none())
{
    // Forwards to the static discover with the script's program path and plainPath. By default it
    // uses no user settings, a ten-second limit and no cancellation.
    return AgentModelCatalog::discover(kind, agent.path(), userSettings, timeout, plainPath, token);
}

TEST(AgentModelCatalogTests, ClaudeEntriesSkipTheDefaultAndRepeats)
{
    // Shows the Claude rules. "default" is dropped, and the second "opus" is dropped along with
    // its other display name. A missing displayName falls back to the value, as with haiku.
    // Entries with an empty or missing value are skipped.
    const auto entries = AgentModelCatalog::claudeEntries(jsonObject(R"({"models":[
        {"value":"default","displayName":"Default"},
        {"value":"opus","displayName":"Opus","description":"Most capable"},
        {"value":"opus","displayName":"Opus again"},
        {"value":"haiku"},
        {"value":""},
        {"displayName":"no value"}]})"));
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries,
        (QList<Entry> { { "opus", "Opus", QStringLiteral("Most capable"), false },
            { "haiku", "haiku", std::nullopt, false } }));
    // A models member that is an object, an array holding a non-object, or an entirely empty
    // object is InvalidReply rather than Empty.
    EXPECT_EQ(AgentModelCatalog::claudeEntries(jsonObject(R"({"models":{}})")).error(),
        DiscoveryError::InvalidReply);
    EXPECT_EQ(AgentModelCatalog::claudeEntries(jsonObject(R"({"models":[1]})")).error(),
        DiscoveryError::InvalidReply);
    EXPECT_EQ(AgentModelCatalog::claudeEntries({}).error(), DiscoveryError::InvalidReply);
}

TEST(AgentModelCatalogTests, CodexEntriesSkipHiddenAndNamelessModels)
{
    // Shows the Codex rules. model wins over id (gpt-5, not x), and hidden entries go. id is used
    // only when model is absent. An empty model is skipped without falling back to its id. An
    // empty displayName is kept as given rather than replaced. Repeats drop, and isDefault carries
    // through to the last field.
    const auto entries = AgentModelCatalog::codexEntries(jsonObject(R"({"data":[
        {"model":"gpt-5","id":"x","displayName":"GPT-5","isDefault":true},
        {"model":"secret","hidden":true},
        {"id":"by-id","displayName":"","description":"d"},
        {"model":"","id":"ignored"},
        {"model":"gpt-5","displayName":"again"},
        {"isDefault":true}]})"));
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries,
        (QList<Entry> {
            { "gpt-5", "GPT-5", std::nullopt, true }, { "by-id", "", QStringLiteral("d"), false } }));
    EXPECT_EQ(AgentModelCatalog::codexEntries(jsonObject(R"({"data":null})")).error(),
        DiscoveryError::InvalidReply);
}

TEST(AgentModelCatalogTests, AsksClaudeCodeWithOneControlRequest)
{
    const FakeAgent agent = fakeClaude();
    write(agent, QStringLiteral("answer"),
        R"({"type":"control_response","response":{"request_id":"models","subtype":"success","response":{"models":[{"value":"opus"}]}}})");
    const auto entries = discover(agent, AgentKind::ClaudeCode, true);
    ASSERT_TRUE(entries) << int(entries.error());
    EXPECT_EQ(*entries, (QList<Entry> { { "opus", "opus", std::nullopt, false } }));
    // Exactly one line is sent: an initialize control request whose request_id, "models", is the
    // id the answer must carry.
    EXPECT_EQ(jsonObject(agent.folder().read(QStringLiteral("record/sent"))),
        jsonObject(R"({"type":"control_request","request_id":"models","request":{"subtype":"initialize"}})"));
    // With userSettings true, "user" follows --setting-sources at index 11. Tools are emptied,
    // sessions aren't persisted and hooks are disabled through the inline settings.
    EXPECT_EQ(agent.arguments(),
        (QStringList { "-p", "--input-format", "stream-json", "--output-format", "stream-json", "--verbose",
            "--tools", "", "--no-session-persistence", "--strict-mcp-config", "--setting-sources", "user",
            "--settings", R"({"disableAllHooks":true})" }));
    // Each run gets a temporary work folder with this prefix, and it is removed afterwards; the
    // process group has also ended by the time discover returns.
    EXPECT_TRUE(QFileInfo(agent.workFolder()).fileName().startsWith(QStringLiteral("quillhaven-models-")));
    EXPECT_FALSE(QFileInfo::exists(agent.workFolder()));
    EXPECT_FALSE(ChildProcess::groupRuns(agent.group()));

    const struct {
        const char* name;
        QByteArray answer;
        DiscoveryError error;
    } failures[] = {
        { "not a success",
            R"({"type":"control_response","response":{"request_id":"models","subtype":"error","response":{}}})",
            DiscoveryError::Unavailable },
        { "no inner answer",
            R"({"type":"control_response","response":{"request_id":"models","subtype":"success"}})",
            DiscoveryError::Unavailable },
        { "no models",
            R"({"type":"control_response","response":{"request_id":"models","subtype":"success","response":{}}})",
            DiscoveryError::InvalidReply },
        { "only the default",
            R"({"type":"control_response","response":{"request_id":"models","subtype":"success","response":{"models":[{"value":"default"}]}}})",
            DiscoveryError::Empty },
        { "never answers", "", DiscoveryError::TimedOut },
    };
    // The same script is reused, and each case rewrites answer. An error subtype or a missing
    // inner response is Unavailable. A response without models is InvalidReply. A list holding
    // only the default is Empty. An empty answer file leaves the script idle on stdin, which ends
    // as TimedOut.
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        write(agent, QStringLiteral("answer"), c.answer);
        // Only the agent that never answers is waited on briefly: the others answer, however
        // slowly a busy machine starts them.
        const auto limit = c.error == DiscoveryError::TimedOut ? 300ms : 60000ms;
        EXPECT_EQ(discover(agent, AgentKind::ClaudeCode, false, limit).error(), c.error);
        // With userSettings false, the value after --setting-sources is empty.
        EXPECT_EQ(agent.arguments().value(11), QString());
        EXPECT_FALSE(QFileInfo::exists(agent.workFolder()));
    }
}

TEST(AgentModelCatalogTests, PagesThroughCodexModels)
{
    const FakeAgent agent = fakeCodex();
    // reply2 answers the first model/list, since id 1 went to initialize. Its empty-string
    // nextCursor still asks for another page, while reply3's null cursor ends paging.
    write(agent, QStringLiteral("reply2"),
        R"({"id":2,"result":{"data":[{"model":"a","isDefault":true},{"model":"b"}],"nextCursor":""}})");
    write(agent, QStringLiteral("reply3"),
        R"({"id":3,"result":{"data":[{"model":"b","displayName":"B2"},{"model":"c"}],"nextCursor":null}})");
    const auto entries = discover(agent, AgentKind::Codex);
    ASSERT_TRUE(entries) << int(entries.error());
    // The second page's "b" is dropped as a repeat, so the first page's entry, with its display
    // name, wins.
    EXPECT_EQ(*entries,
        (QList<Entry> { { "a", "a", std::nullopt, true }, { "b", "b", std::nullopt, false },
            { "c", "c", std::nullopt, false } }));
    EXPECT_EQ(agent.arguments(), QStringList { "app-server" });
    // Four lines are sent: initialize, the initialized notification without an id, then one
    // model/list per page, with the second page's request carrying the empty cursor.
    const QList<QByteArray> sent = agent.folder().read(QStringLiteral("record/sent")).trimmed().split('\n');
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(jsonObject(sent[0]),
        jsonObject(
            R"({"method":"initialize","id":1,"params":{"clientInfo":{"name":"quillhaven_model_picker","version":"1.0"}}})"));
    EXPECT_EQ(jsonObject(sent[1]), jsonObject(R"({"method":"initialized"})"));
    EXPECT_EQ(jsonObject(sent[2]),
        jsonObject(R"({"method":"model/list","id":2,"params":{"limit":100,"includeHidden":false}})"));
    EXPECT_EQ(jsonObject(sent[3]),
        jsonObject(
            R"({"method":"model/list","id":3,"params":{"limit":100,"includeHidden":false,"cursor":""}})"));

    const struct {
        const char* name;
        QByteArray second;
        DiscoveryError error;
    } failures[] = {
        { "cursor again", R"({"id":3,"result":{"data":[],"nextCursor":""}})", DiscoveryError::InvalidReply },
        { "cursor too long", R"({"id":3,"result":{"data":[],"nextCursor":")" + QByteArray(4097, 'c') + "\"}}",
            DiscoveryError::InvalidReply },
        { "error member", R"({"id":3,"error":{"message":"no"}})", DiscoveryError::Unavailable },
        { "no data", R"({"id":3,"result":{}})", DiscoveryError::InvalidReply },
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        write(agent, QStringLiteral("reply3"), c.second);
        EXPECT_EQ(discover(agent, AgentKind::Codex).error(), c.error);
    }
    // reply2 now has no nextCursor, so paging stops after the first page. Its only model is
    // hidden, which leaves Empty. If paging went on, reply3's "no data" reply would give
    // InvalidReply instead.
    write(agent, QStringLiteral("reply2"), R"({"id":2,"result":{"data":[{"model":"x","hidden":true}]}})");
    EXPECT_EQ(discover(agent, AgentKind::Codex).error(), DiscoveryError::Empty);
}

TEST(AgentModelCatalogTests, StartsNothingForGeminiOrAMissingProgram)
{
    const FakeAgent agent = fakeCodex();
    // Gemini has no discovery and fails as InvalidReply without launching anything. A path to a
    // file that doesn't exist is NotInstalled.
    EXPECT_EQ(discover(agent, AgentKind::Gemini).error(), DiscoveryError::InvalidReply);
    EXPECT_FALSE(agent.ran());
    EXPECT_EQ(AgentModelCatalog::discover(
                  AgentKind::Codex, agent.folder().file(QStringLiteral("none")), false, 1s, plainPath)
                  .error(),
        DiscoveryError::NotInstalled);
}

TEST(AgentModelCatalogTests, CancellingIsNoticedAtOnce)
{
    const FakeAgent agent = fakeClaude();
    write(agent, QStringLiteral("answer"), "");
    CancellationToken token;
    // Waits until the script has recorded the request, so the cancel lands while the catalog waits
    // on a reply that never comes.
    std::thread canceller([&] {
        while (!agent.folder().exists(QStringLiteral("record/sent")))
            std::this_thread::sleep_for(5ms);
        token.cancel();
    });
    // Uses a catalog on the real clock; models is called with refresh false and the token.
    AgentModelCatalog catalog(&AgentModelCatalog::Clock::now, plainPath);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(catalog.models(AgentKind::ClaudeCode, agent.path(), false, false, token).error(),
        DiscoveryError::Cancelled);
    canceller.join();
    // The call returns within the patient two-second bound, and it leaves neither the work folder
    // nor a running process group.
    EXPECT_LT(std::chrono::steady_clock::now() - started, test::patient(2s));
    EXPECT_FALSE(QFileInfo::exists(agent.workFolder()));
    EXPECT_FALSE(ChildProcess::groupRuns(agent.group()));
}

TEST(AgentModelCatalogTests, KeepsAnswersPerProgramFileForTenMinutes)
{
    const FakeAgent agent = fakeClaude();
    write(agent, QStringLiteral("answer"), "");
    auto now = AgentModelCatalog::Clock::now();
    // The clock returns the local now, so the test moves time forward by adding to it.
    AgentModelCatalog catalog([&] { return now; }, plainPath);
    const auto ask = [&](bool userSettings = false, bool refresh = false) {
        return catalog.models(AgentKind::ClaudeCode, agent.path(), userSettings, refresh);
    };
    // A failure keeps nothing: the next call asks again.
    write(agent, QStringLiteral("answer"),
        R"({"type":"control_response","response":{"request_id":"models","subtype":"error"}})");
    // A failure isn't cached, so the success that follows runs the agent a second time.
    EXPECT_EQ(ask().error(), DiscoveryError::Unavailable);
    write(agent, QStringLiteral("answer"),
        R"({"type":"control_response","response":{"request_id":"models","subtype":"success","response":{"models":[{"value":"opus"}]}}})");
    ASSERT_TRUE(ask());
    EXPECT_EQ(runs(agent), 2);

    // At 599 seconds the cached answer still serves with no new run; refresh true then forces run
    // 3 and renews the entry.
    now += 599s;
    ASSERT_TRUE(ask());
    EXPECT_EQ(runs(agent), 2);
    ASSERT_TRUE(ask(false, true));
    EXPECT_EQ(runs(agent), 3);
    // userSettings true is cached apart from false. The first such call is run 4, and the second
    // reuses it.
    ASSERT_TRUE(ask(true));
    ASSERT_TRUE(ask(true));
    EXPECT_EQ(runs(agent), 4);
    EXPECT_EQ(agent.arguments().value(11), QStringLiteral("user"));

    // A program updated in place has a new modification time.
    const QByteArray file = QFile::encodeName(agent.path());
    // Setting the program's times to a fixed past instant changes its modification time, which
    // makes the cached entry stale and causes run 5.
    const utimbuf later { 1000000000, 1000000000 };
    ASSERT_EQ(::utime(file.constData(), &later), 0);
    ASSERT_TRUE(ask());
    EXPECT_EQ(runs(agent), 5);
    // Run 5 renewed the entry, so 601 seconds later it is just past ten minutes old, and run 6
    // follows.
    now += 601s;
    ASSERT_TRUE(ask());
    EXPECT_EQ(runs(agent), 6);
}

} // namespace
} // namespace qh
