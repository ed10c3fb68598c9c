// quilmo-cli scan --json over folders that fight back: folders it may not
// open or search, a tree deeper than the descriptors it may hold, and
// folders made and removed beside it while it walks. Every file below a
// folder given has its line, or the folder that hides it has an error line
// and the exit status is 1; a folder that stays as it was never loses one.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/MiniJson.h"
#include "support/ModelBuilder.h"
#include "support/Sanitized.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;

ModelBuilder OnePolygon() {
    ModelBuilder model = Triangle(-4090);
    return model;
}

// The lines of a run by path: "" for a file that loaded, else its error.
std::map<std::string, std::string> LinesByPath(const ChildEnd& end) {
    std::map<std::string, std::string> lines;
    for (const JsonValue& line : ParseJsonLines(end.out)) {
        const std::string& path = line["path"].text;
        EXPECT_EQ(lines.count(path), 0u) << "two lines for " << path;
        lines[path] = line.Has("error") ? line["error"].text : "";
    }
    return lines;
}

// "" when `got` holds the paths expected, else how many are missing and
// extra, with the first of each.
std::string Difference(const std::vector<std::string>& expected,
                       const std::vector<std::string>& got) {
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                        std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    std::string text;
    if (!missing.empty()) {
        text += std::to_string(missing.size()) + " missing, first " + missing.front() + "; ";
    }
    if (!extra.empty()) {
        text += std::to_string(extra.size()) + " extra, first " + extra.front();
    }
    return text;
}

ChildEnd ScanJson(const std::vector<std::string>& targets, ChildOptions options = {}) {
    options.arguments = {"scan", "--json"};
    options.arguments.insert(options.arguments.end(), targets.begin(), targets.end());
    return RunChild(options);
}

// As a user other than root: a folder of mode 000, given or found, and a
// folder that may be listed but not searched. Each gives its error line in
// the sorted order, the readable files around them still load.
TEST(BatchWalk, FoldersThatCannotBeOpenedGiveErrorLinesAndExitOne) {
    TempDir dir;
    const fs::path root = dir.Path() / "models";
    fs::create_directories(root / "locked");
    fs::create_directories(root / "listonly" / "sub");
    fs::create_directories(root / "z");
    dir.Write("models/a.mdl", OnePolygon());
    dir.Write("models/locked/hidden.mdl", OnePolygon());
    dir.Write("models/listonly/f.mdl", OnePolygon());
    dir.Write("models/z/ok.mdl", OnePolygon());
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(root / "locked", fs::perms::none);
    fs::permissions(root / "listonly", fs::perms::owner_read | fs::perms::others_read);
    const std::string r = root.string();
    const std::string denied = "Permission denied";

    const struct {
        const char* name;
        std::string target;
        std::vector<std::pair<std::string, std::string>> lines;  // path, error
    } cases[] = {
        {"a tree holding both",
         r,
         {{r + "/a.mdl", ""},
          {r + "/listonly/f.mdl", "cannot open \"" + r + "/listonly/f.mdl\": " + denied},
          {r + "/listonly/sub", "cannot open folder \"" + r + "/listonly/sub\": " + denied},
          {r + "/locked", "cannot open folder \"" + r + "/locked\": " + denied},
          {r + "/z/ok.mdl", ""}}},
        {"the locked folder given",
         r + "/locked",
         {{r + "/locked", "cannot open folder \"" + r + "/locked\": " + denied}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildOptions asNobody;
        asNobody.asNobody = true;
        const ChildEnd end = ScanJson({c.target}, asNobody);
        EXPECT_TRUE(end.ExitedWith(1)) << end.Describe() << "\n" << end.err;
        EXPECT_EQ(end.err, "");
        const std::vector<JsonValue> lines = ParseJsonLines(end.out);
        ASSERT_EQ(lines.size(), c.lines.size()) << end.out;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k]["path"].text, c.lines[k].first);
            EXPECT_EQ(lines[k].Has("error") ? lines[k]["error"].text : "", c.lines[k].second);
        }
    }
    fs::permissions(root / "locked", fs::perms::owner_all);
    fs::permissions(root / "listonly", fs::perms::owner_all);
}

