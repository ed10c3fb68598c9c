// CommandButton.h: a push button whose caption breaks onto further lines when
// it does not fit on one, as "RST CTR" does on its square button.
#pragma once

#include <QPushButton>

namespace quilmo {

class CommandButton : public QPushButton {
    Q_OBJECT

  public:
    explicit CommandButton(const QString& caption, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quilmo
