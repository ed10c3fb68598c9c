// The window quilmo11 under real mouse and key input: its controls, the tab
// order and focus, the three states, the buttons, the canvas's pixels, the
// message for a file that cannot be opened, the beeps and EXIT.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

#include <QCloseEvent>
#include <QCursor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include "WindowHarness.h"
#include "ui/qt/FieldLabel.h"
#include "ui/qt/LineControl.h"
#include "ui/qt/PictureBox.h"

namespace quilmo::test {
namespace {

const QRgb WHITE = qRgb(255, 255, 255);
const QRgb RED = qRgb(255, 0, 0);
const QRgb BLUE = qRgb(0, 0, 255);
const QRgb GREEN = qRgb(0, 255, 0);
const QRgb BLACK = qRgb(0, 0, 0);

// Two triangles after one point list. Their corners land on these pixels of
// Picture1 (twips / 15, rounded down): (1000, 0, 0) at x 3048, y 3548 twips,
// (0, 1000, 0) at 3548, 3048, (0, 0, 1000) at 3298, 3798, and the negated
// points mirrored about 3548.
ModelBuilder TwoTriangles() {
    ModelBuilder model;
    model
        .Points6(
            {{1000, 0, 0}, {0, 1000, 0}, {0, 0, 1000}, {-1000, 0, 0}, {0, -1000, 0}, {0, 0, -1000}},
            -4096)
        .Polygon({1, 2, 3})
        .Polygon({4, 5, 6});
    return model;
}
const QPoint FIRST[] = {{203, 236}, {236, 203}, {219, 253}};
const QPoint SECOND[] = {{269, 236}, {236, 269}, {253, 219}};

struct ControlRow {
    const char* name;
    const char* kind;
    const char* text;
    int left, top, width, height;  // twips
    double points;
    bool enabled;
};

// Every control of the window. The texts of Label4, Label14 and Label15 are
// those of the start-up step.
const ControlRow CONTROLS[] = {
    {"Command1", "button", "EXIT", 9840, 8400, 1095, 495, 12, true},
    {"Command2", "button", "Next Poly", 5760, 8400, 1455, 495, 12, false},
    {"Command3", "button", "Magnif >", 7560, 8400, 1215, 495, 12, true},
    {"Command4", "button", "Clear", 240, 8400, 975, 495, 12, true},
    {"Command5", "button", "Prev. Poly", 4080, 8400, 1455, 495, 12, false},
    {"Command6", "button", "< Show", 2520, 8400, 1215, 495, 12, false},
    {"Command7", "button", "R", 9360, 6960, 615, 495, 13.5, true},
    {"Command8", "button", "L", 7440, 6960, 615, 495, 13.5, true},
    {"Command9", "button", "U", 8400, 6360, 615, 495, 13.5, true},
    {"Command10", "button", "D", 8400, 7560, 615, 495, 13.5, true},
    {"Command11", "button", "RST CTR", 10200, 6840, 735, 735, 12, true},
    {"Label1", "label", "", 7800, 4800, 2775, 255, 8.25, true},
    {"Label2", "label", "", 1320, 240, 855, 375, 12, true},
    {"Label3", "label", "", 3840, 240, 855, 375, 12, true},
    {"Label4", "label", " 1", 9000, 8400, 615, 495, 18, true},
    {"Label5", "label", "No. Poly =", 120, 240, 1215, 375, 12, true},
    {"Label6", "label", "Addr. Poly =", 2400, 240, 1455, 375, 12, true},
    {"Label7", "label", "", 6360, 240, 855, 375, 12, true},
    {"Label8", "label", "Addr. Pts. =", 4920, 240, 1455, 375, 12, true},
    {"Label9", "label", "Poly #", 1440, 8880, 975, 375, 13.5, true},
    {"Label10", "label", "Color =", 7560, 5280, 975, 375, 12, true},
    {"Label11", "label", "", 8520, 5280, 2175, 375, 12, true},
    {"Label12", "label", "Color Addr. =", 7560, 5640, 1695, 375, 12, true},
    {"Label13", "label", "", 9240, 5640, 1455, 375, 12, true},
    {"Label14", "label", " 0", 8400, 6960, 855, 255, 12, true},
    {"Label15", "label", " 0", 8400, 7200, 855, 255, 12, true},
    {"Label16", "label", "X=", 8160, 6960, 255, 255, 12, true},
    {"Label17", "label", "Y=", 8160, 7200, 255, 255, 12, true},
    {"Label18", "label", "Move Center:", 7440, 6360, 855, 495, 9.75, true},
    {"Text1", "textbox", "", 1440, 8400, 855, 495, 12, true},
    {"Drive1", "drivelist", "/", 7800, 240, 2775, 315, 8.25, true},
    {"Dir1", "dirlist", "", 7800, 720, 2775, 1380, 8.25, true},
    {"File1", "filelist", "", 7800, 2280, 2775, 2400, 8.25, true},
    {"Picture1", "canvas", "", 120, 840, 7095, 7095, 0, false},
    // Lines, from one end to the other.
    {"Line1", "line", "", 10080, 6240, 7320, 6240, 0, true},
    {"Line2", "line", "", 7320, 8160, 7320, 6240, 0, true},
    {"Line3", "line", "", 10080, 6240, 10080, 8160, 0, true},
    {"Line4", "line", "", 7320, 8160, 10080, 8160, 0, true},
    {"Line5", "line", "", 7200, 4440, 7440, 4440, 0, true},
    {"Line6", "line", "", 3720, 7920, 3720, 8160, 0, true},
};

QString KindOf(QWidget* widget) {
    if (qobject_cast<LineControl*>(widget))
        return "line";
    if (qobject_cast<PictureBox*>(widget))
        return "canvas";
    if (qobject_cast<FileListBox*>(widget))
        return "filelist";
    if (qobject_cast<DirListBox*>(widget))
        return "dirlist";
    if (qobject_cast<DriveListBox*>(widget))
        return "drivelist";
    if (qobject_cast<QLineEdit*>(widget))
        return "textbox";
    if (qobject_cast<QPushButton*>(widget))
        return "button";
    if (qobject_cast<QLabel*>(widget))
        return "label";
    return "other";
}

QString TextOf(QWidget* widget) {
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* box = qobject_cast<QLineEdit*>(widget))
        return box->text();
    if (auto* drives = qobject_cast<QComboBox*>(widget))
        return drives->currentText();
    return QString();
}

class Window : public WindowHarness {
  protected:
    std::string modelPath;
    void SetUp() override { modelPath = dir.Write("a.mdl", TwoTriangles()); }