// A tree 40 folders deep, a file at every fourth level and one beside each
// folder: with 16 descriptors every file loads; with one left beyond the
// standard three, every file still has its line (loads running at once may
// find none left), and the status says whether any failed.
TEST(BatchWalk, ADeepTreeUnderADescriptorLimitReportsEveryFile) {
    TempDir dir;
    std::vector<std::string> files;
    fs::path folder = dir.Path() / "deep";
    for (int level = 0; level < 40; ++level) {
        fs::create_directories(folder);
        if (level % 4 == 3) {
            files.push_back(dir.Write(fs::relative(folder / "m.mdl", dir.Path()), OnePolygon()));
        }
        files.push_back(
            dir.Write(fs::relative(folder / ("s" + std::to_string(level) + ".mdl"), dir.Path()),
                      OnePolygon()));
        folder /= "d" + std::to_string(level);
    }
    std::sort(files.begin(), files.end());

    std::vector<rlim_t> limits = {16};
#ifndef QUILMO_TEST_SANITIZED
    limits.push_back(4);
#endif
    for (const rlim_t limit : limits) {
        SCOPED_TRACE("RLIMIT_NOFILE " + std::to_string(limit));
        ChildOptions limited;
        limited.limits = {{RLIMIT_NOFILE, limit}};
        const ChildEnd end = ScanJson({(dir.Path() / "deep").string()}, limited);
        const std::map<std::string, std::string> lines = LinesByPath(end);
        std::vector<std::string> paths;
        bool anyFailed = false;
        for (const auto& [path, error] : lines) {
            paths.push_back(path);
            anyFailed = anyFailed || !error.empty();
            if (!error.empty()) {
                EXPECT_NE(error.find("Too many open files"), std::string::npos) << error;
            }
        }
        EXPECT_EQ(Difference(files, paths), "");
        EXPECT_TRUE(end.ExitedWith(anyFailed ? 1 : 0)) << end.Describe() << "\n" << end.err;
        if (limit == 16) {
            EXPECT_FALSE(anyFailed) << end.out;
        }
    }
}

// While a thread makes and removes folders (with folders inside) beside a
// folder of 300 files, every scan of the tree lists all 300, and nothing
// else fails: a folder that went while it was walked is no error.
TEST(BatchWalk, FoldersComingAndGoingBesideOneLoseItNoFile) {
    TempDir dir;
    const fs::path root = dir.Path() / "tree";
    std::vector<std::string> stable;
    fs::create_directories(root / "stable");
    for (int k = 0; k < 300; ++k) {
        stable.push_back(dir.Write("tree/stable/f" + std::to_string(k) + ".mdl", OnePolygon()));
    }
    std::sort(stable.begin(), stable.end());

    std::atomic<bool> stop = false;
    std::thread churn([&] {
        std::error_code ignored;
        while (!stop) {
            for (int k = 0; k < 24; ++k) {
                fs::create_directories(root / ("c" + std::to_string(k)) / "in" / "most", ignored);
            }
            for (int k = 0; k < 24; ++k) {
                fs::remove_all(root / ("c" + std::to_string(k)), ignored);
            }
        }
    });
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ChildEnd end = ScanJson({root.string()});
        std::vector<std::string> paths;
        for (const auto& [path, error] : LinesByPath(end)) {
            paths.push_back(path);
            EXPECT_EQ(error, "") << path;
        }
        EXPECT_EQ(Difference(stable, paths), "");
        EXPECT_TRUE(end.ExitedWith(0)) << end.Describe() << "\n" << end.err;
        if (paths != stable) {
            break;
        }
    }
    stop = true;
    churn.join();
}

}  // namespace
}  // namespace quilmo::test
