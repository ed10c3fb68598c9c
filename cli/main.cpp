#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "InterruptCleanup.h"
#include "Progress.h"
#include "cli/Commands.h"
#include "cli/FdStream.h"

namespace {

// A standard descriptor that the caller closed is taken by /dev/null, so that
// no file the program opens becomes it. Standard output is taken for reading
// only: every write to it then fails and is reported.
void HoldStandardDescriptors() {
    for (const int fd : {0, 1, 2}) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    HoldStandardDescriptors();
    quilmo::cli::InstallInterruptCleanup();
    quilmo::cli::SetProgressTerminal(::isatty(STDERR_FILENO) == 1);
    quilmo::cli::SetOutputTerminal(::isatty(STDOUT_FILENO) == 1);
    std::ios::sync_with_stdio(false);

    quilmo::cli::FdStream out(STDOUT_FILENO, std::size_t{1} << 16);
    out.Buffer().QuitOnBrokenPipe();
    const quilmo::cli::Arguments arguments(argv + 1, argv + argc);
    int status = quilmo::cli::RunCli(arguments, out, std::cerr);

    // Output that did not reach its reader is a failure, as is a standard
    // output that reports one only when it is closed.
    out.flush();
    if (!out) {
        std::cerr << "quilmo-cli: cannot write standard output: " << quilmo::cli::WriteFailure(out)
                  << '\n';
        return quilmo::cli::EXIT_FAILED;
    }
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR) {
        std::cerr << "quilmo-cli: cannot write standard output: " << std::strerror(errno) << '\n';
        return quilmo::cli::EXIT_FAILED;
    }
    return status;
}