    void LoadByDoubleClick() {
        Open();
        DoubleClickFile("a.mdl");
        ASSERT_EQ(Text("Label2"), " 2");
    }
    bool NavigationEnabled() const {
        const bool next = Get("Command2")->isEnabled();
        EXPECT_EQ(Get("Command5")->isEnabled(), next);
        EXPECT_EQ(Get("Command6")->isEnabled(), next);
        return next;
    }
    void ExpectColorAt(const QImage& picture, const QPoint (&corners)[3], QRgb color) {
        for (const QPoint& corner : corners) {
            EXPECT_EQ(picture.pixel(corner), color) << corner.x() << "," << corner.y();
        }
    }
    // The colors that Picture1 shows.
    static std::set<QRgb> Colors(const QImage& picture) {
        std::set<QRgb> colors;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                colors.insert(picture.pixel(x, y));
            }
        }
        return colors;
    }
};

TEST_F(Window, EveryControlHasItsKindTextPlaceFontAndStartState) {
    Open();
    std::set<QString> expectedNames;
    for (const ControlRow& row : CONTROLS) {
        SCOPED_TRACE(row.name);
        expectedNames.insert(row.name);
        QWidget* control = Get(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(KindOf(control), row.kind);
        if (std::string(row.kind) == "line") {
            auto* line = static_cast<LineControl*>(control);
            EXPECT_EQ(line->From(), QPoint(row.left / 15, row.top / 15));
            EXPECT_EQ(line->To(), QPoint(row.width / 15, row.height / 15));
            // Both ends are the line's pixels, whichever way it runs.
            EXPECT_EQ(
                control->geometry(),
                QRect(QPoint(std::min(row.left, row.width), std::min(row.top, row.height)) / 15,
                      QPoint(std::max(row.left, row.width), std::max(row.top, row.height)) / 15));
            continue;
        }
        EXPECT_EQ(TextOf(control), row.text);
        EXPECT_EQ(control->geometry(),
                  QRect(row.left / 15, row.top / 15, row.width / 15, row.height / 15));
        EXPECT_EQ(control->isEnabled(), row.enabled);
        if (row.points > 0) {
            const QFont font = control->font();
            EXPECT_EQ(font.pixelSize(), std::lround(row.points * 4 / 3));
            EXPECT_TRUE(font.bold());
            EXPECT_FALSE(font.italic() || font.underline() || font.strikeOut());
            const QString family = QFontInfo(font).family();
            EXPECT_TRUE(family == "MS Sans Serif" || family == "DejaVu Sans")
                << family.toStdString();
        }
    }
    std::set<QString> names;
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        names.insert(child->objectName());
    }
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(names.size(), 40u);
}

TEST_F(Window, WindowHasItsCaptionSizeIconAndNoBoxes) {
    Open();
    EXPECT_EQ(window->objectName(), "quilmo11");
    EXPECT_EQ(window->windowTitle(), "QUILMO - MDL File Viewer version 1.1");
    // Every control fits: they reach 10935 by 9255 twips.
    EXPECT_EQ(window->size(), QSize(734, 625));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}

// Gray behind the controls, the lines in the window-text color, the canvas
// and the path field in the window color, the outlines on the canvas.
TEST_F(Window, WindowShowsItsColors) {
    LoadByDoubleClick();
    Click("Command2");
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(7260 / 15, 3000 / 15), qRgb(192, 192, 192));
    EXPECT_EQ(shot.pixel(9000 / 15, 6240 / 15), BLACK);     // Line1
    EXPECT_EQ(shot.pixel(3720 / 15, 8000 / 15), BLACK);     // Line6
    EXPECT_EQ(shot.pixel(7215 / 15 - 1, 840 / 15), WHITE);  // Picture1's top right
    EXPECT_EQ(shot.pixel(QPoint(8, 56) + FIRST[0]), BLUE);  // Picture1 stands at (8, 56)
    EXPECT_EQ(shot.pixel(QPoint(8, 56) + SECOND[0]), RED);
    EXPECT_EQ(shot.pixel(10500 / 15, 4920 / 15), WHITE);  // inside Label1
    EXPECT_NE(shot.pixel(7800 / 15, 4920 / 15), WHITE);   // Label1's border
    if (qEnvironmentVariableIsSet("QUILMO_SNAPSHOT_DIR")) {
        shot.save(qEnvironmentVariable("QUILMO_SNAPSHOT_DIR") + "/window.png");
    }
}

