// DirListBox.h: Dir1, the directories from "/" down to the current one, one
// entry per level and indented by depth, then the current directory's
// subdirectories one level deeper. A double-click or Enter on an entry makes
// it the current directory. The subdirectories shown follow the directory's
// own: those that come, go or are renamed show within a moment, without a
// change of the current directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QListWidget>

#include "ui/qt/FolderListBox.h"

namespace quilmo {

class DirListBox : public FolderListBox<QListWidget> {
    Q_OBJECT

  public:
    explicit DirListBox(QWidget* parent = nullptr);

    // Makes `path` (absolute) the current directory, lists it and reports the
    // change. A directory that cannot be listed shows its path and no
    // subdirectories.
    void SetPath(const std::filesystem::path& path);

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
    // Shows the rows of the folder and subdirectories_.
    void Fill();
    // Lists the subdirectories again after the directory changed, keeping
    // the current entry current where it is still there.
    void Refresh() override;

    int pathRows_ = 0;                         // the rows from "/" down to the folder
    std::vector<std::string> subdirectories_;  // as shown after them
};

}  // namespace quilmo
