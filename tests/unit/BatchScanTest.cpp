// quilmo-cli scan --json over files and folders: one strict JSON object per
// line and file, in the order given, the same as one scan per file, with the
// errors of the files that cannot be loaded, and the exit status of the whole.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "model/ModelReader.h"
#include "support/CliRun.h"
#include "support/MiniJson.h"
#include "support/ModelBuilder.h"
#include "support/Sanitized.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;

ModelBuilder Polygons(int count) {
    ModelBuilder model;
    model.Points6(kTrianglePoints, -4090);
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

// A folder's files come in the order of their full paths, bytes compared as
// unsigned, also where names share their first eight bytes or more, where
// one name begins another, and around the bytes that sort before and after
// the '/' of a subfolder.
TEST(ScanJson, AFoldersFilesComeInTheOrderOfTheirPaths) {
    TempDir dir;
    const std::vector<std::string> folders = {"",     "a/",  "a-b/",      "a.b/",
                                              "a b/", "aa/", "a\xc3\xa9/"};
    const std::vector<std::string> names = {"x.mdl",
                                            "X.MDL",
                                            "xy.mdl",
                                            "x y.mdl",
                                            "x-1.mdl",
                                            "x.mdl.mdl",
                                            "12345678.mdl",
                                            "123456789.mdl",
                                            "1234567.mdl",
                                            "12345678a.mdl",
                                            "a-b.mdl",
                                            "aa.mdl",
                                            "12345678.mdlx.mdl",
                                            "\xc3\xa9t\xc3\xa9.mdl",
                                            "a.mdl",
                                            "abcd.mdl",
                                            "abcd.mdl.mdl"};
    std::vector<std::string> expected;
    for (const std::string& folder : folders) {
        fs::create_directories(dir.Path() / folder);
        for (const std::string& name : names) {
            expected.push_back(dir.Write(folder + name, Polygons(1)));
        }
    }
    std::sort(expected.begin(), expected.end());
    const CommandRun run = Cli("scan", {"--json", dir.Path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Paths(ParseJsonLines(run.out)), expected);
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

// Files of many sizes, larger ones now and then, so that later files finish
// sooner, and the lines that single scans of them give.
struct MixedFiles {
    std::vector<std::string> paths;
    std::string singles;
};

MixedFiles MixedBatch(TempDir& dir, int count) {
    MixedFiles files;
    for (int k = 0; k < count; ++k) {
        files.paths.push_back(
            dir.Write("f" + std::to_string(k) + ".mdl", Polygons(k % 9 == 0 ? 300 : 1 + k % 5)));
        files.singles += Cli("scan", {"--json", files.paths.back()}).out;
    }
    return files;
}

// Loading threads allowed only one line ahead each wait for room, and the
// lines stay those of single scans, in order.
TEST(ScanJson, ThreadsOutOfRoomAheadWaitAndKeepTheOrder) {
    TempDir dir;
    const MixedFiles files = MixedBatch(dir, 120);
    std::vector<std::string> arguments = {"--json"};
    arguments.insert(arguments.end(), files.paths.begin(), files.paths.end());
    const std::size_t before = cli::SetBatchLinesAhead(1);
    const CommandRun batch = Cli("scan", arguments);
    cli::SetBatchLinesAhead(before);
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.out, files.singles);
}

// An output that takes so many bytes and no more.
class FullAfter : public std::streambuf {
  public:
    explicit FullAfter(std::size_t room) : room_(room) {}
    const std::string& Taken() const { return taken_; }

  protected:
    int_type overflow(int_type c) override {
        const char one = traits_type::to_char_type(c);
        return traits_type::eq_int_type(c, traits_type::eof()) || xsputn(&one, 1) == 1
                   ? traits_type::not_eof(c)
                   : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        const std::size_t taken = std::min(static_cast<std::size_t>(count), room_ - taken_.size());
        taken_.append(data, taken);
        return static_cast<std::streamsize>(taken);
    }

  private:
    std::size_t room_;
    std::string taken_;
};

// Standard output that fills part way through a batch ends it with status 1,
// whether the threads wait for room or not, and what it took is the start of
// the batch's lines, in order.
TEST(ScanJson, OutputThatFillsPartWayEndsTheBatchWithItsFirstLines) {
    TempDir dir;
    const MixedFiles files = MixedBatch(dir, 60);
    const std::size_t room = files.singles.size() / 3;
    for (const std::size_t ahead : {std::size_t{1}, std::size_t{64}}) {
        SCOPED_TRACE("lines ahead " + std::to_string(ahead));
        const std::size_t before = cli::SetBatchLinesAhead(ahead);
        FullAfter full(room);
        std::ostream out(&full);
        std::ostringstream err;
        std::vector<std::string> arguments = {"scan", "--json"};
        arguments.insert(arguments.end(), files.paths.begin(), files.paths.end());
        const int status = cli::RunCli(arguments, out, err);
        cli::SetBatchLinesAhead(before);
        EXPECT_EQ(status, cli::EXIT_FAILED);
        EXPECT_EQ(full.Taken(), files.singles.substr(0, room));
    }
}

// A batch learns the full path of each folder once and joins the names to
// it: for every spelling of a path, relative or not, through a link, to a
// file that is there or not, that gives the path a scan of the file alone
// shows, whichever file came before it.
TEST(ScanJson, PathsJoinedToTheirFolderAreThoseEachFileShows) {
    TempDir dir;
    fs::create_directories(dir.Path() / "a" / "b");
    dir.Write("a/b/m.mdl", Polygons(1));
    dir.Write("top.mdl", Polygons(1));
    fs::create_directory_symlink(dir.Path() / "a", dir.Path() / "link");
    const std::string home = fs::current_path().string();
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    const std::string tmp = dir.Path().filename().string();
    const std::vector<std::string> spellings = {"a/b/m.mdl",
                                                "a/b/m.mdl",
                                                "./a/b/m.mdl",
                                                "a//b/m.mdl",
                                                "a/b/gone.mdl",
                                                "gone/x.mdl",
                                                "top.mdl",
                                                "gone.mdl",
                                                "a/b/",
                                                "link/b/m.mdl",
                                                "../" + tmp + "/a/b/m.mdl",
                                                (dir.Path() / "a/b/m.mdl").string(),
                                                "a/b/../b/m.mdl",
                                                "a",
                                                "a/b/m.mdl/"};
    cli::ShownPaths joined;
    for (const std::string& path : spellings) {
        SCOPED_TRACE(path);
        const int fd = OpenForReading(path);
        const std::string alone = cli::ShownPath(path, fd);
        if (fd >= 0) {
            ::close(fd);
        }
        EXPECT_EQ(joined.Of(path).value_or(alone), alone);
    }
    // Where the working folder has gone, only each file can tell.
    fs::create_directory(dir.Path() / "gone-soon");
    ASSERT_EQ(::chdir((dir.Path() / "gone-soon").c_str()), 0);
    fs::remove(dir.Path() / "gone-soon");
    EXPECT_FALSE(cli::ShownPaths().Of("m.mdl"));
    ASSERT_EQ(::chdir(home.c_str()), 0);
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
#ifdef QUILMO_TEST_SANITIZED
    // The sanitizers test memory through a pipe of their own, which cannot
    // be made here, and then report the program's every object as invalid.
    GTEST_SKIP() << "no descriptor is left for the sanitizer's own checks";
#endif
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

// What a program reads from a field's text: null where it is empty, else
// the number it shows (" .5" is 0.5) or, for a name, the text.
void ExpectStandsFor(const JsonValue& typed, const std::string& field, bool number,
                     const std::string& what) {
    SCOPED_TRACE(what + " beside \"" + field + "\"");
    if (field.empty()) {
        EXPECT_EQ(typed.kind, JsonValue::Kind::Null);
    } else if (number) {
        ASSERT_EQ(typed.kind, JsonValue::Kind::Number);
        EXPECT_EQ(typed.number, std::stod(field));
    } else {
        ASSERT_EQ(typed.kind, JsonValue::Kind::String);
        EXPECT_EQ(typed.text, field);
    }
}

// Each typed key holds what the field beside it shows, as a number, a name
// or null; the fields themselves stay as the window shows them.
TEST(ScanJson, TypedValuesStandForTheFieldsBesideThem) {
    TempDir dir;
    const std::int16_t transparent = 0x6805;  // high byte 'h'
    ModelBuilder mixed = Polygons(2);
    mixed.Points12({{5, 5, 5}, {6, 6, 6}, {7, 7, 7}}).Polygon({3, 2, 1});
    ModelBuilder seeThrough;
    seeThrough.Points6({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, transparent).Polygon({1, 2, 3});
    ModelBuilder zeros;
    zeros.Zeros(64);
    const struct {
        const char* name;
        ModelBuilder model;
        std::string color;  // the load's "Color ="
        bool colorOffset;   // whether "Color Addr. =" shows one
    } cases[] = {
        {"one color", Polygons(3), "Green", true},
        {"textured last", mixed, "Textured", false},
        // The load shows the code, which no name has; only a recall shows
        // the list as transparent.
        {"transparent", seeThrough, "Unknown", true},
        {"no polygons", zeros, "Unknown", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write(std::string(c.name) + ".mdl", c.model);
        const CommandRun run = Cli("scan", {"--json", file});
        ASSERT_EQ(run.status, 0) << run.err;
        const JsonValue line = ParseJsonLines(run.out).at(0);
        const JsonValue& fields = line["fields"];
        EXPECT_EQ(fields.Keys(),
                  (std::vector<std::string>{"Label1", "Label2", "Label3", "Label4", "Label7",
                                            "Label11", "Label13", "Label14", "Label15", "Text1"}));
        EXPECT_EQ(line.Keys(),
                  (std::vector<std::string>{"path", "polygons", "fields", "version", "number",
                                            "polygon_offset", "point_list_offset", "color",
                                            "color_offset", "magnification", "center"}));
        EXPECT_EQ(line["version"].number, 1);
        EXPECT_EQ(line["color"].text, c.color);
        EXPECT_EQ(line["color_offset"].kind != JsonValue::Kind::Null, c.colorOffset);
        ExpectStandsFor(line["number"], fields["Label2"].text, true, "number");
        ExpectStandsFor(line["polygon_offset"], fields["Label3"].text, true, "polygon_offset");
        ExpectStandsFor(line["point_list_offset"], fields["Label7"].text, true,
                        "point_list_offset");
        ExpectStandsFor(line["color"], fields["Label11"].text, false, "color");
        ExpectStandsFor(line["color_offset"], fields["Label13"].text, true, "color_offset");
        ExpectStandsFor(line["magnification"], fields["Label4"].text, true, "magnification");
        ASSERT_EQ(line["center"].items.size(), 2u);
        ExpectStandsFor(line["center"][0], fields["Label14"].text, true, "center x");
        ExpectStandsFor(line["center"][1], fields["Label15"].text, true, "center y");
        EXPECT_EQ(line["number"].kind == JsonValue::Kind::Null, line["polygons"].number == 0);
    }
}

// Each polygon of a list has the color fields that a recall of it shows:
// "< Show" of each number, replayed on the same file, is the oracle. The
// lists: a named color, a transparent one, a textured one, a code without a
// name, and a list of no points, whose color word is its polygon's vertex
// count.
TEST(ScanJson, ListedPolygonsHaveTheColorsTheirRecallShows) {
    TempDir dir;
    ModelBuilder model = Triangle(-4090);
    model.Points6({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0x6805).Polygon({1, 2, 3}).Polygon({3, 1});
    model.Points12({{5, 5, 5}, {6, 6, 6}, {7, 7, 7}}).Polygon({2, 3, 1});
    model.Points6({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}, 5).Polygon({1, 3, 2});
    model.PointHeader(6, 0).Polygon({1, 2, 3});
    const std::string file = dir.Write("colors.mdl", model);

    const CommandRun run = Cli("scan", {"--json", "--list", file});
    ASSERT_EQ(run.status, 0) << run.err;
    const JsonValue line = ParseJsonLines(run.out).at(0);
    const std::vector<JsonValue>& list = line["list"].items;
    ASSERT_EQ(list.size(), 6u);
    std::vector<std::string> steps = {"choose=" + file, "load"};
    for (std::size_t k = 1; k <= list.size(); ++k) {
        steps.push_back("show=" + std::to_string(k));
    }
    const std::vector<JsonValue> recalls = ParseJsonLines(Cli("replay", steps).out);
    ASSERT_EQ(recalls.size(), 3 + list.size());
    std::vector<std::string> colors;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const JsonValue& shown = recalls[3 + k]["fields"];
        EXPECT_EQ(list[k].Keys(),
                  (std::vector<std::string>{"number", "point_list", "polygon", "vertices",
                                            "indices", "color", "color_offset"}));
        ExpectStandsFor(list[k]["color"], shown["Label11"].text, false, "color");
        ExpectStandsFor(list[k]["color_offset"], shown["Label13"].text, true, "color_offset");
        colors.push_back(list[k]["color"].text);
    }
    EXPECT_EQ(colors, (std::vector<std::string>{"Green", "Transparent", "Transparent", "Textured",
                                                "Unknown", "Unknown"}));
    EXPECT_EQ(list[5]["color_offset"].number, list[5]["point_list"].number + 8);
}

// A name that is not UTF-8 reads as U+FFFD in "path", and its bytes are in
// path_base64, which opens the same file again; so for an error line. A
// name that is UTF-8 has no path_base64. Three lengths, for every padding.
TEST(ScanJson, ANameThatIsNotUtf8CarriesItsBytes) {
    const auto decoded = [](const std::string& text) {
        const std::string digits =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string bytes;
        unsigned bits = 0;
        int count = 0;
        for (const char c : text) {
            if (c == '=') {
                break;
            }
            bits = (bits << 6) | static_cast<unsigned>(digits.find(c));
            count += 6;
            if (count >= 8) {
                count -= 8;
                bytes += static_cast<char>((bits >> count) & 0xFF);
            }
        }
        return bytes;
    };
    TempDir dir;
    const std::vector<std::string> files = {dir.Write("\xff.mdl", Polygons(1)),
                                            dir.Write("a\xfe.mdl", Polygons(2)),
                                            dir.Write("ab\xc3.mdl", Polygons(3))};
    const std::string missing = (dir.Path() / "gone\x80.mdl").string();
    const std::string utf8 = dir.Write("caf\xc3\xa9.mdl", Polygons(1));
    std::vector<std::string> targets = {"--json"};
    targets.insert(targets.end(), files.begin(), files.end());
    targets.push_back(missing);
    targets.push_back(utf8);
    const CommandRun run = Cli("scan", targets);
    EXPECT_EQ(run.status, 1);
    const std::vector<JsonValue> lines = ParseJsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(lines[k].Has("path_base64"));
        EXPECT_EQ(lines[k].Keys().back(), "path_base64");
        const std::string name = decoded(lines[k]["path_base64"].text);
        EXPECT_EQ(name, files[k]);
        EXPECT_EQ(lines[k]["path_base64"].text.size() % 4, 0u);
        const JsonValue again = ParseJsonLines(Cli("scan", {"--json", name}).out).at(0);
        EXPECT_EQ(again["polygons"].number, static_cast<double>(k + 1));
    }
    EXPECT_TRUE(lines[3].Has("error"));
    EXPECT_EQ(lines[3].Keys(),
              (std::vector<std::string>{"path", "error", "version", "path_base64"}));
    EXPECT_EQ(decoded(lines[3]["path_base64"].text), missing);
    EXPECT_EQ(lines[4]["path"].text, utf8);
    EXPECT_FALSE(lines[4].Has("path_base64"));
}

TEST(ScanJson, UsageErrorsGiveExitTwo) {
    EXPECT_EQ(Cli("scan", {"--json"}).status, 2);
    EXPECT_EQ(Cli("scan", {"--json", "--frobnicate", "a.mdl"}).status, 2);
    EXPECT_EQ(Cli("scan", {"a.mdl", "b.mdl"}).status, 2);  // several files need --json
}

}  // namespace
}  // namespace quilmo::test
