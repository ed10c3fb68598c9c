// The drive, directory and file lists against a directory tree of the test's
// own: names in mixed case, files that do not match, hidden entries, and
// directories that cannot be listed.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "WindowHarness.h"

namespace quilmo::test {
namespace {

namespace fs = std::filesystem;

class Lists : public WindowHarness {
  protected:
    void SetUp() override {
        for (const char* name : {"b.MDL", "A.mdl", "c.Mdl", "notes.txt", "model.mdl.bak",
                                 ".hidden.mdl", "alpha/inner.mdl"}) {
            Touch(name);
        }
        for (const char* name : {"Zeta", "alpha", ".git", "dir.mdl", "gone"}) {
            fs::create_directories(dir.Path() / name);
        }
        fs::create_symlink(dir.Path() / "A.mdl", dir.Path() / "link.mdl");
        fs::create_symlink(dir.Path() / "nowhere", dir.Path() / "broken.mdl");
    }
    void Touch(const std::string& name) {
        fs::create_directories((dir.Path() / name).parent_path());
        std::ofstream(dir.Path() / name) << "x";
    }
    QStringList Entries(QListWidget* list, int from = 0) const {
        QStringList texts;
        for (int row = from; row < list->count(); ++row) {
            texts << list->item(row)->text();
        }
        return texts;
    }
    // The rows of Dir1 that stand for the path, "/" first.
    int PathRows(const fs::path& path) const {
        return static_cast<int>(std::distance(path.begin(), path.end()));
    }
};

TEST_F(Lists, FileListShowsMatchingFilesWithoutRegardToCase) {
    Open();
    EXPECT_EQ(Entries(File1()), (QStringList{"A.mdl", "b.MDL", "c.Mdl", "link.mdl"}));
    EXPECT_TRUE(File1()->selectedItems().isEmpty());
}

TEST_F(Lists, DirectoryListShowsThePathThenTheVisibleSubdirectories) {
    Open();
    const fs::path path = dir.Path();
    const int levels = PathRows(path);
    ASSERT_EQ(Dir1()->count(), levels + 4);
    EXPECT_EQ(Dir1()->item(0)->text(), "/");
    int depth = 0;
    for (const fs::path& part : path.relative_path()) {
        ++depth;
        EXPECT_EQ(Dir1()->item(depth)->text().toStdString(), part.string());
        EXPECT_EQ(Dir1()->EntryDepth(depth), depth);
    }
    EXPECT_EQ(Entries(Dir1(), levels), (QStringList{"alpha", "dir.mdl", "gone", "Zeta"}));
    for (int row = levels; row < Dir1()->count(); ++row) {
        EXPECT_EQ(Dir1()->EntryDepth(row), levels);
    }
    EXPECT_EQ(Dir1()->currentRow(), levels - 1);  // the current directory
}

TEST_F(Lists, DoubleClickOrEnterOpensADirectoryAndTheFileListFollows) {
    Open();
    ClickFile("b.MDL");
    const QString chosen = Text("Label1");

    // A single click only marks the entry.
    const int alpha = RowOf(Dir1(), "alpha");
    ClickAt(Dir1()->viewport(), RowCenter(Dir1(), alpha));
    EXPECT_EQ(Dir1()->Path(), dir.Path());
    Key(Qt::Key_Return);
    EXPECT_EQ(Dir1()->Path(), dir.Path() / "alpha");
    EXPECT_EQ(File1()->Directory(), dir.Path() / "alpha");
    EXPECT_EQ(Entries(File1()), QStringList{"inner.mdl"});

    // Up again through the path's own entry.
    DoubleClickDirectory(QString::fromStdString(dir.Path().filename().string()));
    EXPECT_EQ(Dir1()->Path(), dir.Path());
    EXPECT_EQ(Entries(File1()).size(), 4);

    // Browsing leaves the chosen file and the view alone.
    EXPECT_EQ(Text("Label1"), chosen);
    EXPECT_FALSE(Get("Command2")->isEnabled());
}

TEST_F(Lists, DirectoryThatIsGoneShowsNoEntries) {
    Open();
    ClickFile("A.mdl");
    fs::remove(dir.Path() / "gone");
    DoubleClickDirectory("gone");
    EXPECT_EQ(Dir1()->Path(), dir.Path() / "gone");
    EXPECT_EQ(Dir1()->count(), PathRows(dir.Path() / "gone"));  // the path alone
    EXPECT_EQ(File1()->count(), 0);
    EXPECT_EQ(Text("Label1"), PathOf("A.mdl"));
}

TEST_F(Lists, DirectoryThatCannotBeReadShowsNoEntries) {
    fs::create_directories(dir.Path() / "locked" / "inside");
    Touch("locked/model.mdl");
    fs::permissions(dir.Path() / "locked", fs::perms::none);
    if (::access((dir.Path() / "locked").c_str(), R_OK) == 0) {
        fs::permissions(dir.Path() / "locked", fs::perms::owner_all);
        GTEST_SKIP() << "this user reads every directory";
    }
    Open();
    DoubleClickDirectory("locked");
    EXPECT_EQ(Dir1()->Path(), dir.Path() / "locked");
    EXPECT_EQ(Dir1()->count(), PathRows(dir.Path() / "locked"));
    EXPECT_EQ(File1()->count(), 0);
    EXPECT_EQ(Text("Label1"), "");
    fs::permissions(dir.Path() / "locked", fs::perms::owner_all);
}

TEST_F(Lists, DriveListFollowsTheCurrentDirectoryOrTheVolumesRoot) {
    startDirectory = (dir.Path() / "alpha").string();
    volumes = {"/", dir.Path().string()};
    Open();
    auto* drive1 = Get<DriveListBox>("Drive1");
    EXPECT_EQ(drive1->count(), 2);
    EXPECT_EQ(drive1->Drive(), dir.Path().string());  // the volume of the current directory
    EXPECT_EQ(Dir1()->Path(), dir.Path() / "alpha");
    ClickFile("inner.mdl");
    const QString chosen = Text("Label1");

    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), "Drive1");
    Key(Qt::Key_Up);  // the root volume: the current directory is not on it
    EXPECT_EQ(drive1->Drive(), "/");
    EXPECT_EQ(Dir1()->Path(), fs::path("/"));
    EXPECT_EQ(File1()->Directory(), fs::path("/"));
    EXPECT_EQ(Dir1()->item(0)->text(), "/");
    for (int row = 1; row < Dir1()->count(); ++row) {
        EXPECT_EQ(Dir1()->EntryDepth(row), 1);
    }

    Key(Qt::Key_Down);  // back: the current directory lies on this one
    EXPECT_EQ(Dir1()->Path(), dir.Path() / "alpha");
    EXPECT_EQ(Entries(File1()), QStringList{"inner.mdl"});
    EXPECT_EQ(Text("Label1"), chosen);
}

}  // namespace
}  // namespace quilmo::test
