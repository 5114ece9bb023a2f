#pragma once

namespace qh::GuiThreadGuard {

// The variable that turns the guard on in the program: "1" asks for it.
inline constexpr const char* variable = "QUILLHAVEN_GUARD_GUI_THREAD";

// Arms `ThreadGuard` for the thread the application object lives on: from now on a
// blocking call there stops the program with what was called. Needs the application
// object.
void install();
// `install` when the environment asks for it; whether it did.
bool installIfAsked();

} // namespace qh::GuiThreadGuard
