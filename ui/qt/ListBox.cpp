/*
 * Passes mouse events on to QListWidget only for the left button, accepting the others so that
 * they don't go on to the parent widget.
 */
#include "ui/qt/ListBox.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/qt/FocusFrame.h"

namespace quilmo {

void ListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

// A drag with another button held, or its release, selects nothing either.
void ListBox::mouseMoveEvent(QMouseEvent* event) {
    // A move event's button() is always NoButton, so the buttons held are tested instead.
    if ((event->buttons() & Qt::LeftButton) == 0) {
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void ListBox::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    // The rows are painted on the viewport, so the frame goes there too, after them.
    QPainter painter(viewport());
    DrawFocusFrame(painter, *this, viewport()->rect());
}

}  // namespace quilmo
