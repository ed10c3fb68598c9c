// InterruptCleanup.h: a temporary output file removed when the process is
// interrupted or told to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
// SIGUSR1, SIGUSR2, SIGALRM) or passes its file-size limit (SIGXFSZ), before
// the signal ends it as it would have without the handler: the status a shell
// shows is 128 + the signal's number either way. A temporary file that has no
// name yet needs none of this: it goes with the process, however it ends.
#pragma once

#include <signal.h>

namespace quilmo::cli {

// Once per process, for those of the signals that are not ignored.
void InstallInterruptCleanup();

// The signals that remove the temporary file, for holding them while it is
// made and registered.
sigset_t CleanupSignals();

// The one temporary file to remove: its name (short) in the folder `dirFd`.
void RegisterTemporary(int dirFd, const char* name);
void ForgetTemporary();

// The one empty file written in place, open as `fd`: truncated back to empty.
void RegisterEmptied(int fd);
void ForgetEmptied();

}  // namespace quilmo::cli