TEST_F(Window, StartsEmptyWithTheFocusOnTheFileList) {
    Open();
    for (const char* field :
         {"Label1", "Label2", "Label3", "Label7", "Label11", "Label13", "Text1"}) {
        EXPECT_EQ(Text(field), "") << field;
    }
    EXPECT_FALSE(NavigationEnabled());
    EXPECT_EQ(FocusName(), "File1");
    EXPECT_TRUE(File1()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(File1()->Folder(), dir.Path());
    EXPECT_EQ(Dir1()->Folder(), dir.Path());
    EXPECT_EQ(Colors(Picture()), std::set<QRgb>{WHITE});
    EXPECT_EQ(log.beeps, 0);
}

TEST_F(Window, TabVisitsTheEnabledControlsInOrder) {
    const QStringList atStart = {"Dir1",     "Drive1",    "Command4",  "Text1",
                                 "Command3", "Command1",  "Command7",  "Command8",
                                 "Command9", "Command10", "Command11", "File1"};
    const QStringList afterLoad = {"Dir1",     "Drive1",   "Command4",  "Text1",     "Command6",
                                   "Command5", "Command2", "Command3",  "Command1",  "Command7",
                                   "Command8", "Command9", "Command10", "Command11", "File1"};
    Open();
    QStringList visited;
    for (int i = 0; i < atStart.size(); ++i) {
        Key(Qt::Key_Tab);
        visited << FocusName();
    }
    EXPECT_EQ(visited, atStart);

    DoubleClickFile("a.mdl");
    ASSERT_TRUE(NavigationEnabled());
    ASSERT_EQ(FocusName(), "File1");
    visited.clear();
    for (int i = 0; i < afterLoad.size(); ++i) {
        Key(Qt::Key_Tab);
        visited << FocusName();
    }
    EXPECT_EQ(visited, afterLoad);
}

TEST_F(Window, ClickChoosesAFileAndResetsTheView) {
    LoadByDoubleClick();
    Click("Command2");  // a recall fills Text1 and the color fields
    ASSERT_EQ(Text("Label11"), "Black");
    const QString colorAddress = Text("Label13");
    ASSERT_NE(colorAddress, "");
    Click("Command3");  // magnification 2

    ClickFile("a.mdl");
    EXPECT_EQ(Text("Label1"), PathOf("a.mdl"));
    for (const char* field : {"Label2", "Label3", "Label7", "Label11", "Text1"}) {
        EXPECT_EQ(Text(field), "") << field;
    }
    EXPECT_EQ(Text("Label13"), colorAddress);
    EXPECT_EQ(Text("Label4"), " 2");
    EXPECT_FALSE(NavigationEnabled());
    EXPECT_EQ(Colors(Picture()), std::set<QRgb>{WHITE});
}

TEST_F(Window, DoubleClickLoadsDrawsInRedBeepsAndEnablesNavigation) {
    Open();
    DoubleClickFile("a.mdl");
    EXPECT_EQ(Text("Label1"), PathOf("a.mdl"));
    EXPECT_EQ(Text("Label2"), " 2");
    EXPECT_EQ(Text("Label11"), "Black");
    EXPECT_TRUE(NavigationEnabled());
    EXPECT_EQ(log.beeps, 50);
    const QImage picture = Picture();
    ExpectColorAt(picture, FIRST, RED);
    ExpectColorAt(picture, SECOND, RED);
    EXPECT_EQ(Colors(picture), (std::set<QRgb>{WHITE, RED}));  // no smoothing
}

TEST_F(Window, RecallsDrawTheirHighlightOverThePicture) {
    LoadByDoubleClick();
    Click("Command2");  // "Next Poly": polygon 1 in blue over the red picture
    EXPECT_EQ(Text("Label2"), " 1");
    EXPECT_EQ(log.beeps, 100);
    QImage picture = Picture();
    ExpectColorAt(picture, FIRST, BLUE);
    ExpectColorAt(picture, SECOND, RED);

    Click("Command5");  // "Prev. Poly" from 1: the last polygon, in green
    EXPECT_EQ(Text("Label2"), " 2");
    picture = Picture();
    ExpectColorAt(picture, FIRST, BLUE);
    ExpectColorAt(picture, SECOND, GREEN);

    ClickAt(Get("Text1"), Get("Text1")->rect().center());
    Letter('1');
    Click("Command6");  // "< Show" polygon 1, in black
    EXPECT_EQ(Text("Label2"), " 1");
    EXPECT_EQ(Text("Text1"), "1");
    ExpectColorAt(Picture(), FIRST, BLACK);
}

TEST_F(Window, ClearBlanksTheCanvasAndKeepsTheIndex) {
    LoadByDoubleClick();
    Click("Command2");
    Click("Command4");
    for (const char* field : {"Label2", "Label3", "Label7", "Label11", "Text1"}) {
        EXPECT_EQ(Text(field), "") << field;
    }
    EXPECT_EQ(Text("Label1"), PathOf("a.mdl"));
    EXPECT_NE(Text("Label13"), "");
    EXPECT_TRUE(NavigationEnabled());
    EXPECT_EQ(Colors(Picture()), std::set<QRgb>{WHITE});

    Click("Command2");  // starts again at polygon 1, alone on the blank canvas
    EXPECT_EQ(Text("Label2"), " 1");
    const QImage picture = Picture();
    ExpectColorAt(picture, FIRST, BLUE);
    ExpectColorAt(picture, SECOND, WHITE);
}

TEST_F(Window, ViewButtonsChangeTheirFieldsAndNotThePicture) {
    const struct {
        const char* button;
        const char* field;
        const char* text;
    } presses[] = {
        {"Command3", "Label4", " 2"},     {"Command7", "Label14", "1000"},
        {"Command7", "Label14", "2000"},  {"Command8", "Label14", "1000"},
        {"Command9", "Label15", "-1000"}, {"Command10", "Label15", "0"},
        {"Command10", "Label15", "1000"}, {"Command11", "Label14", " 0"},
    };
    LoadByDoubleClick();
    const QImage before = Picture();
    for (const auto& press : presses) {
        Click(press.button);
        EXPECT_EQ(Text(press.field), press.text) << press.button;
    }
    EXPECT_EQ(Text("Label15"), " 0");
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(log.beeps, 50);
}

TEST_F(Window, EnterLoadsThePathFieldsFileAndOtherKeysDoNot) {
    ModelBuilder other;
    other.Points6({{0, 0, 0}}, -4096).Polygon({1});
    dir.Write("b.mdl", other);
    const struct {
        const char* name;
        Qt::Key key;
        char letter;
        const char* chosen;  // the file in the path field afterwards
    } keys[] = {
        {"space", Qt::Key_Space, 0, "a.mdl"},      {"escape", Qt::Key_Escape, 0, "a.mdl"},
        {"up at the top", Qt::Key_Up, 0, "a.mdl"}, {"down", Qt::Key_Down, 0, "b.mdl"},
        {"letter", Qt::Key_unknown, 'b', "b.mdl"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        Open();
        ClickFile("a.mdl");
        if (k.letter != 0) {
            Letter(k.letter);
        } else {
            Key(k.key);
        }
        EXPECT_EQ(Text("Label1"), PathOf(k.chosen));
        EXPECT_EQ(log.beeps, 0);
        EXPECT_FALSE(NavigationEnabled());

        Key(Qt::Key_Return);
        EXPECT_EQ(log.beeps, 50);
        EXPECT_TRUE(NavigationEnabled());
        EXPECT_EQ(Text("Label2"), std::string(k.chosen) == "a.mdl" ? " 2" : " 1");
        log = DesktopLog{};
    }
}

TEST_F(Window, EnterAfterChangingDirectoryLoadsTheEarlierFile) {
    std::filesystem::create_directory(dir.Path() / "sub");
    ModelBuilder other;
    other.Points6({{0, 0, 0}}, -4096).Polygon({1});
    dir.Write("sub/other.mdl", other);
    Open();
    ClickFile("a.mdl");
    DoubleClickDirectory("sub");
    ASSERT_EQ(File1()->count(), 1);
    ASSERT_EQ(File1()->Text(0), "other.mdl");
    Key(Qt::Key_Backtab);
    ASSERT_EQ(FocusName(), "File1");
    Key(Qt::Key_Enter);
    EXPECT_EQ(Text("Label1"), PathOf("a.mdl"));
    EXPECT_EQ(Text("Label2"), " 2");
}

TEST_F(Window, FileThatCannotBeOpenedShowsAMessageAndChangesNothing) {
    // Enter before any file is chosen: the path field is empty.
    Open();
    Key(Qt::Key_Return);
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_EQ(log.beeps, 0);
    EXPECT_FALSE(NavigationEnabled());

    // A load of a file removed after it was chosen.
    ClickFile("a.mdl");
    std::filesystem::remove(modelPath);
    Key(Qt::Key_Return);
    ASSERT_EQ(log.errors.size(), 2);
    EXPECT_TRUE(log.errors[1].contains(PathOf("a.mdl"))) << log.errors[1].toStdString();
    EXPECT_GT(log.errors[1].size(), PathOf("a.mdl").size() + 16);  // the reason follows
    EXPECT_EQ(Text("Label2"), "");
    EXPECT_FALSE(NavigationEnabled());
    EXPECT_EQ(log.beeps, 0);
}

// A load past the polygon limit ends as every load does, then says so in a
// message box, which opens over the final fields with the busy cursor gone;
// the polygons it entered recall as usual.
TEST_F(Window, LoadPastThePolygonLimitShowsAMessageAfterItEnds) {
    polygonLimit = 1;
    onBeep = [this] { EXPECT_TRUE(log.errors.empty()) << "the message comes after the beeps"; };
    QStringList shownAtMessage;
    bool busyAtMessage = true;
    onError = [&] {
        for (const char* name : {"Label2", "Label11", "Label13"}) {
            shownAtMessage << Get<QLabel>(name)->text();
        }
        busyAtMessage = QGuiApplication::overrideCursor() != nullptr;
    };
    Open();
    DoubleClickFile("a.mdl");
    onBeep = nullptr;
    onError = nullptr;
    EXPECT_EQ(shownAtMessage, (QStringList{" 1", "Black", " 44"}));
    EXPECT_FALSE(busyAtMessage);
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_EQ(log.errors[0],
              "\"" + PathOf("a.mdl") +
                  "\": more polygons than the viewer can index; the first 1 are shown");
    EXPECT_EQ(Text("Label2"), " 1");
    EXPECT_EQ(log.beeps, 50);
    EXPECT_TRUE(NavigationEnabled());
    Click("Command2");
    EXPECT_EQ(Text("Label2"), " 1");
    EXPECT_EQ(log.errors.size(), 1);
}

TEST_F(Window, RecallOfARemovedFileShowsAMessageAndKeepsThePicture) {
    LoadByDoubleClick();
    const QImage before = Picture();
    std::filesystem::remove(modelPath);
    Click("Command2");
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains(PathOf("a.mdl")));
    EXPECT_EQ(Text("Label2"), " 2");
    EXPECT_TRUE(NavigationEnabled());
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(log.beeps, 50);
}

TEST_F(Window, LoadThatFindsNoPolygonStillEnablesNavigation) {
    ModelBuilder none;
    none.Points6({{1, 2, 3}}, -4096).Zeros(40);
    dir.Write("none.mdl", none);
    LoadByDoubleClick();
    DoubleClickFile("none.mdl");
    EXPECT_EQ(Text("Label2"), "");
    EXPECT_EQ(log.beeps, 100);
    EXPECT_TRUE(NavigationEnabled());
    EXPECT_EQ(Colors(Picture()), std::set<QRgb>{WHITE});
}

// No button is the default or the cancel button; Enter presses only the
// button that has the focus.
TEST_F(Window, EnterAndEscapeTriggerNoButtonFromElsewhere) {
    LoadByDoubleClick();
    ClickAt(Get("Text1"), Get("Text1")->rect().center());
    Letter('2');
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Text("Label2"), " 2");
    EXPECT_EQ(Text("Text1"), "2");
    EXPECT_EQ(log.beeps, 50);

    Click("Command3");
    ASSERT_EQ(FocusName(), "Command3");
    Key(Qt::Key_Escape);
    EXPECT_EQ(Text("Label4"), " 2");
    Key(Qt::Key_Return);
    EXPECT_EQ(Text("Label4"), " 3");
    EXPECT_EQ(log.beeps, 50);
    EXPECT_EQ(log.quits, 0);
}

