/*
 * Turns SIGTERM and SIGINT into a Qt signal. The handler writes the signal's number as one byte
 * into one end of a socket pair. A notifier on the other end reads the byte in the event loop and
 * emits `received`.
 */
#include "Desktop/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qh {

namespace {

// One pair for the whole program, since the handler is static and can reach no object.
int pair[2] = { -1, -1 };

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    // If the pair can't be made, no handler is installed and the notifier stays null.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    m_notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action { };
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // The default handlers come back before the ends are closed, so a late signal finds no closed
    // descriptor.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    ::close(pair[0]);
    ::close(pair[1]);
    pair[0] = pair[1] = -1;
}

void TerminationSignals::handle(int signal)
{
    // `write` may be called from a signal handler. A failed write is ignored, and that signal is
    // lost.
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(pair[0], &byte, 1);
}

void TerminationSignals::drain()
{
    char byte = 0;
    // One byte per wake-up; bytes still waiting wake the notifier again.
    if (::read(pair[1], &byte, 1) == 1)
        Q_EMIT received(int(byte));
}

} // namespace qh
