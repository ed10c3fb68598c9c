// FileListBox.h: File1, the names of one directory's model files. A name
// chosen with the left mouse button or by the keyboard moving the selection
// is reported as a click; a double-click reports its click first; every key
// press with a character code is reported before the list handles the key
// itself. Other mouse buttons neither move the highlight nor choose. The
// names are shown through a list model, filled at once, in one pass, however
// many there are. The list follows its directory: files that come, go or are
// renamed there show within a moment, the current name kept current where it
// is still there, and nothing is reported for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QByteArray>
#include <QListView>
#include <QStringListModel>

#include "ui/qt/FolderListBox.h"

namespace quilmo {

class FileListBox : public FolderListBox<QListView> {
    Q_OBJECT

  public:
    explicit FileListBox(QWidget* parent = nullptr);

    // Shows the model files of `directory`, none chosen; no entries when the
    // directory cannot be listed.
    void SetDirectory(const std::filesystem::path& directory);

    // The file system's name of a row.
    QByteArray FileName(int row) const;
    // The name that a row shows.
    QString Text(int row) const;
    int count() const { return model_.rowCount(); }
    // The row of the current name; -1 for none.
    int currentRow() const;
    void setCurrentRow(int row);

  Q_SIGNALS:
    void FileClicked(const QByteArray& name);
    void FileDoubleClicked(const QByteArray& name);
    // Enter gives 13.
    void KeyPressed(int characterCode);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void OnCurrentRowChanged(int row);
    // Shows `names` in place of the names shown.
    void Show(std::vector<std::string> names);
    // Reads the directory again after it changed, keeping the current name
    // current and the rows in view where they were.
    void Refresh() override;
    // The row that a key moving the selection lands on while none is
    // current; -1 for other keys.
    int FirstLanding(int key) const;

    std::vector<std::string> names_;  // the file system's names, by row
    QStringListModel model_;          // the names as shown
    bool keyInProgress_ = false;
};

}  // namespace quilmo