TEST_F(Window, ExitQuitsAtOnce) {
    Open();
    EXPECT_EQ(log.quits, 0);
    Click("Command1");
    EXPECT_EQ(log.quits, 1);
}

TEST_F(Window, CanvasTakesNoClickAndNoFocus) {
    LoadByDoubleClick();
    const QImage before = Picture();
    Click("Picture1");
    DoubleClickAt(Get("Picture1"), QPoint(10, 10));
    EXPECT_EQ(FocusName(), "File1");
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(log.beeps, 50);
}

TEST_F(Window, PictureKeepsItsOutlinesWhenRepainted) {
    LoadByDoubleClick();
    window->hide();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Get("Picture1")->repaint();
    ExpectColorAt(Picture(), FIRST, RED);
}

// During a load the canvas and the count are painted as it goes, and what the
// window system asks meanwhile is done before the load ends: a control that
// asks to be repainted is painted, with the cursor showing busy, and a close
// asked for during a load too short to look at it ends the viewer once the
// load has ended.
TEST_F(Window, LoadRepaintsTheWindowAsItGoesAndClosesAfterIt) {
    struct Watch : QObject {
        QObject* picture = nullptr;
        QWidget* other = nullptr;  // asked to repaint during the load
        QWidget* window = nullptr;
        const DesktopLog* log = nullptr;
        bool counting = false;
        int picturePaints = 0;
        int labelPaints = 0;
        int otherPaintsInLoad = 0;
        bool asked = false;
        bool busyWhenAsked = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Paint || !counting) {
                return false;
            }
            if (watched == other) {
                otherPaintsInLoad += log->beeps == 0 ? 1 : 0;
            } else {
                ++(watched == picture ? picturePaints : labelPaints);
            }
            if (!asked) {
                asked = true;
                // Reaches the window only through its event queue.
                QTimer::singleShot(0, this, [this] {
                    const QCursor* cursor = QGuiApplication::overrideCursor();
                    busyWhenAsked = cursor != nullptr && cursor->shape() == Qt::BusyCursor;
                    other->update();
                    QCoreApplication::postEvent(window, new QCloseEvent);
                });
            }
            return false;
        }
    } watch;
    int picturePaintsAtEnd = -1;
    int labelPaintsAtEnd = -1;
    int quitsAtEnd = -1;
    onBeep = [&] {
        if (watch.counting) {
            watch.counting = false;
            picturePaintsAtEnd = watch.picturePaints;
            labelPaintsAtEnd = watch.labelPaints;
            quitsAtEnd = log.quits;
        }
    };
    liveRepaintInterval = std::chrono::milliseconds(0);  // a paint for every polygon
    liveClockPolygons = 1;
    Open();
    ClickFile("a.mdl");
    watch.picture = Get("Picture1");
    watch.other = Get("Command4");
    watch.window = window.get();
    watch.log = &log;
    for (const char* name : {"Picture1", "Label2", "Command4"}) {
        Get(name)->installEventFilter(&watch);
    }
    QCoreApplication::processEvents();  // no paint from before the load is left

    watch.counting = true;
    Key(Qt::Key_Return);
    EXPECT_EQ(Text("Label2"), " 2");
    EXPECT_EQ(picturePaintsAtEnd, 2);
    EXPECT_EQ(labelPaintsAtEnd, 2);
    EXPECT_GE(watch.otherPaintsInLoad, 1);
    EXPECT_TRUE(watch.busyWhenAsked);
    EXPECT_EQ(quitsAtEnd, 0);
    EXPECT_EQ(log.quits, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A file whose load, with a paint at every polygon, lasts long enough for
// input to come during it.
ModelBuilder LongModel() {
    ModelBuilder model;
    for (int k = 0; k < 2000; ++k) {
        model.Points6({{1000, 0, 0}, {0, 1000, 0}, {0, 0, 1000}}, -4096).Polygon({1, 2, 3});
    }
    return model;
}

// Runs `action` at the first paint of the widget it watches, during a load.
struct AtFirstPaint : QObject {
    std::function<void()> action;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && action) {
            std::exchange(action, nullptr)();
        }
        return false;
    }
};

