#pragma once

namespace qh {

// The state of one door on a face.
enum class DoorState {
    Idle, // not walked yet
    Pending, // a card is being dealt through it now
    Explored, // walked: it has a target card
    Failed, // the last deal through it failed
};

} // namespace qh
