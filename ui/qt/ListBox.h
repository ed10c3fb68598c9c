// ListBox.h: what the directory and the file list share as lists, over the
// item view each is built on: only the left mouse button selects (another
// button neither moves the highlight nor chooses), and the list shows a
// focus frame while it holds the focus.
#pragma once

#include <QMouseEvent>
#include <QPainter>

#include "ui/qt/FocusFrame.h"

namespace quilmo {

template <typename View>
class ListBox : public View {
  public:
    using View::View;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->accept();
            return;
        }
        View::mousePressEvent(event);
    }
    // A drag with another button held, or its release, selects nothing either.
    void mouseMoveEvent(QMouseEvent* event) override {
        if ((event->buttons() & Qt::LeftButton) == 0) {
            event->accept();
            return;
        }
        View::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->accept();
            return;
        }
        View::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        View::paintEvent(event);
        QPainter painter(this->viewport());
        DrawFocusFrame(painter, *this, this->viewport()->rect());
    }
};

}  // namespace quilmo
