#include "Session/ProjectSession.h"

namespace qh {

// Heights and tidy: placeholders until the layout half of the session lands.

void ProjectSession::scheduleTidy()
{
    if (m_tidyScheduled)
        return;
    m_tidyScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tidyScheduled = false;
            tidy(true);
        },
        Qt::QueuedConnection);
}

void ProjectSession::tidy(bool)
{
}

void ProjectSession::measureMissingHeights()
{
}

// Focus and search: placeholders until the navigation half of the session lands.

void ProjectSession::afterFocusChange()
{
    recomputeFamily();
}

void ProjectSession::recomputeFamily()
{
    setFamily(m_focusID && m_project.cards.contains(*m_focusID) ? m_project.focusFamily(*m_focusID)
                                                                : QSet<QUuid> {});
}

void ProjectSession::recomputeSearch()
{
}

} // namespace qh
