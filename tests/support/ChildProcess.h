// Runs a program (quilmo-cli unless told otherwise) as a child process, for
// the tests and the benchmarks of the executables: its arguments, a working
// folder (deeper than PATH_MAX if need be), standard input from /dev/null,
// standard output and error captured, given a descriptor (a pipe, a
// pseudo-terminal, /dev/full), thrown away or closed, resource limits, a
// umask, SIGPIPE ignored, and the child's wait status as it is, so that a
// death by a signal shows as one, with its peak resident memory and how long
// it ran. A child that blocks is killed after a time limit and reported hung.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/ModelBuilder.h"

namespace quilmo::test {

inline std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Where the child's standard output or standard error goes.
enum class ChildStream {
    Captured,   // into a file, read back into ChildEnd
    Given,      // onto the descriptor given beside it
    Discarded,  // onto /dev/null
    Closed,
};

struct ChildOptions {
    std::vector<std::string> arguments;  // argv[1]...
    // Entered one folder at a time, so it may be longer than PATH_MAX.
    std::filesystem::path workDir = {};
    ChildStream out = ChildStream::Captured;
    int outFd = -1;                                   // standard output with ChildStream::Given
    std::vector<std::pair<int, rlim_t>> limits = {};  // setrlimit before exec
    std::optional<mode_t> umask = {};
    bool ignoreSigpipe = false;
    // Run by root, the child becomes the user nobody before exec, so that
    // permission bits hold for it.
    bool asNobody = false;
    ChildStream err = ChildStream::Captured;
    int errFd = -1;  // standard error with ChildStream::Given
};

struct ChildEnd {
    int status = 0;  // as waitpid gives it
    bool hung = false;
    std::string out;  // empty unless the stream was captured
    std::string err;
    long peakResidentKiB = 0;  // the child's, as wait4 gives it
    double seconds = 0;        // from the start to the end seen

