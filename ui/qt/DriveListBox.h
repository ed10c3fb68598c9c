// DriveListBox.h: Drive1, a drop-down of the volumes, each shown by its root
// path.
#pragma once

#include <string>
#include <vector>

#include <QComboBox>

namespace quilmo {

class DriveListBox : public QComboBox {
    Q_OBJECT

  public:
    explicit DriveListBox(QWidget* parent = nullptr);

    // Offers `roots` and shows `chosen` among them, without reporting a change.
    void SetVolumes(const std::vector<std::string>& roots, const std::string& chosen);
    std::string Drive() const;

  Q_SIGNALS:
    // The chosen volume changed, by the user or by the program.
    void DriveChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quilmo
