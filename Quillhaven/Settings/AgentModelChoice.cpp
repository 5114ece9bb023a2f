/*
 * Holds the state behind one agent program's model picker and loads that program's model list off
 * the main thread. The host first says where the program is through setBinary(). After that, each
 * change of path, settings flag or Refresh count calls load(), which cancels the running task,
 * records a Request and hands the lister to the lookup pool. answered() then stores either the
 * entries or the error. Every state change emits changed(), so a view can redraw from options(),
 * selection() and status().
 */
#include "Settings/AgentModelChoice.h"

#include "App/LookupPool.h"

#include "Support/TaskRunner.h"

namespace qh {

AgentModelChoice::AgentModelChoice(AgentKind agent, bool userSettings, std::function<QString()> model,
    std::function<void(const QString&)> setModel, Lister lister, QObject* parent)
    : QObject(parent)
    , m_agent(agent)
    , m_userSettings(userSettings)
    , m_model(std::move(model))
    , m_setModel(std::move(setModel))
    , m_lister(std::move(lister))
{
}

AgentModelChoice::~AgentModelChoice()
{
    // Cancels any load still running on the worker before the object goes away.
    m_running.cancel();
}

AgentModelChoice::Lister AgentModelChoice::catalogue()
{
    return [](AgentKind agent, const QString& binary, bool userSettings, bool refresh,
               const CancellationToken& token) -> Expected<Entries, QString> {
        // A failure becomes readable text through describe(); a successful list passes through
        // unchanged.
        auto models = AgentModelCatalog::shared().models(agent, binary, userSettings, refresh, token);
        if (!models)
            return Unexpected(AgentModelCatalog::describe(models.error()));
        return *models;
    };
}

const QString& AgentModelChoice::customValue()
{
    static const QString value = QStringLiteral("__quillhaven_custom_model__");
    return value;
}

SoftOptions AgentModelChoice::options() const
{
    const QString name = agentDisplayName(m_agent);
    // The first option's empty value stands for the CLI's own default.
    SoftOptions options { { QString(), QStringLiteral("Use CLI default"),
        QStringLiteral("Uses your ") + name + QStringLiteral(" settings.") } };
    const QString model = m_model();
    bool listed = false;
    for (const auto& entry : m_entries) {
        std::optional<QString> note = entry.detail;
        if (!note && entry.isRecommended)
            note = QStringLiteral("Recommended");
        // An entry's own detail wins over the Recommended note.
        options.append({ entry.id, entry.name, note });
        listed = listed || entry.id == model;
    }
    // With "x" stored and entries a and b listed, the options are: default, a, b, x (Saved model),
    // Custom. An empty stored model adds nothing, because the default row already covers it.
    if (!model.isEmpty() && !listed)
        options.append({ model, model, QStringLiteral("Saved model") });
    options.append(
        { customValue(), QStringLiteral("Custom model…"), QStringLiteral("Enter a model ID or alias.") });
    return options;
}

QString AgentModelChoice::selection() const
{
    return m_custom ? customValue() : m_model();
}

void AgentModelChoice::select(const QString& value)
{
    if (value == customValue()) {
        // The custom field starts from the stored model. changed() is emitted before
        // customOpened() so the view shows the row before its field takes focus.
        m_customID = m_model();
        m_custom = true;
        Q_EMIT changed();
        Q_EMIT customOpened();
        return;
    }
    m_custom = false;
    // Choosing the default row writes an empty model like any other value.
    m_setModel(value);
    Q_EMIT changed();
}

bool AgentModelChoice::canUseCustom() const
{
    return !m_customID.trimmed().isEmpty();
}

void AgentModelChoice::useCustom()
{
    const QString typed = m_customID.trimmed();
    if (typed.isEmpty())
        return;
    m_setModel(typed);
    m_custom = false;
    Q_EMIT changed();
}

void AgentModelChoice::cancelCustom()
{
    m_custom = false;
    Q_EMIT changed();
}

QString AgentModelChoice::status() const
{
    const QString name = agentDisplayName(m_agent);
    if (m_error)
        return *m_error + QStringLiteral(" You can still use the CLI default or a custom model.");
    if (m_loading)
        return QStringLiteral("Loading models from ") + name + QStringLiteral("…");
    return QStringLiteral("Models listed by your installed CLI. Refresh after changing accounts.");
}

void AgentModelChoice::setBinary(const std::optional<QString>& binary)
{
    // The first call always loads, even when no program was found, because the outer optional
    // stays empty until this is called.
    if (m_binary && *m_binary == binary)
        return;
    m_binary = binary;
    load();
}

void AgentModelChoice::setUserSettings(bool on)
{
    if (m_userSettings == on)
        return;
    m_userSettings = on;
    // Before the host has given a path there is nothing to load.
    if (m_binary)
        load();
}

void AgentModelChoice::refresh()
{
    // No refresh while a load runs, before the path is known, or when the program was not found.
    if (m_loading || !m_binary || !*m_binary)
        return;
    // Once above zero the count is only ever raised here, so every later load, including one
    // started by setUserSettings(), asks for a refresh.
    ++m_refresh;
    load();
}

void AgentModelChoice::load()
{
    // An outer optional that is still unset becomes an absent binary, so calling load() before
    // setBinary() ends with the Install message.
    const Request request { m_agent, m_binary.value_or(std::nullopt), m_userSettings, m_refresh };
    m_running.cancel();
    // The list is cleared and the custom row closed only when the agent or the path differs from
    // the last load. A change of settings flag or Refresh count keeps the old entries showing
    // while new ones load.
    if (!m_loaded || m_loaded->agent != request.agent || m_loaded->binary != request.binary) {
        m_entries.clear();
        m_custom = false;
    }
    m_loaded = request;
    // A new load clears any earlier error, so status() reports loading instead.
    m_error.reset();
    if (!request.binary) {
        m_loading = false;
        m_error = QStringLiteral("Install ") + agentDisplayName(m_agent)
            + QStringLiteral(", then choose Check again.");
        Q_EMIT changed();
        return;
    }
    m_loading = true;
    Q_EMIT changed();
    m_running = LookupPool::runner().runFor(
        this,
        [request, lister = m_lister](const CancellationToken& token) {
            // The request and lister are copies captured by the task, so the worker reads nothing
            // of this object.
            return lister(request.agent, *request.binary, request.userSettings, request.refresh > 0, token);
        },
        [this](const Expected<Entries, QString>& answer) { answered(answer); });
}

void AgentModelChoice::answered(const Expected<Entries, QString>& answer)
{
    m_loading = false;
    // A failure keeps any entries already listed and shows the error beside them.
    if (answer)
        m_entries = *answer;
    else
        m_error = answer.error();
    Q_EMIT changed();
}

} // namespace qh
