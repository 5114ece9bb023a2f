/*
 * One process-wide state holds the GUI-thread test and the hook under a mutex, while each thread
 * keeps its own stack of open waivers. offGuiThread checks that stack first, then reads the test
 * and copies the hook under the lock, and calls the hook or stops the program only after releasing
 * it.
 */
#include "Support/ThreadGuard.h"

#include <QtGlobal>

#include <cstring>
#include <mutex>
#include <vector>

namespace qh {

namespace {

struct GuardState {
    std::mutex mutex;
    ThreadGuard::GuiThreadTest isGuiThread;
    ThreadGuard::ViolationHook hook;
};

GuardState& guardState()
{
    static GuardState state;
    return state;
}

// The waivers of the Allowed scopes open on this thread, innermost last; only the GUI
// thread's ever matter.
thread_local std::vector<ThreadGuard::Waiver> openWaivers;

bool waived(const char* what)
{
    for (const ThreadGuard::Waiver why : openWaivers) {
        if (ThreadGuard::covers(why, what))
            return true;
    }
    return false;
}

} // namespace

void ThreadGuard::install(GuiThreadTest isGuiThread)
{
    GuardState& state = guardState();
    const std::lock_guard lock(state.mutex);
    state.isGuiThread = std::move(isGuiThread);
}

void ThreadGuard::setViolationHook(ViolationHook hook)
{
    GuardState& state = guardState();
    const std::lock_guard lock(state.mutex);
    state.hook = std::move(hook);
}

bool ThreadGuard::isInstalled()
{
    GuardState& state = guardState();
    const std::lock_guard lock(state.mutex);
    return bool(state.isGuiThread);
}

bool ThreadGuard::covers(Waiver why, const char* what)
{
    const char* allowed = "";
    switch (why) {
    case Waiver::SaveAtQuit:
    case Waiver::SaveAtLogout:
        allowed = "ProjectStore::save";
        break;
    case Waiver::AnswerAtLogout:
        allowed = "QuillhavenApplication::commitData";
        break;
    }
    // Names are matched by exact string comparison, so `what` must spell the call exactly as
    // listed here.
    return std::strcmp(allowed, what) == 0;
}

void ThreadGuard::offGuiThread(const char* what)
{
    // The waivers are thread_local, so this check needs no lock; a waiver opened on another thread
    // never excuses this one.
    if (waived(what))
        return;
    GuardState& state = guardState();
    ViolationHook hook;
    {
        const std::lock_guard lock(state.mutex);
        // Nothing is reported while no test is installed, nor when the caller is not the GUI
        // thread.
        if (!state.isGuiThread || !state.isGuiThread())
            return;
        // The hook is copied so it runs with the mutex released; a hook that calls
        // setViolationHook or install would otherwise deadlock.
        hook = state.hook;
    }
    if (hook) {
        hook(what);
        return;
    }
    qFatal("%s was called on the GUI thread, which must never wait", what);
}

ThreadGuard::Allowed::Allowed(Waiver why)
{
    openWaivers.push_back(why);
}

ThreadGuard::Allowed::~Allowed()
{
    openWaivers.pop_back();
}

} // namespace qh
