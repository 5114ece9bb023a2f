#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// The short report an agent ends its run with.
struct BuildOutcome {
    QString title; // what now exists or changed
    QString summary; // what the agent did, and how to see or run it
    QList<QString> notes;
    QList<QString> next; // suggested next instructions, at most four
    QString preview; // relative path or address that best shows the result; empty when none
    std::optional<double> cost; // dollars, as the agent program reported them
    QList<QString> denied; // one text per permission the agent was refused

    // The report from the agent's structured output when it has a string "summary", else
    // from its last text: that text as a JSON report, a JSON report inside it, or the
    // prose itself. Nothing when neither gives anything. Never sets cost or denied.
    static std::optional<BuildOutcome> from(
        const std::optional<QJsonObject>& json, const std::optional<QString>& text);

    bool operator==(const BuildOutcome&) const = default;
};

} // namespace qh
