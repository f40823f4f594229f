#include "platform/SessionEnd.h"

#include "platform/DisplayLoss.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace veltora {

namespace {

// [0] is written by the signal handler, [1] is read on the window thread.
int signalSocket[2] = {-1, -1};

SessionEnd::HaltHandler& haltHandler() {
    static SessionEnd::HaltHandler handler;
    return handler;
}

extern "C" void OnTerminationSignal(int signo) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(signo);
    // Only async-signal-safe calls here; a full socket just drops the extra notice.
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

SessionEnd& SessionEnd::Instance() {
    // Lives until the program ends; a QObject parented to nothing is never deleted twice.
    static SessionEnd* instance = new SessionEnd;
    return *instance;
}

SessionEnd::SessionEnd() = default;
SessionEnd::~SessionEnd() = default;

bool SessionEnd::Install() {
    if (!commitHooked_ && qGuiApp != nullptr) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { Notify(); });
        commitHooked_ = true;
    }
    WatchDisplayConnection([this] { EndNow(); });
    if (installed_) {
        return true;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSocket) != 0) {
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalSocket[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SessionEnd::ReadSignal);

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGHUP, &action, nullptr) != 0) {
        return false;
    }
    installed_ = true;
    return true;
}

void SessionEnd::ReadSignal() {
    char buffer[16];
    while (::read(signalSocket[1], buffer, sizeof buffer) > 0) {
    }
    Notify();
}

void SessionEnd::Notify() {
    if (ending_) {
        // A second request while the first is still being handled: stop waiting for the
        // listeners and end the event loop.
        QCoreApplication::quit();
        return;
    }
    ending_ = true;
    if (!isSignalConnected(QMetaMethod::fromSignal(&SessionEnd::sessionEnding))) {
        // Nobody handles it, so the termination request must still end the program.
        QCoreApplication::quit();
        return;
    }
    emit sessionEnding();
}

void SessionEnd::EndNow() {
    ending_ = true;
    endsNow_ = true;
    try {
        emit sessionEnding();
    } catch (...) {
        Halt(1);
        return;
    }
    Halt(0);
}

void SessionEnd::ResetForTesting() {
    ending_ = false;
    endsNow_ = false;
    ResetDisplayWatchForTesting();
}

void SessionEnd::Halt(int exitCode) {
    if (haltHandler()) {
        haltHandler()(exitCode);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void SessionEnd::SetHaltHandlerForTesting(HaltHandler handler) {
    haltHandler() = std::move(handler);
}

} // namespace veltora
