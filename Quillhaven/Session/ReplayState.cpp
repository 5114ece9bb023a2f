/*
 * Holds the session's motion by reference and assigns the visible set through publishField, so
 * visibleChanged fires only when the set really changes.
 */
#include "Session/ReplayState.h"

#include "Session/PublishedField.h"

namespace qh {

ReplayState::ReplayState(const Motion& motion)
    : m_motion(motion)
{
}

ReplayState::~ReplayState() = default;

void ReplayState::setVisible(std::optional<QSet<QUuid>> value)
{
    publishField(*this, m_visible, std::move(value), &ReplayState::visibleChanged, m_motion);
}

} // namespace qh
