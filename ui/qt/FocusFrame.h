// FocusFrame.h: the frame that marks the control holding the keyboard focus,
// drawn by the style just inside the control's rectangle, for the lists, the
// text box and the buttons, whose own look shows none.
#pragma once

#include <QRect>

class QPainter;
class QWidget;

namespace quilmo {

// Draws the focus frame of `widget` around `rect` when it has the focus.
void DrawFocusFrame(QPainter& painter, const QWidget& widget, QRect rect);

}  // namespace quilmo
