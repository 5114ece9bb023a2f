#pragma once

#include "Faces/Tween.h"

#include <QHash>
#include <QUuid>

namespace qh {

// How far each thing on the table is pushed back, from 0 (plain) to 1 (dimmed), eased
// out over a quarter second whenever its dimming changes. A frame asks for the level of
// everything it draws and then ends; whatever it did not draw is forgotten, so a thing
// that comes back shows its state at once, as does one seen for the first time.
class DimFades {
public:
    static constexpr double seconds = 0.25;

    // The level now of the thing with this id, which should be `dimmed`; a change since
    // the last frame starts a fade from where the level stands.
    double level(const QUuid& id, bool dimmed, double now);
    // Forgets what the frame did not ask about; returns whether a fade still runs.
    bool endFrame(double now);

private:
    struct Entry {
        Tween tween;
        quint64 frame = 0;
    };
    QHash<QUuid, Entry> m_entries;
    quint64 m_frame = 1;
};

} // namespace qh
