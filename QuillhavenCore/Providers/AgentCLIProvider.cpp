/*
 * Runs a local agent program as a child process to answer one model request. complete() joins the
 * user text, a schema instruction and rules into a prompt, makes a private work folder, and lays
 * out arguments for each agent kind. ClaudeCode gets the prompt on standard input with an adapted
 * schema, Codex gets a schema file and a last-message file, and Gemini gets everything on its
 * command line. After the run, failure() maps a nonzero exit to an error, and extract() pulls out
 * the reply text for each kind.
 */
#include "Providers/AgentCLIProvider.h"

#include "Providers/AgentLocator.h"
#include "Providers/ClaudeCardStream.h"
#include "Support/ChildProcess.h"
#include "Support/Json.h"
#include "Support/Text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>

namespace qh {

namespace {

// outputLimit goes to ChildProcess::run and matches the 64 MiB named in the OutputTooLarge
// message; errorTail goes into the spec beside keepErrors.
constexpr qsizetype outputLimit = 64 * 1024 * 1024;
constexpr qsizetype errorTail = 64 * 1024;

// The prompt runs user text, this line, the serialized schema, then promptRules, so the rules on
// form come last.
const QLatin1StringView promptInstruction(
    "\n\nRespond with exactly one valid JSON object matching this JSON schema:\n");
const QLatin1StringView promptRules(
    "\nNo prose outside the object, code fences, comments, trailing commas, extra keys, or internal "
    "reasoning. "
    "Use the schema's required fields, types, and null/empty values. Quote and escape strings correctly. "
    "Follow the TASK's counts and reference rules. Never invent a source or decision to satisfy a field.");

// A folder of its own for one run, in the shared temporary folder, removed when it goes.
class WorkFolder {
public:
    // A random upper-case UUID names the folder; mkdir with mode 0700 fails when the name exists,
    // and the errno text becomes the error.
    static Expected<std::unique_ptr<WorkFolder>, QString> make()
    {
        const QString path = QDir::tempPath() + QStringLiteral("/quillhaven-agent-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // Only this user may look inside, and a name that exists already is never reused.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
            return Unexpected(ChildProcess::systemText(errno));
        return std::unique_ptr<WorkFolder>(new WorkFolder(path));
    }
    // Removing the folder with everything in it also drops a Codex run's schema and last-message
    // files.
    ~WorkFolder() { QDir(m_path).removeRecursively(); }
    QString file(const char* name) const { return m_path + QLatin1Char('/') + QLatin1StringView(name); }
    const QString& path() const { return m_path; }

private:
    explicit WorkFolder(QString path)
        : m_path(std::move(path))
    {
    }
    QString m_path;
};

// Scans from the end and returns the first line that isn't blank once trimmed; text of only blank
// lines gives an empty string.
QString lastNonEmptyLine(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->trimmed().isEmpty())
            return it->trimmed();
    return QString();
}

// Whether the words stand in the text on their own: "auth" is not found in "author".
bool containsWords(const QString& text, QLatin1StringView words)
{
    // Each occurrence is tried in turn, stepping one past its start. A hit counts only when
    // neither neighbour is a letter or digit: "auth" in "author" fails because "o" follows.
    for (qsizetype at = text.indexOf(words); at >= 0; at = text.indexOf(words, at + 1)) {
        const qsizetype end = at + words.size();
        const bool startsWord = at == 0 || !text.at(at - 1).isLetterOrNumber();
        const bool endsWord = end == text.size() || !text.at(end).isLetterOrNumber();
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// Whether a program's words say it isn't signed in. Phrases match as whole words; any word
// beginning "auth" or "oauth" counts ("authentication_error", "OAuth token has expired",
// "unauthorized" is listed) except the author family, which a program quoting a document
// may well print.
bool mentionsSignIn(const QString& lower)
{
    // Callers pass lowered text, so these phrases are written in lower case.
    for (const char* words : { "login", "log in", "sign in", "not authenticated", "invalid api key",
             "unauthorized", "unauthenticated" })
        if (containsWords(lower, QLatin1StringView(words)))
            return true;
    // The pattern matches "auth" or "oauth" at a word start with the letters and digits after it.
    // Each whole match is then tested against authorFamily, so "authorship" is skipped, while
    // "authentication_error" matches as "authentication".
    static const QRegularExpression authWord = Text::pattern(R"((?<![\p{L}\p{N}])o?auth[\p{L}\p{N}]*)");
    static const QRegularExpression authorFamily
        = Text::pattern("^author(s|ed|ing|ship|ity|ities|itative)?$");
    for (QRegularExpressionMatchIterator words = authWord.globalMatch(lower); words.hasNext();)
        if (!authorFamily.match(words.next().captured()).hasMatch())
            return true;
    return false;
}

// A prompt handed as an argument must never read as an option.
QString asArgument(const QString& prompt)
{
    // One leading space is enough to make the text no longer begin with a dash.
    return prompt.startsWith(QLatin1Char('-')) ? QLatin1Char(' ') + prompt : prompt;
}

QString compact(const QJsonValue& value)
{
    return QString::fromUtf8(Json::serializeValue(value));
}

} // namespace

AgentCLIProvider::AgentCLIProvider(
    AgentKind kind, QString binary, std::optional<QString> model, QString reasoningEffort)
    : m_kind(kind)
    , m_binary(std::move(binary))
    , m_reasoningEffort(std::move(reasoningEffort))
{
    // An absent model, or one of only spaces and tabs (an empty string included), leaves m_model
    // unset, so no model flag is passed.
    const bool blank = !model
        || std::all_of(model->cbegin(), model->cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
    if (!blank)
        m_model = std::move(model);
}

Expected<QString, AIError> AgentCLIProvider::complete(
    const AIRequest& request, const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    const QString name = agentDisplayName(m_kind);
    // A model that reads as an option would change what the program is asked to do.
    if (m_model && m_model->startsWith(QLatin1Char('-')))
        return Unexpected(AIError::modelUnavailable(*m_model));

    // Serialized once, then used in the prompt, as the Codex schema file and as the ClaudeCode
    // fallback schema.
    const QByteArray schemaText = Json::serialize(request.schema);
    const QString prompt = request.user + promptInstruction + QString::fromUtf8(schemaText) + promptRules;
    auto folder = WorkFolder::make();
    if (!folder)
        return Unexpected(AIError::server(QStringLiteral("Couldn't make a work folder: ") + folder.error()));
    // The folder lives until complete() returns, so the program runs inside it and last.txt can
    // still be read after it exits.
    const WorkFolder& work = **folder;

    // Only ClaudeCode streams, and only when a callback is given; it then asks for stream-json
    // output.
    const bool streams = m_kind == AgentKind::ClaudeCode && onPartial;
    ChildProcess::Spec spec;
    spec.program = m_binary;
    spec.directory = work.path();
    // An environment set on the provider replaces the one AgentLocator computes.
    spec.environment = m_environment ? *m_environment : AgentLocator::childEnvironment();
    spec.keepErrors = true;
    spec.errorTail = errorTail;
    QStringList& args = spec.arguments;
    switch (m_kind) {
    case AgentKind::ClaudeCode: {
        // Adaptation returns a non-object only when the schema wasn't one, and then the raw schema
        // text is passed.
        const QJsonValue adapted = claudeResponseSchema(request.schema);
        spec.input = ChildProcess::Input::Bytes;
        // The prompt goes on standard input here, so the argument length check doesn't apply to
        // it; the system text is still an argument.
        spec.inputBytes = prompt.toUtf8();
        args = { QStringLiteral("-p"), QStringLiteral("--output-format"),
            streams ? QStringLiteral("stream-json") : QStringLiteral("json"), QStringLiteral("--json-schema"),
            adapted.isObject() ? compact(adapted) : QString::fromUtf8(schemaText),
            QStringLiteral("--system-prompt"), asArgument(request.system), QStringLiteral("--tools"),
            QString(), QStringLiteral("--no-session-persistence"), QStringLiteral("--strict-mcp-config"),
            QStringLiteral("--setting-sources"), QString(), QStringLiteral("--effort"), m_reasoningEffort,
            QStringLiteral("--settings"), QStringLiteral("{\"disableAllHooks\":true}"),
            QStringLiteral("--disable-slash-commands") };
        if (streams)
            args << QStringLiteral("--verbose") << QStringLiteral("--include-partial-messages");
        if (m_model)
            args << QStringLiteral("--model") << *m_model;
        break;
    }
    case AgentKind::Codex: {
        // A short write fails the step rather than running with a partial schema.
        QFile schemaFile(work.file("schema.json"));
        if (!schemaFile.open(QIODevice::WriteOnly) || schemaFile.write(schemaText) != schemaText.size())
            return Unexpected(
                AIError::server(QStringLiteral("Couldn't write the schema: ") + schemaFile.errorString()));
        schemaFile.close();
        args = { QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"),
            QStringLiteral("--ephemeral"), QStringLiteral("--ignore-user-config"),
            QStringLiteral("--sandbox"), QStringLiteral("read-only"), QStringLiteral("--color"),
            QStringLiteral("never"), QStringLiteral("-c"),
            QStringLiteral("model_reasoning_effort=\"%1\"").arg(m_reasoningEffort),
            QStringLiteral("--output-schema"), work.file("schema.json"), QStringLiteral("-o"),
            work.file("last.txt") };
        if (m_model)
            args << QStringLiteral("-m") << *m_model;
        // Codex gets system and user text without the schema instruction; the schema reaches it
        // only through --output-schema.
        args << asArgument(request.system + QStringLiteral("\n\n") + request.user);
        break;
    }
    case AgentKind::Gemini:
        // The system text and the full prompt, schema and rules included, go into one argument.
        args = { QStringLiteral("-p"), asArgument(request.system + QStringLiteral("\n\n") + prompt),
            QStringLiteral("-o"), QStringLiteral("json") };
        if (m_model)
            args << QStringLiteral("-m") << *m_model;
        break;
    }
    // Cutting a prompt would change the request; it fails whole instead.
    for (const QString& argument : std::as_const(args))
        if (argument.toUtf8().size() >= argumentLimit)
            return Unexpected(AIError::server(
                QStringLiteral("This request is too long to hand to %1 on its command line.").arg(name)));

    QByteArray output;
    ClaudeCardStream stream;
    // Each chunk is kept whole for extraction; when streaming, it also feeds the card stream,
    // which reports text so far through onPartial.
    const auto sink = [&](const QByteArray& chunk) {
        output += chunk;
        if (streams)
            stream.append(chunk, onPartial);
    };
    // A failure to start is reported with the binary path and the error text from ChildProcess.
    const auto run = ChildProcess::run(spec, m_timeout, token, sink, outputLimit);
    if (!run)
        return Unexpected(
            AIError::server(QStringLiteral("Couldn't start %1: %2").arg(m_binary, run.error())));
    // Only a normal exit goes on; a timeout, a cancellation or oversized output maps straight to
    // its error without reading the output.
    switch (run->end) {
    case ChildProcess::End::TimedOut:
        return Unexpected(AIError::timeout());
    case ChildProcess::End::Cancelled:
        return Unexpected(AIError::cancelled());
    case ChildProcess::End::OutputTooLarge:
        return Unexpected(AIError::server(QStringLiteral("%1 wrote more than 64 MiB of output.").arg(name)));
    case ChildProcess::End::Exited:
        break;
    }
    if (streams)
        stream.finish(onPartial);
    // A cancellation that arrives after the process exits still wins over a finished reply.
    if (token.isCancelled())
        return Unexpected(AIError::cancelled());

    // Output that isn't valid UTF-8 becomes empty rather than half decoded.
    const QString outputText = Text::strictUtf8(output).value_or(QString());
    // failure() reads both the output and the error text for sign-in and limit wording.
    if (run->exitStatus != 0)
        return Unexpected(failure(m_kind, outputText, QString::fromUtf8(run->errors)));
    QString lastMessage;
    // An unreadable or invalid last.txt leaves lastMessage empty, and extract() then falls back to
    // the output.
    if (m_kind == AgentKind::Codex) {
        QFile file(work.file("last.txt"));
        if (file.open(QIODevice::ReadOnly))
            lastMessage = Text::strictUtf8(file.readAll()).value_or(QString());
    }
    auto reply = extract(m_kind, outputText, lastMessage);
    // The final reply goes to the callback once more, so a caller sees the whole text even from a
    // kind that never streamed.
    if (reply && onPartial)
        onPartial(*reply);
    return reply;
}

// Builds the same one-boolean request as AIProvider::pingRequest() and counts any reply text as
// success.
Expected<void, AIError> AgentCLIProvider::ping(const CancellationToken& token) const
{
    const QJsonObject schema { { QStringLiteral("type"), QStringLiteral("object") },
        { QStringLiteral("properties"),
            QJsonObject { { QStringLiteral("ok"),
                QJsonObject { { QStringLiteral("type"), QStringLiteral("boolean") } } } } },
        { QStringLiteral("required"), QJsonArray { QStringLiteral("ok") } },
        { QStringLiteral("additionalProperties"), false } };
    const AIRequest request(
        QStringLiteral("Reply with JSON."), QStringLiteral("Say ok."), QStringLiteral("ping"), schema, 20, 0);
    auto reply = complete(request, token);
    if (!reply)
        return Unexpected(reply.error());
    return {};
}

// The whole text is tried as one object first; failing that, the last line that parses as an
// object wins. Arrays and scalars never count.
std::optional<QJsonObject> AgentCLIProvider::lastJSONObject(const QString& text)
{
    const QJsonDocument whole = QJsonDocument::fromJson(text.toUtf8());
    if (whole.isObject())
        return whole.object();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QJsonDocument line = QJsonDocument::fromJson(it->toUtf8());
        if (line.isObject())
            return line.object();
    }
    return std::nullopt;
}

Expected<QString, AIError> AgentCLIProvider::extract(
    AgentKind kind, const QString& output, const QString& lastMessage)
{
    switch (kind) {
    case AgentKind::ClaudeCode: {
        const auto result = lastJSONObject(output);
        if (!result)
            return Unexpected(AIError::unreadable());
        // An is_error result becomes a sign-in error if its message mentions sign-in or "api key";
        // otherwise its first 140 characters become a server error.
        if (result->value(QLatin1StringView("is_error")) == QJsonValue(true)) {
            const QJsonValue said = result->value(QLatin1StringView("result"));
            const QString message = said.isString() ? said.toString() : QStringLiteral("unknown error");
            const QString lower = message.toLower();
            if (mentionsSignIn(lower) || lower.contains(QLatin1StringView("api key")))
                return Unexpected(AIError::notSignedIn(
                    agentDisplayName(AgentKind::ClaudeCode), agentSignInHint(AgentKind::ClaudeCode)));
            return Unexpected(
                AIError::server(QStringLiteral("Claude Code: ") + Text::firstCharacters(message, 140)));
        }
        // structured_output, when it is an object or array, is serialized compactly and preferred
        // over the result string.
        const QJsonValue structured = result->value(QLatin1StringView("structured_output"));
        if (structured.isObject() || structured.isArray())
            return compact(structured);
        const QJsonValue text = result->value(QLatin1StringView("result"));
        if (text.isString())
            return text.toString();
        return Unexpected(AIError::unreadable());
    }
    case AgentKind::Codex:
        return lastMessage.isEmpty() ? output : lastMessage;
    case AgentKind::Gemini: {
        // Without a response string, the raw output passes through for the caller to parse.
        const auto result = lastJSONObject(output);
        if (result && result->value(QLatin1StringView("response")).isString())
            return result->value(QLatin1StringView("response")).toString();
        return output;
    }
    }
    // Reached only for a kind outside the enumeration.
    return output;
}

AIError AgentCLIProvider::failure(AgentKind kind, const QString& output, const QString& errors)
{
    // Sign-in wording is tested before limit wording, so text with both reports not signed in.
    const QString said = (output + QLatin1Char('\n') + errors).toLower();
    if (mentionsSignIn(said))
        return AIError::notSignedIn(agentDisplayName(kind), agentSignInHint(kind));
    for (const char* words : { "rate limit", "usage limit", "quota" })
        if (said.contains(QLatin1StringView(words)))
            return AIError::rateLimited();
    // The last non-blank error line wins over the output's, cut to 140 characters: errors ending
    // "boom\n\n" give the display name followed by " stopped: boom".
    QString line = lastNonEmptyLine(errors);
    if (line.isEmpty())
        line = lastNonEmptyLine(output);
    return AIError::server(
        agentDisplayName(kind) + QStringLiteral(" stopped: ") + Text::firstCharacters(line, 140));
}

// Recurses into arrays and object values so nested schemas are adapted too; other values pass
// through unchanged.
QJsonValue AgentCLIProvider::claudeResponseSchema(const QJsonValue& schema)
{
    if (schema.isArray()) {
        QJsonArray adapted;
        for (const QJsonValue& element : schema.toArray())
            adapted.append(claudeResponseSchema(element));
        return adapted;
    }
    if (!schema.isObject())
        return schema;
    const QJsonObject original = schema.toObject();
    QJsonObject adapted;
    for (auto it = original.constBegin(); it != original.constEnd(); ++it)
        adapted.insert(it.key(), claudeResponseSchema(it.value()));

    const QJsonValue properties = original.value(QLatin1StringView("properties"));
    const QJsonValue required = original.value(QLatin1StringView("required"));
    // Only objects whose properties are all objects and whose required names are all strings have
    // their required list changed.
    if (!properties.isObject() || !required.isArray())
        return adapted;
    const QJsonObject props = properties.toObject();
    const QJsonArray names = required.toArray();
    const bool allObjects
        = std::all_of(props.constBegin(), props.constEnd(), [](const QJsonValue& v) { return v.isObject(); });
    const bool allTexts
        = std::all_of(names.begin(), names.end(), [](const QJsonValue& v) { return v.isString(); });
    if (!allObjects || !allTexts)
        return adapted;
    // Claude Code cannot leave out a required field it has nothing for; these may be absent.
    const auto leftOut = [&](const QString& name) {
        if (!props.contains(name))
            return false;
        const QJsonValue type = props.value(name).toObject().value(QLatin1StringView("type"));
        if (name == QLatin1StringView("sources"))
            return type == QJsonValue(QStringLiteral("array"));
        if (name == QLatin1StringView("deckTitle") || name == QLatin1StringView("kicker")
            || name == QLatin1StringView("source")) {
            if (!type.isArray())
                return false;
            const QJsonArray types = type.toArray();
            return std::all_of(types.begin(), types.end(), [](const QJsonValue& v) { return v.isString(); })
                && types.contains(QJsonValue(QStringLiteral("null")));
        }
        return false;
    };
    // Kept names stay in their original order, and the new list replaces required.
    QJsonArray kept;
    for (const QJsonValue& name : names)
        if (!leftOut(name.toString()))
            kept.append(name);
    adapted.insert(QStringLiteral("required"), kept);
    return adapted;
}

} // namespace qh
