// LineControl.h: one of the window's six lines, one pixel wide, solid, in the
// window-text color. Lines are drawn on the window's own surface, beneath
// every other control, so a control that a line runs into covers its end.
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

    // Moves the line's ends, as when the window is laid out at another size.
    void SetEnds(QPoint from, QPoint to);

    QPoint From() const { return from_; }
    QPoint To() const { return to_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPoint from_;
    QPoint to_;
};

}  // namespace quilmo
