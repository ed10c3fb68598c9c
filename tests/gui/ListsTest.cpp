// The drive, directory and file lists against a directory tree of the test's
// own: names in mixed case, files that do not match, hidden entries, and
// directories that cannot be listed.
#include <filesystem>
#include <fstream>

#include <QDeadlineTimer>
#include <QKeySequence>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QWheelEvent>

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
    // What the screen shows of a widget now: the pixels last painted there,
    // whatever was scrolled across them since, not a fresh paint.
    QImage OnScreen(QWidget* widget) const {
        const QPoint at = widget->mapTo(window.get(), QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Whether the screen comes to show what a whole new paint of the widget
    // draws, once the paints that wait are done; the pixels that differ
    // otherwise.
    int PixelsLeftOver(QWidget* widget) {
        QImage shown;
        QImage fresh;
        const QDeadlineTimer deadline(2000);
        do {
            QTest::qWait(20);
            shown = OnScreen(widget);
            fresh = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        } while (shown != fresh && !deadline.hasExpired());
        if (shown.size() != fresh.size()) {
            return -1;
        }
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                differing += shown.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
            }
        }
        return differing;
    }
    // The rows of Dir1 that stand for the path, "/" first.
    int PathRows(const fs::path& path) const {
        return static_cast<int>(std::distance(path.begin(), path.end()));
    }
};

TEST_F(Lists, FileListShowsMatchingFilesWithoutRegardToCase) {
    Open();
    EXPECT_EQ(Entries(File1()), (QStringList{"A.mdl", "b.MDL", "c.Mdl", "link.mdl"}));
    EXPECT_TRUE(File1()->selectionModel()->selectedIndexes().isEmpty());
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
    EXPECT_EQ(Dir1()->Folder(), dir.Path());
    Key(Qt::Key_Return);
    EXPECT_EQ(Dir1()->Folder(), dir.Path() / "alpha");
    EXPECT_EQ(File1()->Folder(), dir.Path() / "alpha");
    EXPECT_EQ(Entries(File1()), QStringList{"inner.mdl"});

    // Up again through the path's own entry.
    DoubleClickDirectory(QString::fromStdString(dir.Path().filename().string()));
    EXPECT_EQ(Dir1()->Folder(), dir.Path());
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
    EXPECT_EQ(Dir1()->Folder(), dir.Path() / "gone");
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
    EXPECT_EQ(Dir1()->Folder(), dir.Path() / "locked");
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
    EXPECT_EQ(Dir1()->Folder(), dir.Path() / "alpha");
    ClickFile("inner.mdl");
    const QString chosen = Text("Label1");

    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), "Drive1");
    Key(Qt::Key_Up);  // the root volume: the current directory is not on it
    EXPECT_EQ(drive1->Drive(), "/");
    EXPECT_EQ(Dir1()->Folder(), fs::path("/"));
    EXPECT_EQ(File1()->Folder(), fs::path("/"));
    EXPECT_EQ(Dir1()->item(0)->text(), "/");
    for (int row = 1; row < Dir1()->count(); ++row) {
        EXPECT_EQ(Dir1()->EntryDepth(row), 1);
    }

    Key(Qt::Key_Down);  // back: the current directory lies on this one
    EXPECT_EQ(Dir1()->Folder(), dir.Path() / "alpha");
    EXPECT_EQ(Entries(File1()), QStringList{"inner.mdl"});
    EXPECT_EQ(Text("Label1"), chosen);
}

// Names sort as the desktop sorts them: accented and non-Latin names among
// the others, not after every Latin letter or before the punctuation.
TEST_F(Lists, FileListSortsNamesAsTheDesktopDoes) {
    for (const char* name :
         {"zebra.mdl", "ünïcödé.mdl", "Ålesund.mdl", "модель.mdl", "_x.mdl", "Oslo.mdl"}) {
        Touch(name);
    }
    Open();
    const QStringList names = Entries(File1());
    const auto at = [&names](const char* name) { return names.indexOf(QString::fromUtf8(name)); };
    EXPECT_LT(at("A.mdl"), at("Ålesund.mdl"));
    EXPECT_LT(at("Ålesund.mdl"), at("b.MDL"));
    EXPECT_LT(at("Oslo.mdl"), at("ünïcödé.mdl"));
    EXPECT_LT(at("ünïcödé.mdl"), at("zebra.mdl"));
    EXPECT_LT(at("zebra.mdl"), at("модель.mdl"));
    EXPECT_LT(at("_x.mdl"), at("A.mdl"));
}

