#include "ui/qt/FileListBox.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/qt/DirectoryListing.h"

namespace quilmo {

namespace {
constexpr int NAME_ROLE = Qt::UserRole;
constexpr int ENTER_CODE = 13;
}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListWidget::currentRowChanged, this, &FileListBox::OnCurrentRowChanged);
}

void FileListBox::SetDirectory(const std::filesystem::path& directory) {
    directory_ = directory;
    clear();
    for (const std::string& name : ListModelFiles(directory)) {
        const QByteArray bytes = QByteArray::fromStdString(name);
        auto* item = new QListWidgetItem(QFile::decodeName(bytes), this);
        item->setData(NAME_ROLE, bytes);
    }
    selectionModel()->clearCurrentIndex();
}

QByteArray FileListBox::FileName(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry != nullptr ? entry->data(NAME_ROLE).toByteArray() : QByteArray();
}

// A press on a name chooses it, as every press does, whether it was chosen
// before or not.
void FileListBox::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        Q_EMIT FileClicked(FileName(index.row()));
    }
}

// The press that begins a double-click has already reported the click.
void FileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        Q_EMIT FileDoubleClicked(FileName(index.row()));
    }
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    int code = 0;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        code = ENTER_CODE;
    } else if (!event->text().isEmpty()) {
        code = event->text().front().unicode();
    }
    if (code != 0) {
        Q_EMIT KeyPressed(code);
    }
    keyInProgress_ = true;
    QListWidget::keyPressEvent(event);
    keyInProgress_ = false;
}

// The list would otherwise make its first row current, unchosen, on getting
// the focus; then the first arrow key would skip it.
void FileListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    if (selectedItems().isEmpty()) {
        selectionModel()->clearCurrentIndex();
    }
}

void FileListBox::OnCurrentRowChanged(int row) {
    if (keyInProgress_ && row >= 0) {
        Q_EMIT FileClicked(FileName(row));
    }
}

}  // namespace quilmo
