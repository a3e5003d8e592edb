/*
 * Carries termination signals from handler context to the Qt event loop through a socket pair: the
 * handler writes a byte to one end, and a notifier on the other end runs the quit.
 */
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tovik::platform {

namespace {

// Shared by the whole process, since a signal handler receives no object; only one
// TerminationSignals may exist at a time.
int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    // POSIX allows write in a signal handler, but not allocation or most Qt calls.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
        if (onSignal)
            onSignal();
        else
            QCoreApplication::quit();
    });
    // Installed last, when the pair and notifier are ready. A signal before the loop runs leaves
    // its byte waiting there.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // The default actions return before the descriptors close, so the handler cannot write to a
    // closed or reused one.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

}