// From a list with no name chosen, each key that moves the selection lands on
// its entry at once and chooses it; Up on the first name stays there.
TEST_F(Lists, KeysChooseTheEntryTheyLandOnFromTheFirstKey) {
    Open();
    const QStringList names = Entries(File1());
    const struct {
        Qt::Key key;
        int row;  // -1: the last
    } cases[] = {
        {Qt::Key_End, -1}, {Qt::Key_Home, 0},   {Qt::Key_Down, 0},
        {Qt::Key_Up, 0},   {Qt::Key_PageUp, 0}, {Qt::Key_PageDown, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        File1()->SetDirectory(dir.Path());
        File1()->setFocus();
        ASSERT_EQ(File1()->currentRow(), -1);
        Key(c.key);
        const int row = c.row < 0 ? static_cast<int>(names.size()) - 1 : c.row;
        EXPECT_EQ(File1()->currentRow(), row);
        EXPECT_EQ(Text("Label1"),
                  QString::fromStdString((dir.Path() / names[row].toStdString()).string()));
    }
    // Up on the first name stays there, End then goes to the last at once.
    Key(Qt::Key_Home);
    Key(Qt::Key_Up);
    EXPECT_EQ(File1()->currentRow(), 0);
    Key(Qt::Key_End);
    EXPECT_EQ(File1()->currentRow(), names.size() - 1);
}

// Only the left button selects and chooses; a right or middle click leaves
// the highlight and the path field as they were.
TEST_F(Lists, OnlyTheLeftButtonChooses) {
    Open();
    ClickFile("b.MDL");
    const QString chosen = Text("Label1");
    const int row = File1()->currentRow();
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(window->windowHandle(), button, {},
                          File1()->viewport()->mapTo(window.get(), RowCenter(File1(), 0)));
        EXPECT_EQ(File1()->currentRow(), row);
        EXPECT_EQ(Text("Label1"), chosen);
        QTest::mouseClick(window->windowHandle(), button, {},
                          Dir1()->viewport()->mapTo(window.get(), RowCenter(Dir1(), 0)));
        EXPECT_EQ(Dir1()->Folder(), dir.Path());
    }
}

// The list, the text box or the button that holds the focus shows a frame.
TEST_F(Lists, FocusedControlShowsAFocusFrame) {
    Open();
    for (const char* name : {"File1", "Dir1", "Drive1", "Text1", "Command4"}) {
        SCOPED_TRACE(name);
        QWidget* control = Get(name);
        control->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        const QImage focused = control->grab().toImage();
        Get("Command3")->setFocus();
        QCoreApplication::processEvents();
        EXPECT_NE(control->grab().toImage(), focused);
    }
}

// Scrolling a list that holds the focus, in every way a user scrolls it,
// leaves no piece of its focus frame among the rows: the screen shows what a
// new paint of the list draws.
TEST_F(Lists, ScrollingLeavesNoPieceOfTheFocusFrame) {
    for (int k = 0; k < 60; ++k) {
        Touch("scroll-" + std::to_string(k) + ".mdl");
        fs::create_directories(dir.Path() / ("sub-" + std::to_string(k)));
    }
    Open();
    const auto rowsInView = [](QAbstractItemView* list) {
        return list->viewport()->height() / list->visualRect(list->model()->index(0, 0)).height();
    };
    const auto keys = [this](Qt::Key key, int times) {
        for (int k = 0; k < times; ++k) {
            Key(key);
        }
    };
    const struct {
        const char* way;
        Qt::Key from;  // Home: at the top, End: at the bottom
        std::function<void(QAbstractItemView*)> scroll;
    } ways[] = {
        {"wheel down", Qt::Key_Home,
         [](QAbstractItemView* list) {
             const QPointF at = list->viewport()->rect().center();
             QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(list->viewport(), &wheel);
         }},
        {"Page Down", Qt::Key_Home, [&](QAbstractItemView*) { keys(Qt::Key_PageDown, 2); }},
        {"Page Up", Qt::Key_End, [&](QAbstractItemView*) { keys(Qt::Key_PageUp, 2); }},
        {"Down past the last row in view", Qt::Key_Home,
         [&](QAbstractItemView* list) { keys(Qt::Key_Down, rowsInView(list) + 1); }},
        {"Up past the first row in view", Qt::Key_End,
         [&](QAbstractItemView* list) { keys(Qt::Key_Up, rowsInView(list) + 1); }},
        {"End", Qt::Key_Home, [&](QAbstractItemView*) { keys(Qt::Key_End, 1); }},
        {"Home", Qt::Key_End, [&](QAbstractItemView*) { keys(Qt::Key_Home, 1); }},
        {"scroll bar dragged", Qt::Key_Home,
         [](QAbstractItemView* list) {
             QScrollBar* bar = list->verticalScrollBar();
             bar->setSliderPosition(bar->sliderPosition() + 7);
         }},
    };
    for (QAbstractItemView* list :
         {static_cast<QAbstractItemView*>(File1()), static_cast<QAbstractItemView*>(Dir1())}) {
        SCOPED_TRACE(list->objectName().toStdString());
        list->setFocus();
        ASSERT_GT(list->verticalScrollBar()->maximum(), rowsInView(list));
        for (const auto& way : ways) {
            SCOPED_TRACE(way.way);
            Key(way.from);
            QCoreApplication::processEvents();
            const int before = list->verticalScrollBar()->value();
            way.scroll(list);
            QCoreApplication::processEvents();
            EXPECT_NE(list->verticalScrollBar()->value(), before) << "the list did not scroll";
            EXPECT_EQ(PixelsLeftOver(list->viewport()), 0);
        }
    }
}

