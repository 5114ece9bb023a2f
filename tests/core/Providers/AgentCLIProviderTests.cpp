/*
 * Exercises AgentCLIProvider against FakeAgent, which is built from a shell body run as the agent
 * program and reports the arguments, input, work folder and process group of the run. For each
 * AgentKind the tests fix the exact command line and where the prompt goes: standard input, a
 * trailing argument, or a single -p value. They also fix how the reply is taken, whether from
 * standard output, a last-message file or a JSON result object. Further tests cover refusals made
 * before starting, how a failed run's words map to AIError cases, the time limit and cancelling
 * ending the whole process group, the output cap, and the adapted Claude schema.
 */
#include "Providers/AgentCLIProvider.h"

#include "core/Model/JsonEdit.h"
#include "core/Providers/FakeAgent.h"
#include "core/Providers/ProviderTestPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <future>
#include <thread>

namespace qh {
namespace {

using namespace std::chrono_literals;
using test::FakeAgent;
using test::jsonObject;

// A deal schema with a nullable deckTitle. Both fields are required here, which the Claude
// adaptation later relaxes.
const char* const dealSchema = R"({"type":"object","properties":{"deckTitle":{"type":["string","null"]},)"
                               R"("cards":{"type":"array"}},"required":["deckTitle","cards"]})";

AIRequest request(const QString& user = QStringLiteral("Deal three cards."))
{
    return AIRequest(QStringLiteral("You are the dealer."), user, QStringLiteral("deal"),
        jsonObject(dealSchema), 4000, 0.9);
}

// The prompt the provider is expected to build: the user text, then the schema as compact JSON
// inside fixed instructions. Tests compare it character for character, so any change to the
// wording must be made in both places.
QString promptFor(const QString& user)
{
    return user
        + QStringLiteral("\n\nRespond with exactly one valid JSON object matching this JSON schema:\n")
        + QString::fromUtf8(QJsonDocument(jsonObject(dealSchema)).toJson(QJsonDocument::Compact))
        + QStringLiteral(
            "\nNo prose outside the object, code fences, comments, trailing commas, extra keys, or "
            "internal reasoning. Use the schema's required fields, types, and null/empty values. Quote "
            "and escape strings correctly. Follow the TASK's counts and reference rules. Never invent a "
            "source or decision to satisfy a field.");
}

// Prints one result object holding both a result text and a structured_output, so a test can see
// which of the two wins.
const QByteArray claudeResult
    = R"(echo '{"type":"result","is_error":false,"result":"prose","structured_output":{"cards":[]}}')"
      "\n";

// Each run must use a work folder whose name has the quillhaven-agent- prefix, and must delete it
// before complete returns.
void expectWorkFolderGone(const FakeAgent& agent)
{
    const QString folder = agent.workFolder();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("quillhaven-agent-")))
        << qPrintable(folder);
    EXPECT_FALSE(QFileInfo::exists(folder)) << qPrintable(folder);
}

TEST(AgentCLIProviderTests, ClaudeCodeGetsItsArgumentsAndThePromptOnInput)
{
    FakeAgent agent(claudeResult);
    // The schema argument is the adapted one: keys in QJsonObject's sorted order and deckTitle
    // dropped from required. --tools and --setting-sources take empty strings as their values.
    const QStringList common = { "-p", "--output-format", "json", "--json-schema",
        R"({"properties":{"cards":{"type":"array"},"deckTitle":{"type":["string","null"]}},"required":["cards"],"type":"object"})",
        "--system-prompt", "You are the dealer.", "--tools", "", "--no-session-persistence",
        "--strict-mcp-config", "--setting-sources", "", "--effort", "low", "--settings",
        R"({"disableAllHooks":true})", "--disable-slash-commands" };

    // A model name of only blanks adds no --model argument, as the expected list shows.
    const auto reply = agent.provider(AgentKind::ClaudeCode, QStringLiteral(" \t")).complete(request());
    ASSERT_TRUE(reply) << qPrintable(reply.error().detail());
    // Structured output wins over the result text.
    EXPECT_EQ(*reply, QStringLiteral(R"({"cards":[]})"));
    EXPECT_EQ(agent.arguments(), common);
    EXPECT_EQ(QString::fromUtf8(agent.input()), promptFor(QStringLiteral("Deal three cards.")));
    expectWorkFolderGone(agent);

    // The streaming call switches the output format to stream-json and appends the verbose,
    // partial-message and model arguments after the common ones.
    QStringList partials;
    const auto streamed
        = agent.provider(AgentKind::ClaudeCode, QStringLiteral("opus"))
              .complete(
                  request(), [&](const QString& text) { partials.append(text); }, CancellationToken::none());
    ASSERT_TRUE(streamed);
    QStringList expected = common;
    // Index 2 is the value that follows --output-format.
    expected[2] = QStringLiteral("stream-json");
    expected << "--verbose"
             << "--include-partial-messages"
             << "--model"
             << "opus";
    EXPECT_EQ(agent.arguments(), expected);
    // The final reply always comes last.
    EXPECT_EQ(partials, QStringList(*streamed));
}

