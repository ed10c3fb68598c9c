// The progress line of a long load: drawn on standard error when it is a
// terminal (a pseudo-terminal here), cleared at the end, and never on a pipe
// or with --quiet; standard output gets none of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ModelBuilder.h"
#include "support/ModelGenerator.h"

namespace quilmo::test {
namespace {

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

// A pseudo-terminal (raw, so that its bytes are the program's own) or a
// pipe: the end to read and the end the program writes to.
void OpenOutput(bool terminal, int ends[2]) {
    if (terminal) {
        termios raw{};
        ::cfmakeraw(&raw);
        EXPECT_EQ(::openpty(&ends[0], &ends[1], nullptr, &raw, nullptr), 0);
    } else {
        EXPECT_EQ(::pipe(ends), 0);
    }
}

// Runs quilmo-cli with standard error, and standard output with
// `outTerminal`, on a pseudo-terminal, or on pipes.
ChildEnd RunCliOn(const std::vector<std::string>& arguments, bool terminal,
                  bool outTerminal = false) {
    int errEnds[2];
    OpenOutput(terminal, errEnds);
    int outEnds[2];
    OpenOutput(outTerminal, outEnds);
    ChildOptions options{.arguments = arguments};
    options.out = options.err = ChildStream::Given;
    options.outFd = outEnds[1];
    options.errFd = errEnds[1];
    Child child(options);
    ::close(outEnds[1]);
    ::close(errEnds[1]);
    // Standard output is small here; it is read after standard error ends.
    const std::string err = ReadAll(errEnds[0]);
    const std::string out = ReadAll(outEnds[0]);
    ::close(errEnds[0]);
    ::close(outEnds[0]);
    ChildEnd end = child.Finish();
    end.out = out;
    end.err = err;
    return end;
}

TEST(Progress, OnATerminalOnlyAndClearedAtTheEnd) {
    TempDir dir;
    // Some four million polygons from 20 KB: a load of a second or more. Its
    // name holds DEL and a C1 control, which the line shows escaped.
    const std::string model = (dir.Path() / "crowded\x7f\xc2\x9b.mdl").string();
    ASSERT_FALSE(WriteModelFile(model, ModelShape::Amplified, 1, 20000));
    // A batch only counts the polygons, several times as fast, and shows its
    // line as a file's load ends: its files hold more, so that each of its
    // loads too runs for well over half a second (some 0.9 s here).
    const std::string more = (dir.Path() / "more.mdl").string();
    ASSERT_FALSE(WriteModelFile(more, ModelShape::Amplified, 1, 240000));
    const std::string out = (dir.Path() / "out.png").string();
    const std::vector<std::vector<std::string>> commands = {
        {"scan", model}, {"render", model, "-o", out}, {"scan", "--json", more, more}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + (command.size() > 2 ? " " + command[1] : ""));
        const ChildEnd shown = RunCliOn(command, true);
        EXPECT_EQ(shown.ExitStatus(), 0) << shown.err;
        EXPECT_NE(shown.err.find("\rquilmo-cli: "), std::string::npos) << shown.err;
        if (command[0] != "scan" || command[1] != "--json") {
            EXPECT_NE(shown.err.find("quilmo-cli: crowded\\x7f\\xc2\\x9b.mdl: "), std::string::npos)
                << shown.err;
        }
        EXPECT_EQ(shown.err.substr(shown.err.size() >= 4 ? shown.err.size() - 4 : 0), "\r\x1b[K")
            << "the line is cleared at the end";
        EXPECT_EQ(shown.out.find("\x1b["), std::string::npos);

        if (command[0] == "scan") {
            const ChildEnd piped = RunCliOn(command, false);
            EXPECT_EQ(piped.ExitStatus(), 0);
            EXPECT_EQ(piped.err, "");
            EXPECT_EQ(piped.out, shown.out);
        }

        if (command[0] == "scan" && command.size() == 2) {
            EXPECT_EQ(RunCliOn({"scan", "--quiet", model}, true).err, "");
        }
    }
}

// Groups of 800 tags 6 bytes apart whose search windows all lie over one run
// of records that each fail the check only at a late vertex index: a load of
// a second or so that finds no polygon at all.
ModelBuilder SlowWithoutPolygons(int groups) {
    ModelBuilder model;
    for (int g = 0; g < groups; ++g) {
        for (int i = 0; i < 800; ++i) {
            model.Int32(0x0001001A).Int16(static_cast<std::int16_t>(800 - i));
        }
        for (int w = 0; w < 2600; ++w) {
            model.Int16(w % 20 == 19 ? 51 : 42);
        }
        model.Repeat16(60, 51);
    }
    return model;
}

// The line tells how far the load has come also where it finds nothing.
TEST(Progress, MovesThroughALoadThatFindsNoPolygon) {
    TempDir dir;
    const std::string model = dir.Write("empty-handed.mdl", SlowWithoutPolygons(40));
    const ChildEnd shown = RunCliOn({"scan", model}, true);
    EXPECT_EQ(shown.ExitStatus(), 0) << shown.err;
    EXPECT_NE(shown.out.find("Polygons found: 0\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.err.find("\rquilmo-cli: empty-handed.mdl: "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("% searched, 0 polygons, "), std::string::npos) << shown.err;
}

// A name that would clear the screen, set the window's title and start a
// control sequence by C1 (as a byte and as UTF-8) reaches a terminal escaped,
// on standard output and in an error on standard error, and a pipe as it is.
TEST(Progress, NamesReachATerminalEscapedAndAPipeAsTheyAre) {
    TempDir dir;
    const std::string name = "q\x1b[2J\x1b]0;T\a\x9b\xc2\x9b\x7f\\\xc3\xa9.mdl";
    const std::string shown = R"(q\e[2J\e]0;T\a\x9b\xc2\x9b\x7f\\)"
                              "\xc3\xa9.mdl";
    const std::string model = dir.Write(name, ModelBuilder().Points6({{1, 0, 0}}, -4090));
    const std::string folder = dir.Path().string() + "/";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool onErr;
        std::string onTerminal;
        std::string onPipe;
    } cases[] = {
        {"scan", {"scan", model}, false, folder + shown + "\n", folder + name + "\n"},
        {"a file that cannot be opened",
         {"scan", folder + "gone" + name},
         true,
         "\"" + folder + "gone" + shown + "\": No such file",
         "\"" + folder + "gone" + name + "\": No such file"},
        {"scan --json",
         {"scan", "--json", model},
         false,
         R"(q\u001b[2J\u001b]0;T\u0007\ufffd\u009b\u007f\\)"
         "\xc3\xa9.mdl\"",
         R"(q\u001b[2J\u001b]0;T\u0007\ufffd)"
         "\xc2\x9b\x7f\\\\\xc3\xa9.mdl\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildEnd terminal = RunCliOn(c.arguments, true, true);
        const ChildEnd piped = RunCliOn(c.arguments, false, false);
        EXPECT_EQ(terminal.ExitStatus(), piped.ExitStatus());
        const std::string& seen = c.onErr ? terminal.err : terminal.out;
        EXPECT_NE(seen.find(c.onTerminal), std::string::npos) << seen;
        for (const std::string control : {"\x1b", "\a", "\x7f", "\x9b"}) {
            EXPECT_EQ(seen.find(control), std::string::npos) << seen;
        }
        const std::string& passed = c.onErr ? piped.err : piped.out;
        EXPECT_NE(passed.find(c.onPipe), std::string::npos) << passed;
    }
}

}  // namespace
}  // namespace quilmo::test
