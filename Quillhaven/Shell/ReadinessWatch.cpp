/*
 * Keeps a flag of whether the preferences count as configured and rechecks it each time one of the
 * settings it depends on changes, emitting becameReady only when the flag turns from false to
 * true.
 */
#include "Shell/ReadinessWatch.h"

#include "App/Preferences.h"

namespace qh {

ReadinessWatch::ReadinessWatch(Preferences& prefs, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_ready(prefs.isConfigured())
{
    // Every setting that isConfigured() reads.
    for (auto signal : { &Preferences::providerKindChanged, &Preferences::customBaseURLChanged,
             &Preferences::customModelChanged, &Preferences::agentKindChanged,
             &Preferences::agentRevisionChanged, &Preferences::credentialRevisionChanged,
             &Preferences::keysChanged })
        connect(&prefs, signal, this, &ReadinessWatch::recheck);
}

void ReadinessWatch::recheck()
{
    const bool was = m_ready;
    m_ready = m_prefs.isConfigured();
    // A recheck that leaves the flag unchanged, or turns it from true to false, emits nothing.
    if (m_ready && !was)
        Q_EMIT becameReady();
}

} // namespace qh
