#pragma once

#include "Support/EnumCodec.h"

namespace qh {

// The model step a context was compiled for. Stored in receipts; an unknown word fails
// the receipt, so every word ever written must stay a case.
enum class ContextOperation {
    Opening, // the opening deal from the starting thought
    Explore, // walking a door, or previewing what the next step would see
    Doors, // new doors for a card
    Elaborate, // saying more about a card
    Synthesis, // making sense of selected cards
    Landing, // landing chosen cards as a document
    Source, // dealing from a source
    Bridge, // a bridge between branches
    Echo, // an echo of kept thinking from other projects
    AnotherDirection,
    Build, // the brief of a build run
    CanvasReading, // a running agent's view of the canvas
    ReadCanvas, // kept for stored receipts; nothing compiles with it
    Compare, // kept for stored receipts; nothing compiles with it
    Comparison, // comparing paths against criteria
    Goal, // kept for stored receipts; nothing compiles with it
    Waypoint, // capturing a waypoint
    Memory, // the person reviewed a card against the current context
};

inline constexpr std::pair<ContextOperation, const char*> contextOperationWords[] = {
    { ContextOperation::Opening, "opening" },
    { ContextOperation::Explore, "explore" },
    { ContextOperation::Doors, "doors" },
    { ContextOperation::Elaborate, "elaborate" },
    { ContextOperation::Synthesis, "synthesis" },
    { ContextOperation::Landing, "landing" },
    { ContextOperation::Source, "source" },
    { ContextOperation::Bridge, "bridge" },
    { ContextOperation::Echo, "echo" },
    { ContextOperation::AnotherDirection, "anotherDirection" },
    { ContextOperation::Build, "build" },
    { ContextOperation::CanvasReading, "canvasReading" },
    { ContextOperation::ReadCanvas, "readCanvas" },
    { ContextOperation::Compare, "compare" },
    { ContextOperation::Comparison, "comparison" },
    { ContextOperation::Goal, "goal" },
    { ContextOperation::Waypoint, "waypoint" },
    { ContextOperation::Memory, "memory" },
};

template<>
inline constexpr EnumCodec<ContextOperation> enumCodec<ContextOperation> { contextOperationWords };

} // namespace qh
