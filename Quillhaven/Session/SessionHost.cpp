#include "Session/SessionHost.h"

#include "Support/ThreadPoolRunner.h"

#include <QCoreApplication>

namespace qh {

TaskRunner& SessionHost::taskRunner() const
{
    // The pool waits for its jobs when the application object goes, before the statics
    // those jobs use (the card revision memo, among others) are destroyed at exit.
    static ThreadPoolRunner shared;
    static const bool waitsAtExit = [] {
        qAddPostRoutine([] { shared.waitForDone(); });
        return true;
    }();
    Q_UNUSED(waitsAtExit);
    return shared;
}

DealerProfile SessionHost::dealerProfile(const QString&) const
{
    return DealerProfile::quill();
}

} // namespace qh
