#include "ui/qt/ViewerWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QWindow>

#include "ui/qt/CommandButton.h"
#include "ui/qt/DirListBox.h"
#include "ui/qt/DriveListBox.h"
#include "ui/qt/FieldLabel.h"
#include "ui/qt/FileListBox.h"
#include "ui/qt/HeldInput.h"
#include "ui/qt/LineControl.h"
#include "ui/qt/PictureBox.h"
#include "ui/qt/StatusPort.h"
#include "ui/qt/TextBox.h"
#include "ui/qt/Volumes.h"

namespace quilmo {

namespace {

const QColor LIGHT_GRAY(192, 192, 192);

enum class Kind { Button, Label, TextBox, DriveList, DirList, FileList, Canvas };

// What a control looks like apart from its kind, text, place and font.
enum Look : unsigned {
    PLAIN = 0,
    WINDOW_COLOR_BACKGROUND = 1,  // buttons and the canvas
    PATH_FIELD = 2,               // single-line border, window color, window-text color
    GRAY_BACKGROUND = 4,          // light gray (192, 192, 192)
    BLACK_TEXT = 8,
    DISABLED = 16,
    CAPTION = 32,  // a label of fixed text, which breaks onto further lines where needed
};

struct ControlSpec {
    const char* Name;
    Kind Type;
    const char* Text;
    int Left, Top, Width, Height;  // twips
    double Points;                 // 0 for no text
    int Tab;
    unsigned Looks;
};

// The forty controls less the six lines, with their places in twips.
constexpr ControlSpec CONTROLS[] = {
    {"Command1", Kind::Button, "EXIT", 9840, 8400, 1095, 495, 12, 9, WINDOW_COLOR_BACKGROUND},
    {"Command2", Kind::Button, "Next Poly", 5760, 8400, 1455, 495, 12, 7, DISABLED},
    {"Command3", Kind::Button, "Magnif >", 7560, 8400, 1215, 495, 12, 8, PLAIN},
    {"Command4", Kind::Button, "Clear", 240, 8400, 975, 495, 12, 3, PLAIN},
    {"Command5", Kind::Button, "Prev. Poly", 4080, 8400, 1455, 495, 12, 6, DISABLED},
    {"Command6", Kind::Button, "< Show", 2520, 8400, 1215, 495, 12, 5, DISABLED},
    {"Command7", Kind::Button, "R", 9360, 6960, 615, 495, 13.5, 24, WINDOW_COLOR_BACKGROUND},
    {"Command8", Kind::Button, "L", 7440, 6960, 615, 495, 13.5, 25, WINDOW_COLOR_BACKGROUND},
    {"Command9", Kind::Button, "U", 8400, 6360, 615, 495, 13.5, 28, WINDOW_COLOR_BACKGROUND},
    {"Command10", Kind::Button, "D", 8400, 7560, 615, 495, 13.5, 29, WINDOW_COLOR_BACKGROUND},
    {"Command11", Kind::Button, "RST CTR", 10200, 6840, 735, 735, 12, 33, WINDOW_COLOR_BACKGROUND},
    {"Label1", Kind::Label, "", 7800, 4800, 2775, 255, 8.25, 11, PATH_FIELD},
    {"Label2", Kind::Label, "", 1320, 240, 855, 375, 12, 12, PLAIN},
    {"Label3", Kind::Label, "", 3840, 240, 855, 375, 12, 13, PLAIN},
    {"Label4", Kind::Label, "", 9000, 8400, 615, 495, 18, 14, PLAIN},
    {"Label5", Kind::Label, FieldCaption(Field::Label2).data(), 120, 240, 1215, 375, 12, 15,
     CAPTION},
    {"Label6", Kind::Label, FieldCaption(Field::Label3).data(), 2400, 240, 1455, 375, 12, 16,
     CAPTION},
    {"Label7", Kind::Label, "", 6360, 240, 855, 375, 12, 17, PLAIN},
    {"Label8", Kind::Label, FieldCaption(Field::Label7).data(), 4920, 240, 1455, 375, 12, 18,
     CAPTION},
    {"Label9", Kind::Label, "Poly #", 1440, 8880, 975, 375, 13.5, 19, CAPTION | GRAY_BACKGROUND},
    {"Label10", Kind::Label, FieldCaption(Field::Label11).data(), 7560, 5280, 975, 375, 12, 20,
     CAPTION},
    {"Label11", Kind::Label, "", 8520, 5280, 2175, 375, 12, 21, BLACK_TEXT},
    {"Label12", Kind::Label, FieldCaption(Field::Label13).data(), 7560, 5640, 1695, 375, 12, 22,
     CAPTION},
    {"Label13", Kind::Label, "", 9240, 5640, 1455, 375, 12, 23, PLAIN},
    {"Label14", Kind::Label, "", 8400, 6960, 855, 255, 12, 26, PLAIN},
    {"Label15", Kind::Label, "", 8400, 7200, 855, 255, 12, 27, PLAIN},
    {"Label16", Kind::Label, "X=", 8160, 6960, 255, 255, 12, 30, CAPTION},
    {"Label17", Kind::Label, "Y=", 8160, 7200, 255, 255, 12, 31, CAPTION},
    {"Label18", Kind::Label, "Move Center:", 7440, 6360, 855, 495, 9.75, 32,
     CAPTION | GRAY_BACKGROUND},
    {"Text1", Kind::TextBox, "", 1440, 8400, 855, 495, 12, 4, PLAIN},
    {"Drive1", Kind::DriveList, "", 7800, 240, 2775, 315, 8.25, 2, PLAIN},
    {"Dir1", Kind::DirList, "", 7800, 720, 2775, 1380, 8.25, 1, PLAIN},
    {"File1", Kind::FileList, "", 7800, 2280, 2775, 2400, 8.25, 0, PLAIN},
    {"Picture1", Kind::Canvas, "", 120, 840, 7095, 7095, 0, 10, WINDOW_COLOR_BACKGROUND | DISABLED},
};

struct LineSpec {
    const char* Name;
    int FromX, FromY, ToX, ToY;  // twips
};

constexpr LineSpec LINES[] = {
    {"Line1", 10080, 6240, 7320, 6240},   // top edge of the frame around the center controls
    {"Line2", 7320, 8160, 7320, 6240},    // its left edge
    {"Line3", 10080, 6240, 10080, 8160},  // its right edge
    {"Line4", 7320, 8160, 10080, 8160},   // its bottom edge
    {"Line5", 7200, 4440, 7440, 4440},    // stroke right of the canvas
    {"Line6", 3720, 7920, 3720, 8160},    // stroke below the canvas
};

// At the window's full size.
int FullPixels(int twips) {
    return twips / TWIPS_PER_PIXEL;
}

}  // namespace

QFont ControlFont(double points, double factor) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(
        std::max(1, static_cast<int>(std::floor(points * 96.0 / 72.0 * factor + 1e-9))));
    font.setBold(true);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    if (QFontInfo(font).family() != QStringLiteral("MS Sans Serif")) {
        font.setFamilies({QStringLiteral("DejaVu Sans")});
        font.setStretch(QFont::Condensed);
    }
    return font;
}

