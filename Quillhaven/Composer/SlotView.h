#pragma once

#include "Session/PendingSlot.h"

#include <QString>

#include <optional>

namespace qh {

// What a slot being dealt shows on the table until its card takes its place.
class SlotView {
public:
    enum class Look {
        // The group's failed slot: the error face with its fixes.
        ErrorFace,
        // A failed slot of a group whose status another slot carries: a still, blank back.
        StillBack,
        // A breathing back with the slot's label and note; on the group's status slot
        // the waiting line sits over its lower corner.
        WaitingBack,
    };

    static Look look(const PendingSlot& slot);
    // "Thinking harder", then "Reading the link" or else "Reading the web", joined by
    // " · "; none when neither part applies.
    static std::optional<QString> note(const PendingSlot& slot);

    // The back takes this share of the slot's height; a still back is drawn faded.
    static constexpr qreal backHeight = 0.82;
    static constexpr qreal stillOpacity = 0.6;
};

} // namespace qh
