// DirListBox.h: Dir1, the directories from "/" down to the current one, one
// entry per level and indented by depth, then the current directory's
// subdirectories one level deeper. A double-click or Enter on an entry makes
// it the current directory.
#pragma once

#include <filesystem>

#include <QListWidget>

#include "ui/qt/ListBox.h"

namespace quilmo {

class DirListBox : public ListBox<QListWidget> {
    Q_OBJECT

  public:
    explicit DirListBox(QWidget* parent = nullptr);

    // Makes `path` (absolute) the current directory, lists it and reports the
    // change. A directory that cannot be listed shows its path and no
    // subdirectories.
    void SetPath(const std::filesystem::path& path);
    const std::filesystem::path& Path() const { return path_; }

    // The directory that a row stands for.
    std::filesystem::path EntryPath(int row) const;
    // How deep a row is indented: 0 for "/".
    int EntryDepth(int row) const;

  Q_SIGNALS:
    void PathChanged();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void AddEntry(const QString& text, const std::filesystem::path& path, int depth, bool open);

    std::filesystem::path path_;
};

}  // namespace quilmo
