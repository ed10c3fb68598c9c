// DirectoryListing.h: what the directory list and the file list show of one
// directory, and word of when that changes. Names are the file system's own
// bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QTimer>

#include "model/ModelFormat.h"

namespace quilmo {

// Puts names in the desktop's order: the locale's collation, without regard
// to letter case; names that collate equal by their bytes.
void SortForDisplay(std::vector<std::string>& names);

// The directory's subdirectories (links to directories count), hidden ones
// (names beginning with ".") left out, in the desktop's order: the locale's
// collation, without regard to letter case.
// Empty when the directory cannot be listed.
std::vector<std::string> ListSubdirectories(const std::filesystem::path& directory);

// The directory's regular files (links to them count) whose names match
// "*.mdl", hidden ones left out, in the same order. Empty when the directory
// cannot be listed.
std::vector<std::string> ListModelFiles(const std::filesystem::path& directory);

// Tells when entries come into one directory, leave it or are renamed in
// it, or when the directory itself goes: what changes its listing. Changes
// to the files' contents or attributes are not told, so that watching a
// directory costs the same however many entries it holds; every watch of
// the program shares one inotify instance.
class DirectoryWatch : public QObject {
    Q_OBJECT

  public:
    explicit DirectoryWatch(QObject* parent = nullptr);
    ~DirectoryWatch() override;
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Watches `directory` in place of the one watched before. A directory
    // that cannot be watched (gone, unreadable) is not, nor is any after it
    // has gone.
    void Watch(const std::filesystem::path& directory);

  Q_SIGNALS:
    // Sent a moment after the first change, once for all the changes that
    // came meanwhile, as those of one copy or one save come together.
    void Changed();

  private:
    friend class DirectoryWatchHub;
    void Stop();
    void Noticed();

    int handle_ = -1;  // the watch of the directory; -1 for none
    QTimer delay_;
};

}  // namespace quilmo
