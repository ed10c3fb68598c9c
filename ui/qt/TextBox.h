// TextBox.h: Text1, the one-line box for a polygon number, with the focus
// frame of the window's other controls.
#pragma once

#include <QLineEdit>

namespace quilmo {

class TextBox : public QLineEdit {
    Q_OBJECT

  public:
    using QLineEdit::QLineEdit;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quilmo
