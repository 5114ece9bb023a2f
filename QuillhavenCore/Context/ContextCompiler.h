#pragma once

#include "Context/ContextPacket.h"
#include "Context/ContextRequest.h"
#include "Model/Project.h"

namespace qh {

// Decides what one model step may see. From the deck and the cards the step is about it
// gathers, in a fixed order and under fixed headers, the memory contract, the request,
// the starting thought, ground rules, the goal, rejections, rules and decisions in
// scope, the selected cards, the person's notes on the route, the path that led there,
// source passages, finished runs in the same folder and lane, and kept cards. Binding
// material always goes in; the rest only while it fits the token budget. Every function
// is pure over values and may run on any thread.
class ContextCompiler {
public:
    // The version of the context format, written into every context and receipt.
    static const QString& version();

    // Decks this large take longer than a frame to compile: the thread guard keeps their
    // compiles off the GUI thread.
    static constexpr qsizetype largeDeck = 5000;

    static ContextPacket compile(const Project& project, const ContextRequest& request);

    // The memory contract that opens every context, after its first line.
    static const QString& memoryContract();
};

} // namespace qh