// Two names alike for their first 50 characters, too long for the list,
// each show whole in a tooltip at their row; a name seen whole shows none.
TEST_F(Lists, NameCutAtTheEdgeShowsWholeInATooltip) {
    const std::string alike = "a-model-of-the-harbour-seen-from-the-north-quay-in-";
    Touch(alike + "winter.mdl");
    Touch(alike + "summer.mdl");
    fs::create_directories(dir.Path() / (alike + "spring"));
    Open();
    // The tooltip that the row shows once the mouse rests on it: the one of
    // the row before, if any, goes soon after the mouse left that row.
    const auto restOn = [](QAbstractItemView* list, int row) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        const QPoint at(8, list->visualRect(index).center().y());
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
    };
    const auto tip = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };
    const QString none;
    const struct {
        QAbstractItemView* list;
        QString name;
        QString tip;
    } cases[] = {
        {File1(), "A.mdl", none},
        {File1(), QString::fromStdString(alike + "summer.mdl"),
         QString::fromStdString(alike + "summer.mdl")},
        {File1(), "b.MDL", none},
        {File1(), QString::fromStdString(alike + "winter.mdl"),
         QString::fromStdString(alike + "winter.mdl")},
        {Dir1(), QString::fromStdString(alike + "spring"),
         QString::fromStdString(alike + "spring")},
        {Dir1(), "alpha", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        restOn(c.list, RowOf(c.list, c.name));
        EXPECT_TRUE(QTest::qWaitFor([&] { return tip() == c.tip; }, 2000)) << tip().toStdString();
    }
}

// Both lists follow their directory: files and folders made, renamed or
// deleted there show soon after, without another directory opened. The
// chosen file stays chosen while it is there and the marked folder marked,
// and the path field keeps the file the user chose, as no click is reported.
TEST_F(Lists, ListsFollowTheirDirectory) {
    Open();
    // Both lists watch the folder shown, after another was shown meanwhile.
    const QString self = QString::fromStdString(dir.Path().filename().string());
    DoubleClickDirectory("alpha");
    DoubleClickDirectory(self);
    ClickFile("b.MDL");
    const QString chosen = Text("Label1");
    EXPECT_EQ(chosen, PathOf("b.MDL"));
    const int levels = PathRows(dir.Path());
    QSignalSpy clicks(File1(), &FileListBox::FileClicked);
    QSignalSpy opened(Dir1(), &DirListBox::PathChanged);
    ClickAt(Dir1()->viewport(), RowCenter(Dir1(), RowOf(Dir1(), "Zeta")));
    const auto current = [this] {
        const int row = File1()->currentRow();
        return row >= 0 && File1()->selectionModel()->isSelected(File1()->currentIndex())
                   ? File1()->Text(row)
                   : QString();
    };
    const struct {
        const char* change;
        std::function<void()> make;
        QStringList files;
        QString file;  // the chosen one, "" for none
        QStringList folders;
        QString folder;  // the marked one
    } changes[] = {
        {"a file made before the chosen one",
         [&] { Touch("aa.mdl"); },
         {"A.mdl", "aa.mdl", "b.MDL", "c.Mdl", "link.mdl"},
         "b.MDL",
         {"alpha", "dir.mdl", "gone", "Zeta"},
         "Zeta"},
        {"a folder made",
         [&] { fs::create_directories(dir.Path() / "beta"); },
         {"A.mdl", "aa.mdl", "b.MDL", "c.Mdl", "link.mdl"},
         "b.MDL",
         {"alpha", "beta", "dir.mdl", "gone", "Zeta"},
         "Zeta"},
        {"a file renamed, one that does not match made",
         [&] {
             fs::rename(dir.Path() / "c.Mdl", dir.Path() / "0.mdl");
             Touch("readme.txt");
         },
         {"0.mdl", "A.mdl", "aa.mdl", "b.MDL", "link.mdl"},
         "b.MDL",
         {"alpha", "beta", "dir.mdl", "gone", "Zeta"},
         "Zeta"},
        {"a folder renamed, a file made",
         [&] {
             fs::rename(dir.Path() / "gone", dir.Path() / "here");
             Touch("new.mdl");
         },
         {"0.mdl", "A.mdl", "aa.mdl", "b.MDL", "link.mdl", "new.mdl"},
         "b.MDL",
         {"alpha", "beta", "dir.mdl", "here", "Zeta"},
         "Zeta"},
        {"a file deleted, and the link to it",
         [&] { fs::remove(dir.Path() / "A.mdl"); },
         {"0.mdl", "aa.mdl", "b.MDL", "new.mdl"},
         "b.MDL",
         {"alpha", "beta", "dir.mdl", "here", "Zeta"},
         "Zeta"},
        {"the marked folder deleted",
         [&] { fs::remove(dir.Path() / "Zeta"); },
         {"0.mdl", "aa.mdl", "b.MDL", "new.mdl"},
         "b.MDL",
         {"alpha", "beta", "dir.mdl", "here"},
         self},
        {"the chosen file deleted",
         [&] { fs::remove(dir.Path() / "b.MDL"); },
         {"0.mdl", "aa.mdl", "new.mdl"},
         "",
         {"alpha", "beta", "dir.mdl", "here"},
         self},
        {"it made again",
         [&] { Touch("b.MDL"); },
         {"0.mdl", "aa.mdl", "b.MDL", "new.mdl"},
         "",
         {"alpha", "beta", "dir.mdl", "here"},
         self},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Entries(File1()) == c.files; }, 5000))
            << Entries(File1()).join(' ').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Entries(Dir1(), levels) == c.folders; }, 5000))
            << Entries(Dir1(), levels).join(' ').toStdString();
        EXPECT_EQ(current(), c.file);
        EXPECT_EQ(Dir1()->currentItem()->text(), c.folder);
        EXPECT_EQ(Dir1()->Folder(), dir.Path());
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_EQ(Text("Label1"), chosen);
    }
    EXPECT_EQ(opened.count(), 0);
}

