// Runs quilmo-cli as a child in the settings RunProgram cannot make: standard
// output on a given descriptor or closed, resource limits, a umask, SIGPIPE
// ignored, a working folder deeper than PATH_MAX, and the child's wait status
// as it is, so that a death by a signal shows as one, with its peak resident
// memory.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/ModelBuilder.h"
#include "support/RunProgram.h"

namespace quilmo::test {

enum class ChildOut { Captured, Given, Closed };

struct ChildOptions {
    std::vector<std::string> arguments;  // argv[1]...
    // Entered one folder at a time, so it may be longer than PATH_MAX.
    std::filesystem::path workDir = {};
    ChildOut out = ChildOut::Captured;
    int outFd = -1;                                   // standard output with ChildOut::Given
    std::vector<std::pair<int, rlim_t>> limits = {};  // setrlimit before exec
    std::optional<mode_t> umask = {};
    bool ignoreSigpipe = false;
    // Run by root, the child becomes the user nobody before exec, so that
    // permission bits hold for it.
    bool asNobody = false;
};

struct ChildEnd {
    int status = 0;  // as waitpid gives it
    bool hung = false;
    std::string out;  // empty unless standard output was captured
    std::string err;
    long peakResidentKiB = 0;  // the child's, as wait4 gives it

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
            return "hung, killed after a minute";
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

// One run of quilmo-cli. The child is killed and reaped if the object goes
// before it has ended.
class CliChild {
  public:
    explicit CliChild(const ChildOptions& options, std::string program = QUILMO_CLI_PATH)
        : program_(std::move(program)) {
        std::vector<std::string> strings = {program_};
        strings.insert(strings.end(), options.arguments.begin(), options.arguments.end());
        std::vector<char*> argv;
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
        const int out =
            options.out == ChildOut::Captured
                ? ::open(OutPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                : -1;
        const int err = ::open(ErrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (in < 0 || err < 0 || (options.out == ChildOut::Captured && out < 0)) {
            throw std::runtime_error("cannot open the child's standard files");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe between fork and exec from here on.
            const int outTo = options.out == ChildOut::Given ? options.outFd : out;
            if (::dup2(in, 0) < 0 || ::dup2(err, 2) < 0 ||
                (options.out != ChildOut::Closed && ::dup2(outTo, 1) < 0)) {
                ::_exit(127);
            }
            if (options.out == ChildOut::Closed) {
                ::close(1);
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
        ::close(in);
        ::close(err);
        if (out >= 0) {
            ::close(out);
        }
        if (pid_ < 0) {
            throw std::runtime_error("cannot fork");
        }
    }
    ~CliChild() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
    }
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    pid_t Pid() const { return pid_; }

    // True once the child has ended; Finish then returns at once.
    bool Ended() {
        if (!reaped_ && ::wait4(pid_, &status_, WNOHANG, &usage_) == pid_) {
            reaped_ = true;
        }
        return reaped_;
    }

    // Waits for the end; a child that blocks is killed after `giveUp`.
    ChildEnd Finish(std::chrono::seconds giveUp = std::chrono::seconds(60)) {
        ChildEnd end;
        const auto deadline = std::chrono::steady_clock::now() + giveUp;
        while (!Ended()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status_, 0);
                reaped_ = true;
                end.hung = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        end.status = status_;
        end.peakResidentKiB = usage_.ru_maxrss;
        end.out = ReadWhole(OutPath());
        end.err = ReadWhole(ErrPath());
        return end;
    }

  private:
    std::string OutPath() const { return (capture_.Path() / "out").string(); }
    std::string ErrPath() const { return (capture_.Path() / "err").string(); }

    std::string program_;
    TempDir capture_;
    pid_t pid_ = -1;
    int status_ = 0;
    rusage usage_{};
    bool reaped_ = false;
};

inline ChildEnd RunChild(const ChildOptions& options) {
    CliChild child(options);
    return child.Finish();
}

}  // namespace quilmo::test
