// The viewer as the desktop starts it: a model file opened from outside, by
// the open method that `quilmo FILE` calls or by a drop from a file manager,
// ends as the same file chosen in the lists and loaded; and both programs
// answer --help, --version and an unknown option without a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "WindowHarness.h"
#include "support/ChildProcess.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;

class OpenFromOutside : public WindowHarness {
  protected:
    // Two model files in a folder below the one the window starts in.
    void SetUp() override {
        fs::create_directory(dir.Path() / "models");
        ModelBuilder house;
        house.Points6({{-2000, -2000, 0}, {2000, -2000, 0}, {0, 2500, 1000}, {0, 0, -3000}}, -4090)
            .Polygon({1, 2, 3})
            .Polygon({1, 2, 4})
            .Polygon({2, 3, 4});
        dir.Write("models/house.mdl", house);
        dir.Write("models/cube.mdl", ModelBuilder().Points6({{1, 2, 3}}, 0).Polygon({1}));
    }

    std::string Models() const { return (dir.Path() / "models").string(); }

    // What `quilmo-cli render` draws for the same file.
    QImage Rendered(const std::string& model) {
        const std::string out = (dir.Path() / "rendered.png").string();
        const ChildEnd run = RunProgram(QUILMO_CLI_PATH, {"render", model, "-o", out});
        EXPECT_EQ(run.ExitStatus(), 0) << run.err;
        return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
    }

    QString ChosenFile() const {
        const int row = File1()->currentRow();
        return row < 0 ? QString() : File1()->Text(row);
    }

    // Delivers a drag over the window and its drop, as a file manager's;
    // whether the window took it.
    bool Drop(const QList<QUrl>& urls, const QString& text = {}) {
        QMimeData data;
        if (!urls.isEmpty()) {
            data.setUrls(urls);
        }
        if (!text.isEmpty()) {
            data.setText(text);
        }
        const QPointF at(window->width() / 2.0, window->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &drop);
        QCoreApplication::processEvents();  // the open waits until the drop is over
        return drop.isAccepted();
    }
};

// Each way of naming a file ends in the same lists, path field, status fields
// and picture as a click on its name and a double-click would; a file that
// cannot be opened says so as a load of it would.
TEST_F(OpenFromOutside, ChoosesTheFileInItsFolderAndLoadsIt) {
    struct Case {
        const char* what;
        std::string given;                 // as OpenFile gets it
        std::string folder;                // Dir1 afterwards
        QString chosen;                    // File1's chosen name
        std::string path;                  // the path field afterwards
        QString polygons;                  // Label2
        std::optional<std::string> error;  // the message shown
    };
    const std::string house = Models() + "/house.mdl";
    const std::string start = dir.Path().string();
    const Case cases[] = {
        {"absolute", house, Models(), "house.mdl", house, " 3", {}},
        {"relative, through . and ..",
         "models/../models/./house.mdl",
         Models(),
         "house.mdl",
         house,
         " 3",
         {}},
        {"missing, in a folder that is there", Models() + "/gone.mdl", Models(), "",
         Models() + "/gone.mdl", "",
         "cannot open \"" + Models() + "/gone.mdl\": No such file or directory"},
        {"in a folder that is not there", start + "/nowhere/x.mdl", start, "",
         start + "/nowhere/x.mdl", "",
         "cannot open \"" + start + "/nowhere/x.mdl\": No such file or directory"},
        {"a folder", "models", Models(), "", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log = {};
        Open();
        window->OpenFile(c.given);
        EXPECT_EQ(Dir1()->Folder().string(), c.folder);
        EXPECT_EQ(File1()->Folder().string(), c.folder);
        EXPECT_EQ(ChosenFile(), c.chosen);
        EXPECT_EQ(Text("Label1").toStdString(), c.path);
        EXPECT_EQ(Text("Label2"), c.polygons);
        ASSERT_EQ(log.errors.size(), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_EQ(log.errors[0].toStdString(), *c.error);
        }
        if (!c.polygons.isEmpty()) {
            EXPECT_EQ(Picture(), Rendered(c.path));
            EXPECT_EQ(log.beeps, 50);
        }
    }
}

// A file dropped from a file manager opens as OpenFile opens it; what names
// no local file is refused at the drag, and changes nothing.
TEST_F(OpenFromOutside, ADroppedFileIsOpened) {
    Open();
    EXPECT_TRUE(window->acceptDrops()) << "the window system delivers no drop to the window";
    const QImage blank = Picture();
    EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.org/house.mdl"))}));
    EXPECT_FALSE(Drop({}, QStringLiteral("models/house.mdl")));
    EXPECT_EQ(Text("Label1"), "");
    EXPECT_EQ(Picture(), blank);

    const std::string house = Models() + "/house.mdl";
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(house)),
                      QUrl::fromLocalFile(QString::fromStdString(Models() + "/cube.mdl"))}));
    EXPECT_EQ(Dir1()->Folder().string(), Models());
    EXPECT_EQ(ChosenFile(), "house.mdl");
    EXPECT_EQ(Text("Label1").toStdString(), house);
    EXPECT_EQ(Text("Label2"), " 3");
    EXPECT_EQ(Picture(), Rendered(house));
    EXPECT_TRUE(log.errors.isEmpty());
}

}  // namespace
}  // namespace quilmo::test

