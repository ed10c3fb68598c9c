/*
 * Buffers field changes in one slot per field, so that several writes between two flushes cost one
 * control update with the last value. Text and number writes share the slot: a waiting number wins
 * until Flush formats it or a newer text drops it. Enabling the buttons bypasses the slots and
 * takes effect at once.
 */
#include "ui/qt/StatusPort.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/Numbers.h"

namespace quilmo {

StatusPort::StatusPort(std::array<QLabel*, FIELD_COUNT> labels, QLineEdit* text1,
                       std::array<QPushButton*, 3> navigation, std::function<void()> polygonShown)
    : labels_(labels),
      text1_(text1),
      navigation_(navigation),
      polygonShown_(std::move(polygonShown)) {}

void StatusPort::TextChanged(Field field, std::string_view text) {
    Pending& pending = pending_[static_cast<std::size_t>(field)];
    pending.changed = true;
    pending.text.assign(text);
    // A number still waiting from an earlier call would otherwise replace this newer text at
    // Flush.
    pending.number.reset();
}

void StatusPort::NumberChanged(Field field, std::int64_t value) {
    Pending& pending = pending_[static_cast<std::size_t>(field)];
    pending.changed = true;
    pending.number = value;
    // The number is stored before the callback runs, because the callback may itself call Flush.
    if (field == Field::Label7 && polygonShown_) {
        polygonShown_();
    }
}

void StatusPort::Flush() {
    for (Field field : ALL_FIELDS) {
        Pending& pending = pending_[static_cast<std::size_t>(field)];
        if (!pending.changed) {
            continue;
        }
        pending.changed = false;
        if (pending.number) {
            AssignLeadingBlankText(pending.text, *pending.number);
            pending.number.reset();
        }
        // Text1 leaves the loop body here, before its null entry in labels_ would be used.
        if (field == Field::Text1) {
            text1_->setText(QString::fromStdString(pending.text));
            continue;
        }
        // The path field holds a file system path; the others are numbers and names.
        QLabel* const label = labels_[static_cast<std::size_t>(field)];
        label->setText(field == Field::Label1
                           ? QFile::decodeName(QByteArray::fromStdString(pending.text))
                           : QString::fromStdString(pending.text));
    }
}

void StatusPort::NavigationEnabledChanged(bool enabled) {
    for (QPushButton* button : navigation_) {
        button->setEnabled(enabled);
    }
}

}  // namespace quilmo
