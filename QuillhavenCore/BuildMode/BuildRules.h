#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// The person's saved always-allow rules of agent permission prompts, per working folder.
// The settings implement it; the checks and the endpoint's approve tool read it.
class BuildRules {
public:
    virtual ~BuildRules() = default;

    // The rules saved for a folder, keyed by its resolved path (standardised, links
    // resolved); empty when there are none.
    virtual QStringList rules(const QString& folder) const = 0;

    // Adds a rule to the folder's list unless it is there, and stores the list.
    virtual void addRule(const QString& folder, const QString& rule) = 0;
};

} // namespace qh