    // The exit status; -1 when the child did not exit normally.
    int ExitStatus() const { return !hung && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    bool ExitedWith(int code) const {
        return !hung && WIFEXITED(status) && WEXITSTATUS(status) == code;
    }
    bool KilledBy(int signal) const {
        return !hung && WIFSIGNALED(status) && WTERMSIG(status) == signal;
    }
    // The status a shell shows: an exit with `code`, or, above 128, the end by
    // signal code - 128 (without a core dump).
    bool ShellStatus(int code) const {
        return ExitedWith(code) || (code > 128 && KilledBy(code - 128) && !WCOREDUMP(status));
    }
    // "exit status 1", "killed by signal 11 (Segmentation fault)", "hung".
    std::string Describe() const {
        if (hung) {
            return "hung, killed after its time limit";
        }
        if (WIFEXITED(status)) {
            return "exit status " + std::to_string(WEXITSTATUS(status));
        }
        if (WIFSIGNALED(status)) {
            return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                   ::strsignal(WTERMSIG(status)) + ")";
        }
        return "wait status " + std::to_string(status);
    }
};

// One run of a program, started by the constructor. The child is killed and
// reaped if the object goes before it has ended.
class Child {
  public:
    explicit Child(const ChildOptions& options, std::string program = QUILMO_CLI_PATH)
        : program_(std::move(program)) {
        std::vector<std::string> strings = {program_};
        strings.insert(strings.end(), options.arguments.begin(), options.arguments.end());
        std::vector<char*> argv;
        argv.reserve(strings.size() + 1);
        for (std::string& s : strings) {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> steps;
        if (options.workDir.is_absolute()) {
            steps.push_back("/");
        }
        for (const auto& part : options.workDir.relative_path()) {
            if (!part.empty()) {
                steps.push_back(part.string());
            }
        }

        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = OpenTarget(options.out, options.outFd, OutPath());
        const int err = OpenTarget(options.err, options.errFd, ErrPath());
        if (in < 0 || (options.out != ChildStream::Closed && out < 0) ||
            (options.err != ChildStream::Closed && err < 0)) {
            CloseOwn(in, options.out, out, options.err, err);
            throw std::runtime_error("cannot open the child's standard files");
        }
        start_ = std::chrono::steady_clock::now();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe between fork and exec from here on.
            if (::dup2(in, 0) < 0 || (options.out != ChildStream::Closed && ::dup2(out, 1) < 0) ||
                (options.err != ChildStream::Closed && ::dup2(err, 2) < 0)) {
                ::_exit(127);
            }
            if (options.out == ChildStream::Closed) {
                ::close(1);
            }
            if (options.err == ChildStream::Closed) {
                ::close(2);
            }
            ::close_range(3, ~0U, 0);
            struct sigaction action {};
            action.sa_handler = SIG_DFL;
            for (int s = 1; s < NSIG; ++s) {
                ::sigaction(s, &action, nullptr);  // nothing stays ignored from the parent
            }
            if (options.ignoreSigpipe) {
                action.sa_handler = SIG_IGN;
                ::sigaction(SIGPIPE, &action, nullptr);
            }
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const auto& [resource, value] : options.limits) {
                const rlimit limit{value, value};
                if (::setrlimit(resource, &limit) != 0) {
                    ::_exit(127);
                }
            }
            if (options.asNobody && ::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                ::_exit(127);
            }
            if (options.umask) {
                ::umask(*options.umask);
            }
            for (const std::string& step : steps) {
                if (::chdir(step.c_str()) != 0) {
                    ::_exit(127);
                }
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        CloseOwn(in, options.out, out, options.err, err);
        if (pid_ < 0) {
            throw std::runtime_error("cannot fork");
        }
    }
    ~Child() {
        if (!reaped_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }

    // True once the child has ended; Finish then returns at once.
    bool Ended() {
        if (!reaped_ && ::wait4(pid_, &status_, WNOHANG, &usage_) == pid_) {
            Reaped();
        }
        return reaped_;
    }

    // Waits for the end; a child that blocks is killed after `giveUp`. With
    // no limit the wait blocks, so that the time taken is the child's to the
    // moment it ends.
    ChildEnd Finish(std::optional<std::chrono::seconds> giveUp = std::chrono::seconds(60)) {
        ChildEnd end;
        if (!giveUp && !reaped_) {
            while (::wait4(pid_, &status_, 0, &usage_) != pid_ && errno == EINTR) {
            }
            Reaped();
        }
        const auto deadline =
            std::chrono::steady_clock::now() + giveUp.value_or(std::chrono::seconds(0));
        while (!Ended()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status_, 0);
                Reaped();
                end.hung = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        end.status = status_;
        end.peakResidentKiB = usage_.ru_maxrss;
        end.seconds = std::chrono::duration<double>(end_ - start_).count();
        end.out = ReadWhole(OutPath());
        end.err = ReadWhole(ErrPath());
        return end;
    }

  private:
    std::string OutPath() const { return (capture_.Path() / "out").string(); }
    std::string ErrPath() const { return (capture_.Path() / "err").string(); }

    // The descriptor the child's stream is to get; -1 for a closed one.
    static int OpenTarget(ChildStream stream, int given, const std::string& capture) {
        switch (stream) {
            case ChildStream::Captured:
                return ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            case ChildStream::Given:
                return given;
            case ChildStream::Discarded:
                return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            case ChildStream::Closed:
                break;
        }
        return -1;
    }
    // Closes the descriptors this object opened; a given one stays the caller's.
    static void CloseOwn(int in, ChildStream outStream, int out, ChildStream errStream, int err) {
        for (const auto& [stream, fd] : {std::pair{ChildStream::Captured, in},
                                         std::pair{outStream, out}, std::pair{errStream, err}}) {
            if (stream != ChildStream::Given && fd >= 0) {
                ::close(fd);
            }
        }
    }
    void Reaped() {
        reaped_ = true;
        end_ = std::chrono::steady_clock::now();
    }

    std::string program_;
    TempDir capture_;
    pid_t pid_ = -1;
    int status_ = 0;
    rusage usage_{};
    bool reaped_ = false;
    std::chrono::steady_clock::time_point start_, end_;
};

// Runs quilmo-cli to its end, as `options` say.
inline ChildEnd RunChild(const ChildOptions& options) {
    Child child(options);
    return child.Finish();
}

// Runs `program` with `arguments` (argv[1]...), standard output and error
// captured apart, in `workDir` when one is given.
inline ChildEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& workDir = {}) {
    Child child({.arguments = arguments, .workDir = workDir}, program);
    return child.Finish();
}

inline ChildEnd RunQuilmoCli(const std::vector<std::string>& arguments) {
    return RunProgram(QUILMO_CLI_PATH, arguments);
}

}  // namespace quilmo::test