class LongLoad : public Window {
  protected:
    // Opens the window with a long load's file chosen, `watcher` at the
    // first paint of the canvas during the load, and a paint at every polygon.
    void ChooseLongModel(AtFirstPaint& watcher) {
        LongModel().WriteTo(dir.Path() / "long.mdl");
        liveRepaintInterval = std::chrono::milliseconds(0);
        liveClockPolygons = 1;
        Open();
        ClickFile("long.mdl");
        QCoreApplication::processEvents();
        Get("Picture1")->installEventFilter(&watcher);
    }
};

// What comes during a long load and ends it where it is, and the viewer: a
// close asked for, or a click on EXIT. No beep, no color shown, the
// navigation buttons still off.
TEST_F(LongLoad, CloseOrExitDuringItEndsItThere) {
    const struct {
        const char* name;
        std::function<void()> end;
    } ends[] = {
        {"a close", [this] { QCoreApplication::postEvent(window.get(), new QCloseEvent); }},
        {"EXIT", [this] { Click("Command1"); }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        window.reset();
        log = {};
        bool came = false;
        AtFirstPaint ender;
        ender.action = [&] {
            came = true;
            e.end();
        };
        ChooseLongModel(ender);

        Key(Qt::Key_Return);
        EXPECT_TRUE(came);
        EXPECT_EQ(log.quits, 1);
        EXPECT_EQ(log.beeps, 0);
        const int shown = Text("Label2").trimmed().toInt();
        EXPECT_GT(shown, 0);
        EXPECT_LT(shown, 2000);
        EXPECT_EQ(Text("Label11"), "");
        EXPECT_FALSE(Get("Command2")->isEnabled());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// Clicks and keys that come during a load wait for it and are handled after
// it, in order.
TEST_F(LongLoad, InputDuringItWaitsForIt) {
    AtFirstPaint during;
    QString magnificationAtBeep;
    onBeep = [&] {
        if (magnificationAtBeep.isEmpty()) {
            magnificationAtBeep = Text("Label4");
        }
    };
    during.action = [&] {
        Click("Command3");  // "Magnif >" twice, then Tab
        Click("Command3");
        Key(Qt::Key_Tab);
    };
    ChooseLongModel(during);
    Key(Qt::Key_Return);
    onBeep = nullptr;
    EXPECT_EQ(log.beeps, 50);
    EXPECT_EQ(magnificationAtBeep, " 1") << "the clicks waited for the load";
    EXPECT_EQ(Text("Label4"), " 3");
    EXPECT_EQ(FocusName(), "Command1") << "the click gave the focus, then Tab moved it";
    EXPECT_EQ(log.quits, 0);
}

// The darkest rows of text, as a reader sees them: the lowest row of
// `rect` (window pixels) in which some pixel is nearly black.
int InkBottom(const QImage& shot, QRect rect) {
    for (int y = rect.bottom(); y >= rect.top(); --y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (qGray(shot.pixel(x, y)) < 96) {
                return y;
            }
        }
    }
    return -1;
}

// What the field's tooltip shows once the mouse rests on it, after the one
// shown before, if any, has gone.
QString TooltipOf(QWidget* field) {
    QToolTip::hideText();
    static_cast<void>(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    const QPoint at = field->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, field->mapToGlobal(at));
    QApplication::sendEvent(field, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// A number too wide for its field is drawn narrower, then smaller, down to
// 80 % of the field's size, on the baseline of the caption beside it; one
// that even so does not fit shows "…" and its end, and the whole number in
// a tooltip. The field's text and place stay as they are.
TEST_F(Window, FieldsShowLongNumbersReadablyOnTheCaptionsBaseline) {
    const struct {
        const char* field;
        const char* caption;  // on the field's row, with no letter below the baseline
        const char* text;
        const char* cutTo;  // what the field shows after "…"; none for the whole number
    } cases[] = {
        {"Label7", "Label8", " 28", nullptr},           {"Label7", "Label8", " 32413349", nullptr},
        {"Label7", "Label8", " 2147483776", "3776"},    {"Label3", "Label8", "-4294967338", "7338"},
        {"Label13", "Label12", " 2147483776", nullptr},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* field = Get<FieldLabel>(c.field);
        const QRect place = field->geometry();
        field->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(field->geometry(), place);

        const QString shown = field->ShownText();
        const QFont font = field->ShownFont();
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(shown), field->contentsRect().width());
        EXPECT_GE(font.pixelSize(), std::ceil(0.8 * field->font().pixelSize()));
        if (c.cutTo == nullptr) {
            EXPECT_EQ(shown.trimmed(), QString::fromLatin1(c.text).trimmed());
            EXPECT_EQ(TooltipOf(field), "");
        } else {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("…"))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QLatin1String(c.cutTo))) << shown.toStdString();
            EXPECT_EQ(TooltipOf(field), c.text);
        }

        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int baseline = InkBottom(shot, Get(c.caption)->geometry());
        ASSERT_GT(baseline, 0);
        EXPECT_EQ(InkBottom(shot, place), baseline);
    }
}

