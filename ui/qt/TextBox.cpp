#include "ui/qt/TextBox.h"

#include <QPainter>

#include "ui/qt/FocusFrame.h"

namespace quilmo {

void TextBox::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    DrawFocusFrame(painter, *this, rect().adjusted(1, 1, -1, -1));
}

}  // namespace quilmo
