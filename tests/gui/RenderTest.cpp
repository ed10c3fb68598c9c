// quilmo-cli render draws the very picture that Picture1 shows after the same
// load with the same view settings, pixel for pixel; on a screen of another
// device pixel ratio (QT_SCALE_FACTOR), render --scale at that ratio does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <QImage>

#include "WindowHarness.h"
#include "support/ChildProcess.h"

namespace quilmo::test {
namespace {

class Render : public WindowHarness {
  protected:
    // Polygons of every kind: small ones, ones that run far off the canvas,
    // one through slot 0, a 6-byte and a 12-byte list, odd coordinates that
    // round at magnification 0.5.
    void SetUp() override {
        ModelBuilder model;
        model.Points6({{100, 0, 0}, {0, 100, 0}, {0, 0, 100}, {-3001, 2999, -5}}, -4090)
            .Polygon({1, 2, 3})
            .Polygon({4, 1, 0, 2})
            .Points12({{32767, -32768, 7}, {-32768, 32767, -7}, {5, 5, 5}})
            .Polygon({1, 2, 3}, 62)
            .Polygon({3, 2});
        dir.Write("scene.mdl", model);
    }

    QImage Rendered(const std::vector<std::string>& options) {
        const std::string out = (dir.Path() / "out.png").string();
        std::vector<std::string> arguments = {"render", (dir.Path() / "scene.mdl").string(), "-o",
                                              out};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ChildEnd run = RunProgram(QUILMO_CLI_PATH, arguments);
        EXPECT_EQ(run.ExitStatus(), 0) << run.err;
        return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(Render, PictureEqualsTheWindowsCanvas) {
    struct Case {
        int magnifPresses;  // from 1: one press gives 2, ten give 0.5
        int right, up;      // presses of R and of U (negative: L and D)
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {0, 0, 0, {}},
        {1, 1, 3, {"--magnification", "2", "--center", "1000,-3000"}},
        {10, -2, -1, {"--magnification", "0.5", "--center", "-2000,1000"}},
        {9, 4, 0, {"--magnification", "10", "--center", "4000,0"}},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        Click("Command11");  // RST CTR
        while (Text("Label4") != " 1") {
            Click("Command3");
        }
        for (int k = 0; k < c.magnifPresses; ++k) {
            Click("Command3");
        }
        for (int k = 0; k < std::abs(c.right); ++k) {
            Click(c.right > 0 ? "Command7" : "Command8");
        }
        for (int k = 0; k < std::abs(c.up); ++k) {
            Click(c.up > 0 ? "Command9" : "Command10");
        }
        DoubleClickFile("scene.mdl");
        ASSERT_EQ(Text("Label2"), " 4");

        const QImage window = Picture();
        std::vector<std::string> options = c.options;
        const double ratio = Get("Picture1")->devicePixelRatioF();
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
            ASSERT_EQ(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
        }
        if (ratio != 1.0) {
            options.insert(options.end(), {"--scale", std::to_string(ratio)});
        }
        const QImage rendered = Rendered(options);
        ASSERT_EQ(rendered.size(), window.size());
        int differing = 0, red = 0;
        for (int y = 0; y < window.height(); ++y) {
            for (int x = 0; x < window.width(); ++x) {
                differing += window.pixel(x, y) != rendered.pixel(x, y);
                red += window.pixel(x, y) == qRgb(255, 0, 0);
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(red, 0) << "the load drew nothing on the canvas";
    }
}

}  // namespace
}  // namespace quilmo::test

namespace quilmo::test {
namespace {

// Every refusal names the reason, exits 1 (2 for a usage error) and leaves no
// picture behind.
TEST(RenderFailures, LeaveNoPictureBehind) {
    TempDir dir;
    const std::string good =
        dir.Write("good.mdl", ModelBuilder().Points6({{1, 2, 3}}, 0).Polygon({1}));
    const std::string out = (dir.Path() / "out.png").string();
    const std::string missing = (dir.Path() / "missing.mdl").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
        int exitStatus = 2;
    };
    const Case cases[] = {
        {{missing, "-o", out}, "cannot open \"" + missing + "\": No such file or directory", 1},
        {{good, "-o", out, "--magnification", "1.5"}, "magnification '1.5' is not one of"},
        {{good, "-o", out, "--center", "1500,0"}, "center '1500,0' is not X,Y"},
        {{good, "-o", out, "--center", "0,32000"}, "center '0,32000' is not X,Y"},
        {{good, "-o", out, "--center", "1000"}, "center '1000' is not X,Y"},
        {{good, "--magnification", "2"}, "no -o OUT.png given"},
        {{good, "-o", out, "--center"}, "--center needs X,Y"},
        {{good, "-o", out, "--scale", "0.5"}, "scale '0.5' is not a number from 1 to 8"},
        {{good, "-o", out, "--scale", "2x"}, "scale '2x' is not a number from 1 to 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments = {"render"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ChildEnd run = RunProgram(QUILMO_CLI_PATH, arguments);
        EXPECT_EQ(run.ExitStatus(), c.exitStatus);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            files += entry.path() != good;
        }
        EXPECT_EQ(files, 0u) << "a file was left behind";
    }
}

}  // namespace
}  // namespace quilmo::test

namespace quilmo::test {
namespace {

// The box of a picture's opaque pixels, and whether they are all red.
struct Drawn {
    QRect box;
    bool allRed = true;
};

Drawn DrawnIn(const QImage& picture) {
    Drawn drawn;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAlpha(pixel) == 0) {
                continue;
            }
            drawn.box = drawn.box.united(QRect(x, y, 1, 1));
            drawn.allRed = drawn.allRed && pixel == qRgba(255, 0, 0, 255);
        }
    }
    return drawn;
}

// A thumbnail holds the load's outlines, red on see-through, filling its
// square but for a margin and centred in it; a file without polygons gives
// no picture and exit 1; a SIZE out of range is a usage error.
TEST(Thumbnail, OutlinesFillTheSquareOnSeeThrough) {
    TempDir dir;
    ModelBuilder tall;  // taller than wide, off the canvas's middle
    tall.Points6({{0, 3000, 0}, {200, -2000, 0}, {-200, -2000, 0}}, -4090).Polygon({1, 2, 3});
    const std::string model = dir.Write("tall.mdl", tall);
    const std::string empty = dir.Write("empty.mdl", ModelBuilder().Points6({{1, 2, 3}}, 0));
    for (const int size : {256, 64}) {
        SCOPED_TRACE(size);
        const std::string out = (dir.Path() / "thumb.png").string();
        const ChildEnd run = RunProgram(QUILMO_CLI_PATH, {"thumbnail", "--style", "outline", "-s",
                                                          std::to_string(size), model, out});
        ASSERT_EQ(run.ExitStatus(), 0) << run.err;
        const QImage picture(QString::fromStdString(out));
        ASSERT_EQ(picture.size(), QSize(size, size));
        ASSERT_TRUE(picture.hasAlphaChannel());
        const Drawn drawn = DrawnIn(picture);
        EXPECT_TRUE(drawn.allRed);
        const int margin = size / 16;
        // The longer side spans the square less its margins, the picture's middle at the
        // square's.
        EXPECT_NEAR(drawn.box.height(), size - 2 * margin, 2);
        EXPECT_LT(drawn.box.width(), drawn.box.height());
        const int middle = size / 2;
        EXPECT_NEAR(drawn.box.center().x(), middle, 2);
        EXPECT_NEAR(drawn.box.center().y(), middle, 2);
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    }
    // The file manager then shows the type's icon: no picture stands for the
    // file, neither a new one nor in the empty file a thumbnail service made.
    const std::string out = (dir.Path() / "none.png").string();
    const ChildEnd none = RunProgram(QUILMO_CLI_PATH, {"thumbnail", empty, out});
    EXPECT_EQ(none.ExitStatus(), 1);
    EXPECT_EQ(none.err, "quilmo-cli: \"" + empty + "\": no polygons found, so no thumbnail\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    std::ofstream(out).close();
    EXPECT_EQ(RunProgram(QUILMO_CLI_PATH, {"thumbnail", empty, out}).ExitStatus(), 1);
    EXPECT_EQ(std::filesystem::file_size(out), 0u);

    for (const char* size : {"8", "2048", "x"}) {
        EXPECT_EQ(RunProgram(QUILMO_CLI_PATH, {"thumbnail", "-s", size, model, out}).ExitStatus(),
                  2);
    }
}

}  // namespace
}  // namespace quilmo::test

namespace quilmo::test {
namespace {

// A picture read as a thumbnail service reads it: through the descriptor it
// holds on the empty file it made and handed over.
QImage ReadThrough(int fd) {
    QByteArray bytes;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got <= 0) {
            break;
        }
        bytes.append(buffer, got);
        at += got;
    }
    return QImage::fromData(bytes, "PNG");
}

// An empty OUT, as thumbnail services make it and hold it open, is written in
// place, so the picture reaches the descriptor held; any other OUT is
// replaced as before. A write that fails part way (here at a file-size limit,
// with SIGXFSZ ignored and with its own action) leaves the empty file empty.
TEST(Thumbnail, IntoTheEmptyFileAThumbnailServiceHolds) {
    TempDir dir;
    const std::string model = dir.Write(
        "m.mdl",
        ModelBuilder().Points6({{0, 0, 0}, {900, 0, 0}, {0, 900, 0}}, -4090).Polygon({1, 2, 3}));
    const std::string out = (dir.Path() / "held.png").string();
    struct Case {
        const char* name;
        std::string before;  // OUT's bytes before the run
        const char* limit;   // a shell's setting of the file-size limit and of SIGXFSZ
        int exitStatus;
        bool pictureThroughHeld;  // or OUT as it was, seen through the held descriptor
        bool modelLink = false;   // OUT is a hard link of an empty model file too
    };
    const Case cases[] = {
        {"empty", "", "", 0, true},
        {"not empty: replaced", "old bytes", "", 0, false},
        {"empty, also a model: replaced", "", "", 0, false, true},
        {"limit, SIGXFSZ ignored", "", "ulimit -f 1; trap '' XFSZ;", 1, false},
        {"limit, SIGXFSZ", "", "ulimit -f 1;", 128 + SIGXFSZ, false},
    };
    const std::filesystem::path link = dir.Path() / "empty.mdl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(out);
        std::filesystem::remove(link);
        std::ofstream(out, std::ios::binary) << c.before;
        if (c.modelLink) {
            std::filesystem::create_hard_link(out, link);
        }
        const int held = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const ChildEnd run =
            RunProgram("/bin/sh", {"-c", std::string(c.limit) + " exec \"$0\" \"$@\"",
                                   QUILMO_CLI_PATH, "thumbnail", "-s", "512", model, out});
        EXPECT_EQ(run.ExitStatus(), c.exitStatus) << run.err;
        const QImage seen = ReadThrough(held);
        struct stat heldFile {};
        ::fstat(held, &heldFile);
        ::close(held);
        if (c.pictureThroughHeld) {
            EXPECT_EQ(seen.size(), QSize(512, 512));
            EXPECT_EQ(heldFile.st_nlink, 1u) << "OUT was replaced";
        } else {
            EXPECT_TRUE(seen.isNull());
            EXPECT_EQ(heldFile.st_size, static_cast<off_t>(c.before.size()));
        }
        // Whatever went on, OUT is either the picture or what it was.
        const QImage named(QString::fromStdString(out));
        EXPECT_EQ(named.isNull(), c.exitStatus != 0);
        if (c.modelLink) {
            EXPECT_EQ(std::filesystem::file_size(link), 0u) << "the model file was written";
        }
    }
}

}  // namespace
}  // namespace quilmo::test
