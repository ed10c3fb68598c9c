// ui/: the viewer window's own state and operations, free of any toolkit: the
// status fields, the ports through which the window (or the command line)
// shows them, and the ViewerCore that owns all window state and runs every
// operation. Builds on model/ and view/. The Qt window lives in ui/qt/.
//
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

class StatusFields;

class StatusView {
  public:
    virtual ~StatusView() = default;
    // `field` has a new text, fields.Text(field). A view that shows texts
    // later (at its next paint, say) reads them then, and a number that a load
    // rewrites per polygon is written out only when someone reads it.
    virtual void FieldChanged(Field field, const StatusFields& fields) = 0;
    virtual void NavigationEnabledChanged(bool enabled) = 0;
};

// The texts of the status fields, held by the core.
class StatusFields {
  public:
    const std::string& Text(Field field) const {
        const std::size_t slot = Slot(field);
        if (pending_[slot]) {
            WriteOut(slot);
        }
        return texts_[slot];
    }
    void Set(Field field, std::string text) {
        const std::size_t slot = Slot(field);
        texts_[slot] = std::move(text);
        shown_[slot].reset();
        pending_[slot].reset();
    }
    // The leading-blank form of a number. A load writes three numbers per
    // polygon, so the text is written out only when it is read, and then
    // mostly by adding to the digits it held.
    void SetNumber(Field field, std::int64_t value) { pending_[Slot(field)] = value; }

  private:
    static std::size_t Slot(Field field) { return static_cast<std::size_t>(field); }
    void WriteOut(std::size_t slot) const;

    // Written out on reading; the fields' value is texts_ with pending_ applied.
    mutable std::array<std::string, FIELD_COUNT> texts_{};
    mutable std::array<std::optional<std::int64_t>, FIELD_COUNT>
        shown_{};  // what a number text shows
    mutable std::array<std::optional<std::int64_t>, FIELD_COUNT>
        pending_{};  // set, not yet written out
};

}  // namespace quilmo
