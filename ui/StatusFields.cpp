#include "ui/StatusFields.h"

#include "view/Numbers.h"

namespace quilmo {

std::string_view FieldName(Field field) {
    switch (field) {
        case Field::Label1:
            return "Label1";
        case Field::Label2:
            return "Label2";
        case Field::Label3:
            return "Label3";
        case Field::Label4:
            return "Label4";
        case Field::Label7:
            return "Label7";
        case Field::Label11:
            return "Label11";
        case Field::Label13:
            return "Label13";
        case Field::Label14:
            return "Label14";
        case Field::Label15:
            return "Label15";
        case Field::Text1:
            break;
    }
    return "Text1";
}

void StatusFields::WriteOut(std::size_t slot) const {
    const std::int64_t value = *pending_[slot];
    pending_[slot].reset();
    std::optional<std::int64_t>& shown = shown_[slot];
    std::string& text = texts_[slot];
    if (shown && *shown == value) {
        return;
    }
    if (shown && *shown >= 0 && value > *shown && value - *shown < 1'000'000) {
        // Counting up, or the next record a little further on: add the
        // difference to the digits in place, carrying to the left.
        std::int64_t carry = value - *shown;
        std::size_t i = text.size();
        while (carry != 0 && i > 1) {
            --i;
            const std::int64_t digit = (text[i] - '0') + carry;
            text[i] = static_cast<char>('0' + digit % 10);
            carry = digit / 10;
        }
        if (carry != 0) {
            text.insert(1, std::to_string(carry));
        }
    } else {
        AssignLeadingBlankText(text, value);
    }
    shown = value;
}

}  // namespace quilmo
