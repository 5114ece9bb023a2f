/*
 * Describes the agent-facing tools as MCP tool definitions and turns each tool call into a build
 * step shown on the card. One table, indexed by the Case value, holds each tool's raw name, title
 * and description, so its rows must follow the enum's order. definition() joins a table row with a
 * JSON Schema that inputSchema() builds for each tool and with optional behaviour hints.
 * fromRawName() and fromQualified() map names back to tools. step() reads a call's arguments to
 * write the title and detail of the step that is running.
 */
#include "AgentTools/AgentTool.h"

#include "AgentTools/PermissionRequest.h"
#include "AgentTools/StepText.h"
#include "AgentTools/ToolArguments.h"
#include "Support/Text.h"

#include <QJsonArray>

#include <cmath>

namespace qh {

namespace {

// One row of the tool table: the Case it belongs to, the name agents call, a short title, and the
// description the agent reads.
struct ToolEntry {
    AgentTool::Case tool;
    const char* rawName;
    const char* title;
    const char* description;
};

// "1–8", "1–12": en dashes.
const ToolEntry toolEntries[] = {
    { AgentTool::LookAtPage, "look_at_page", "Look at the page",
        "See a web page you made the way the person will: renders it and returns a screenshot, the problems "
        "the page reported (JavaScript errors, files that failed to load) and the result of an optional "
        "script. Use it after building or changing anything visual, and fix what looks wrong before you "
        "finish." },
    { AgentTool::ShowPage, "show_page", "Show a page on the card",
        "Put a page on the person's card now, live while you work: an HTML file in the working folder or a "
        "local address. Use it when the page worth seeing isn't the first one you wrote." },
    { AgentTool::ReadCanvas, "read_canvas", "Read the canvas",
        "The person's thinking around this run on their Quillhaven canvas: the starting thought, ground "
        "rules, decisions and kept cards, the ideas on the way to this run, and what earlier runs built. "
        "Read "
        "it when the instruction leans on something you weren't told." },
    { AgentTool::AskPerson, "ask_person", "Ask the person",
        "Ask the person one short question on their card and wait for the answer (up to 10 minutes). Only "
        "for decisions that are really theirs: taste, a fact you can't find, a trade-off they'd care about. "
        "Offer 2 to 4 choices when you can. If they don't answer, decide yourself and say so in notes." },
    { AgentTool::QueryWorkspace, "query_workspace", "Query the workspace",
        "Read branch-scoped visible card memory and its context receipt. Includes the current path, "
        "applicable rules, decisions, rejections and evidence, with explicit omissions. Never infer an "
        "invisible transcript." },
    { AgentTool::AttachToCard, "attach_to_card", "Attach evidence to this card",
        "Attach material to this run's card: a file or link, test observation, explanation or evidence for a "
        "named acceptance criterion. Agent-supplied material stays unverified; only harness checks or "
        "explicit user acceptance change those states." },
    { AgentTool::ReadGoal, "read_goal", "Read the authorized goal",
        "Read the person's acceptance criteria, finite time/step/attempt/spending limits, and current "
        "independent verification status. Read-only: you cannot expand a goal or mark it accepted." },
    { AgentTool::DealMany, "deal_many", "Deal connected cards",
        "Add 1\u20138 answer cards as children of this run or a card on its current path. Cards are visible "
        "memory, each with its full question door. The batch validates atomically. Cannot set user stances, "
        "rules, goals or decisions." },
    { AgentTool::ProposeChanges, "propose_changes", "Propose canvas changes",
        "Show an explicit review card and wait for Apply these changes or Keep the canvas. 1\u201312 typed "
        "connect, branch, merge or archive operations apply atomically only after the person's answer; stale "
        "dependencies require a fresh review. Cannot alter goals or user stances. Card refs accept c4 or "
        "UUID." },
    { AgentTool::Approve, "approve", "Permission",
        "Used by Claude Code itself to ask the person for permission. Don't call it directly." },
};

// Indexes by enum value without any search, so each tool's row must sit at the position of its
// Case; a row out of order would give a tool another tool's name and text.
const ToolEntry& entryOf(AgentTool::Case tool)
{
    return toolEntries[int(tool)];
}

// A JSON Schema property of one type; for example, typed("integer") gives {"type":"integer"}. The
// description is added only when one is given, and it is read as UTF-8 so en dashes survive.
QJsonObject typed(const char* type, const char* description = nullptr)
{
    QJsonObject property { { QStringLiteral("type"), QString::fromLatin1(type) } };
    if (description)
        property.insert(QStringLiteral("description"), QString::fromUtf8(description));
    return property;
}

// An array whose items are strings: {"type":"array","items":{"type":"string"}}, plus the
// description when one is given.
QJsonObject stringArray(const char* description = nullptr)
{
    QJsonObject property = typed("array", description);
    property.insert(QStringLiteral("items"), typed("string"));
    return property;
}

// A closed schema sets additionalProperties to false, so unknown argument names fail validation;
// "required" is left out entirely when no field is required.
QJsonObject objectSchema(const QJsonObject& properties, const QStringList& required, bool closed = true)
{
    QJsonObject schema { { QStringLiteral("type"), QStringLiteral("object") },
        { QStringLiteral("properties"), properties } };
    if (!required.isEmpty())
        schema.insert(QStringLiteral("required"), QJsonArray::fromStringList(required));
    if (closed)
        schema.insert(QStringLiteral("additionalProperties"), false);
    return schema;
}

// One entry of propose_changes: only op is required, and it must be one of four operations; from,
// to, cards, card, door and reason are all optional in the schema.
QJsonObject changeSchema()
{
    QJsonObject op = typed("string");
    op.insert(QStringLiteral("enum"),
        QJsonArray { QStringLiteral("connect"), QStringLiteral("branch"), QStringLiteral("merge"),
            QStringLiteral("archive") });
    return objectSchema(
        QJsonObject {
            { QStringLiteral("op"), op },
            { QStringLiteral("from"), typed("string") },
            { QStringLiteral("to"), typed("string") },
            { QStringLiteral("cards"), stringArray() },
            { QStringLiteral("card"), AgentTool::draftSchema() },
            { QStringLiteral("door"), typed("string") },
            { QStringLiteral("reason"), typed("string") },
        },
        { QStringLiteral("op") });
}

// The JSON Schema of each tool's arguments. Limits written in descriptions, such as 4000 px or
// 8000 ms, are only text for the agent and are not schema constraints.
QJsonObject inputSchema(AgentTool::Case tool)
{
    switch (tool) {
    case AgentTool::LookAtPage:
        return objectSchema(
            QJsonObject {
                { QStringLiteral("page"),
                    typed("string",
                        "An HTML file relative to the working folder (default: the run's page, else "
                        "index.html), or a local address like http://localhost:5173.") },
                { QStringLiteral("width"),
                    typed("integer", "Viewport width in CSS pixels (default 1280; 390 for a phone).") },
                { QStringLiteral("height"),
                    typed("integer", "Viewport height in CSS pixels (default 800).") },
                { QStringLiteral("full_page"),
                    typed("boolean", "Capture the whole scrollable page, up to 4000 px tall.") },
                { QStringLiteral("script"),
                    typed("string",
                        "JavaScript to run after the page loads and before the screenshot, e.g. to click a "
                        "button or fill a field. It runs as the body of an async function: use await, and "
                        "return a value to see it.") },
                { QStringLiteral("wait_ms"),
                    typed("integer",
                        "How long to let the page settle before the screenshot (default 700, at most "
                        "8000).") },
            },
            {});
    // The page is required here, unlike look_at_page, where it has a default.
    case AgentTool::ShowPage:
        return objectSchema(QJsonObject { { QStringLiteral("page"),
                                typed("string",
                                    "An HTML file relative to the working folder, or a local address like "
                                    "http://localhost:5173.") } },
            { QStringLiteral("page") });
    // Neither tool takes arguments; the schema is closed, so any argument fails validation.
    case AgentTool::ReadCanvas:
    case AgentTool::ReadGoal:
        return objectSchema(QJsonObject {}, {});
    // Only the question is required; the limits of 25 words and 2 to 4 choices live only in the
    // descriptions.
    case AgentTool::AskPerson:
        return objectSchema(
            QJsonObject {
                { QStringLiteral("question"), typed("string", "One question, at most 25 words.") },
                { QStringLiteral("choices"),
                    stringArray("2 to 4 short answers they can pick (each at most 6 words). They can also "
                                "write their own.") },
            },
            { QStringLiteral("question") });
    // The 400–12000 bounds mirror the clamp in AgentBridge::query; that method's default of 4000
    // is not stated here.
    case AgentTool::QueryWorkspace: {
        QJsonObject budget = typed("integer");
        budget.insert(QStringLiteral("minimum"), 400);
        budget.insert(QStringLiteral("maximum"), 12000);
        return objectSchema(
            QJsonObject {
                { QStringLiteral("cardId"), typed("string", "A card ref such as c4, default this run.") },
                { QStringLiteral("tokenBudget"), budget },
            },
            {});
    }
    // Title and detail are required; criteria are plain strings that name acceptance criteria.
    case AgentTool::AttachToCard:
        return objectSchema(
            QJsonObject {
                { QStringLiteral("title"), typed("string") },
                { QStringLiteral("detail"), typed("string") },
                { QStringLiteral("location"),
                    typed("string", "A relative file within the working folder, or an http(s) source URL.") },
                { QStringLiteral("criteria"), stringArray() },
            },
            { QStringLiteral("title"), QStringLiteral("detail") });
    // From 1 to 8 drafts, matching the "1–8" in the tool's description; parent is optional.
    case AgentTool::DealMany: {
        QJsonObject cards = typed("array");
        cards.insert(QStringLiteral("minItems"), 1);
        cards.insert(QStringLiteral("maxItems"), 8);
        cards.insert(QStringLiteral("items"), AgentTool::draftSchema());
        return objectSchema(
            QJsonObject { { QStringLiteral("parent"), typed("string") }, { QStringLiteral("cards"), cards } },
            { QStringLiteral("cards") });
    }
    // From 1 to 12 changes, matching the "1–12" in the description; the summary is required
    // alongside them.
    case AgentTool::ProposeChanges: {
        QJsonObject changes = typed("array");
        changes.insert(QStringLiteral("minItems"), 1);
        changes.insert(QStringLiteral("maxItems"), 12);
        changes.insert(QStringLiteral("items"), changeSchema());
        return objectSchema(QJsonObject { { QStringLiteral("summary"), typed("string") },
                                { QStringLiteral("changes"), changes } },
            { QStringLiteral("summary"), QStringLiteral("changes") });
    }
    // Left open (closed is false), so extra fields sent with a permission request still validate;
    // tool_use_id is optional.
    case AgentTool::Approve:
        return objectSchema(
            QJsonObject {
                { QStringLiteral("tool_name"), typed("string") },
                { QStringLiteral("input"), typed("object") },
                { QStringLiteral("tool_use_id"), typed("string") },
            },
            { QStringLiteral("tool_name"), QStringLiteral("input") }, false);
    }
    // Reached only for a value outside the enum, which gets an empty object.
    return {};
}

// MCP behaviour hints: the four reading tools are marked read-only and closed-world; the three
// that add material are marked neither read-only nor destructive. ShowPage, AskPerson and Approve
// get none, so their definitions carry no annotations key.
std::optional<QJsonObject> annotations(AgentTool::Case tool)
{
    switch (tool) {
    case AgentTool::LookAtPage:
    case AgentTool::ReadCanvas:
    case AgentTool::QueryWorkspace:
    case AgentTool::ReadGoal:
        return QJsonObject { { QStringLiteral("readOnlyHint"), true },
            { QStringLiteral("openWorldHint"), false } };
    case AgentTool::AttachToCard:
    case AgentTool::DealMany:
    case AgentTool::ProposeChanges:
        return QJsonObject { { QStringLiteral("readOnlyHint"), false },
            { QStringLiteral("destructiveHint"), false }, { QStringLiteral("openWorldHint"), false } };
    default:
        return std::nullopt;
    }
}

// The argument exactly as sent; missing when absent, not a string or empty.
std::optional<QString> field(const QJsonObject& input, const char* key)
{
    // An empty string counts as missing, so {"page": ""} makes step() read "the page".
    const QJsonValue value = input.value(QLatin1String(key));
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Example: 390 gives 390, 390.7 gives 390 and -1.5 gives -1; a string, NaN, infinity, or any
// magnitude of 2^63 or more gives none.
std::optional<qint64> pageWidth(const QJsonObject& input)
{
    const QJsonValue value = input.value(QStringLiteral("width"));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound keeps the conversion to qint64 within range.
    if (!std::isfinite(number) || std::abs(number) >= 9223372036854775808.0)
        return std::nullopt;
    return std::trunc(number) == number ? value.toInteger(qint64(number)) : qint64(std::trunc(number));
}

} // namespace

const QList<AgentTool>& AgentTool::allCases()
{
    // Built once, on the first call, in table order, and shared by later calls.
    static const QList<AgentTool> all = [] {
        QList<AgentTool> tools;
        for (const ToolEntry& entry : toolEntries)
            tools.append(entry.tool);
        return tools;
    }();
    return all;
}

std::optional<AgentTool> AgentTool::fromRawName(const QString& name)
{
    // An exact, case-sensitive match with a linear search; "Look_At_Page" is not found.
    for (const ToolEntry& entry : toolEntries) {
        if (name == QLatin1String(entry.rawName))
            return AgentTool(entry.tool);
    }
    return std::nullopt;
}

std::optional<AgentTool> AgentTool::fromQualified(const QString& name)
{
    // Accepts only names of the form mcp__ plus this program's server name plus __ and a raw name;
    // a bare raw name such as "read_goal" gives none.
    const QString prefix = QStringLiteral("mcp__") + QLatin1String(server) + QStringLiteral("__");
    if (!name.startsWith(prefix))
        return std::nullopt;
    return fromRawName(name.mid(prefix.size()));
}

QString AgentTool::rawName() const
{
    return QString::fromLatin1(entryOf(m_value).rawName);
}

QString AgentTool::title() const
{
    return QString::fromLatin1(entryOf(m_value).title);
}

QJsonObject AgentTool::definition() const
{
    QJsonObject definition {
        { QStringLiteral("name"), rawName() },
        { QStringLiteral("title"), title() },
        { QStringLiteral("description"), QString::fromUtf8(entryOf(m_value).description) },
        { QStringLiteral("inputSchema"), inputSchema(m_value) },
    };
    // Tools without hints get no annotations key at all, rather than an empty object.
    if (const auto hints = annotations(m_value))
        definition.insert(QStringLiteral("annotations"), *hints);
    return definition;
}

// One card draft, used by deal_many and inside propose_changes entries. Title and body are
// required, the type is one of seven kinds, and there are at most four doors, each needing a
// label.
QJsonObject AgentTool::draftSchema()
{
    QJsonObject type = typed("string");
    type.insert(QStringLiteral("enum"),
        QJsonArray { QStringLiteral("idea"), QStringLiteral("question"), QStringLiteral("constraint"),
            QStringLiteral("counterpoint"), QStringLiteral("realization"), QStringLiteral("evidence"),
            QStringLiteral("decision") });
    QJsonObject doors = typed("array");
    doors.insert(QStringLiteral("maxItems"), 4);
    doors.insert(QStringLiteral("items"),
        objectSchema(QJsonObject { { QStringLiteral("label"), typed("string") },
                         { QStringLiteral("op"), typed("string") } },
            { QStringLiteral("label") }));
    return objectSchema(
        QJsonObject {
            { QStringLiteral("type"), type },
            { QStringLiteral("title"), typed("string") },
            { QStringLiteral("body"), typed("string") },
            { QStringLiteral("door"),
                typed("string", "The complete question that leads from the parent to this answer.") },
            { QStringLiteral("ends"), typed("boolean") },
            { QStringLiteral("doors"), doors },
        },
        { QStringLiteral("title"), QStringLiteral("body") });
}

BuildStep AgentTool::step(
    const QJsonObject& input, const QString& id, const QString& folder, const QDateTime& now) const
{
    // Every step starts as running, with the caller's id and time; the switch below sets its kind,
    // title and detail for each tool.
    BuildStep step;
    step.id = id;
    step.state = BuildStep::State::Running;
    step.at = now;
    // The page is read once, for LookAtPage and ShowPage; without a page, the name reads "the
    // page".
    const auto page = field(input, "page");
    const QString pageName = page ? StepText::name(*page) : QStringLiteral("the page");
    switch (m_value) {
    case LookAtPage: {
        step.kind = BuildStep::Kind::Look;
        const auto script = field(input, "script");
        // Example: a script plus a width of 390 gives "Tried out " followed by the page name and "
        // at 390 px"; with no script, the title starts "Looked at ".
        step.title = (script ? QStringLiteral("Tried out ") : QStringLiteral("Looked at ")) + pageName;
        if (const auto width = pageWidth(input))
            step.title += QStringLiteral(" at ") + QString::number(*width) + QStringLiteral(" px");
        // The detail holds the script text itself, or nothing when no script was sent.
        step.detail = script;
        break;
    }
    case ShowPage:
        step.kind = BuildStep::Kind::Look;
        step.title = QStringLiteral("Put ") + pageName + QStringLiteral(" on the card");
        step.detail = page;
        break;
    case ReadCanvas:
        step.kind = BuildStep::Kind::Read;
        step.title = QStringLiteral("Read your canvas");
        break;
    case AskPerson:
        step.kind = BuildStep::Kind::Ask;
        // The title carries the question clipped by Text::clip with 12, while the detail keeps the
        // whole question.
        step.title
            = QStringLiteral("Asked you: ") + Text::clip(field(input, "question").value_or(QString()), 12);
        step.detail = field(input, "question");
        break;
    case QueryWorkspace:
        step.kind = BuildStep::Kind::Read;
        step.title = QStringLiteral("Read this path's memory");
        step.detail = field(input, "cardId");
        break;
    case AttachToCard:
        step.kind = BuildStep::Kind::Other;
        // A missing title reads "material"; the given title is clipped by Text::clip with 8, and
        // the detail keeps the full text.
        step.title = QStringLiteral("Attached evidence: ")
            + Text::clip(field(input, "title").value_or(QStringLiteral("material")), 8);
        step.detail = field(input, "detail");
        break;
    case ReadGoal:
        step.kind = BuildStep::Kind::Read;
        step.title = QStringLiteral("Checked the goal and limits");
        break;
    case DealMany:
        step.kind = BuildStep::Kind::Other;
        step.title = QStringLiteral("Dealt connected cards");
        break;
    case ProposeChanges:
        step.kind = BuildStep::Kind::Ask;
        step.title = QStringLiteral("Proposed canvas changes");
        step.detail = field(input, "summary");
        break;
    case Approve: {
        step.kind = BuildStep::Kind::Ask;
        // An input that is not an object is passed on as an empty object, and a missing tool_name
        // as "something".
        const QJsonValue request = input.value(QStringLiteral("input"));
        const PermissionRequest permission(field(input, "tool_name").value_or(QStringLiteral("something")),
            request.isObject() ? request.toObject() : QJsonObject(), folder);
        // The first letter is lowered to follow "Asked to": a permission titled "Edit index.html"
        // gives "Asked to edit index.html".
        step.title
            = QStringLiteral("Asked to ") + permission.title.left(1).toLower() + permission.title.mid(1);
        step.detail = permission.detail;
        break;
    }
    }
    return step;
}

} // namespace qh
