// ListBox.h: what the directory and the file list share as lists: only the
// left mouse button selects (another button neither moves the highlight nor
// chooses), and the list shows a focus frame while it holds the focus.
#pragma once

#include <QListWidget>

namespace quilmo {

class ListBox : public QListWidget {
    Q_OBJECT

  public:
    using QListWidget::QListWidget;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quilmo