namespace quilmo::test {
namespace {

// Both programs give their help and version on stdout and exit 0, and an
// unknown option or a second FILE the usage on stderr and exit 2; quilmo does
// so with no display to open a window on.
TEST(CommandLine, HelpVersionAndUnknownOptions) {
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        int exitStatus;
        std::string outStart;  // stdout begins so
        std::string errHas;    // stderr holds this; empty: stderr is empty
    };
    const Case cases[] = {
        {QUILMO_VIEWER_PATH, {"--help"}, 0, "Usage: quilmo [--] [FILE]\n", ""},
        {QUILMO_VIEWER_PATH, {"-h"}, 0, "Usage: quilmo [--] [FILE]\n", ""},
        {QUILMO_VIEWER_PATH, {"--version"}, 0, "quilmo " QUILMO_VERSION "\n", ""},
        {QUILMO_VIEWER_PATH, {"a.mdl", "--version"}, 0, "quilmo " QUILMO_VERSION "\n", ""},
        {QUILMO_VIEWER_PATH,
         {"--bogus"},
         2,
         "",
         "quilmo: unknown option '--bogus'\n\nUsage: quilmo"},
        {QUILMO_VIEWER_PATH, {"-platform", "xcb"}, 2, "", "unknown option '-platform'"},
        {QUILMO_VIEWER_PATH, {"a.mdl", "b.mdl"}, 2, "", "unexpected argument 'b.mdl'"},
        {QUILMO_CLI_PATH, {"--help"}, 0, "Usage: quilmo-cli COMMAND", ""},
        {QUILMO_CLI_PATH, {"-h"}, 0, "Usage: quilmo-cli COMMAND", ""},
        {QUILMO_CLI_PATH, {"--version"}, 0, "quilmo-cli " QUILMO_VERSION "\n", ""},
        {QUILMO_CLI_PATH, {"--bogus"}, 2, "", "quilmo-cli: unknown option '--bogus'\n\nUsage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + ::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments = {"-u", "DISPLAY",         "-u",     "WAYLAND_DISPLAY",
                                              "-u", "QT_QPA_PLATFORM", c.program};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ChildEnd run = RunProgram("/usr/bin/env", arguments);
        EXPECT_EQ(run.ExitStatus(), c.exitStatus) << run.err;
        EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart);
        if (c.outStart.empty()) {
            EXPECT_EQ(run.out, "");
        }
        if (c.errHas.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
        }
    }
}

}  // namespace
}  // namespace quilmo::test
