// InterruptCleanup.h: a temporary output file removed when the process is
// interrupted (SIGINT, SIGTERM, SIGHUP) or passes its file-size limit
// (SIGXFSZ), before the signal ends it as it would have without the handler:
// the status a shell shows is 128 + the signal's number either way.
#pragma once

namespace quilmo::cli {

// Once per process, for those of the four signals that are not ignored.
void InstallInterruptCleanup();

// The one temporary file to remove: its name (short) in the folder `dirFd`.
void RegisterTemporary(int dirFd, const char* name);
void ForgetTemporary();

}  // namespace quilmo::cli
