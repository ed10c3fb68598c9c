/*
 * Shows a directory as rows for each level of its path followed by rows for its subdirectories,
 * and moves to another directory when a row is opened. SetPath normalizes the path, reads the
 * subdirectory names, lets Fill rebuild the rows and only then emits PathChanged. Refresh reuses
 * Fill but leaves the signal out and carries the marked row over. Both rely on row pathRows_ + k
 * standing for subdirectories_[k]. Each row carries its own path and depth as item data, which the
 * delegate and the accessors read back.
 */
#include "ui/qt/DirListBox.h"

#include <algorithm>

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

namespace quilmo {

namespace {

// Holds the path as bytes, since the decoded row text need not turn back into the same file name.
constexpr int PATH_ROLE = Qt::UserRole;
constexpr int DEPTH_ROLE = Qt::UserRole + 1;
constexpr int INDENT_PIXELS = 8;

// Draws each entry moved right by its depth.
class IndentDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem moved(option);
        // Only the left edge moves, so the row narrows: at depth 3 it starts 24 pixels further in
        // and still ends at the same right edge.
        moved.rect.setLeft(option.rect.left() + index.data(DEPTH_ROLE).toInt() * INDENT_PIXELS);
        QStyledItemDelegate::paint(painter, moved, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width grows by the shift that paint applies, so an indented name is not measured too
        // narrow.
        size.rwidth() += index.data(DEPTH_ROLE).toInt() * INDENT_PIXELS;
        return size;
    }
};

}  // namespace

DirListBox::DirListBox(QWidget* parent) : FolderListBox<QListWidget>(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new IndentDelegate(this));
}

void DirListBox::SetPath(const std::filesystem::path& path) {
    // Works on the text alone, without resolving links: "/a/b/../c/" becomes "/a/c/", then "/a/c"
    // below. "/" has no relative part and stays.
    std::filesystem::path shown = path.lexically_normal();
    if (shown.has_relative_path() && !shown.has_filename()) {
        shown = shown.parent_path();  // no trailing "/"
    }
    Follow(shown);
    subdirectories_ = ListSubdirectories(Folder());
    Fill();
    setCurrentRow(pathRows_ - 1);
    Q_EMIT PathChanged();
}

// For "/usr/lib" the path rows are "/", "usr" and "lib" at depths 0, 1 and 2, so pathRows_ is 3
// and the subdirectories get depth 3.
void DirListBox::Fill() {
    clear();
    std::filesystem::path level = Folder().root_path();
    int depth = 0;
    AddEntry(QFile::decodeName(QByteArray::fromStdString(level.string())), level, depth, true);
    for (const std::filesystem::path& part : Folder().relative_path()) {
        level /= part;
        ++depth;
        AddEntry(QFile::decodeName(QByteArray::fromStdString(part.string())), level, depth, true);
    }
    pathRows_ = count();
    for (const std::string& name : subdirectories_) {
        AddEntry(QFile::decodeName(QByteArray::fromStdString(name)), Folder() / name, depth + 1,
                 false);
    }
}

// The current directory stays as it is, so nothing is reported.
void DirListBox::Refresh() {
    std::vector<std::string> subdirectories = ListSubdirectories(Folder());
    if (subdirectories == subdirectories_) {
        return;
    }
    // An entry of the path keeps its row; a subdirectory is looked for by name.
    const int current = currentRow();
    const std::string name = current >= pathRows_
                                 ? subdirectories_[static_cast<std::size_t>(current - pathRows_)]
                                 : std::string();
    // Taken, like the name above, before Fill clears the rows they describe.
    const Place place = PlaceInView();
    subdirectories_ = std::move(subdirectories);
    Fill();
    int kept = current >= 0 && current < pathRows_ ? current : -1;
    if (!name.empty()) {
        const auto found = std::find(subdirectories_.begin(), subdirectories_.end(), name);
        if (found != subdirectories_.end()) {
            // With 3 path rows, a name now at position 2 is row 5.
            kept = pathRows_ + static_cast<int>(found - subdirectories_.begin());
        }
    }
    // A marked subdirectory that has gone leaves the current directory marked.
    setCurrentRow(kept >= 0 ? kept : pathRows_ - 1);
    KeepInView(place, kept);
}

std::filesystem::path DirListBox::EntryPath(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry != nullptr
               ? std::filesystem::path(entry->data(PATH_ROLE).toByteArray().toStdString())
               : std::filesystem::path();
}

// Gives -1 for a row that does not exist, as 0 is the root's depth.
int DirListBox::EntryDepth(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry != nullptr ? entry->data(DEPTH_ROLE).toInt() : -1;
}

void DirListBox::AddEntry(const QString& text, const std::filesystem::path& path, int depth,
                          bool open) {
    // Constructing the item with the list as parent appends it and hands over ownership, so the
    // order of calls is the row order.
    auto* entry = new QListWidgetItem(
        style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon), text,
        this);
    entry->setData(PATH_ROLE, QByteArray::fromStdString(path.string()));
    entry->setData(DEPTH_ROLE, depth);
}

void DirListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        // EntryPath returns a copy, which outlives the item that SetPath deletes while refilling.
        SetPath(EntryPath(index.row()));
    }
}

void DirListBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        SetPath(EntryPath(currentRow()));
        return;
    }
    ListBox<QListWidget>::keyPressEvent(event);
}

}  // namespace quilmo
