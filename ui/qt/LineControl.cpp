#include "ui/qt/LineControl.h"

#include <algorithm>

#include <QPainter>
#include <QRect>

namespace quilmo {

LineControl::LineControl(QPoint from, QPoint to, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    SetEnds(from, to);
    lower();
}

// The rectangle holds both ends whichever way the line runs, so that two
// lines that share an end meet in its pixel and a frame of four lines is
// closed at every corner.
void LineControl::SetEnds(QPoint from, QPoint to) {
    from_ = from;
    to_ = to;
    setGeometry(QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                      QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y()))));
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Text));
}

}  // namespace quilmo
