/*
 * Turns Claude Code's stream-json output, one JSON line per `parse` call, into build events:
 * activity texts, the session id, a step for each text block and tool call, and one finished or
 * failed event from the result line. State carries across lines. It holds the session id from
 * init, the content block being streamed, and steps keyed by tool-use id so that tool results in
 * later user lines can update them. It also keeps the last assistant text and the StructuredOutput
 * input as fallbacks for the result, and the last activity text to suppress repeats. Lines must
 * therefore arrive in stream order.
 */
#include "BuildMode/ClaudeStreamParser.h"

#include "AgentTools/AgentTool.h"
#include "AgentTools/StepText.h"
#include "Support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QUuid>

namespace qh {

namespace {

// Nothing when the key is absent or holds a non-string, so a number under the key is never turned
// into text.
std::optional<QString> stringAt(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A string that counts only when it is not empty.
std::optional<QString> filledAt(const QJsonObject& object, const char* key)
{
    auto text = stringAt(object, key);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// A list counts only when every element is an object.
std::optional<QJsonArray> objectsAt(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    // A single non-object element rejects the whole list rather than being skipped.
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    return array;
}

QString hostOf(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    QString host = url.isValid() ? url.host() : QString();
    host.remove(QStringLiteral("www."));
    return host;
}

// Strips any of the given UTF-16 units from both ends; for example, "Done, — " with the set ",;—–-
// " gives "Done".
QString trimmedOf(const QString& text, QStringView characters)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && characters.contains(text[start]))
        ++start;
    while (end > start && characters.contains(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Whether the text is longer than `limit` characters, without counting a long text whole.
bool longerThan(const QString& text, qsizetype limit)
{
    // The cheap UTF-16 length test runs first, so the character count is taken only for texts
    // whose length already exceeds `limit`.
    return text.size() > limit && Text::characterCount(text) > limit;
}

// The plan a TodoWrite call lays out: each item's words (its active form while it is the
// one in progress) and whether it is done.
QList<PlanItem> claudePlanOf(const QJsonObject& input)
{
    QList<PlanItem> items;
    for (const QJsonValue& element : objectsAt(input, "todos").value_or(QJsonArray())) {
        const QJsonObject todo = element.toObject();
        const auto status = stringAt(todo, "status");
        const bool active = status == QStringLiteral("in_progress");
        const auto form = stringAt(todo, "activeForm");
        PlanItem item;
        item.text = active && form ? *form : stringAt(todo, "content").value_or(QString());
        item.done = status == QStringLiteral("completed");
        item.active = active;
        items.append(item);
    }
    return items;
}

// The first question an AskUserQuestion call puts, in either of its shapes.
std::optional<QString> claudeQuestionOf(const QJsonObject& input)
{
    // The first element's non-empty "question" wins. When the array is missing or empty, or its
    // first element has none, the top-level "question" is used.
    const auto questions = objectsAt(input, "questions");
    if (questions && !questions->isEmpty())
        if (std::optional<QString> question = filledAt(questions->first().toObject(), "question"))
            return question;
    return filledAt(input, "question");
}

// The skill a Skill call names, under whichever key this version of the program uses.
std::optional<QString> claudeSkillOf(const QJsonObject& input)
{
    // Keys are tried in this order, and the first non-empty string wins.
    for (const char* key : { "skill", "command", "name" })
        if (std::optional<QString> skill = filledAt(input, key))
            return skill;
    return std::nullopt;
}

} // namespace

// The folder is the run's working folder: paths in tool inputs are made relative to it, and Write
// targets are looked up in it.
ClaudeStreamParser::ClaudeStreamParser(QString folder)
    : m_folder(std::move(folder))
{
}

// A line that is not JSON, not an object, or has no string "type" yields no events; unknown types
// are ignored too. A result line always yields exactly one event.
QList<BuildEvent> ClaudeStreamParser::parse(const QString& line, const QDateTime& now)
{
    QList<BuildEvent> events;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject())
        return events;
    const QJsonObject object = document.object();
    const auto type = stringAt(object, "type");
    if (!type)
        return events;
    if (*type == QLatin1String("system")) {
        system(object, events);
    } else if (*type == QLatin1String("stream_event")) {
        partial(object.value(QStringLiteral("event")).toObject(), events);
    } else if (*type == QLatin1String("assistant")) {
        assistant(object, now, events);
    } else if (*type == QLatin1String("user")) {
        user(object, events);
    } else if (*type == QLatin1String("result")) {
        events.append(result(object));
    }
    return events;
}

// Only consecutive repeats are suppressed. `assistant` and `user` clear `m_lastActivity`, so the
// same text can be said again after each full message.
void ClaudeStreamParser::say(const QString& text, QList<BuildEvent>& events)
{
    if (m_lastActivity == text)
        return;
    m_lastActivity = text;
    events.append(BuildEvents::Activity { text });
}

// An init line without a session id yields nothing. Otherwise the id is kept so that `result` can
// fall back on it when the result line lacks one.
void ClaudeStreamParser::system(const QJsonObject& line, QList<BuildEvent>& events)
{
    const auto subtype = stringAt(line, "subtype");
    if (subtype == QStringLiteral("init")) {
        const auto session = stringAt(line, "session_id");
        if (!session)
            return;
        m_session = session;
        events.append(BuildEvents::Session { *session });
        say(QStringLiteral("Thinking"), events);
    } else if (subtype == QStringLiteral("task_summary")) {
        // Told as it comes, without becoming the last activity.
        if (const auto detail = filledAt(line, "detail"))
            events.append(BuildEvents::Activity { *detail });
    }
}

// A content_block_start replaces any block still being streamed. Thinking blocks say "Thinking",
// text blocks "Writing", and tool calls a preparing text built from an empty input.
void ClaudeStreamParser::partial(const QJsonObject& event, QList<BuildEvent>& events)
{
    const auto type = stringAt(event, "type");
    if (type == QStringLiteral("content_block_start")) {
        const QJsonObject block = event.value(QStringLiteral("content_block")).toObject();
        const QString kind = stringAt(block, "type").value_or(QString());
        m_streaming = Streaming { kind, stringAt(block, "name"), QString(), 0 };
        if (kind == QLatin1String("thinking") || kind == QLatin1String("redacted_thinking"))
            say(QStringLiteral("Thinking"), events);
        else if (kind == QLatin1String("text"))
            say(QStringLiteral("Writing"), events);
        else if (kind == QLatin1String("tool_use"))
            say(preparing(m_streaming->tool.value_or(QString()), QString(), 0, m_folder), events);
    } else if (type == QStringLiteral("content_block_delta")) {
        const QJsonValue delta = event.value(QStringLiteral("delta"));
        // A delta that arrives before any start, or after a stop, is ignored.
        if (!m_streaming || !delta.isObject())
            return;
        const QJsonObject change = delta.toObject();
        const auto deltaType = stringAt(change, "type");
        if (deltaType == QStringLiteral("text_delta")) {
            const auto text = stringAt(change, "text");
            // Text stops accumulating once it passes `keptText`. It is said only when the trimmed
            // text has at least 24 characters and does not start with "{", and even then only as
            // its first sentence.
            if (!text || longerThan(m_streaming->input, keptText))
                return;
            m_streaming->input += *text;
            const QString kept = m_streaming->input.trimmed();
            if (Text::characterCount(kept) >= 24 && !kept.startsWith(u'{'))
                say(firstSentence(kept), events);
        } else if (deltaType == QStringLiteral("input_json_delta")) {
            const auto json = stringAt(change, "partial_json");
            if (!json)
                return;
            // `chars` counts every fragment even after `input` stops growing at `keptInput`. The
            // KB figure therefore keeps rising while the file-path match sees only the kept head.
            m_streaming->chars += Text::characterCount(*json);
            if (!longerThan(m_streaming->input, keptInput))
                m_streaming->input += *json;
            say(preparing(
                    m_streaming->tool.value_or(QString()), m_streaming->input, m_streaming->chars, m_folder),
                events);
        }
    } else if (type == QStringLiteral("content_block_stop")) {
        // Dropping the block makes later deltas be ignored until the next start.
        m_streaming.reset();
    }
}

void ClaudeStreamParser::assistant(const QJsonObject& line, const QDateTime& now, QList<BuildEvent>& events)
{
    m_lastActivity.reset();
    const QJsonObject message = line.value(QStringLiteral("message")).toObject();
    const auto content = objectsAt(message, "content");
    // A missing message or content, or any non-object element in the content, drops the whole
    // line.
    if (!line.value(QStringLiteral("message")).isObject() || !content)
        return;
    for (qsizetype index = 0; index < content->size(); ++index) {
        const QJsonObject block = content->at(index).toObject();
        const auto type = stringAt(block, "type");
        if (type == QStringLiteral("text")) {
            const QString text = stringAt(block, "text").value_or(QString()).trimmed();
            if (text.isEmpty())
                continue;
            m_lastText = text;
            BuildStep step;
            // The id is the line's uuid, else the message id, else a fresh UUID, followed by the
            // block index (for example "abc-0"), so each text block in a message gets its own id.
            const QString base
                = stringAt(line, "uuid")
                      .value_or(stringAt(message, "id")
                                    .value_or(QUuid::createUuid().toString(QUuid::WithoutBraces)));
            step.id = base + u'-' + QString::number(index);
            step.kind = BuildStep::Kind::Message;
            step.title = firstSentence(text);
            step.detail = text;
            step.state = BuildStep::State::Ok;
            step.at = now;
            events.append(BuildEvents::Step { step });
        } else if (type == QStringLiteral("tool_use")) {
            const auto id = stringAt(block, "id");
            const auto name = stringAt(block, "name");
            if (!id || !name)
                continue;
            const QJsonObject input = block.value(QStringLiteral("input")).toObject();
            // StructuredOutput becomes no step; its input is kept as the report for `result` when
            // the result line carries none.
            if (*name == QLatin1String("StructuredOutput")) {
                m_structured = input;
                continue;
            }
            BuildStep made = step(*name, input, *id, now);
            // The in-progress item is announced as the activity, and a plan step is marked done at
            // once instead of waiting for its tool result.
            if (made.kind == BuildStep::Kind::Plan) {
                for (const PlanItem& item : made.plan.value_or(QList<PlanItem>())) {
                    if (item.active) {
                        events.append(BuildEvents::Activity { item.text });
                        break;
                    }
                }
                made.state = BuildStep::State::Ok;
            }
            // Kept by tool-use id so that a tool_result in a later user line can find it; a
            // repeated id replaces the earlier step.
            m_steps.insert(*id, made);
            events.append(BuildEvents::Step { made });
        }
    }
}

void ClaudeStreamParser::user(const QJsonObject& line, QList<BuildEvent>& events)
{
    m_lastActivity.reset();
    const QJsonObject message = line.value(QStringLiteral("message")).toObject();
    const auto content = objectsAt(message, "content");
    if (!line.value(QStringLiteral("message")).isObject() || !content)
        return;
    for (const QJsonValue& element : *content) {
        const QJsonObject block = element.toObject();
        if (stringAt(block, "type") != QStringLiteral("tool_result"))
            continue;
        const auto id = stringAt(block, "tool_use_id");
        // Results for ids with no recorded step, or with no id at all, are skipped.
        const auto found = id ? m_steps.find(*id) : m_steps.end();
        if (found == m_steps.end())
            continue;
        BuildStep& step = found.value();
        // Only a literal JSON true counts as failure; a string "true" does not.
        const bool failed = block.value(QStringLiteral("is_error")) == QJsonValue(true);
        step.state = failed ? BuildStep::State::Failed : BuildStep::State::Ok;
        // Output is kept for every command step and for any failed step, cut to the last
        // `keptOutput` characters.
        if (step.kind == BuildStep::Kind::Command || failed)
            step.output = bounded(text(block.value(QStringLiteral("content"))), keptOutput);
        events.append(BuildEvents::Step { step });
    }
}

BuildEvent ClaudeStreamParser::result(const QJsonObject& line) const
{
    // The session id comes from the result line when present, else from init.
    const std::optional<QString> session
        = stringAt(line, "session_id") ? stringAt(line, "session_id") : m_session;
    const QJsonValue costValue = line.value(QStringLiteral("total_cost_usd"));
    const std::optional<double> cost
        = costValue.isDouble() ? std::optional(costValue.toDouble()) : std::nullopt;
    QList<QString> denied;
    for (const QJsonValue& element : objectsAt(line, "permission_denials").value_or(QJsonArray()))
        denied.append(denial(element.toObject()));
    const auto subtype = stringAt(line, "subtype");
    // A subtype containing "budget" is reported before any other error field is looked at.
    if (subtype && subtype->contains(QLatin1String("budget")))
        return BuildEvents::Failed { QStringLiteral(
            "It reached the spending limit set in Settings \u25B8 Build before it finished.") };
    if (line.value(QStringLiteral("is_error")) == QJsonValue(true)
        || (subtype && *subtype != QLatin1String("success"))) {
        // The failure text is chosen in this order: a non-empty "result", the string entries of
        // "errors" joined by newlines, the subtype itself, then a generic message.
        if (const auto text = filledAt(line, "result"))
            return BuildEvents::Failed { *text };
        QStringList errors;
        for (const QJsonValue& error : line.value(QStringLiteral("errors")).toArray()) {
            if (error.isString())
                errors.append(error.toString());
        }
        const QString joined = errors.join(u'\n');
        if (!joined.isEmpty())
            return BuildEvents::Failed { joined };
        if (subtype)
            return BuildEvents::Failed { *subtype };
        return BuildEvents::Failed { QStringLiteral("The run stopped with an error.") };
    }
    const QJsonValue reported = line.value(QStringLiteral("structured_output"));
    // A "structured_output" object on the line is preferred over the StructuredOutput call's
    // input. A string "result", even an empty one, is preferred over the last assistant text.
    const std::optional<QJsonObject> json
        = reported.isObject() ? std::optional(reported.toObject()) : m_structured;
    const std::optional<QString> text = stringAt(line, "result") ? stringAt(line, "result") : m_lastText;
    auto outcome = BuildOutcome::from(json, text);
    if (!outcome)
        return BuildEvents::Failed { QStringLiteral("Claude Code finished without saying what it did.") };
    // Cost and denials are attached only to a finished outcome; failures drop them.
    outcome->cost = cost;
    outcome->denied = denied;
    return BuildEvents::Finished { *outcome, session };
}

// Builds a running step from a tool call. The path is the first non-empty of file_path,
// notebook_path and path, made relative to the folder. Built-in tool names are matched in order,
// and this program's own tools are handed to their `AgentTool` before WebSearch is considered.
BuildStep ClaudeStreamParser::step(
    const QString& tool, const QJsonObject& input, const QString& id, const QDateTime& now) const
{
    BuildStep step;
    step.id = id;
    step.at = now;
    step.state = BuildStep::State::Running;
    std::optional<QString> rawPath = filledAt(input, "file_path");
    if (!rawPath)
        rawPath = filledAt(input, "notebook_path");
    if (!rawPath)
        rawPath = filledAt(input, "path");
    const std::optional<QString> path
        = rawPath ? std::optional(StepText::relative(*rawPath, m_folder)) : std::nullopt;
    const auto fileName
        = [&](const char* fallback) { return path ? StepText::name(*path) : QString::fromLatin1(fallback); };
    const auto kind = [&](BuildStep::Kind value, const QString& title, std::optional<QString> detail = {}) {
        step.kind = value;
        step.title = title;
        step.detail = std::move(detail);
    };
    const auto is = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (tool == QLatin1String(name))
                return true;
        }
        return false;
    };
    // This program's own tools arrive as "mcp__" plus the server name plus "__" plus the raw tool
    // name.
    const QString ownPrefix
        = QStringLiteral("mcp__") + QLatin1String(AgentTool::server) + QStringLiteral("__");

