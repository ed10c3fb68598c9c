#include "ui/qt/TextBox.h"

#include <QFocusEvent>
#include <QPainter>

#include "ui/qt/FocusFrame.h"

namespace quilmo {

// A text written while the user is elsewhere (the number of a recalled
// polygon, or the same number again after "< Show") puts the cursor at its
// start, as leaving the box does with one the user typed. Writing a text
// moves the cursor to its end even where the text stays the same.
TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        if (now != 0 && !hasFocus()) {
            setCursorPosition(0);
        }
    });
}

// Only a move to another control counts: the cursor stays where the user
// left it while another window or a menu has the focus for a while.
void TextBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        setCursorPosition(0);
    }
}

void TextBox::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    DrawFocusFrame(painter, *this, rect().adjusted(1, 1, -1, -1));
}

}  // namespace quilmo
