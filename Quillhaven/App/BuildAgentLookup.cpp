/*
 * Answers the build views' questions about agent programs from what the preferences already know,
 * never waiting for a search. A program whose path isn't known yet gets a look-up started through
 * the preferences and reads as not known for now. The `changed` signal re-emits each preferences
 * change that can alter those answers, so a view that got a not-yet-known answer reads again once
 * it is found.
 */
#include "App/BuildAgentLookup.h"

#include "App/Preferences.h"

namespace qh {

BuildAgentLookup::BuildAgentLookup(Preferences& prefs, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
{
    // Any of these four can change what `builderFor` returns: the agent revision, a found path,
    // the chosen build agent, or the card-writing agent.
    connect(&prefs, &Preferences::agentRevisionChanged, this, &BuildAgentLookup::changed);
    connect(&prefs, &Preferences::buildPathFound, this, &BuildAgentLookup::changed);
    connect(&prefs, &Preferences::buildAgentChoiceChanged, this, &BuildAgentLookup::changed);
    connect(&prefs, &Preferences::agentKindChanged, this, &BuildAgentLookup::changed);
}

bool BuildAgentLookup::canBuild(AgentKind kind)
{
    return Preferences::builders().contains(kind);
}

BuildAgentLookup::Presence BuildAgentLookup::presence(AgentKind kind)
{
    // A known answer is passed on as it is. Anything else starts a look-up and reads as the
    // default `Presence`: not known, no path.
    if (const auto known = m_prefs.knownBuildPath(kind))
        return { true, *known };
    m_prefs.seekBuildPath(kind);
    return {};
}

BuildAgentLookup::Builder BuildAgentLookup::builderFor(const std::optional<AgentKind>& own)
{
    using State = Builder::State;
    // The deck's own agent wins over the person's choice. Only when neither is set is an installed
    // builder searched for.
    std::optional<AgentKind> agent = own ? own : m_prefs.buildAgentChoice();
    if (!agent) {
        QList<AgentKind> candidates;
        // The card-writing agent goes first, but only when it can build. The other builders follow
        // in their listed order, without repeats.
        if (const auto writer = m_prefs.agentKind(); writer && canBuild(*writer))
            candidates.append(*writer);
        for (const AgentKind kind : Preferences::builders()) {
            if (!candidates.contains(kind))
                candidates.append(kind);
        }
        // Every candidate is looked for at once, so the answer comes in one round.
        bool looking = false;
        // An installed candidate wins only if no earlier one is still unknown. Example: writer
        // unknown and the second builder installed gives `Looking`, not `Ready`, so the answer
        // can't later flip from the second to the writer.
        for (const AgentKind kind : candidates) {
            const Presence found = presence(kind);
            if (!found.known)
                looking = true;
            else if (found.path && !looking)
                return { State::Ready, kind, found.path };
        }
        return { looking ? State::Looking : State::None, std::nullopt, std::nullopt };
    }
    // A chosen agent that can't build keeps its name but is `None`; it is never looked up.
    if (!canBuild(*agent))
        return { State::None, agent, std::nullopt };
    const Presence found = presence(*agent);
    if (!found.known)
        return { State::Looking, agent, std::nullopt };
    return { found.path ? State::Ready : State::Missing, agent, found.path };
}

} // namespace qh
