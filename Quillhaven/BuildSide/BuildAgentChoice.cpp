/*
 * Picks the agent program a build runs, answering through `found` once the preferences' lookups
 * come back. The asked agent is tried first; when it doesn't build or its program isn't found,
 * `fallBack` looks up the deck's agent's program, or the person's agent when the deck names none.
 * `passedOver` is true only when an asked agent was set aside.
 */
#include "BuildSide/BuildAgentChoice.h"

#include "App/Preferences.h"

namespace qh {

bool BuildAgentChoice::builds(AgentKind kind)
{
    return Preferences::builders().contains(kind);
}

void BuildAgentChoice::find(Preferences& prefs, std::optional<AgentKind> deckAgent,
    std::optional<AgentKind> asked, QObject* receiver, Found found, bool toStart)
{
    // A deck agent that can't build is treated as none here, so the person's agent is used; the
    // deck's stored value is untouched.
    if (deckAgent && !builds(*deckAgent))
        deckAgent.reset();
    const Preferences::Remembered remembered
        = toStart ? Preferences::Remembered::Checked : Preferences::Remembered::AsKept;
    // The deck's agent, else the person's, with its program; used when no agent is asked
    // for, or the one asked for isn't installed.
    const auto fallBack = [&prefs, receiver, deckAgent, found, remembered](bool passedOver) {
        if (!deckAgent) {
            prefs.lookUpBuildAgent(
                receiver,
                [found, passedOver](const std::optional<std::pair<AgentKind, QString>>& agent) {
                    // The person's agent is checked again, since the stored choice may name a kind
                    // that doesn't build.
                    found(agent && builds(agent->first) ? agent : std::nullopt, passedOver);
                },
                remembered);
            return;
        }
        prefs.lookUpBuildPath(
            *deckAgent, receiver,
            [agent = *deckAgent, found, passedOver](const std::optional<QString>& path) {
                found(path ? std::optional(std::pair(agent, *path)) : std::nullopt, passedOver);
            },
            remembered);
    };
    if (!asked) {
        fallBack(false);
        return;
    }
    // An asked agent that can't build counts as passed over, just like one whose program is
    // missing.
    if (!builds(*asked)) {
        fallBack(true);
        return;
    }
    prefs.lookUpBuildPath(
        *asked, receiver,
        [agent = *asked, found, fallBack](const std::optional<QString>& path) {
            if (path)
                found(std::pair(agent, *path), false);
            else
                fallBack(true);
        },
        remembered);
}

} // namespace qh