TEST(AgentCLIProviderTests, ClaudeCodeStreamsTheCardAsItGrows)
{
    // The output arrives in pieces: two deltas of the StructuredOutput tool's JSON, a pause, then
    // the result object on a line begun late. The provider must therefore join partial lines and
    // grow the JSON across deltas.
    FakeAgent agent(R"(printf '%s\n' '{"type":"system","subtype":"init"}' \
  '{"type":"stream_event","event":{"type":"content_block_start","index":0,"content_block":{"type":"tool_use","name":"StructuredOutput"}}}' \
  '{"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{\"cards\":"}}}'
printf '%s' '{"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"[]}"}}}'
sleep 0.05
printf '\n%s' '{"type":"result","is_error":false,"structured_output":{"cards":[]}}'
)");
    QStringList partials;
    const auto reply
        = agent.provider(AgentKind::ClaudeCode)
              .complete(
                  request(), [&](const QString& text) { partials.append(text); }, CancellationToken::none());
    ASSERT_TRUE(reply);
    // One partial per delta, each holding the JSON accumulated so far, then the final reply again
    // from the result object.
    EXPECT_EQ(partials, (QStringList { R"({"cards":)", R"({"cards":[]})", R"({"cards":[]})" }));
}

TEST(AgentCLIProviderTests, CodexGetsItsArgumentsAndTheSchemaFile)
{
    // The body copies the --output-schema file into the record folder, writes $LAST into the -o
    // file, and prints text on standard output to show which of the two sources wins.
    FakeAgent agent(R"(prev=
for a in "$@"; do
  [ "$prev" = "-o" ] && last=$a
  [ "$prev" = "--output-schema" ] && cp "$a" "$r/schema"
  prev=$a
done
printf 'ignored stdout'
printf '%s' "$LAST" > "$last"
)");
    auto provider = agent.provider(AgentKind::Codex, QStringLiteral("gpt-5"));
    provider.setEnvironment({ { "PATH", "/usr/bin:/bin" }, { "LAST", R"({"cards":[1]})" } });
    const auto reply = provider.complete(request());
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, QStringLiteral(R"({"cards":[1]})"));
    const QString work = agent.workFolder();
    // The system and user texts are joined with a blank line into the final argument. Nothing goes
    // to standard input, unlike ClaudeCode.
    EXPECT_EQ(agent.arguments(),
        (QStringList { "exec", "--skip-git-repo-check", "--ephemeral", "--ignore-user-config", "--sandbox",
            "read-only", "--color", "never", "-c", R"(model_reasoning_effort="low")", "--output-schema",
            work + "/schema.json", "-o", work + "/last.txt", "-m", "gpt-5",
            "You are the dealer.\n\nDeal three cards." }));
    // The schema as the request gave it, not adapted.
    EXPECT_EQ(agent.folder().read(QStringLiteral("record/schema")),
        QJsonDocument(jsonObject(dealSchema)).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(agent.input().isEmpty());
    expectWorkFolderGone(agent);

    // An empty last message leaves standard output as the reply.
    provider.setEnvironment({ { "PATH", "/usr/bin:/bin" }, { "LAST", "" } });
    // When the last-message file is empty, the provider falls back to standard output.
    EXPECT_EQ(provider.complete(request()).valueOr(QString()), QStringLiteral("ignored stdout"));
}

