/*
 * Gives a field its control name, and the text it shows at the moment, formed on each call from
 * the number or text set last.
 */
#include "ui/StatusFields.h"

#include "base/Numbers.h"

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
            // Text1 leaves by the return below the switch, so that every path returns a name.
            break;
    }
    return "Text1";
}

std::string StatusFields::Text(Field field) const {
    const std::optional<std::int64_t>& number = numbers_[Slot(field)];
    // A number hides the text beneath it until Set drops it.
    return number ? LeadingBlankText(*number) : texts_[Slot(field)];
}

}  // namespace quilmo
