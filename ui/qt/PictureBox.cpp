#include "ui/qt/PictureBox.h"

#include "RasterImage.h"

#include <new>
#include <utility>

#include <QApplication>
#include <QPainter>

namespace quilmo {

namespace {

// The device pixel ratio of the screen the window opens on.
double ScreenRatio(const QWidget* parent) {
    return parent != nullptr ? parent->devicePixelRatioF() : qApp->devicePixelRatio();
}

}  // namespace

// On a screen of a device pixel ratio above 1 the canvas is drawn at the
// screen's own resolution, so that its lines stay one device pixel wide.
PictureBox::PictureBox(QSize size, QColor background, QWidget* parent)
    : QWidget(parent),
      canvas_(size.width(), size.height(), background.rgb(),
              RasterCanvas::DefaultDrawingThreads(size.width(), size.height()),
              DRAWING_BATCH_POINTS, ScreenRatio(parent)),
      size_(size) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::SetPen(CanvasPoint point) {
    canvas_.SetPen(point);
}

void PictureBox::LineTo(CanvasPoint point, OutlineColor color) {
    canvas_.LineTo(point, color);
    Changed();
}

void PictureBox::ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) {
    canvas_.ClosedOutline(points, color);
    Changed();
}

void PictureBox::Erase() {
    paintFailure_ = nullptr;  // what failed is erased with the rest
    canvas_.Erase();
    Changed();
}

void PictureBox::Finish() {
    if (paintFailure_) {
        std::rethrow_exception(std::exchange(paintFailure_, nullptr));
    }
    canvas_.Finish();
}

// Asks for one repaint however many lines come before it.
void PictureBox::Changed() {
    if (!updatePending_) {
        updatePending_ = true;
        update();
    }
}

// Where the window is laid out smaller than the canvas's own size, to fit a
// small screen, the picture is scaled down to the box, averaging the pixels
// that each shown pixel covers, so that no line drops out.
void PictureBox::paintEvent(QPaintEvent*) {
    updatePending_ = false;
    QPainter painter(this);
    QImage picture;
    try {
        picture = RasterImage(canvas_);
    } catch (const std::bad_alloc&) {
        // Kept for the operation that drew, which Finish tells; the box shows
        // its background meanwhile.
        paintFailure_ = std::current_exception();
        painter.fillRect(rect(), palette().color(QPalette::Base));
        return;
    }
    if (size() == size_) {
        picture.setDevicePixelRatio(canvas_.Scale());
    } else {
        const double ratio = devicePixelRatioF();
        picture = picture.scaled(QSize(qRound(width() * ratio), qRound(height() * ratio)),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
    }
    painter.drawImage(QPointF(0, 0), picture);
}

}  // namespace quilmo
