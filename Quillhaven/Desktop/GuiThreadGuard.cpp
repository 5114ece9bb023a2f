/*
 * Arms the thread guard with a check for "running on the thread of the application object", either
 * always or only when the environment variable is exactly "1".
 */
#include "Desktop/GuiThreadGuard.h"

#include "Support/ThreadGuard.h"

#include <QCoreApplication>
#include <QThread>

namespace qh::GuiThreadGuard {

void install()
{
    // The application object must exist before this point; its thread is taken once and captured
    // in the check.
    QThread* gui = QCoreApplication::instance()->thread();
    ThreadGuard::install([gui] { return QThread::currentThread() == gui; });
}

bool installIfAsked()
{
    // Only the exact value "1" arms the guard; any other value, or none, leaves it off.
    if (qEnvironmentVariable(variable) != QLatin1String("1"))
        return false;
    install();
    return true;
}

} // namespace qh::GuiThreadGuard
