// ui/qt/: the window quilmo11 over the viewer core: its controls, lists, canvas
// and the ports to the desktop. Uses ui/ and the layers below, and Qt Widgets.
//
// ViewerWindow.h: the window quilmo11.
#pragma once

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QFont>
#include <QMargins>
#include <QWidget>

#include "ui/ViewerCore.h"
#include "ui/qt/WindowPorts.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quilmo {

class DirListBox;
class DriveListBox;
class FileListBox;
class HeldInput;
class PictureBox;
class StatusPort;

inline constexpr int WINDOW_WIDTH_TWIPS = 11010;
// The controls reach 9255 twips down; the inner area leaves 120 below them,
// as the canvas leaves 120 on the left.
inline constexpr int WINDOW_HEIGHT_TWIPS = 9375;
inline constexpr int WINDOW_LEFT_TWIPS = 90;
inline constexpr int WINDOW_TOP_TWIPS = 390;

// Where the screen cannot hold the window at its device pixel ratio, the
// window is laid out smaller, down to this ratio of its pixels to the
// screen's: below it the captions no longer read.
inline constexpr double SMALLEST_WINDOW_RATIO = 0.5;

// The window's bold sans-serif face at a size in points, in the pixels that
// size has at 96 dots per inch, so that captions fit their controls as the
// twips place them; in a window laid out at `factor` of its size, that many
// times as many pixels, rounded down, so that a caption that fits its
// control still does. Where "MS Sans Serif" is missing, a condensed DejaVu
// Sans takes its place, close to its width.
QFont ControlFont(double points, double factor = 1.0);

class ViewerWindow : public QWidget {
    Q_OBJECT

  public:
    explicit ViewerWindow(WindowServices services, QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // Opens a model file from outside (the command line, a drop): the drive,
    // directory and file lists move to its folder, and it is chosen as a click
    // on its name and loaded as a double-click does. A relative path starts at
    // the current directory. A folder moves the lists to it and chooses
    // nothing. Where the file's folder cannot be listed the lists stay, and
    // the load says why the file cannot be opened. Nothing while an operation
    // runs.
    void OpenFile(const std::string& path);

  protected:
    void closeEvent(QCloseEvent* event) override;
    // A file or folder dropped from a file manager is opened as by OpenFile;
    // the first, where several are dropped.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void CreateControls();
    void CreateLines();
    // Places every control, its font and the lines at `factor` of the size
    // the twips give, one factor for all of them.
    void LayOut(double factor);
    // The largest factor, 1 at most, at which the window and its frame fit
    // the screen's available area.
    double FittingFactor() const;
    // Lays the window out again where the screen or the frame has changed
    // so that another factor fits.
    void Refit();
    // Moves the window's frame to `corner`, or as near it as keeps the frame
    // inside the screen's available area.
    void MoveIntoScreen(QPoint corner);
    QMargins FrameMargins() const;
    int Pixels(int twips) const;
    QPoint PointAt(int x, int y) const;
    void SetTabOrder();
    void Connect();
    // Runs one of the core's operations, then shows the fields it wrote.
    void Run(const std::function<void()>& operation);
    void FollowDrive();
    void FollowDirectory();
    void ShowLoadProgress();

    template <typename T>
    T* Control(const char* name) const;

    WindowServices services_;
    std::vector<std::string> volumes_;
    QElapsedTimer liveClock_;
    unsigned polygonsSinceClock_ = 0;
    bool busy_ = false;        // an operation runs
    bool closeAsked_ = false;  // by the window manager, while one ran
    double factor_ = 1.0;      // of the window's size in twips
    bool followsScreen_ = false;

    PictureBox* picture1_ = nullptr;
    DriveListBox* drive1_ = nullptr;
    DirListBox* dir1_ = nullptr;
    FileListBox* file1_ = nullptr;
    QLineEdit* text1_ = nullptr;

    std::unique_ptr<StatusPort> status_;
    std::unique_ptr<BeepPort> beeper_;
    std::unique_ptr<MessageBoxPort> errors_;
    std::unique_ptr<LoadProgressPort> progress_;
    std::unique_ptr<HeldInput> held_;
    std::unique_ptr<ViewerCore> core_;
};

}  // namespace quilmo
