#include "ui/qt/StatusPort.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quilmo {

StatusPort::StatusPort(std::array<QLabel*, FIELD_COUNT> labels, QLineEdit* text1,
                       std::array<QPushButton*, 3> navigation, std::function<void()> polygonShown)
    : labels_(labels),
      text1_(text1),
      navigation_(navigation),
      polygonShown_(std::move(polygonShown)) {}

void StatusPort::FieldChanged(Field field, const StatusFields& fields) {
    fields_ = &fields;
    changed_[static_cast<std::size_t>(field)] = true;
    if (field == Field::Label7 && polygonShown_) {
        polygonShown_();
    }
}

void StatusPort::Flush() {
    for (Field field : ALL_FIELDS) {
        const auto slot = static_cast<std::size_t>(field);
        if (!changed_[slot]) {
            continue;
        }
        changed_[slot] = false;
        const std::string& text = fields_->Text(field);
        if (field == Field::Text1) {
            text1_->setText(QString::fromStdString(text));
            continue;
        }
        // The path field holds a file system path; the others are numbers and names.
        labels_[slot]->setText(field == Field::Label1
                                   ? QFile::decodeName(QByteArray::fromStdString(text))
                                   : QString::fromStdString(text));
    }
}

void StatusPort::NavigationEnabledChanged(bool enabled) {
    for (QPushButton* button : navigation_) {
        button->setEnabled(enabled);
    }
}

}  // namespace quilmo
