// StatusPort.h: shows the core's status fields in their controls and enables
// or disables the three navigation buttons. It keeps the texts it is told
// and puts those that changed into the controls at Flush: after every
// operation, and while a load runs as often as the window repaints its
// progress. A load writes three number fields per polygon, far more often
// than anyone could read them; their texts are written out only at a flush.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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

    void TextChanged(Field field, std::string_view text) override;
    void NumberChanged(Field field, std::int64_t value) override;
    void NavigationEnabledChanged(bool enabled) override;

    // Shows every text told since the last flush.
    void Flush();

  private:
    struct Pending {
        bool changed = false;
        std::string text;
        std::optional<std::int64_t> number;  // shown instead of the text
    };
    std::array<Pending, FIELD_COUNT> pending_{};
    std::array<QLabel*, FIELD_COUNT> labels_;
    QLineEdit* text1_;
    std::array<QPushButton*, 3> navigation_;
    std::function<void()> polygonShown_;
};

}  // namespace quilmo
