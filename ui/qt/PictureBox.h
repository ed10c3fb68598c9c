// PictureBox.h: Picture1, the canvas on the window. It draws through an image
// canvas and shows that image, so covering or moving the window never loses
// the picture. It never takes the focus; the window keeps it disabled, so that
// it takes no input either.
#pragma once

#include <QWidget>

#include "view/qt/ImageCanvas.h"

namespace quilmo {

class PictureBox : public QWidget, public Canvas {
    Q_OBJECT

  public:
    // A canvas of `size` pixels in `background`.
    PictureBox(QSize size, QColor background, QWidget* parent = nullptr);

    void SetPen(CanvasPoint point) override;
    void LineTo(CanvasPoint point, OutlineColor color) override;
    void Erase() override;
    void ClosedOutline(std::span<const CanvasPoint> points, OutlineColor color) override;

    const ImageCanvas& Image() const { return canvas_; }
    QSize sizeHint() const override { return canvas_.Image().size(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Changed();

    ImageCanvas canvas_;
    bool updatePending_ = false;
};

}  // namespace quilmo
