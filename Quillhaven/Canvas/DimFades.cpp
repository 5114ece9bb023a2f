/*
 * Keeps an eased level per id, stamped with the frame that last asked; endFrame erases stale
 * entries and advances the frame, so each frame calls level before endFrame.
 */
#include "Canvas/DimFades.h"

namespace qh {

double DimFades::level(const QUuid& id, bool dimmed, double now)
{
    const double target = dimmed ? 1 : 0;
    auto found = m_entries.find(id);
    if (found == m_entries.end())
        found = m_entries.insert(id, Entry { Tween(target), m_frame });
    Entry& entry = found.value();
    entry.frame = m_frame;
    // Only a changed target restarts the fade, so asking every frame leaves a running one alone.
    if (entry.tween.target() != target)
        entry.tween.animateTo(target, now, Tween::Motion::easeOut(seconds));
    return entry.tween.value(now);
}

bool DimFades::endFrame(double now)
{
    bool moving = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->frame != m_frame) {
            it = m_entries.erase(it);
            continue;
        }
        moving = moving || it->tween.moving(now);
        ++it;
    }
    ++m_frame;
    return moving;
}

} // namespace qh
