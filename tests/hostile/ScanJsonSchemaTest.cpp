// quilmo-cli scan --json's lines against the JSON Schema the project ships,
// checked by Debian's python3-jsonschema: every kind of line a batch gives
// holds to it, and lines that break the form are refused by it, so that the
// schema says what a program may rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;

// Prints, for each line of the file given, "valid" or where and why the
// schema refuses it ("invalid at $.number: ..."); exit 3 when jsonschema
// cannot be imported.
constexpr const char* kValidate = R"py(
import json, sys
try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed (./dev.sh installs it)")
    sys.exit(3)
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
check = jsonschema.Draft202012Validator(schema)
for line in open(sys.argv[2], encoding="utf-8"):
    error = jsonschema.exceptions.best_match(check.iter_errors(json.loads(line)))
    print("valid" if error is None else "invalid at " + error.json_path + ": " + error.message)
)py";

// The verdict of the schema on each line of `lines`, in order.
std::vector<std::string> Verdicts(const std::string& lines) {
    TempDir dir;
    const fs::path file = dir.Path() / "lines.json";
    std::ofstream(file, std::ios::binary) << lines;
    const ChildEnd run =
        RunProgram("/usr/bin/python3", {"-c", kValidate, QUILMO_SCAN_SCHEMA, file.string()});
    EXPECT_EQ(run.ExitStatus(), 0) << "/usr/bin/python3 with python3-jsonschema, which ./dev.sh "
                                      "installs, checks the lines: "
                                   << run.out << run.err;
    std::vector<std::string> verdicts;
    std::istringstream said(run.out);
    for (std::string verdict; std::getline(said, verdict);) {
        verdicts.push_back(verdict);
    }
    return verdicts;
}

std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A batch, with and without --list, run as a user whom permissions hold: a
// folder of generated files of every color kind, a file without polygons, a
// name that is not UTF-8, a folder that cannot be opened (whose name is not
// UTF-8 either) and a file that does not exist. Every line holds to the
// schema.
TEST(ScanJsonSchema, EveryLineOfABatchHoldsToTheSchema) {
    TempDir dir;
    const fs::path models = dir.Path() / "models";
    fs::create_directories(models / "locked\xfe");
    ModelBuilder colors = Triangle(-4090);
    colors.Points6({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0x6805).Polygon({1, 2, 3}).Polygon({3, 1});
    colors.Points6({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}, 5).Polygon({1, 3, 2});
    ModelBuilder textured;
    textured.Points12({{5, 5, 5}, {6, 6, 6}, {7, 7, 7}}).Polygon({2, 3, 1});
    ModelBuilder zeros;
    zeros.Zeros(100);
    dir.Write("models/colors.mdl", colors);
    dir.Write("models/textured.mdl", textured);
    dir.Write("models/zeros.mdl", zeros);
    dir.Write("models/odd\xff.mdl", colors);
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(models / "locked\xfe", fs::perms::none);
    const std::string missing = (dir.Path() / "missing.mdl").string();

    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "with --list" : "without --list");
        ChildOptions options;
        options.asNobody = true;
        options.arguments = {"scan", "--json", models.string(), missing};
        if (list) {
            options.arguments.insert(options.arguments.begin() + 2, "--list");
        }
        const ChildEnd end = RunChild(options);
        EXPECT_TRUE(end.ExitedWith(1)) << end.Describe() << "\n" << end.err;
        // colors, the locked folder, odd, textured, zeros, missing
        ASSERT_EQ(LineCount(end.out), 6u) << end.out;
        EXPECT_NE(end.out.find("\"path_base64\""), std::string::npos);
        EXPECT_NE(end.out.find("cannot open folder"), std::string::npos);
        EXPECT_EQ(end.out.find("\"list\"") != std::string::npos, list);
        const std::vector<std::string> verdicts = Verdicts(end.out);
        EXPECT_EQ(verdicts, std::vector<std::string>(6, "valid")) << end.out;
    }
    fs::permissions(models / "locked\xfe", fs::perms::owner_all);
}

// Lines that break the form: each is refused. They start from lines that
// hold to it, so that what is refused is the one change.
TEST(ScanJsonSchema, LinesThatBreakTheFormAreRefused) {
    TempDir dir;
    ModelBuilder model = Triangle(-4090);
    const std::string file = dir.Write("a.mdl", model);
    const std::string loaded = RunProgram(QUILMO_CLI_PATH, {"scan", "--json", "--list", file}).out;
    const std::string failed =
        RunProgram(QUILMO_CLI_PATH, {"scan", "--json", (dir.Path() / "no.mdl").string()}).out;
    ASSERT_EQ(Verdicts(loaded + failed), (std::vector<std::string>{"valid", "valid"}));

    const auto changed = [](std::string line, const std::string& from, const std::string& to) {
        const std::size_t at = line.find(from);
        EXPECT_NE(at, std::string::npos) << from << " in " << line;
        return at == std::string::npos ? line : line.replace(at, from.size(), to);
    };
    const struct {
        const char* name;
        std::string line;
        std::string where;  // where the schema finds the fault
    } cases[] = {
        {"another version", changed(loaded, "\"version\":1", "\"version\":2"), "$.version"},
        {"no version", changed(failed, ",\"version\":1", ""), "$"},
        {"a number as the field's text",
         changed(loaded, "\"number\":1,\"polygon_offset\"", "\"number\":\" 1\",\"polygon_offset\""),
         "$.number"},
        {"a color without a name",
         changed(loaded, "\"color\":\"Green\",\"color_offset\":26,\"m",
                 "\"color\":\"Greenish\",\"color_offset\":26,\"m"),
         "$.color"},
        {"a center of one number", changed(loaded, "\"center\":[0,0]", "\"center\":[0]"),
         "$.center"},
        {"a field missing", changed(loaded, ",\"Text1\":\"\"", ""), "$.fields"},
        {"a polygon without its color",
         changed(loaded, ",\"color\":\"Green\",\"color_offset\":26}", "}"), "$.list[0]"},
        {"an error with counts", changed(failed, "\"error\"", "\"polygons\":1,\"error\""), "$"},
        {"a path's bytes that are not base64",
         changed(failed, "\"version\":1", "\"version\":1,\"path_base64\":\"a*==\""),
         "$.path_base64"},
    };
    std::string lines;
    for (const auto& c : cases) {
        lines += c.line;
    }
    const std::vector<std::string> verdicts = Verdicts(lines);
    ASSERT_EQ(verdicts.size(), std::size(cases));
    for (std::size_t k = 0; k < verdicts.size(); ++k) {
        EXPECT_EQ(verdicts[k].rfind("invalid at " + cases[k].where + ": ", 0), 0u)
            << cases[k].name << ": " << verdicts[k] << "\n"
            << cases[k].line;
    }
}

}  // namespace
}  // namespace quilmo::test
