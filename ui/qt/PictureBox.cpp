#include "ui/qt/PictureBox.h"

#include <QPainter>

#include "view/qt/RasterImage.h"

namespace quilmo {

PictureBox::PictureBox(QSize size, QColor background, QWidget* parent)
    : QWidget(parent), canvas_(size.width(), size.height(), background.rgb()) {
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
    canvas_.Erase();
    Changed();
}

// Asks for one repaint however many lines come before it.
void PictureBox::Changed() {
    if (!updatePending_) {
        updatePending_ = true;
        update();
    }
}

void PictureBox::paintEvent(QPaintEvent*) {
    updatePending_ = false;
    QPainter painter(this);
    painter.drawImage(0, 0, RasterImage(canvas_));
}

}  // namespace quilmo
