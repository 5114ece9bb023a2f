/*
 * Turns Codex's JSON event stream, read one line per parse call, into build events. parse reads
 * each line's type. A thread start records and reports the session. Item events go to item, which
 * builds a step, or an activity line, from each kind of item. Turn completion and turn failure end
 * the run with a finished or failed event. The parser keeps the thread id, the last completed
 * agent message, the outcome and the last failure across calls, so lines must be fed in stream
 * order. Titles for messages and the output bounds come from ClaudeStreamParser's static helpers.
 */
#include "BuildMode/CodexEventParser.h"

#include "AgentTools/AgentTool.h"
#include "AgentTools/StepText.h"
#include "BuildMode/ClaudeStreamParser.h"
#include "Dealing/ResponseParser.h"
#include "Support/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <cmath>

namespace qh {

namespace {

// A missing key and a key holding a non-string both yield nothing, so callers can tell an absent
// field from a present one.
std::optional<QString> codexString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A missing or non-array key gives an empty list, because QJsonValue::toArray returns an empty
// array for any other value. Elements that are not objects are skipped.
QList<QJsonObject> codexObjects(const QJsonObject& object, const char* key)
{
    QList<QJsonObject> objects;
    for (const QJsonValue& element : object.value(QLatin1String(key)).toArray()) {
        if (element.isObject())
            objects.append(element.toObject());
    }
    return objects;
}

// An error message short enough for an activity line or a step title.
QString plainOrDefault(const QString& message)
{
    const auto plain = StepText::plainProblem(message);
    if (!plain)
        return QStringLiteral("Ran into a problem");
    // A message of 15 or more words goes through Text::clip with 14. For example, a 20-word
    // problem is clipped, while a 14-word one is kept whole.
    return Text::wordCount(*plain) >= 15 ? Text::clip(*plain, 14) : *plain;
}

// A final report: a JSON object with "summary", found the way model replies are read.
bool isReport(const QString& text)
{
    // Text with no JSON data in it, or whose data is not an object holding a summary key, counts
    // as an ordinary message.
    const auto data = ResponseParser::jsonData(text);
    if (!data)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    return document.isObject() && document.object().contains(QStringLiteral("summary"));
}

// The plan a todo list lays out, as the plan's step and, while an item is still open, the
// first open item as what the agent is doing.
QList<BuildEvent> codexPlanEvents(const QJsonObject& item, BuildStep step)
{
    QList<PlanItem> plan;
    for (const QJsonObject& entry : codexObjects(item, "items")) {
        PlanItem planItem;
        planItem.text = codexString(entry, "text").value_or(QString());
        planItem.done = entry.value(QStringLiteral("completed")).toBool(false);
        plan.append(planItem);
    }
    std::optional<QString> active;
    // Only the first unfinished item is marked active. For example, items done, open, open mark
    // the second one and report its text as the activity.
    for (PlanItem& planItem : plan) {
        if (!planItem.done) {
            planItem.active = true;
            active = planItem.text;
            break;
        }
    }
    const auto done
        = std::count_if(plan.begin(), plan.end(), [](const PlanItem& entry) { return entry.done; });
    step.id = QStringLiteral("plan");
    step.kind = BuildStep::Kind::Plan;
    // With 2 of 5 items completed the title reads "2 of 5 planned steps done". With none completed
    // it reads "Planned 5 steps".
    step.title = done > 0 ? QStringLiteral("%1 of %2 planned steps done").arg(done).arg(plan.size())
                          : QStringLiteral("Planned %1 steps").arg(plan.size());
    step.state = BuildStep::State::Ok;
    step.plan = plan;
    QList<BuildEvent> events { BuildEvents::Step { step } };
    // When every item is done, or the list is empty, no activity event follows the step.
    if (active)
        events.append(BuildEvents::Activity { *active });
    return events;
}

} // namespace

CodexEventParser::CodexEventParser(QString folder)
    : m_folder(std::move(folder))
{
}

QList<BuildEvent> CodexEventParser::parse(const QString& line, const QDateTime& now)
{
    // Lines that are not a JSON object, or have no string type, yield no events.
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    const auto type = codexString(object, "type");
    if (!type)
        return {};
    if (*type == QLatin1String("thread.started")) {
        const auto thread = codexString(object, "thread_id");
        if (!thread)
            return {};
        // Kept so the Finished event and session() can name the thread later.
        m_session = thread;
        return { BuildEvents::Session { *thread } };
    }
    if (*type == QLatin1String("item.started") || *type == QLatin1String("item.updated")
        || *type == QLatin1String("item.completed")) {
        const QJsonValue found = object.value(QStringLiteral("item"));
        if (!found.isObject())
            return {};
        // All three phases of an item go through item. Only item.completed lets the item settle as
        // Ok or as declined.
        return item(found.toObject(), *type == QLatin1String("item.completed"), now);
    }
    if (*type == QLatin1String("turn.completed")) {
        // The outcome is built only from the last completed agent message. When from yields
        // nothing, the turn fails with a fixed sentence and m_outcome stays as it was.
        auto outcome = BuildOutcome::from(std::nullopt, m_lastMessage);
        if (!outcome)
            return { BuildEvents::Failed { QStringLiteral("Codex finished without saying what it did.") } };
        m_outcome = outcome;
        return { BuildEvents::Finished { *outcome, m_session } };
    }
    if (*type == QLatin1String("turn.failed")) {
        const QJsonValue error = object.value(QStringLiteral("error"));
        const auto message = error.isObject() ? codexString(error.toObject(), "message") : std::nullopt;
        // Stored so that failure() can report it after the stream ends. An error without a string
        // message gets the fixed sentence.
        m_failure = message.value_or(QStringLiteral("Codex couldn't finish this turn."));
        return { BuildEvents::Failed { *m_failure } };
    }
    if (*type == QLatin1String("error")) {
        const auto message = codexString(object, "message");
        if (!message)
            return {};
        // A message starting with "reconnecting", in any letter case, shows only a short activity.
        // A top-level error never fails the run.
        if (message->toLower().startsWith(QLatin1String("reconnecting")))
            return { BuildEvents::Activity { QStringLiteral("Reconnecting") } };
        return { BuildEvents::Activity { plainOrDefault(*message) } };
    }
    return {};
}

QList<BuildEvent> CodexEventParser::item(const QJsonObject& item, bool completed, const QDateTime& now)
{
    const auto type = codexString(item, "type");
    if (!type)
        return {};
    BuildStep step;
    // An item with no id gets a fresh UUID, so its started and completed events will not share a
    // step id.
    step.id = codexString(item, "id").value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    step.at = now;
    // "failed" wins in every phase. For example, status failed on item.started already gives
    // Failed, while a completed item with any status other than failed or declined gives Ok.
    const auto status = codexString(item, "status");
    // "declined" ends an item only once it is complete; before that it is still going.
    step.state = status == QStringLiteral("failed") ? BuildStep::State::Failed
        : !completed                                ? BuildStep::State::Running
        : status == QStringLiteral("declined")      ? BuildStep::State::Failed
                                                    : BuildStep::State::Ok;

    if (*type == QLatin1String("agent_message")) {
        // Only completed messages are used, so partial text never becomes a step or the last
        // message.
        if (!completed)
            return {};
        const QString text = codexString(item, "text").value_or(QString()).trimmed();
        if (text.isEmpty())
            return {};
        // Recorded before the report test, so a report is hidden from the steps but is still what
        // turn.completed builds the outcome from.
        m_lastMessage = text;
        if (isReport(text))
            return {};
        step.kind = BuildStep::Kind::Message;
        step.title = ClaudeStreamParser::firstSentence(text);
        step.detail = text;
        step.state = BuildStep::State::Ok;
        return { BuildEvents::Step { step } };
    }
    if (*type == QLatin1String("reasoning")) {
        const QString text = codexString(item, "text").value_or(QString()).trimmed();
        if (text.isEmpty())
            return {};
        // Reasoning becomes only an activity line, in any phase.
        return { BuildEvents::Activity { ClaudeStreamParser::firstSentence(text) } };
    }
    if (*type == QLatin1String("command_execution")) {
        const QString command = StepText::unwrap(codexString(item, "command").value_or(QString()));
        step.kind = BuildStep::Kind::Command;
        step.detail = command;
        step.title = StepText::command(command);
        const QJsonValue exit = item.value(QStringLiteral("exit_code"));
        // Only a whole-number exit code on a completed item overrides the status-based state. A
        // missing or fractional code leaves that state as it is.
        if (completed && exit.isDouble() && exit.toDouble() == std::trunc(exit.toDouble())) {
            const double code = exit.toDouble();
            // grep and its kin answer 1 for "nothing found", which is no failure.
            step.state = code == 0 || (code == 1 && StepText::isLooking(step.title))
                ? BuildStep::State::Ok
                : BuildStep::State::Failed;
        }
        const auto output = codexString(item, "aggregated_output");
        // Output is kept only on completion, bounded to its last keptOutput characters.
        if (completed && output && !output->isEmpty())
            step.output = ClaudeStreamParser::bounded(*output, ClaudeStreamParser::keptOutput);
        return { BuildEvents::Step { step } };
    }
    if (*type == QLatin1String("file_change")) {
        QList<std::pair<QString, QString>> changes;
        QList<QString> paths;
        for (const QJsonObject& change : codexObjects(item, "changes")) {
            const QString path
                = StepText::relative(codexString(change, "path").value_or(QString()), m_folder);
            // A change without a kind is listed as an update.
            changes.append({ path, codexString(change, "kind").value_or(QStringLiteral("update")) });
            paths.append(path);
        }
        step.kind = BuildStep::Kind::Edit;
        step.title = StepText::edits(changes);
        step.detail = paths.join(u'\n');
        step.files = paths;
        return { BuildEvents::Step { step } };
    }
    if (*type == QLatin1String("todo_list"))
        return codexPlanEvents(item, std::move(step));
    if (*type == QLatin1String("web_search")) {
        const QString query = codexString(item, "query").value_or(QString());
        step.kind = BuildStep::Kind::Web;
        // A query of 7 or more words goes through Text::clip with 6. For example, an 8-word query
        // is clipped, while a 6-word one is quoted whole.
        step.title = query.isEmpty() ? QStringLiteral("Searched the web")
                                     : QStringLiteral("Searched the web for \u201C")
                + (Text::wordCount(query) >= 7 ? Text::clip(query, 6) : query) + QStringLiteral("\u201D");
        step.detail = query;
        return { BuildEvents::Step { step } };
    }
    if (*type == QLatin1String("mcp_tool_call")) {
        const QString tool = codexString(item, "tool").value_or(QStringLiteral("a tool"));
        const auto server = codexString(item, "server");
        // Only a call to the server named by AgentTool::server, with a tool name fromRawName
        // knows, is drawn by that tool's own step. Every other call gets a generic title.
        const auto own
            = server == QLatin1String(AgentTool::server) ? AgentTool::fromRawName(tool) : std::nullopt;
        if (own) {
            // The tool builds a whole new step. The state worked out from status and phase is
            // therefore saved first and put back afterwards.
            const BuildStep::State state = step.state;
            step = own->step(item.value(QStringLiteral("arguments")).toObject(), step.id, m_folder, now);
            step.state = state;
        } else {
            step.kind = BuildStep::Kind::Other;
            step.title = StepText::tool(tool, server);
        }
        return { BuildEvents::Step { step } };
    }
    if (*type == QLatin1String("error")) {
        const auto message = codexString(item, "message");
        // Error items become a step only once completed and only when they carry a string message.
        if (!completed || !message)
            return {};
        step.kind = BuildStep::Kind::Problem;
        step.title = plainOrDefault(*message);
        step.detail = *message;
        step.state = BuildStep::State::Failed;
        return { BuildEvents::Step { step } };
    }
    return {};
}

} // namespace qh