TEST(AgentCLIProviderTests, GeminiGetsTheWholePromptAsOneArgument)
{
    // The body prints a status line before the JSON, so the reply must be the response field of
    // the JSON object rather than the whole output.
    FakeAgent agent(R"(printf '%s\n' 'Loaded cached credentials.' "$REPLY")");
    auto provider = agent.provider(AgentKind::Gemini, QStringLiteral("gemini-2.5-pro"));
    provider.setEnvironment({ { "PATH", "/usr/bin:/bin" }, { "REPLY", R"({"response":"{\"cards\":[]}"})" } });
    EXPECT_EQ(provider.complete(request()).valueOr(QString()), QStringLiteral(R"({"cards":[]})"));
    EXPECT_EQ(agent.arguments(),
        (QStringList { "-p", "You are the dealer.\n\n" + promptFor("Deal three cards."), "-o", "json", "-m",
            "gemini-2.5-pro" }));

    // Plain text is handed on as it stands; the connection check accepts it.
    provider.setEnvironment({ { "PATH", "/usr/bin:/bin" }, { "REPLY", "not json" } });
    EXPECT_EQ(provider.complete(request()).valueOr(QString()),
        QStringLiteral("Loaded cached credentials.\nnot json\n"));
    EXPECT_TRUE(provider.ping());
}

TEST(AgentCLIProviderTests, RefusesWhatWouldChangeTheCommandBeforeStarting)
{
    FakeAgent agent(claudeResult);
    // A model name that starts like an option is refused as an unavailable model before anything
    // runs.
    EXPECT_EQ(agent.provider(AgentKind::ClaudeCode, QStringLiteral("--dangerously-skip-permissions"))
                  .complete(request())
                  .error(),
        AIError::modelUnavailable(QStringLiteral("--dangerously-skip-permissions")));
    // A user text of 130 KiB, that is 133120 characters, is refused as too long. agent.ran() below
    // confirms that neither refusal started the program.
    const auto tooLong
        = agent.provider(AgentKind::Codex).complete(request(QString(130 * 1024, QLatin1Char('x'))));
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().kind(), AIError::Kind::Server);
    EXPECT_TRUE(tooLong.error().detail().contains(QStringLiteral("too long")))
        << qPrintable(tooLong.error().detail());
    EXPECT_FALSE(agent.ran());

    // A system text that begins like an option is handed on with a blank before it.
    auto dashed = request();
    dashed.system = QStringLiteral("--help");
    ASSERT_TRUE(agent.provider(AgentKind::Codex).complete(dashed));
    EXPECT_EQ(agent.arguments().last(), QStringLiteral(" --help\n\nDeal three cards."));
}

TEST(AgentCLIProviderTests, AMissingProgramCannotStart)
{
    test::ScriptFolder folder;
    const QString missing = folder.file(QStringLiteral("claude"));
    // No file exists at this path, so starting fails and the system's error text is carried inside
    // a server error.
    AgentCLIProvider provider(AgentKind::ClaudeCode, missing, std::nullopt, QStringLiteral("low"));
    provider.setEnvironment({});
    EXPECT_EQ(provider.complete(request()).error(),
        AIError::server(QStringLiteral("Couldn't start %1: No such file or directory").arg(missing)));
}

TEST(AgentCLIProviderTests, FailedRunsAreJudgedByTheirWords)
{
    const auto signIn
        = AIError::notSignedIn(agentDisplayName(AgentKind::Codex), agentSignInHint(AgentKind::Codex));
    // Sign-in words are matched as whole words: auth, authentication, authorization, unauthorized,
    // login, log in and an expired OAuth token mean notSignedIn, while author and authorities do
    // not. A text naming both a quota and signing in is judged a sign-in. Otherwise the last
    // non-empty line of standard error, or else of standard output, follows "Codex stopped: ", cut
    // to 140 characters as the 300-digit line shows.
    const struct {
        const char* name;
        QByteArray body;
        AIError error;
    } cases[] = {
        { "login", "echo 'Please run codex login first' >&2; exit 1\n", signIn },
        { "unauthorized", "echo 'HTTP 401 Unauthorized' >&2; exit 1\n", signIn },
        { "auth alone", "echo 'auth: token expired' >&2; exit 1\n", signIn },
        { "author is not auth", "echo 'author: someone' >&2; exit 2\n",
            AIError::server(QStringLiteral("Codex stopped: author: someone")) },
        { "authorities are not auth", "echo 'Authored by the authorities' >&2; exit 2\n",
            AIError::server(QStringLiteral("Codex stopped: Authored by the authorities")) },
        { "authentication failed", "echo 'Error: authentication failed' >&2; exit 1\n", signIn },
        { "authentication error", "echo 'API Error: 401 {\"type\":\"authentication_error\"}' >&2; exit 1\n",
            signIn },
        { "expired OAuth token", "echo 'OAuth token has expired' >&2; exit 1\n", signIn },
        { "authorization", "echo 'Missing Authorization header' >&2; exit 1\n", signIn },
        { "usage limit", "echo 'You have hit your usage limit' >&2; exit 1\n", AIError::rateLimited() },
        { "sign-in before limit", "echo 'quota exceeded, log in again' >&2; exit 1\n", signIn },
        { "last error line", "printf 'first\\nsecond\\n\\n' >&2; exit 1\n",
            AIError::server(QStringLiteral("Codex stopped: second")) },
        { "output when no errors", "printf 'one\\ntwo\\n'; exit 1\n",
            AIError::server(QStringLiteral("Codex stopped: two")) },
        { "nothing said", "exit 1\n", AIError::server(QStringLiteral("Codex stopped: ")) },
        { "long line cut", "printf '%0300d\\n' 0 >&2; exit 1\n",
            AIError::server(QStringLiteral("Codex stopped: ") + QString(140, QLatin1Char('0'))) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAgent agent(c.body);
        EXPECT_EQ(agent.provider(AgentKind::Codex).complete(request()).error(), c.error);
    }
}

TEST(AgentCLIProviderTests, ClaudeCodeRepliesAreReadFromTheResultObject)
{
    const auto signIn = AIError::notSignedIn(
        agentDisplayName(AgentKind::ClaudeCode), agentSignInHint(AgentKind::ClaudeCode));
    // 500 characters, so the message must be cut to its first 140 after the "Claude Code: "
    // prefix.
    const QString overload = QString(500, QLatin1Char('o'));
    // The last line that parses as JSON is used, so earlier objects and noise lines are skipped.
    // structured_output is returned as compact JSON even when it is an array. An is_error with a
    // non-string result becomes "unknown error". Output that is empty, not JSON, has neither
    // field, or is not valid UTF-8 is unreadable.
    const struct {
        const char* name;
        QByteArray output;
        Expected<QString, AIError> reply;
    } cases[] = {
        { "result text", R"({"type":"result","is_error":false,"result":"{\"a\":1}"})",
            QStringLiteral(R"({"a":1})") },
        { "last JSON line", "{\"result\":\"old\"}\nnoise\n{\"result\":\"new\"}\n\n", QStringLiteral("new") },
        { "array output", R"({"structured_output":[1,2],"result":"x"})", QStringLiteral("[1,2]") },
        { "invalid key", R"({"is_error":true,"result":"Invalid API key · Please run /login"})",
            Unexpected(signIn) },
        { "authentication error",
            R"({"is_error":true,"result":"API Error: 401 {\"type\":\"error\",\"error\":{\"type\":\"authentication_error\"}}"})",
            Unexpected(signIn) },
        { "expired OAuth token", R"({"is_error":true,"result":"OAuth token has expired"})",
            Unexpected(signIn) },
        { "overloaded", R"({"is_error":true,"result":")" + overload.toUtf8() + "\"}",
            Unexpected(AIError::server(QStringLiteral("Claude Code: ") + overload.first(140))) },
        { "error without text", R"({"is_error":true,"result":3})",
            Unexpected(AIError::server(QStringLiteral("Claude Code: unknown error"))) },
        { "nothing", "", Unexpected(AIError::unreadable()) },
        { "no JSON", "plain words\n", Unexpected(AIError::unreadable()) },
        { "neither", R"({"result":null})", Unexpected(AIError::unreadable()) },
        { "not UTF-8", "{\"result\":\"\xff\"}", Unexpected(AIError::unreadable()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptFolder folder;
        QFile out(folder.file(QStringLiteral("out")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.output);
        out.close();
        // The body cats a file instead of echoing, so the bytes, including the invalid UTF-8 one,
        // reach the provider exactly as written.
        FakeAgent agent("cat '" + out.fileName().toUtf8() + "'\n");
        const auto reply = agent.provider(AgentKind::ClaudeCode).complete(request());
        // The kind of outcome must match before the value or the error is compared.
        ASSERT_EQ(bool(reply), bool(c.reply));
        if (reply)
            EXPECT_EQ(*reply, *c.reply);
        else
            EXPECT_EQ(reply.error(), c.reply.error());
    }
}

TEST(AgentCLIProviderTests, TimeLimitAndCancellingStopTheWholeGroup)
{
    // Each body leaves a background sleep that must die together with the group. The second case
    // also traps TERM, so ending the program by TERM alone would leave it running.
    const struct {
        const char* name;
        QByteArray body;
        bool cancel;
        AIError error;
    } cases[] = {
        { "sleeper", "sleep 30 & sleep 30\n", false, AIError::timeout() },
        { "ignores TERM", "trap '' TERM\nsleep 30 & while :; do sleep 1; done\n", false, AIError::timeout() },
        { "cancelled", "echo started\nsleep 30 & sleep 30\n", true, AIError::cancelled() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAgent agent(c.body);
        auto provider = agent.provider(AgentKind::Gemini);
        // 300 ms lets the time limit fire quickly, while the cancel case gets 10 s so that only
        // the token can end it.
        provider.setTimeout(c.cancel ? 10s : 300ms);
        CancellationToken token;
        std::thread canceller;
        if (c.cancel)
            canceller = std::thread([&] {
                // Cancel once the program runs: its process id is recorded before the body.
                while (!agent.folder().exists(QStringLiteral("record/pid")))
                    std::this_thread::sleep_for(5ms);
                token.cancel();
            });
        const auto started = std::chrono::steady_clock::now();
        const auto reply = provider.complete(request(), token);
        if (canceller.joinable())
            canceller.join();
        EXPECT_EQ(reply.error(), c.error);
        // Returning within the patient bound, far short of the 30 s sleeps, shows the provider did
        // not wait for the background children.
        EXPECT_LT(std::chrono::steady_clock::now() - started, test::patient(5s));
        // No process of the program's group may remain, background sleeps included.
        EXPECT_FALSE(ChildProcess::groupRuns(agent.group()));
        expectWorkFolderGone(agent);
    }
}

TEST(AgentCLIProviderTests, NothingOfTheProgramOutlivesTheCall)
{
    // A background grandchild that holds standard output open.
    FakeAgent agent("sleep 30 &\nprintf 'done'\n");
    // printf finishes at once, but the background sleep keeps standard output open. The call must
    // still return promptly and leave the group empty.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(
        agent.provider(AgentKind::Codex).complete(request()).valueOr(QString()), QStringLiteral("done"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, test::patient(5s));
    EXPECT_FALSE(ChildProcess::groupRuns(agent.group()));

    // 70 MiB of zeros, more than the 64 MiB of output the provider accepts.
    FakeAgent flood("head -c 73400320 /dev/zero\n");
    const auto tooMuch = flood.provider(AgentKind::Codex).complete(request());
    EXPECT_EQ(tooMuch.error(), AIError::server(QStringLiteral("Codex wrote more than 64 MiB of output.")));
}

TEST(AgentCLIProviderTests, ClaudeSchemaLeavesOutFieldsItCannotOmit)
{
    // A required name is dropped when its property's type allows null, as deckTitle and kicker
    // show, and at any depth, including inside items. In the nested case sources, an array, is
    // dropped too, while cards stays. Plain string types, names without a property, and properties
    // that are not objects are all left alone.
    const struct {
        const char* name;
        const char* schema;
        const char* adapted;
    } cases[] = {
        { "nullable title", dealSchema,
            R"({"properties":{"cards":{"type":"array"},"deckTitle":{"type":["string","null"]}},"required":["cards"],"type":"object"})" },
        { "nested in items and emptied",
            R"({"items":{"properties":{"kicker":{"type":["null","string"]},"sources":{"type":"array"}},"required":["kicker","sources"]}})",
            R"({"items":{"properties":{"kicker":{"type":["null","string"]},"sources":{"type":"array"}},"required":[]}})" },
        { "kept when not nullable or unknown",
            R"({"properties":{"source":{"type":"string"},"sources":{"type":"string"}},"required":["source","sources","missing"]})",
            R"({"properties":{"source":{"type":"string"},"sources":{"type":"string"}},"required":["source","sources","missing"]})" },
        { "other shapes untouched", R"({"properties":{"deckTitle":3},"required":["deckTitle"]})",
            R"({"properties":{"deckTitle":3},"required":["deckTitle"]})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QJsonDocument(AgentCLIProvider::claudeResponseSchema(jsonObject(c.schema)).toObject())
                      .toJson(QJsonDocument::Compact),
            QByteArray(c.adapted));
    }
    // A schema that is not an object comes back as given.
    EXPECT_EQ(AgentCLIProvider::claudeResponseSchema(QJsonValue(7)), QJsonValue(7));
}

} // namespace
} // namespace qh