    if (is({ "Bash" })) {
        const auto description = filledAt(input, "description");
        const QString command = filledAt(input, "command").value_or(QString());
        // The title is the call's description, shaped by `described`, or otherwise a text made
        // from the command; the detail is always the command.
        kind(BuildStep::Kind::Command, description ? described(*description) : StepText::command(command),
            command);
    } else if (is({ "Edit", "MultiEdit", "NotebookEdit" })) {
        kind(BuildStep::Kind::Edit, QStringLiteral("Edited ") + fileName("a file"), path);
        if (path)
            step.files = QList<QString> { *path };
    } else if (is({ "Write" })) {
        // A relative path names a file in the run's folder, not in this program's.
        const bool exists = rawPath && QFileInfo::exists(QDir(m_folder).filePath(*rawPath));
        kind(BuildStep::Kind::Edit,
            (exists ? QStringLiteral("Rewrote ") : QStringLiteral("Wrote ")) + fileName("a file"), path);
        if (path)
            step.files = QList<QString> { *path };
    } else if (is({ "Read" })) {
        kind(BuildStep::Kind::Read, QStringLiteral("Read ") + fileName("a file"), path);
    } else if (is({ "Glob" })) {
        kind(BuildStep::Kind::Search, StepText::glob(filledAt(input, "pattern")), filledAt(input, "pattern"));
    } else if (is({ "Grep" })) {
        kind(BuildStep::Kind::Search, StepText::search(filledAt(input, "pattern")),
            filledAt(input, "pattern"));
    } else if (is({ "LS" })) {
        kind(BuildStep::Kind::Search, QStringLiteral("Looked around"), path);
    } else if (is({ "WebFetch" })) {
        const auto url = filledAt(input, "url");
        const QString host = url ? hostOf(*url) : QString();
        kind(BuildStep::Kind::Web,
            QStringLiteral("Read ") + (host.isEmpty() ? QStringLiteral("a page") : host), url);
    } else if (tool.startsWith(ownPrefix) && AgentTool::fromRawName(tool.mid(ownPrefix.size()))) {
        return AgentTool::fromRawName(tool.mid(ownPrefix.size()))->step(input, id, m_folder, now);
    } else if (is({ "WebSearch" })) {
        const QString query = filledAt(input, "query").value_or(QString());
        kind(BuildStep::Kind::Web,
            QStringLiteral("Searched the web for \u201C") + Text::clip(query, 6) + QStringLiteral("\u201D"),
            filledAt(input, "query"));
    } else if (is({ "TodoWrite" })) {
        const QList<PlanItem> items = claudePlanOf(input);
        const auto done
            = std::count_if(items.begin(), items.end(), [](const PlanItem& item) { return item.done; });
        kind(BuildStep::Kind::Plan,
            done >= 1 ? QStringLiteral("%1 of %2 planned steps done").arg(done).arg(items.size())
                      : QStringLiteral("Planned %1 steps").arg(items.size()));
        step.id = QStringLiteral("plan");
        step.plan = items;
    } else if (is({ "Task", "Agent" })) {
        kind(BuildStep::Kind::Helper,
            QStringLiteral("Asked a helper: ")
                + Text::clip(filledAt(input, "description").value_or(QStringLiteral("a side task")), 6),
            filledAt(input, "prompt"));
    } else if (is({ "NotebookRead" })) {
        kind(BuildStep::Kind::Read, QStringLiteral("Read ") + fileName("a notebook"), path);
    } else if (is({ "BashOutput", "TaskOutput" })) {
        kind(BuildStep::Kind::Other, QStringLiteral("Checked on a running task"));
    } else if (is({ "KillShell", "KillBash", "TaskStop" })) {
        kind(BuildStep::Kind::Other, QStringLiteral("Stopped a running task"));
    } else if (is({ "TodoRead" })) {
        kind(BuildStep::Kind::Other, QStringLiteral("Checked its plan"));
    } else if (is({ "ExitPlanMode" })) {
        kind(BuildStep::Kind::Other, QStringLiteral("Finished planning"));
    } else if (is({ "EnterPlanMode" })) {
        kind(BuildStep::Kind::Other, QStringLiteral("Started planning"));
    } else if (is({ "Skill" })) {
        const std::optional<QString> skill = claudeSkillOf(input);
        kind(BuildStep::Kind::Other,
            skill ? QStringLiteral("Used the ") + StepText::words(*skill) + QStringLiteral(" skill")
                  : QStringLiteral("Used a skill"));
    } else if (is({ "SlashCommand" })) {
        // Only the first word is shown, so "/review main.cpp" gives "Ran /review".
        const QStringList pieces
            = filledAt(input, "command").value_or(QString()).split(u' ', Qt::SkipEmptyParts);
        kind(BuildStep::Kind::Other,
            QStringLiteral("Ran ") + (pieces.isEmpty() ? QStringLiteral("a command") : pieces.front()));
    } else if (is({ "ListMcpResourcesTool", "ReadMcpResourceTool" })) {
        kind(BuildStep::Kind::Read, QStringLiteral("Looked up a resource"));
    } else if (is({ "AskUserQuestion" })) {
        const std::optional<QString> question = claudeQuestionOf(input);
        kind(BuildStep::Kind::Ask,
            question ? QStringLiteral("Asked you: ") + Text::clip(*question, 12)
                     : QStringLiteral("Asked you a question"),
            question);
    } else {
        // Any unmatched tool, including an unknown tool of this program, is named by
        // `StepText::tool`.
        kind(BuildStep::Kind::Other, StepText::tool(tool));
    }
    return step;
}

// Static, so it needs no parser state. The file path is found in the partial JSON by pattern, so
// it can name the file before the input is complete; the captured text keeps its JSON escapes. The
// size suffix appears from 2048 characters and uses integer division, so 5000 gives " · 4 KB".
// Only the Write and edit tools show it.
QString ClaudeStreamParser::preparing(
    const QString& tool, const QString& input, qint64 chars, const QString& folder)
{
    static const QRegularExpression filePath(QStringLiteral(R"re("file_path"\s*:\s*"((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression notebookPath(
        QStringLiteral(R"re("notebook_path"\s*:\s*"((?:[^"\\]|\\.)*)")re"));
    std::optional<QString> fileName;
    for (const QRegularExpression* key : { &filePath, &notebookPath }) {
        const QRegularExpressionMatch match = key->match(input);
        if (match.hasMatch()) {
            const QString relative = StepText::relative(match.captured(1), folder);
            fileName = StepText::name(relative);
            break;
        }
    }
    const QString size = chars < 2048 ? QString() : QStringLiteral(" \u00B7 %1 KB").arg(chars / 1024);
    if (tool == QLatin1String("Write"))
        return (fileName ? QStringLiteral("Writing ") + *fileName : QStringLiteral("Writing a file")) + size;
    if (tool == QLatin1String("Edit") || tool == QLatin1String("MultiEdit")
        || tool == QLatin1String("NotebookEdit"))
        return (fileName ? QStringLiteral("Editing ") + *fileName : QStringLiteral("Editing a file")) + size;
    if (tool == QLatin1String("Bash"))
        return QStringLiteral("Preparing a command");
    if (tool == QLatin1String("TodoWrite"))
        return QStringLiteral("Planning");
    if (tool == QLatin1String("StructuredOutput"))
        return QStringLiteral("Wrapping up");
    if (tool == QLatin1String("Task") || tool == QLatin1String("Agent"))
        return QStringLiteral("Briefing a helper");
    if (tool == QLatin1String("mcp__quillhaven__look_at_page"))
        return QStringLiteral("Looking at the page");
    if (tool == QLatin1String("mcp__quillhaven__ask_person"))
        return QStringLiteral("Writing you a question");
    if (tool == QLatin1String("mcp__quillhaven__read_canvas"))
        return QStringLiteral("Reading your canvas");
    return QStringLiteral("Working");
}

// Takes the first non-blank line and drops "**" and backticks. It cuts at the first ".", "!", "?"
// or ":" followed by whitespace or the end, but only when at least 13 characters precede it. Only
// that first mark is tried: "Note: the tests pass" is not cut. It then clips to 16 words and trims
// trailing commas, semicolons, dashes and spaces. An ellipsis is added only when that trim removed
// something or the text was clipped.
QString ClaudeStreamParser::firstSentence(const QString& text)
{
    QString line = text;
    for (const QString& piece : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = Text::trimmedBy(piece, Text::isWhiteSpace);
        if (!trimmed.isEmpty()) {
            line = trimmed;
            break;
        }
    }
    line.remove(QStringLiteral("**"));
    line.remove(u'`');
    static const QRegularExpression mark = Text::pattern(R"([.!?:](\s|$))");
    if (const QRegularExpressionMatch match = mark.match(line);
        match.hasMatch() && Text::characterCount(QStringView(line).left(match.capturedStart())) >= 13)
        line.truncate(match.capturedStart());
    const bool cut = Text::wordCount(line) > 16;
    if (cut)
        line = Text::clip(line, 16);
    const QString trimmed = trimmedOf(line, u",;\u2014\u2013- ");
    if (trimmed.size() == line.size() && !cut)
        return trimmed;
    return trimmedOf(trimmed, u"\u2026") + Text::ellipsis;
}

// Collapses, trims dots and spaces, clips to eight words with an ellipsis and capitalises the
// first unit; "run the tests." gives "Run the tests".
QString ClaudeStreamParser::described(const QString& text)
{
    QString line = trimmedOf(Text::collapse(text), u". ");
    if (Text::wordCount(line) > 8)
        line = Text::clip(line, 8) + Text::ellipsis;
    if (!line.isEmpty())
        line = line.left(1).toUpper() + line.mid(1);
    return line;
}

// A string is returned as is. An array of objects gives their "text" fields joined by newlines. A
// single non-object element, or any other JSON type, gives an empty text.
QString ClaudeStreamParser::text(const QJsonValue& content)
{
    if (content.isString())
        return content.toString();
    if (!content.isArray())
        return QString();
    const QJsonArray array = content.toArray();
    QStringList texts;
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return QString();
        if (const auto text = stringAt(element.toObject(), "text"))
            texts.append(*text);
    }
    return texts.join(u'\n');
}

// Keeps the last `limit` graphemes behind an ellipsis. A trimmed text whose UTF-16 length fits is
// returned without counting, and when the walk reaches the start, the whole text is returned.
QString ClaudeStreamParser::bounded(const QString& text, qsizetype limit)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= limit)
        return trimmed;
    // Walk back from the end, so that a long output is never counted whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    finder.toEnd();
    qsizetype start = trimmed.size();
    for (qsizetype count = 0; count < limit; ++count) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous <= 0)
            return trimmed;
        start = previous;
    }
    return Text::ellipsis + trimmed.mid(start);
}

// Phrases a denied permission for the person. A non-empty command wins, clipped to 10 words. When
// the command itself contains a backtick, it is shown plainly rather than wrapped in backticks.
QString ClaudeStreamParser::denial(const QJsonObject& denial)
{
    const QString tool = stringAt(denial, "tool_name").value_or(QString());
    const QJsonObject input = denial.value(QStringLiteral("tool_input")).toObject();
    if (const auto command = stringAt(input, "command"); command && !StepText::unwrap(*command).isEmpty()) {
        const QString shown = Text::clip(Text::collapse(StepText::unwrap(*command)), 10);
        if (shown.contains(u'`'))
            return QStringLiteral("Run a command: ") + shown;
        return QStringLiteral("Run `") + shown + u'`';
    }
    std::optional<QString> path = stringAt(input, "file_path");
    if (!path)
        path = stringAt(input, "notebook_path");
    if (path)
        return (tool == QLatin1String("Read") ? QStringLiteral("Read ") : QStringLiteral("Change "))
            + StepText::name(*path);
    if (const auto url = stringAt(input, "url")) {
        const QString host = hostOf(*url);
        return QStringLiteral("Open ") + (host.isEmpty() ? QStringLiteral("a web page") : host);
    }
    if (const auto query = stringAt(input, "query"))
        return QStringLiteral("Search the web for \u201C") + Text::clip(*query, 6) + QStringLiteral("\u201D");
    // "Use" is followed by `StepText::tool`'s text after its first four characters.
    return QStringLiteral("Use") + StepText::tool(tool.isEmpty() ? QStringLiteral("a tool") : tool).mid(4);
}

} // namespace qh
