// quilmo-cli scan: the report of a load for a person, its listing of the
// polygons, its refusal of a file it cannot open, and its usage errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "support/ChildProcess.h"
#include "support/CliRun.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The words of a line, blanks of any width between them.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Two polygons, {1, 2} at 22 and {2, 1, 2} at 40, over a red list of two
// points whose color word is at 20.
ModelBuilder TwoPolygons() {
    ModelBuilder model;
    model.Points6({{10, 0, 0}, {0, 10, 0}}, -4091).Polygon({1, 2}).Polygon({2, 1, 2});
    return model;
}

TEST(ScanCommand, ReportsTheCountAndTheStatusFieldsWithTheirCaptions) {
    TempDir dir;
    ModelBuilder textured;
    textured.PointHeader(12, 1).Zeros(12).Polygon({1});
    const struct {
        const char* what;
        ModelBuilder model;
        std::vector<std::string> report;  // after the path line
    } cases[] = {
        {"two polygons",
         TwoPolygons(),
         {"Polygons found: 2", "No. Poly = 2", "Addr. Poly = 40", "Addr. Pts. = 0", "Color = Red",
          "Color Addr. = 20"}},
        {"an empty file",
         ModelBuilder(),
         {"Polygons found: 0", "No. Poly =", "Addr. Poly =", "Addr. Pts. =", "Color = Unknown",
          "Color Addr. = -1"}},
        {"a textured list",
         textured,
         {"Polygons found: 1", "No. Poly = 1", "Addr. Poly = 18", "Addr. Pts. = 0",
          "Color = Textured", "Color Addr. ="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("m.mdl", c.model);
        const CommandRun run = Cli({"scan", path});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        std::vector<std::string> expected = {path};
        expected.insert(expected.end(), c.report.begin(), c.report.end());
        EXPECT_EQ(Lines(run.out), expected);
    }
}

TEST(ScanCommand, ListAddsOneLinePerPolygon) {
    TempDir dir;
    const std::string path = dir.Write("m.mdl", TwoPolygons());
    for (const auto& arguments : {std::vector<std::string>{"scan", "--list", path},
                                  std::vector<std::string>{"scan", path, "--list"}}) {
        const CommandRun run = Cli(arguments);
        EXPECT_EQ(run.status, 0);
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 11u) << run.out;
        EXPECT_EQ(lines[0], path);
        EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"No.", "Addr.", "Pts.", "Addr.",
                                                             "Poly", "Vertices", "Indices"}));
        EXPECT_EQ(Words(lines[2]), (std::vector<std::string>{"1", "0", "22", "2", "1", "2"}));
        EXPECT_EQ(Words(lines[3]), (std::vector<std::string>{"2", "0", "40", "3", "2", "1", "2"}));
        EXPECT_EQ(lines[4], "");
        EXPECT_EQ(lines[5], "Polygons found: 2");
        EXPECT_EQ(lines[10], "Color Addr. = 20");
    }
}