// The path field shows the end of a long path, so that the file name shows,
// and the whole path in a tooltip.
TEST_F(Window, PathFieldShowsTheEndOfALongPath) {
    startDirectory = (dir.Path() / std::string(100, 'a') / std::string(100, 'b')).string();
    std::filesystem::create_directories(startDirectory);
    TwoTriangles().WriteTo(startDirectory + "/house.mdl");
    Open();
    ClickFile("house.mdl");
    auto* path = Get<FieldLabel>("Label1");
    EXPECT_EQ(path->text().toStdString(), startDirectory + "/house.mdl");
    EXPECT_TRUE(path->ShownText().startsWith(QStringLiteral("…")))
        << path->ShownText().toStdString();
    EXPECT_TRUE(path->ShownText().endsWith(QStringLiteral("/house.mdl")));
    EXPECT_LE(QFontMetrics(path->ShownFont()).horizontalAdvance(path->ShownText()),
              path->contentsRect().width());
    EXPECT_EQ(TooltipOf(path), path->text());

    ClickFile("house.mdl");  // a short path shows whole, with no tooltip
    startDirectory = dir.Path().string();
    Open();
    ClickFile("a.mdl");
    EXPECT_EQ(Get<FieldLabel>("Label1")->ShownText(), PathOf("a.mdl"));
    EXPECT_EQ(TooltipOf(Get("Label1")), "");
}

