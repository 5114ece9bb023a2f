/*
 * Rules are read and written as the whole folder-to-rules map in the preferences; addRule writes
 * the map back only when the rule is new for that folder.
 */
#include "BuildSide/SavedBuildRules.h"

#include "App/Preferences.h"

namespace qh {

QStringList SavedBuildRules::rules(const QString& folder) const
{
    return m_prefs.buildRules().value(folder);
}

void SavedBuildRules::addRule(const QString& folder, const QString& rule)
{
    QMap<QString, QStringList> rules = m_prefs.buildRules();
    QStringList& list = rules[folder];
    if (list.contains(rule))
        return;
    list.append(rule);
    m_prefs.setBuildRules(rules);
}

} // namespace qh
