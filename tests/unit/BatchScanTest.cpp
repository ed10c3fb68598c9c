// quilmo-cli scan --json over files and folders: one strict JSON object per
// line and file, in the order given, the same as one scan per file, with the
// errors of the files that cannot be loaded, and the exit status of the whole.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/CliRun.h"
#include "support/MiniJson.h"
#include "support/ModelBuilder.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;

ModelBuilder Polygons(int count) {
    ModelBuilder model;
    model.Points6({{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}, -4090);
    for (int k = 0; k < count; ++k) {
        model.Polygon({1, 2, 3});
    }
    return model;
}

std::vector<std::string> Paths(const std::vector<JsonValue>& lines) {
    std::vector<std::string> paths;
    for (const JsonValue& line : lines) {
        paths.push_back(line["path"].text);
    }
    return paths;
}

// A folder of good files, one in a subfolder, a folder named like a model
// file, names with a newline and with a byte that is not UTF-8, a file that
// is not a model file, and a missing file given by name.
TEST(ScanJson, FolderAndFilesGiveOneObjectEachInOrder) {
    TempDir dir;
    fs::create_directories(dir.Path() / "models" / "sub");
    const std::string a = dir.Write("models/a.mdl", Polygons(2));
    const std::string b = dir.Write("models/sub/B.MDL", Polygons(3));
    const std::string newline = dir.Write("models/new\nline.mdl", Polygons(1));
    const std::string odd = dir.Write("models/odd\xff.mdl", Polygons(1));
    dir.Write("models/notes.txt", Polygons(1));
    fs::create_directories(dir.Path() / "models" / "x.mdl");
    const std::string missing = (dir.Path() / "missing.mdl").string();
    const std::string folder = (dir.Path() / "models").string();

    const CommandRun run = Cli("scan", {"--json", missing, folder, a});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<JsonValue> lines = ParseJsonLines(run.out);
    // The byte that is not UTF-8 reads back as U+FFFD, the newline as itself
    // (written as \u000a), as in every JSON text of quilmo-cli.
    const std::string oddAsRead = (dir.Path() / "models" / "odd\xef\xbf\xbd.mdl").string();
    ASSERT_EQ(Paths(lines), (std::vector<std::string>{missing, a, newline, oddAsRead, b, a}));
    EXPECT_EQ(lines[0]["error"].text, "cannot open \"" + missing + "\": No such file or directory");
    EXPECT_FALSE(lines[0].Has("polygons"));
    EXPECT_EQ(lines[1]["polygons"].number, 2);
    EXPECT_EQ(lines[1]["fields"]["Label2"].text, " 2");
    EXPECT_EQ(lines[1]["fields"]["Label11"].text, "Green");  // color -4090
    EXPECT_EQ(lines[4]["polygons"].number, 3);
    EXPECT_FALSE(lines[1].Has("error"));
    EXPECT_FALSE(lines[1].Has("limit_reached"));
    EXPECT_NE(run.out.find("new\\u000aline.mdl"), std::string::npos);
    EXPECT_NE(odd, oddAsRead);

    EXPECT_EQ(Cli("scan", {"--json", folder}).status, 0);

    // A file that cannot be read gives its error and exit 1, the others
    // still their objects; root reads every file, so this part needs another
    // user.
    if (::geteuid() != 0) {
        const std::string locked = dir.Write("models/locked.mdl", Polygons(1));
        fs::permissions(locked, fs::perms::none);
        const CommandRun withLocked = Cli("scan", {"--json", folder});
        EXPECT_EQ(withLocked.status, 1);
        const std::vector<JsonValue> found = ParseJsonLines(withLocked.out);
        ASSERT_EQ(found.size(), 5u);
        EXPECT_EQ(found[1]["path"].text, locked);
        EXPECT_NE(found[1]["error"].text.find("Permission denied"), std::string::npos);
        EXPECT_EQ(found[2]["path"].text, newline);
    }
}

// The batch gives each file the very line that a scan of that file alone
// gives, lists included, in the order given, however many files there are
// and however they finish.
TEST(ScanJson, ManyFilesKeepTheirOrderAndTheLinesOfSingleScans) {
    TempDir dir;
    std::vector<std::string> files;
    for (int k = 0; k < 40; ++k) {
        // Larger files first, so that later ones finish sooner.
        files.push_back(
            dir.Write("f" + std::to_string(k) + ".mdl", Polygons(k % 7 == 0 ? 400 : 1 + k)));
    }
    std::vector<std::string> reversed(files.rbegin(), files.rend());
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "with --list" : "without --list");
        std::vector<std::string> arguments = {"--json"};
        if (list) {
            arguments.push_back("--list");
        }
        std::vector<std::string> all = arguments;
        all.insert(all.end(), reversed.begin(), reversed.end());
        const CommandRun batch = Cli("scan", all);
        ASSERT_EQ(batch.status, 0) << batch.err;
        std::string singles;
        for (const std::string& file : reversed) {
            std::vector<std::string> one = arguments;
            one.push_back(file);
            singles += Cli("scan", one).out;
        }
        EXPECT_EQ(batch.out, singles);
        const std::vector<JsonValue> lines = ParseJsonLines(batch.out);
        ASSERT_EQ(Paths(lines), reversed);
        if (list) {
            EXPECT_EQ(lines.front()["list"].items.size(), 40u);  // f39
            EXPECT_EQ(lines.back()["list"].items.size(), 400u);  // f0
            const JsonValue& first = lines.back()["list"][0];
            EXPECT_EQ(first["number"].number, 1);
            EXPECT_EQ(first["point_list"].number, 0);
            EXPECT_EQ(first["vertices"].number, 3);
            ASSERT_EQ(first["indices"].items.size(), 3u);
            EXPECT_EQ(first["indices"][2].number, 3);
        }
    }
}