// "Poly #" shows the start of a number too wide for it, never its end, which
// would read as another polygon's number: once the user has typed it and
// clicked "< Show", and when the viewer writes one while the user is
// elsewhere.
TEST_F(Window, NumberBoxShowsTheStartOfALongNumber) {
    ModelBuilder none;
    none.Points6({{1, 2, 3}}, -4096).Zeros(40);
    dir.Write("none.mdl", none);
    Open();
    DoubleClickFile("none.mdl");  // "< Show" then has no polygon to show
    ASSERT_TRUE(NavigationEnabled());
    auto* box = Get<QLineEdit>("Text1");
    const auto expectStartShown = [box] {
        ASSERT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->width());
        EXPECT_EQ(box->cursorPosition(), 0);
        box->repaint();
        EXPECT_LT(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), box->width() / 4);
    };

    ClickAt(box, box->rect().center());
    for (char digit : std::string("67108864")) {
        Letter(digit);
    }
    ASSERT_EQ(box->cursorPosition(), 8);
    Click("Command6");
    EXPECT_EQ(Text("Text1"), "67108864");
    expectStartShown();

    // As the viewer writes the number that "< Show" showed, the same text
    // again, or that of a recalled polygon.
    ASSERT_EQ(FocusName(), "Command6");
    for (const char* written : {"67108864", "12345678"}) {
        SCOPED_TRACE(written);
        box->setText(QString::fromLatin1(written));
        expectStartShown();
    }
}

// The six lines lie beneath the controls: Line5 and Line6 stop at the
// canvas's edge, and the four around the center controls meet at every
// corner, at every device pixel ratio (this runs at 1, 1.25, 1.5 and 2).
TEST_F(Window, LinesStopAtTheCanvasAndMeetAtTheCorners) {
    Open();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double ratio = window->devicePixelRatioF();
    ASSERT_EQ(shot.width(), std::lround(window->width() * ratio));
    // The first and last of the screen's pixels that lie wholly within the
    // window's pixel x (or y); at a ratio of 1 or more there is at least one.
    const auto first = [ratio](int x) { return static_cast<int>(std::ceil(x * ratio)); };
    const auto last = [ratio](int x) { return static_cast<int>(std::floor((x + 1) * ratio)) - 1; };
    const auto isLine = [&](int x, int y) { return shot.pixel(x, y) == BLACK; };
    const QRect canvas = Get("Picture1")->geometry();

    // Line5 runs right from inside the canvas's edge, Line6 down from it.
    const QPoint line5 = Get<LineControl>("Line5")->From();
    const QPoint line6 = Get<LineControl>("Line6")->From();
    ASSERT_TRUE(canvas.contains(line5) && canvas.contains(line6));
    for (int y = first(line5.y()); y <= last(line5.y()); ++y) {
        for (int x = first(canvas.left()); x <= last(canvas.right()); ++x) {
            ASSERT_FALSE(isLine(x, y)) << "Line5 in the canvas at " << x << "," << y;
        }
        EXPECT_TRUE(isLine(first(canvas.right() + 1), y)) << "Line5 leaves a gap at row " << y;
    }
    for (int x = first(line6.x()); x <= last(line6.x()); ++x) {
        for (int y = first(canvas.top()); y <= last(canvas.bottom()); ++y) {
            ASSERT_FALSE(isLine(x, y)) << "Line6 in the canvas at " << x << "," << y;
        }
        EXPECT_TRUE(isLine(x, first(canvas.bottom() + 1))) << "Line6 leaves a gap at column " << x;
    }

    // Each end of the frame's lines is a corner, drawn whole.
    for (const char* name : {"Line1", "Line2", "Line3", "Line4"}) {
        const auto* line = Get<LineControl>(name);
        for (QPoint end : {line->From(), line->To()}) {
            for (int y = first(end.y()); y <= last(end.y()); ++y) {
                for (int x = first(end.x()); x <= last(end.x()); ++x) {
                    EXPECT_TRUE(isLine(x, y)) << name << " corner at " << x << "," << y;
                }
            }
        }
    }
}

// The path field's box is closed at every device pixel ratio wherever the
// field lies, as a window laid out smaller places it anywhere (this runs at
// 1, 1.25, 1.5 and 2): each of its edges shows among the screen's pixels
// that the edge's window pixel covers.
TEST_F(Window, PathFieldsBoxIsClosedWhereverItLies) {
    Open();
    auto* path = Get<FieldLabel>("Label1");
    const QRect home = path->geometry();
    const double ratio = path->devicePixelRatioF();
    const auto dark = [](const QImage& shot, int x, int y) { return qGray(shot.pixel(x, y)) < 64; };
    for (int shift = 0; shift < 4; ++shift) {
        for (int narrower = 0; narrower < 4; ++narrower) {
            const QRect place = home.adjusted(-shift, -shift, -shift - narrower, -shift - narrower);
            SCOPED_TRACE(::testing::Message() << place.x() << "," << place.y() << " "
                                              << place.width() << "x" << place.height());
            path->setGeometry(place);
            const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Whether some screen pixel of window column x (or row y) is dark.
            const auto column = [&](int x, int y) {
                for (int device = static_cast<int>(std::floor(x * ratio));
                     device < static_cast<int>(std::ceil((x + 1) * ratio)); ++device) {
                    if (dark(shot, device, static_cast<int>(y * ratio))) {
                        return true;
                    }
                }
                return false;
            };
            const auto row = [&](int x, int y) {
                for (int device = static_cast<int>(std::floor(y * ratio));
                     device < static_cast<int>(std::ceil((y + 1) * ratio)); ++device) {
                    if (dark(shot, static_cast<int>(x * ratio), device)) {
                        return true;
                    }
                }
                return false;
            };
            const QPoint middle = place.center();
            EXPECT_TRUE(column(place.left(), middle.y())) << "left edge";
            EXPECT_TRUE(column(place.right(), middle.y())) << "right edge";
            EXPECT_TRUE(row(middle.x(), place.top())) << "top edge";
            EXPECT_TRUE(row(middle.x(), place.bottom())) << "bottom edge";
        }
    }
}

