/*
 * Translates between the Model pane's single backend word and the two preferences behind it, the
 * agent program choice and the provider kind, and builds the option lists the pane's pickers show.
 * read looks at the agent choice before the provider kind, and write clears the agent choice
 * before it sets a provider kind, so the agent choice wins whenever one is set. The model helpers
 * compare identifiers against ModelPreset::all() on each call.
 */
#include "Settings/ModelBackend.h"

#include "App/ModelPreset.h"
#include "App/Preferences.h"

namespace qh::ModelBackend {

namespace {

// The two backend words that are not agent words; write only reaches them after agentKindFromWord
// finds no agent.
const QString openRouterWord = QStringLiteral("openRouter");
const QString customWord = QStringLiteral("custom");

} // namespace

SoftOptions options()
{
    SoftOptions options { { openRouterWord, QStringLiteral("OpenRouter"), std::nullopt } };
    for (const AgentKind kind : allAgentKinds())
        options.append({ agentKindWord(kind), agentDisplayName(kind), std::nullopt });
    options.append({ customWord, QStringLiteral("Custom"), std::nullopt });
    return options;
}

QString read(const Preferences& prefs)
{
    if (const auto agent = prefs.agentKind())
        return agentKindWord(*agent);
    // Only reached with no agent chosen, so a stored provider kind is ignored while an agent
    // program is set.
    return prefs.providerKind() == ProviderConfig::Kind::Custom ? customWord : openRouterWord;
}

void write(Preferences& prefs, const QString& backend)
{
    if (const auto agent = agentKindFromWord(backend)) {
        prefs.setAgentKind(agent);
        return;
    }
    // Any word that is neither an agent word nor "custom" lands here and chooses OpenRouter.
    prefs.setAgentKind(std::nullopt);
    prefs.setProviderKind(
        backend == customWord ? ProviderConfig::Kind::Custom : ProviderConfig::Kind::OpenRouter);
}

SoftOptions modelOptions(const QString& current)
{
    SoftOptions options;
    bool preset = false;
    for (const ModelPreset& model : ModelPreset::all()) {
        options.append({ model.id, model.name, model.note });
        // Records whether any preset already carries the current identifier.
        preset = preset || model.id == current;
    }
    // For example, a current "acme/x" that no preset has is added last, with itself as both id and
    // name and the note "Custom model".
    if (!preset)
        options.append({ current, current, QStringLiteral("Custom model") });
    return options;
}

std::optional<QString> presetNote(const QString& id)
{
    for (const ModelPreset& model : ModelPreset::all()) {
        if (model.id == id)
            return model.note;
    }
    return std::nullopt;
}

QString trimmedModelID(const QString& typed)
{
    qsizetype start = 0;
    qsizetype end = typed.size();
    // Only spaces and tabs count as blank here, so for example "  a/b\t" becomes "a/b".
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(typed.at(start)))
        ++start;
    while (end > start && blank(typed.at(end - 1)))
        --end;
    return typed.mid(start, end - start);
}

} // namespace qh::ModelBackend