ViewerWindow::ViewerWindow(WindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("quilmo11"));
    setWindowTitle(QStringLiteral("QUILMO - MDL File Viewer version 1.1"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/quilmo-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/quilmo-32.png"), QSize(32, 32));
    setWindowIcon(icon);

    CreateControls();
    CreateLines();
    LayOut(FittingFactor());
    MoveIntoScreen(PointAt(WINDOW_LEFT_TWIPS, WINDOW_TOP_TWIPS));
    SetTabOrder();

    // The window's own background; the palette's other colors stay the
    // desktop's, among them the window color of the canvas and the path field.
    QPalette gray = palette();
    gray.setColor(QPalette::Window, LIGHT_GRAY);
    setPalette(gray);
    setAutoFillBackground(true);

    std::array<QLabel*, FIELD_COUNT> fieldLabels{};
    for (Field field : ALL_FIELDS) {
        if (field != Field::Text1) {
            fieldLabels[static_cast<std::size_t>(field)] =
                Control<QLabel>(std::string(FieldName(field)).c_str());
        }
    }
    status_ =
        std::make_unique<StatusPort>(fieldLabels, text1_,
                                     std::array<QPushButton*, 3>{Control<QPushButton>("Command2"),
                                                                 Control<QPushButton>("Command5"),
                                                                 Control<QPushButton>("Command6")},
                                     [this] { ShowLoadProgress(); });
    beeper_ = std::make_unique<BeepPort>(services_.Beep);
    errors_ = std::make_unique<MessageBoxPort>(this, services_.ShowError);
    core_ = std::make_unique<ViewerCore>(*picture1_, *status_, *beeper_, *errors_);
    core_->SetPolygonLimit(services_.PolygonLimit);
    // The window stays painted also through stretches of a file without
    // polygons, and a close asked for meanwhile ends the load there.
    progress_ = std::make_unique<LoadProgressPort>([this] {
        liveClock_.invalidate();
        ShowLoadProgress();
        return !closeAsked_;
    });
    core_->SetLoadProgress(progress_.get(), services_.LiveRepaintInterval);
    // Keys and clicks wait for the operation that runs; a click on EXIT
    // ends it.
    held_ = std::make_unique<HeldInput>(this, Control<QWidget>("Command1"),
                                        [this] { closeAsked_ = true; });

    Connect();
    Run([this] { core_->InitWindow(); });

    const std::string here = services_.CurrentDirectory();
    volumes_ = services_.Volumes();
    drive1_->SetVolumes(volumes_, VolumeOf(here, volumes_));
    dir1_->SetPath(here);
    file1_->setFocus();
    setAcceptDrops(true);  // files from a file manager (ViewerWindowDesktop.cpp)
}

ViewerWindow::~ViewerWindow() = default;

template <typename T>
T* ViewerWindow::Control(const char* name) const {
    return findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void ViewerWindow::CreateControls() {
    const QPalette desktop = palette();
    const QColor windowColor = desktop.color(QPalette::Active, QPalette::Base);
    const QColor windowText = desktop.color(QPalette::Active, QPalette::Text);

    for (const ControlSpec& row : CONTROLS) {
        const QString text = QString::fromLatin1(row.Text);
        QWidget* control = nullptr;
        switch (row.Type) {
            case Kind::Button:
                control = new CommandButton(text, this);
                break;
            case Kind::Label: {
                if ((row.Looks & CAPTION) != 0) {
                    auto* label = new QLabel(text, this);
                    label->setTextFormat(Qt::PlainText);
                    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                    label->setWordWrap(true);
                    control = label;
                } else {
                    // A status field: its whole text in its fixed place.
                    control =
                        new FieldLabel((row.Looks & PATH_FIELD) != 0 ? FieldLabel::Fit::ElideStart
                                                                     : FieldLabel::Fit::Narrow,
                                       this);
                }
                break;
            }
            case Kind::TextBox:
                text1_ = new TextBox(this);
                text1_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                control = text1_;
                break;
            case Kind::DriveList:
                control = drive1_ = new DriveListBox(this);
                break;
            case Kind::DirList:
                control = dir1_ = new DirListBox(this);
                break;
            case Kind::FileList:
                control = file1_ = new FileListBox(this);
                break;
            case Kind::Canvas:
                control = picture1_ = new PictureBox(
                    QSize(FullPixels(row.Width), FullPixels(row.Height)), windowColor, this);
                break;
        }
        control->setObjectName(QString::fromLatin1(row.Name));
        QPalette colors = control->palette();
        if ((row.Looks & WINDOW_COLOR_BACKGROUND) != 0) {
            colors.setColor(QPalette::Button, windowColor);
        }
        if ((row.Looks & PATH_FIELD) != 0) {
            auto* label = static_cast<QLabel*>(control);
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
            label->setLineWidth(1);
            colors.setColor(QPalette::Window, windowColor);
            colors.setColor(QPalette::WindowText, windowText);
            label->setAutoFillBackground(true);
        }
        if ((row.Looks & GRAY_BACKGROUND) != 0) {
            colors.setColor(QPalette::Window, LIGHT_GRAY);
            control->setAutoFillBackground(true);
        }
        if ((row.Looks & BLACK_TEXT) != 0) {
            colors.setColor(QPalette::WindowText, Qt::black);
        }
        control->setPalette(colors);
        if ((row.Looks & DISABLED) != 0) {
            control->setEnabled(false);
        }
    }
}

void ViewerWindow::CreateLines() {
    for (const LineSpec& row : LINES) {
        auto* line =
            new LineControl(PointAt(row.FromX, row.FromY), PointAt(row.ToX, row.ToY), this);
        line->setObjectName(QString::fromLatin1(row.Name));
    }
}

int ViewerWindow::Pixels(int twips) const {
    return qRound(twips * factor_ / TWIPS_PER_PIXEL);
}

QPoint ViewerWindow::PointAt(int x, int y) const {
    return QPoint(Pixels(x), Pixels(y));
}

// Each edge is rounded on its own, so that controls that meet at 1x meet at
// every factor.
void ViewerWindow::LayOut(double factor) {
    factor_ = factor;
    setFixedSize(Pixels(WINDOW_WIDTH_TWIPS), Pixels(WINDOW_HEIGHT_TWIPS));
    setFont(ControlFont(8.25, factor));
    for (const ControlSpec& row : CONTROLS) {
        QWidget* control = Control<QWidget>(row.Name);
        control->setGeometry(
            QRect(PointAt(row.Left, row.Top),
                  PointAt(row.Left + row.Width, row.Top + row.Height) - QPoint(1, 1)));
        if (row.Points > 0) {
            control->setFont(ControlFont(row.Points, factor));
        }
    }
    for (const LineSpec& row : LINES) {
        Control<LineControl>(row.Name)->SetEnds(PointAt(row.FromX, row.FromY),
                                                PointAt(row.ToX, row.ToY));
    }
}

QMargins ViewerWindow::FrameMargins() const {
    const QWindow* window = windowHandle();
    return window != nullptr ? window->frameMargins() : QMargins();
}

// The available area leaves out the desktop's panels; the frame is known
// once the window manager has framed the window, and taken as none before.
double ViewerWindow::FittingFactor() const {
    const QScreen* shownOn = screen();
    if (shownOn == nullptr) {
        return 1.0;
    }
    const QRect area = shownOn->availableGeometry();
    const QMargins frame = FrameMargins();
    const double across = static_cast<double>(area.width() - frame.left() - frame.right()) /
                          FullPixels(WINDOW_WIDTH_TWIPS);
    const double down = static_cast<double>(area.height() - frame.top() - frame.bottom()) /
                        FullPixels(WINDOW_HEIGHT_TWIPS);
    const double fit = std::min(across, down);
    if (fit >= 1.0) {
        return 1.0;
    }
    return std::max(fit, std::min(1.0, SMALLEST_WINDOW_RATIO / shownOn->devicePixelRatio()));
}

void ViewerWindow::MoveIntoScreen(QPoint corner) {
    if (const QScreen* shownOn = screen()) {
        const QRect area = shownOn->availableGeometry();
        const QMargins frame = FrameMargins();
        const QSize outer = size().grownBy(frame);
        corner.setX(std::max(area.left(),
                             std::min(corner.x(), area.left() + area.width() - outer.width())));
        corner.setY(std::max(area.top(),
                             std::min(corner.y(), area.top() + area.height() - outer.height())));
    }
    move(corner);
}

void ViewerWindow::Refit() {
    const double factor = FittingFactor();
    if (factor != factor_) {
        LayOut(factor);
        MoveIntoScreen(pos());
    }
}

void ViewerWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!followsScreen_ && windowHandle() != nullptr) {
        followsScreen_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &ViewerWindow::Refit);
    }
    Refit();
}

