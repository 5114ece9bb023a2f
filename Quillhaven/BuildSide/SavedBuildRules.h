#pragma once

#include "BuildMode/BuildRules.h"

namespace qh {

class Preferences;

// The always-allow rules the person saved, kept in the settings under "buildRules".
class SavedBuildRules final : public BuildRules {
public:
    explicit SavedBuildRules(Preferences& prefs)
        : m_prefs(prefs)
    {
    }

    QStringList rules(const QString& folder) const override;
    void addRule(const QString& folder, const QString& rule) override;

private:
    Preferences& m_prefs;
};

} // namespace qh
