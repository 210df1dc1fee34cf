/*
 * Carries SIGTERM and SIGINT from signal handlers to the event loop through a socket pair. The
 * handler writes the signal number as one byte, and a socket notifier on the read end emits
 * quitRequested with that number. The pair is process-global, so only the first instance sets it
 * up. On Windows nothing is installed.
 */
#include "shell/quitsignals.h"

#ifndef Q_OS_WIN
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace korvane::shell {

#ifndef Q_OS_WIN
namespace {
int wakePipe[2] = {-1, -1};

// Only async-signal-safe work here: the event loop reads the signal number and acts on it.
void onStopSignal(int signalNumber)
{
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(wakePipe[1], &byte, 1);
}
} // namespace
#endif

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
#ifndef Q_OS_WIN
    // A pair that is already open belongs to another instance, so this one installs nothing and
    // installed() stays false.
    if (wakePipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakePipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    m_notifier = notifier;
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(wakePipe[0], &byte, 1) == 1)
            Q_EMIT quitRequested(int(byte));
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    m_installed = ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
#endif
}

QuitSignals::~QuitSignals()
{
#ifndef Q_OS_WIN
    if (m_installed) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    }
    if (m_notifier) {
        delete m_notifier;
        ::close(wakePipe[0]);
        ::close(wakePipe[1]);
        wakePipe[0] = wakePipe[1] = -1;
    }
#endif
}

} // namespace korvane::shell
