#pragma once

#include <functional>

namespace qh {

// Keeps waits off the GUI thread. Code that blocks (the library store, the key store,
// D-Bus calls, child processes, the settings files) calls `offGuiThread` first; when the
// program has installed a test that knows its GUI thread and the caller is on it, the
// call stops the program with what was called. Nothing is checked until something is
// installed, so the core knows nothing of the application object.
//
// The few waits the GUI thread may still make are the `Waiver`s below, each taken in a
// scope with `Allowed`; this list is the only place they are named. A waiver lets through
// only the call it names (`covers`): anything else the GUI thread calls within its scope,
// from a nested event loop say, still stops the program.
class ThreadGuard {
public:
    // Whether the calling thread is the GUI thread.
    using GuiThreadTest = std::function<bool()>;
    // Told of a call on the GUI thread instead of stopping the program (tests).
    using ViolationHook = std::function<void(const char* what)>;

    enum class Waiver {
        // The last save when the program ends, after which nothing else runs
        // ("ProjectStore::save").
        SaveAtQuit,
        // The save the desktop's session manager asks for at logout, or a termination
        // signal: the program may not live past it ("ProjectStore::save").
        SaveAtLogout,
        // The person's answer to the quit question at logout: the session manager wants
        // it before its call returns, so the call runs an event loop of its own until the
        // question is answered ("QuillhavenApplication::commitData").
        AnswerAtLogout,
    };

    // Whether `why` lets the GUI thread make the call named `what`.
    static bool covers(Waiver why, const char* what);

    // Turns the guard on; an empty test turns it off.
    static void install(GuiThreadTest isGuiThread);
    // Reports to `hook` instead of stopping; an empty hook stops again.
    static void setViolationHook(ViolationHook hook);
    static bool isInstalled();

    // Stops the program (qFatal, naming `what`) when called on the GUI thread outside an
    // `Allowed` scope.
    static void offGuiThread(const char* what);

    // Lets the GUI thread wait while it lives, for the one reason it names.
    class Allowed {
    public:
        explicit Allowed(Waiver why);
        ~Allowed();
        Allowed(const Allowed&) = delete;
        Allowed& operator=(const Allowed&) = delete;
    };
};

} // namespace qh
