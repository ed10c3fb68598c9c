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

void StatusPort::FieldChanged(Field field, const std::string& text) {
    if (field == Field::Text1) {
        text1_->setText(QString::fromStdString(text));
        return;
    }
    QLabel* label = labels_[static_cast<std::size_t>(field)];
    // The path field holds a file system path; the others are numbers and names.
    label->setText(field == Field::Label1 ? QFile::decodeName(QByteArray::fromStdString(text))
                                          : QString::fromStdString(text));
    if (field == Field::Label7 && polygonShown_) {
        polygonShown_();
    }
}

void StatusPort::NavigationEnabledChanged(bool enabled) {
    for (QPushButton* button : navigation_) {
        button->setEnabled(enabled);
    }
}

}  // namespace quilmo
