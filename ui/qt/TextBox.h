// TextBox.h: Text1, the one-line box for a polygon number, with the focus
// frame of the window's other controls. Whenever it does not hold the focus
// it shows the start of its number: a number wider than the box is cut at
// the right, never at the left, where what remains would read as another
// polygon's number.
#pragma once

#include <QLineEdit>

namespace quilmo {

class TextBox : public QLineEdit {
    Q_OBJECT

  public:
    explicit TextBox(QWidget* parent = nullptr);

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quilmo
