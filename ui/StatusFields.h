// StatusFields.h: the ten fields that show values, and the port that is told
// each time one of them, or the navigation buttons, change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quilmo {

enum class Field : std::size_t {
    Label1,   // the path field
    Label2,   // "No. Poly ="
    Label3,   // "Addr. Poly ="
    Label4,   // the magnification
    Label7,   // "Addr. Pts. ="
    Label11,  // "Color ="
    Label13,  // "Color Addr. ="
    Label14,  // "X="
    Label15,  // "Y="
    Text1,    // "Poly #", the polygon number box
};

inline constexpr std::size_t FIELD_COUNT = 10;

inline constexpr std::array<Field, FIELD_COUNT> ALL_FIELDS = {
    Field::Label1,  Field::Label2,  Field::Label3,  Field::Label4,  Field::Label7,
    Field::Label11, Field::Label13, Field::Label14, Field::Label15, Field::Text1,
};

// The control's name: "Label1" ... "Text1".
std::string_view FieldName(Field field);

// The caption of the label beside a field of the polygon shown, as the
// window and quilmo-cli scan show it; empty for the other fields.
constexpr std::string_view FieldCaption(Field field) {
    switch (field) {
        case Field::Label2:
            return "No. Poly =";
        case Field::Label3:
            return "Addr. Poly =";
        case Field::Label7:
            return "Addr. Pts. =";
        case Field::Label11:
            return "Color =";
        case Field::Label13:
            return "Color Addr. =";
        default:
            return "";
    }
}

// Told of each change of a field's text, as the core makes it, and of the
// navigation buttons.
class StatusView {
  public:
    virtual ~StatusView() = default;
    virtual void TextChanged(Field field, std::string_view text) = 0;
    // A number field's new value; its text is LeadingBlankText(value)
    // (base/Numbers.h). A load writes three such fields per polygon, far more
    // often than anyone could read them, so a view may write the text out
    // only when it shows it.
    virtual void NumberChanged(Field field, std::int64_t value) = 0;
    virtual void NavigationEnabledChanged(bool enabled) = 0;
};

// The status fields as the core holds them: each a text, or a number shown
// in its leading-blank form.
class StatusFields {
  public:
    std::string Text(Field field) const;
    void Set(Field field, std::string text) {
        texts_[Slot(field)] = std::move(text);
        numbers_[Slot(field)].reset();
    }
    void SetNumber(Field field, std::int64_t value) { numbers_[Slot(field)] = value; }

  private:
    static std::size_t Slot(Field field) { return static_cast<std::size_t>(field); }

    std::array<std::string, FIELD_COUNT> texts_{};
    std::array<std::optional<std::int64_t>, FIELD_COUNT> numbers_{};  // set over the text
};

}  // namespace quilmo
