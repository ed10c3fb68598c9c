#include "InterruptCleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace quilmo::cli {

namespace {

// Each ends the process by its default action; SIGPIPE too, which a write to
// a closed pipe or a kill may send while a file is being written.
constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                            SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ};

// Read by the handler, on whichever thread the signal arrives: the name is
// complete before `registered` says so.
std::atomic<bool> registered{false};
int temporaryDir = -1;
char temporaryName[64];
std::atomic<int> emptiedFd{-1};

void OnInterrupt(int signal) {
    if (registered.load()) {
        ::unlinkat(temporaryDir, temporaryName, 0);
    }
    if (const int fd = emptiedFd.load(); fd >= 0 && ::ftruncate(fd, 0) != 0) {
        // Nothing more can be done for it here.
    }
    // SIGXFSZ's own action would dump core, which a file-size limit does not
    // call for: the process ends with the status a shell shows for it.
    if (signal == SIGXFSZ) {
        ::_exit(128 + SIGXFSZ);
    }
    // The handler was reset to the default action on entry; the signal, held
    // until the handler returns, then ends the process as it would have (with
    // SIGQUIT's core dump where the limits allow one), so that a shell running
    // it in a loop stops too.
    ::raise(signal);
}

}  // namespace

sigset_t CleanupSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kSignals) {
        sigaddset(&signals, signal);
    }
    return signals;
}

void InstallInterruptCleanup() {
    for (const int signal : kSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            continue;  // nohup's SIGHUP stays ignored, and so does an ignored SIGPIPE
        }
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        action.sa_flags = SA_RESETHAND;
        action.sa_mask = CleanupSignals();  // one cleanup at a time
        ::sigaction(signal, &action, nullptr);
    }
}

void RegisterTemporary(int dirFd, const char* name) {
    registered.store(false);
    temporaryDir = dirFd;
    std::strncpy(temporaryName, name, sizeof temporaryName - 1);
    temporaryName[sizeof temporaryName - 1] = '\0';
    registered.store(true);
}

void ForgetTemporary() {
    registered.store(false);
}

void RegisterEmptied(int fd) {
    emptiedFd.store(fd);
}

void ForgetEmptied() {
    emptiedFd.store(-1);
}

}  // namespace quilmo::cli