// Names made above the rows in view move none of them on the screen: the
// chosen file and the marked folder stay where the user saw them.
TEST_F(Lists, ChosenRowStaysWhereItWasSeen) {
    for (int k = 10; k < 50; ++k) {
        Touch("m-" + std::to_string(k) + ".mdl");
        fs::create_directories(dir.Path() / ("sub-" + std::to_string(k)));
    }
    Open();
    ClickFile("m-30.mdl");
    ClickAt(Dir1()->viewport(), RowCenter(Dir1(), RowOf(Dir1(), "sub-30")));
    const auto seenAt = [](QAbstractItemView* list) {
        return list->visualRect(list->currentIndex()).y();
    };
    const int fileAt = seenAt(File1());
    const int folderAt = seenAt(Dir1());
    for (const char* name : {"0.mdl", "1.mdl"}) {
        Touch(name);
    }
    fs::create_directories(dir.Path() / "0");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Entries(File1()).contains("1.mdl") && Entries(Dir1()).contains("0"); }, 5000));
    EXPECT_EQ(File1()->Text(File1()->currentRow()), "m-30.mdl");
    EXPECT_EQ(seenAt(File1()), fileAt);
    EXPECT_EQ(Dir1()->currentItem()->text(), "sub-30");
    EXPECT_EQ(seenAt(Dir1()), folderAt);
}

// Watches of one folder are told apart: when one turns to another folder or
// ends, the other still tells of the first folder's changes.
TEST_F(Lists, WatchesOfOneFolderAreToldApart) {
    DirectoryWatch turning;
    QSignalSpy turningTold(&turning, &DirectoryWatch::Changed);
    auto staying = std::make_unique<DirectoryWatch>();
    QSignalSpy stayingTold(staying.get(), &DirectoryWatch::Changed);
    turning.Watch(dir.Path());
    staying->Watch(dir.Path());
    turning.Watch(dir.Path() / "alpha");

    fs::create_directories(dir.Path() / "made");
    EXPECT_TRUE(QTest::qWaitFor([&] { return stayingTold.count() == 1; }, 5000));
    EXPECT_EQ(turningTold.count(), 0);
    Touch("alpha/made.mdl");
    EXPECT_TRUE(QTest::qWaitFor([&] { return turningTold.count() == 1; }, 5000));
    EXPECT_EQ(stayingTold.count(), 1);

    staying->Watch(dir.Path() / "alpha");
    turning.Watch(dir.Path());
    staying.reset();
    fs::remove(dir.Path() / "made");
    EXPECT_TRUE(QTest::qWaitFor([&] { return turningTold.count() == 2; }, 5000));
}

}  // namespace
}  // namespace quilmo::test