// A window manager that frames the window moves it; the frame it adds may
// no longer fit at the factor chosen before.
void ViewerWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    Refit();
}

// Qt passes over the controls that take no focus (the labels and the canvas)
// and the disabled ones, as the tab order wants.
void ViewerWindow::SetTabOrder() {
    std::vector<const ControlSpec*> order;
    for (const ControlSpec& row : CONTROLS) {
        order.push_back(&row);
    }
    std::sort(order.begin(), order.end(),
              [](const ControlSpec* a, const ControlSpec* b) { return a->Tab < b->Tab; });
    QWidget* previous = nullptr;
    for (const ControlSpec* row : order) {
        QWidget* control = Control<QWidget>(row->Name);
        if (control->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, control);
        }
        previous = control;
    }
}

void ViewerWindow::Connect() {
    connect(drive1_, &DriveListBox::DriveChanged, this, &ViewerWindow::FollowDrive);
    connect(dir1_, &DirListBox::PathChanged, this, &ViewerWindow::FollowDirectory);
    connect(file1_, &FileListBox::FileClicked, this, [this](const QByteArray& name) {
        Run([&] { core_->ChooseFile(file1_->Folder().string(), name.toStdString()); });
    });
    connect(file1_, &FileListBox::FileDoubleClicked, this,
            [this] { Run([this] { core_->Scan(); }); });
    connect(file1_, &FileListBox::KeyPressed, this, [this](int characterCode) {
        if (characterCode == 13) {  // Enter loads the file that the path field names
            Run([this] { core_->Scan(); });
        }
    });

    auto onClick = [this](const char* name, auto operation) {
        connect(Control<QPushButton>(name), &QPushButton::clicked, this,
                [this, operation] { Run(operation); });
    };
    onClick("Command1", [this] { services_.Quit(); });
    onClick("Command2", [this] { core_->Next(); });
    onClick("Command3", [this] { core_->StepMagnification(); });
    onClick("Command4", [this] { core_->ClearView(); });
    onClick("Command5", [this] { core_->Previous(); });
    onClick("Command6", [this] { core_->Show(text1_->text().toStdString()); });
    onClick("Command7", [this] { core_->MoveCenterRight(); });
    onClick("Command8", [this] { core_->MoveCenterLeft(); });
    onClick("Command9", [this] { core_->MoveCenterUp(); });
    onClick("Command10", [this] { core_->MoveCenterDown(); });
    onClick("Command11", [this] { core_->ResetCenter(); });
}

