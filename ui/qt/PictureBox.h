// PictureBox.h: Picture1, the canvas on the window. It draws through a raster
// canvas and paints that canvas's image, so covering or moving the window
// never loses the picture. It never takes the focus; the window keeps it
// disabled, so that it takes no input either.
#pragma once

#include <exception>

#include <QColor>
#include <QWidget>

#include "view/RasterCanvas.h"

namespace quilmo {

class PictureBox : public QWidget, public Canvas {
    Q_OBJECT

  public:
    // A canvas of `size` pixels in `background`, the size the core draws in
    // whatever size the box is laid out at.
    PictureBox(QSize size, QColor background, QWidget* parent = nullptr);

    void SetPen(CanvasPoint point) override;
    void LineTo(CanvasPoint point, OutlineColor color) override;
    void Erase() override;
    void ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) override;
    // Also throws a failure that a paint met and kept (Qt's event handling
    // cannot pass it on).
    void Finish() override;

    const RasterCanvas& Raster() const { return canvas_; }
    QSize sizeHint() const override { return size_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Changed();

    RasterCanvas canvas_;
    QSize size_;  // in the window's pixels at its full size
    bool updatePending_ = false;
    std::exception_ptr paintFailure_;  // memory ran out while the picture was painted
};

}  // namespace quilmo