TEST(ScanCommand, AFileThatCannotBeOpenedIsNamedWithTheReason) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "dir.mdl");
    ASSERT_EQ(::mkfifo((dir.Path() / "x.mdl").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {(dir.Path() / "missing.mdl").string(), "No such file or directory"},
        {(dir.Path() / "dir.mdl").string(), "Is a directory"},
        {(dir.Path() / "x.mdl").string(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const CommandRun run = Cli({"scan", "--list", c.path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("\"" + c.path + "\""), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

// What a terminal is shown of a name: every control character and every
// byte that is not UTF-8 as an escape that reads back to it, the rest of
// UTF-8 as it is, even where its bytes hold a C1 value; and in JSON for a
// terminal, the controls that JSON lets through raw, escaped as well.
TEST(TerminalText, ControlsAndStrayBytesAreEscapedAndOtherUtf8Kept) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        std::string shown;
        std::string json;  // JsonString for a terminal
    } cases[] = {
        {"q\x1b[2J\x1b]0;T\a.mdl", R"(q\e[2J\e]0;T\a.mdl)", R"("q\u001b[2J\u001b]0;T\u0007.mdl")"},
        {"\b\t\n\r", R"(\b\t\n\r)", R"("\u0008\u0009\u000a\u000d")"},
        {"a\0b\x1f\x7f"s, R"(a\x00b\x1f\x7f)", R"("a\u0000b\u001f\u007f")"},
        {"\x9b"
         "2J",
         R"(\x9b2J)", R"("\ufffd2J")"},
        {"\xc2\x9b\xc2\x80", R"(\xc2\x9b\xc2\x80)", R"("\u009b\u0080")"},
        {"\xc2\xa0\xc3\xa9\xe2\x9b\x84", "\xc2\xa0\xc3\xa9\xe2\x9b\x84",
         "\"\xc2\xa0\xc3\xa9\xe2\x9b\x84\""},
        {R"(a\b)", R"(a\\b)", R"("a\\b")"},
        {"\xff\xe2\x9b\xc1\x9b", R"(\xff\xe2\x9b\xc1\x9b)", R"("\ufffd\ufffd\ufffd\ufffd\ufffd")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(cli::TerminalText(c.text), c.shown);
        EXPECT_EQ(cli::TerminalText(c.text, false), c.text);
        EXPECT_EQ(cli::JsonString(c.text, true), c.json);
    }
    // Off a terminal, JSON keeps DEL and the C1 controls as they are.
    EXPECT_EQ(cli::JsonString("\x7f\xc2\x9b"), "\"\x7f\xc2\x9b\"");
}

TEST(ScanCommand, UsageErrorsAndHelp) {
    const std::vector<std::vector<std::string>> usageErrors = {
        {"scan"}, {"scan", "--list"}, {"scan", "a.mdl", "b.mdl"}, {"scan", "--all", "a.mdl"}};
    for (const auto& arguments : usageErrors) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const CommandRun run = Cli(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: quilmo-cli scan"), std::string::npos) << run.err;
    }
    const CommandRun help = Cli({"scan", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: quilmo-cli scan [--list] [--quiet] [--] FILE", 0), 0u)
        << help.out;
}

TEST(CliCommands, NoCommandOrAnUnknownOneIsAUsageError) {
    for (const auto& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"frobnicate"}}) {
        const CommandRun run = Cli(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: quilmo-cli COMMAND"), std::string::npos);
    }
    const CommandRun help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("replay"), std::string::npos);
    EXPECT_NE(help.out.find("scan"), std::string::npos);
}

// A load that reaches the polygon limit warns on stderr; scan and export
// report and write the polygons entered and succeed, replay marks its line.
TEST(PolygonLimitOfTheCommands, WarnsAndGoesOnWithThePolygonsEntered) {
    struct LimitForTheTest {
        LimitForTheTest() { cli::SetPolygonLimit(1); }
        ~LimitForTheTest() { cli::SetPolygonLimit(POLYGON_LIMIT); }
    } limit;
    TempDir dir;
    const std::string path = dir.Write("m.mdl", TwoPolygons());
    const std::string out = (dir.Path() / "m.obj").string();
    const std::string warning =
        "quilmo-cli: warning: \"" + path +
        "\": more polygons than the viewer can index; the first 1 are shown";
    const struct {
        std::vector<std::string> arguments;
        std::string inOutput;
    } cases[] = {
        {{"scan", "--list", path}, "Polygons found: 1\n"},
        {{"export", path, "-o", "-"}, "# polygons: 1\n"},
        {{"replay", "choose=" + path, "load"}, "\"count\":1,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const CommandRun run = Cli(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.inOutput), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.arguments[0] == "replay" ? warning.substr(12) : warning),
                  std::string::npos)
            << run.err;
    }
    const CommandRun replay = Cli({"replay", "choose=" + path, "load", "next"});
    const std::vector<std::string> lines = Lines(replay.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[2].find(",\"limit_reached\":true}"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].find("limit_reached"), std::string::npos) << lines[3];
}

// The real program, from the folder the file lies in: the path field holds the
// full path, and a refusal names the path given.
TEST(ScanProgram, TakesAPathRelativeToItsWorkingFolder) {
    TempDir dir;
    dir.Write("m.mdl", TwoPolygons());
    const ChildEnd found = RunProgram(QUILMO_CLI_PATH, {"scan", "m.mdl"}, dir.Path());
    EXPECT_EQ(found.ExitStatus(), 0);
    const std::vector<std::string> lines = Lines(found.out);
    ASSERT_EQ(lines.size(), 7u) << found.out;
    EXPECT_EQ(std::filesystem::path(lines[0]), dir.Path() / "m.mdl");
    EXPECT_EQ(lines[1], "Polygons found: 2");

    const ChildEnd missing = RunProgram(QUILMO_CLI_PATH, {"scan", "gone.mdl"}, dir.Path());
    EXPECT_EQ(missing.ExitStatus(), 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("gone.mdl"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace quilmo::test
