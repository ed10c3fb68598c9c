// FolderListBox.h: what the directory and the file list share as lists of
// one folder: the folder shown, and following it. The folder is watched
// before it is read, so that no change after the reading is missed, and the
// list reads it again a moment after it changed (Refresh).
#pragma once

#include <filesystem>

#include <QObject>

#include "ui/qt/DirectoryListing.h"
#include "ui/qt/ListBox.h"

namespace quilmo {

template <typename View>
class FolderListBox : public ListBox<View> {
  public:
    explicit FolderListBox(QWidget* parent) : ListBox<View>(parent) {
        QObject::connect(&watch_, &DirectoryWatch::Changed, this, [this] { Refresh(); });
    }

    // The folder shown.
    const std::filesystem::path& Folder() const { return folder_; }

  protected:
    // Makes `folder` the one shown, and watches it; the caller then reads it.
    void Follow(const std::filesystem::path& folder) {
        folder_ = folder;
        watch_.Watch(folder_);
    }
    // Reads the folder again after it changed.
    virtual void Refresh() = 0;

  private:
    std::filesystem::path folder_;
    DirectoryWatch watch_;
};

}  // namespace quilmo
