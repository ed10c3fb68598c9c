// LineControl.h: one of the window's six lines, one pixel wide, solid, in the
// window-text color.
#pragma once

#include <QPoint>
#include <QWidget>

namespace quilmo {

class LineControl : public QWidget {
    Q_OBJECT

  public:
    // A horizontal or vertical line from `from` to `to`, both ends included,
    // in pixels of the parent.
    LineControl(QPoint from, QPoint to, QWidget* parent = nullptr);

    QPoint From() const { return from_; }
    QPoint To() const { return to_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPoint from_;
    QPoint to_;
};

}  // namespace quilmo