// The twips of a control from its row, its right and bottom edges past its
// last pixel; a line's row holds its two ends.
QRect TwipsOf(const ControlRow& row) {
    if (std::string(row.kind) == "line") {
        return QRect(
            QPoint(std::min(row.left, row.width), std::min(row.top, row.height)),
            QPoint(std::max(row.left, row.width), std::max(row.top, row.height)) + QPoint(14, 14));
    }
    return QRect(row.left, row.top, row.width, row.height);
}

// The order of two edges: -1, 0 or 1.
int Order(int a, int b) {
    return (a > b) - (a < b);
}

// On a screen whose available area cannot hold the window, it is laid out at
// the largest size that fits, down to half a pixel of the screen for each of
// the window's: every control, its font and the canvas scaled by one factor,
// in the same order, the load's picture scaled down to the canvas. This runs
// on offscreen screens of 1366 x 768 at 1.25, 1024 x 600, and 320 x 240,
// which holds even the smallest window only in part.
class SmallScreen : public Window {};

TEST_F(SmallScreen, WholeWindowShowsAtTheLargestSizeThatFits) {
    LoadByDoubleClick();
    const QScreen* screen = window->screen();
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize frameSize = frame.size() - window->size();
    const double ratio = screen->devicePixelRatio();
    const double fit = std::min(static_cast<double>(area.width() - frameSize.width()) / 734,
                                static_cast<double>(area.height() - frameSize.height()) / 625);
    ASSERT_LT(fit, 1.0) << "the screen holds the whole window";
    const double factor = std::max(fit, 0.5 / ratio);
    EXPECT_NEAR(window->width(), 734 * factor, 0.5);
    EXPECT_NEAR(window->height(), 625 * factor, 0.5);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    if (fit >= 0.5 / ratio) {
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
    } else {
        EXPECT_EQ(frame.topLeft(), area.topLeft());
    }

    std::vector<QRect> shown;
    for (const ControlRow& row : CONTROLS) {
        SCOPED_TRACE(row.name);
        QWidget* control = Get(row.name);
        const QRect twips = TwipsOf(row);
        const QRect place = control->geometry();
        EXPECT_NEAR(place.left(), twips.left() * factor / 15, 0.5);
        EXPECT_NEAR(place.top(), twips.top() * factor / 15, 0.5);
        EXPECT_NEAR(place.right() + 1, (twips.right() + 1) * factor / 15,
                    0.5 + (row.kind == std::string("line")));
        EXPECT_NEAR(place.bottom() + 1, (twips.bottom() + 1) * factor / 15,
                    0.5 + (row.kind == std::string("line")));
        EXPECT_TRUE(window->rect().contains(place));
        if (row.points > 0) {
            EXPECT_NEAR(control->font().pixelSize(), row.points * 4 / 3 * factor - 0.5, 0.5);
        }
        shown.push_back(place);
    }
    // Every edge of every control keeps its side of every other's.
    for (std::size_t a = 0; a < shown.size(); ++a) {
        for (std::size_t b = 0; b < shown.size(); ++b) {
            const QRect ta = TwipsOf(CONTROLS[a]);
            const QRect tb = TwipsOf(CONTROLS[b]);
            const auto keeps = [](int full, int now) {
                return full == 0 || now == 0 || now == full;
            };
            EXPECT_TRUE(
                keeps(Order(ta.left(), tb.right() + 1),
                      Order(shown[a].left(), shown[b].right() + 1)) &&
                keeps(Order(ta.top(), tb.bottom() + 1),
                      Order(shown[a].top(), shown[b].bottom() + 1)) &&
                keeps(Order(ta.left(), tb.left()), Order(shown[a].left(), shown[b].left())) &&
                keeps(Order(ta.top(), tb.top()), Order(shown[a].top(), shown[b].top())))
                << CONTROLS[a].name << " and " << CONTROLS[b].name;
        }
    }

    // The two red triangles, their corners where the canvas's scale puts them.
    const QImage picture = Picture();
    const double shrink = static_cast<double>(picture.width()) / (473 * ratio);
    EXPECT_NEAR(shrink, factor, 2.0 / 473);
    for (const QPoint& corner : {FIRST[0], FIRST[1], FIRST[2], SECOND[0], SECOND[1], SECOND[2]}) {
        const QPoint at(static_cast<int>((corner.x() + 0.5) * ratio * shrink),
                        static_cast<int>((corner.y() + 0.5) * ratio * shrink));
        int reddest = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb pixel = picture.pixel(at + QPoint(dx, dy));
                reddest = std::max(reddest, qRed(pixel) - qGreen(pixel));
            }
        }
        EXPECT_GT(reddest, 64) << corner.x() << "," << corner.y();
    }
}

}  // namespace
}  // namespace quilmo::test