// The directory list shows the current directory where it lies on the chosen
// volume, the volume's root otherwise.
void ViewerWindow::FollowDrive() {
    const std::string root = drive1_->Drive();
    const std::string here = services_.CurrentDirectory();
    dir1_->SetPath(VolumeOf(here, volumes_) == root ? here : root);
}

// While an operation runs, the cursor shows busy over the window; a close that
// the window manager asks for meanwhile, or a click on EXIT, ends a load where
// it is, and then the viewer.
void ViewerWindow::Run(const std::function<void()>& operation) {
    busy_ = true;
    held_->Hold();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    operation();
    status_->Flush();
    QApplication::restoreOverrideCursor();
    busy_ = false;
    if (closeAsked_) {
        closeAsked_ = false;
        held_->Forget();
        held_->Release();
        services_.Quit();
        return;
    }
    // A message of the operation opens over its final fields and picture,
    // and the input that came meanwhile is handled after it, in order.
    if (isVisible()) {
        picture1_->repaint();
    }
    errors_->ShowPending();
    held_->Release();
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        closeAsked_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void ViewerWindow::FollowDirectory() {
    file1_->SetDirectory(dir1_->Folder());
}

// Called as each polygon's fields are written, at most once an interval. The
// canvas is painted straight to the screen; an immediate paint covers all
// that waits to be painted in the window, so the fields that the load has
// changed since the last one are painted with it. Then the window system's
// requests are handled, so that the whole window repaints when it is
// uncovered or restored, while user input waits until the load ends and is
// then handled in order.
void ViewerWindow::ShowLoadProgress() {
    if (liveClock_.isValid()) {
        if (++polygonsSinceClock_ < services_.LiveClockPolygons) {
            return;
        }
        polygonsSinceClock_ = 0;
        if (liveClock_.elapsed() < services_.LiveRepaintInterval.count()) {
            return;
        }
    }
    liveClock_.start();
    status_->Flush();
    if (isVisible()) {
        picture1_->repaint();
    }
    QCoreApplication::processEvents();  // user input is held meanwhile
}

}  // namespace quilmo
