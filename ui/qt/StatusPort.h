// StatusPort.h: shows the core's status fields in their controls and enables
// or disables the three navigation buttons. A load writes three fields per
// polygon, far more often than anyone could read them, so the texts are read
// from the core only when Flush puts them into the controls: while a load
// runs, whenever the window paints its progress, and after every operation.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "ui/StatusFields.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quilmo {

class StatusPort : public StatusView {
  public:
    // `labels` holds the label of each field in the order of ALL_FIELDS (null
    // for Text1, which is `text1`). `polygonShown` runs after each change of
    // Label7, the last of the three fields that each polygon of a load writes.
    StatusPort(std::array<QLabel*, FIELD_COUNT> labels, QLineEdit* text1,
               std::array<QPushButton*, 3> navigation, std::function<void()> polygonShown);

    void FieldChanged(Field field, const StatusFields& fields) override;
    void NavigationEnabledChanged(bool enabled) override;

    // Shows every text written since the last flush.
    void Flush();

  private:
    const StatusFields* fields_ = nullptr;  // the core's, where the texts are read at a flush
    std::array<bool, FIELD_COUNT> changed_{};
    std::array<QLabel*, FIELD_COUNT> labels_;
    QLineEdit* text1_;
    std::array<QPushButton*, 3> navigation_;
    std::function<void()> polygonShown_;
};

}  // namespace quilmo