// Below a folder given, a link to a model file counts and one that leads
// nowhere does not, a link to a folder is not followed, a FIFO is no model
// file, and a hidden name is a name; a link to a folder given is walked.
TEST(ScanJson, LinksBelowAFolderAreNotFollowedIntoFolders) {
    TempDir dir;
    fs::create_directories(dir.Path() / "models");
    fs::create_directories(dir.Path() / "other");
    const std::string real = dir.Write("models/real.mdl", Polygons(2));
    const std::string hidden = dir.Write("models/.hidden.mdl", Polygons(1));
    dir.Write("other/o.mdl", Polygons(1));
    const fs::path models = dir.Path() / "models";
    fs::create_symlink("real.mdl", models / "tofile.mdl");
    fs::create_symlink("nowhere.mdl", models / "dangling.mdl");
    fs::create_symlink("../other", models / "tofolder");
    ASSERT_EQ(::mkfifo((models / "fifo.mdl").c_str(), 0600), 0);

    const CommandRun run = Cli("scan", {"--json", models.string(), (models / "tofolder").string()});
    EXPECT_EQ(run.status, 0) << run.out;
    const std::vector<JsonValue> lines = ParseJsonLines(run.out);
    EXPECT_EQ(Paths(lines),
              (std::vector<std::string>{hidden, real, (models / "tofile.mdl").string(),
                                        (models / "tofolder" / "o.mdl").string()}));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2]["polygons"].number, 2);
}

// A folder that finds no descriptor left to open it with is an error line
// and exit 1, not an empty folder.
TEST(ScanJson, AFolderWithoutADescriptorLeftGivesItsErrorLine) {
    TempDir dir;
    dir.Write("a.mdl", Polygons(1));
    const std::string folder = dir.Path().string();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = ::dup(0);  // the lowest descriptor free
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const CommandRun run = Cli("scan", {"--json", folder});
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_EQ(run.status, 1);
    const std::vector<JsonValue> lines = ParseJsonLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0]["path"].text, folder);
    EXPECT_EQ(lines[0]["error"].text, "cannot open folder \"" + folder + "\": Too many open files");
}

TEST(ScanJson, UsageErrorsGiveExitTwo) {
    EXPECT_EQ(Cli("scan", {"--json"}).status, 2);
    EXPECT_EQ(Cli("scan", {"--json", "--frobnicate", "a.mdl"}).status, 2);
    EXPECT_EQ(Cli("scan", {"a.mdl", "b.mdl"}).status, 2);  // several files need --json
}

}  // namespace
}  // namespace quilmo::test
