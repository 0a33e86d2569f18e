/*
 * A socket pair carries a termination signal from its handler to the GUI thread. OnSignal writes
 * one byte, the notifier on the read end calls SignalArrived, and that runs the window close once
 * and quits the event loop. An atexit hook runs the exit-time close if the process ends while it
 * is still pending. The destructor clears that close and restores the default handlers.
 */
#include "app/ui/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdlib>

namespace tq {

namespace {

// The handler may only write a byte; the GUI thread reads it through the notifier.
int signalPipe[2] = {-1, -1};

// Saves and restores errno so the interrupted code sees its own. The socket is non-blocking, so a
// full buffer drops the byte rather than hanging; one pending byte is enough to wake the notifier.
void OnSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Null once the close has run or the destructor has cleared it; RunExitClose then does nothing.
std::function<void()>* exitClose = nullptr;

void RunExitClose() {
    if (!exitClose) return;
    // Taken out and the pointer cleared before the call, so the close runs at most once.
    std::function<void()> close = std::move(*exitClose);
    delete exitClose;
    exitClose = nullptr;
    if (close) close();
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // The pair is made once per process and reused by later objects. If it cannot be made, no
    // handlers are installed.
    if (signalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::SignalArrived);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    // A static local, so the exit hook is registered once however many objects are made.
    static bool registered = std::atexit(RunExitClose) == 0;
    (void)registered;
}

TerminationSignals::~TerminationSignals() {
    // The window closes normally from here on; nothing is left to run at exit.
    delete exitClose;
    exitClose = nullptr;
    // With the default action back, a later signal ends the process instead of writing to a pair
    // nobody reads.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void TerminationSignals::CloseWith(std::function<void()> closeWindow, std::function<void()> closeOnExit) {
    closeWindow_ = std::move(closeWindow);
    delete exitClose;
    exitClose = new std::function<void()>(std::move(closeOnExit));
}

void TerminationSignals::SignalArrived() {
    char bytes[16];
    // Drains every pending byte, so several signals in a row give one close; the non-blocking read
    // stops once the pair is empty.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // Cleared before it runs, so a second signal only quits.
    if (std::function<void()> close = std::exchange(closeWindow_, nullptr)) close();
    QCoreApplication::quit();
}

}  // namespace tq
