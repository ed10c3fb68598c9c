/*
 * Keeps each root's file system bytes as item data beside its decoded text, so Drive returns the
 * exact bytes even where decoding for display loses some.
 */
#include "ui/qt/DriveListBox.h"

#include <algorithm>

#include <QFile>
#include <QPainter>
#include <QSignalBlocker>

#include "ui/qt/FocusFrame.h"

namespace quilmo {

namespace {
// addItem stores its data argument under this role, so lookups must use the same one.
constexpr int ROOT_ROLE = Qt::UserRole;
}

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, &DriveListBox::DriveChanged);
}

void DriveListBox::SetVolumes(const std::vector<std::string>& roots, const std::string& chosen) {
    const QSignalBlocker quiet(this);
    clear();
    for (const std::string& root : roots) {
        const QByteArray bytes = QByteArray::fromStdString(root);
        addItem(QFile::decodeName(bytes), bytes);
    }
    // findData gives -1 for a root not offered, which becomes row 0; with no roots nothing is
    // current and Drive returns an empty string.
    setCurrentIndex(std::max(0, findData(QByteArray::fromStdString(chosen), ROOT_ROLE)));
}

std::string DriveListBox::Drive() const {
    return currentData(ROOT_ROLE).toByteArray().toStdString();
}

void DriveListBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    DrawFocusFrame(painter, *this, rect().adjusted(2, 2, -2, -2));
}

}  // namespace quilmo
