#include "ui/qt/FileListBox.h"

#include <algorithm>

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>

namespace quilmo {

namespace {
constexpr int ENTER_CODE = 13;
}  // namespace

FileListBox::FileListBox(QWidget* parent) : FolderListBox<QListView>(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setModel(&model_);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { OnCurrentRowChanged(current.row()); });
}

void FileListBox::SetDirectory(const std::filesystem::path& directory) {
    Follow(directory);
    Show(ListModelFiles(directory));
    selectionModel()->clearCurrentIndex();
}

void FileListBox::Show(std::vector<std::string> names) {
    names_ = std::move(names);
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(names_.size()));
    for (const std::string& name : names_) {
        shown.push_back(QFile::decodeName(QByteArray::fromStdString(name)));
    }
    model_.setStringList(shown);
}

// Only the rows change: no click is reported, so the path field keeps what
// the user chose last, even when that file has gone.
void FileListBox::Refresh() {
    std::vector<std::string> names = ListModelFiles(Folder());
    if (names == names_) {
        return;
    }
    const int row = currentRow();
    const std::string current = row >= 0 ? names_[static_cast<std::size_t>(row)] : std::string();
    const bool chosen = row >= 0 && selectionModel()->isSelected(currentIndex());
    const Place place = PlaceInView();
    const int left = horizontalScrollBar()->value();
    Show(std::move(names));
    const auto found = row >= 0 ? std::find(names_.begin(), names_.end(), current) : names_.end();
    const int now = found != names_.end() ? static_cast<int>(found - names_.begin()) : -1;
    if (now >= 0) {
        selectionModel()->setCurrentIndex(
            model_.index(now),
            chosen ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
    } else {
        selectionModel()->clearCurrentIndex();
    }
    KeepInView(place, now);
    horizontalScrollBar()->setValue(left);
}

QString FileListBox::Text(int row) const {
    return model_.data(model_.index(row), Qt::DisplayRole).toString();
}

int FileListBox::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void FileListBox::setCurrentRow(int row) {
    setCurrentIndex(model_.index(row));
}

QByteArray FileListBox::FileName(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < names_.size()
               ? QByteArray::fromStdString(names_[static_cast<std::size_t>(row)])
               : QByteArray();
}

// A press on a name chooses it, as every press does, whether it was chosen
// before or not.
void FileListBox::mousePressEvent(QMouseEvent* event) {
    ListBox<QListView>::mousePressEvent(event);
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

int FileListBox::FirstLanding(int key) const {
    switch (key) {
        case Qt::Key_Home:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
            return 0;
        case Qt::Key_End:
            return count() - 1;
        case Qt::Key_PageDown: {
            // A page on from the top: the last row in view.
            const QModelIndex last = indexAt(QPoint(1, viewport()->height() - 1));
            return last.isValid() ? last.row() : count() - 1;
        }
        default:
            return -1;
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
    // With no name current yet, a key that moves the selection lands where
    // it would from before the first name, and chooses it.
    const int landing = currentRow() < 0 && count() > 0 && event->modifiers() == Qt::NoModifier
                            ? FirstLanding(key)
                            : -1;
    if (landing >= 0) {
        setCurrentRow(landing);
        event->accept();
    } else {
        ListBox<QListView>::keyPressEvent(event);
    }
    keyInProgress_ = false;
}

// The list would otherwise make its first row current, unchosen, on getting
// the focus; then the first arrow key would skip it.
void FileListBox::focusInEvent(QFocusEvent* event) {
    ListBox<QListView>::focusInEvent(event);
    if (selectionModel()->selectedIndexes().isEmpty()) {
        selectionModel()->clearCurrentIndex();
    }
}

void FileListBox::OnCurrentRowChanged(int row) {
    if (keyInProgress_ && row >= 0) {
        Q_EMIT FileClicked(FileName(row));
    }
}

}  // namespace quilmo
