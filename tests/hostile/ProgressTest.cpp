// The progress line of a long load: drawn on standard error when it is a
// terminal (a pseudo-terminal here), cleared at the end, and never on a pipe
// or with --quiet; standard output gets none of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/ModelGenerator.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

struct Streams {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return text;  // a pseudo-terminal gives EIO once the child is gone
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Runs quilmo-cli with standard error on a pseudo-terminal, or on a pipe.
Streams RunCliOn(const std::vector<std::string>& arguments, bool terminal) {
    int errRead = -1, errWrite = -1;
    if (terminal) {
        EXPECT_EQ(::openpty(&errRead, &errWrite, nullptr, nullptr, nullptr), 0);
    } else {
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        errRead = pipeEnds[0];
        errWrite = pipeEnds[1];
    }
    int outEnds[2];
    EXPECT_EQ(::pipe(outEnds), 0);
    std::vector<char*> argv;
    std::string program = QUILMO_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outEnds[1], STDOUT_FILENO);
        ::dup2(errWrite, STDERR_FILENO);
        ::close(outEnds[0]);
        ::close(errRead);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outEnds[1]);
    ::close(errWrite);
    Streams streams;
    // Standard output is small here; it is read after standard error ends.
    streams.err = ReadAll(errRead);
    streams.out = ReadAll(outEnds[0]);
    ::close(errRead);
    ::close(outEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    streams.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return streams;
}

TEST(Progress, OnATerminalOnlyAndClearedAtTheEnd) {
    TempDir dir;
    // Some four million polygons from 20 KB: a load of a second or more.
    const std::string model = (dir.Path() / "crowded.mdl").string();
    ASSERT_FALSE(bench::WriteModelFile(model, bench::ModelShape::Amplified, 1, 20000));
    const std::string out = (dir.Path() / "out.png").string();
    const std::vector<std::vector<std::string>> commands = {
        {"scan", model}, {"render", model, "-o", out}, {"scan", "--json", model, model}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + (command.size() > 2 ? " " + command[1] : ""));
        const Streams shown = RunCliOn(command, true);
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.err.find("\rquilmo-cli: "), std::string::npos) << shown.err;
        EXPECT_EQ(shown.err.substr(shown.err.size() >= 4 ? shown.err.size() - 4 : 0), "\r\x1b[K")
            << "the line is cleared at the end";
        EXPECT_EQ(shown.out.find("\x1b["), std::string::npos);

        if (command[0] == "scan") {
            const Streams piped = RunCliOn(command, false);
            EXPECT_EQ(piped.status, 0);
            EXPECT_EQ(piped.err, "");
            EXPECT_EQ(piped.out, shown.out);
        }

        if (command[0] == "scan" && command.size() == 2) {
            EXPECT_EQ(RunCliOn({"scan", "--quiet", model}, true).err, "");
        }
    }
}

}  // namespace
}  // namespace quilmo::test
