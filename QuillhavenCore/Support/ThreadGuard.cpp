#include "Support/ThreadGuard.h"

#include <QtGlobal>

#include <mutex>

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

// Allowed scopes open on this thread; only the GUI thread ever counts.
thread_local int allowedDepth = 0;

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

void ThreadGuard::offGuiThread(const char* what)
{
    if (allowedDepth > 0)
        return;
    GuardState& state = guardState();
    ViolationHook hook;
    {
        const std::lock_guard lock(state.mutex);
        if (!state.isGuiThread || !state.isGuiThread())
            return;
        hook = state.hook;
    }
    if (hook) {
        hook(what);
        return;
    }
    qFatal("%s was called on the GUI thread, which must never wait", what);
}

ThreadGuard::Allowed::Allowed(Waiver)
{
    ++allowedDepth;
}

ThreadGuard::Allowed::~Allowed()
{
    --allowedDepth;
}

} // namespace qh
