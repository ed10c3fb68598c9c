// ViewerWindowDesktop.cpp: what the desktop hands the window: a model file
// opened from outside, by the command line or by a drop from a file manager.
#include <filesystem>
#include <optional>
#include <string>

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "ui/qt/DirListBox.h"
#include "ui/qt/DriveListBox.h"
#include "ui/qt/FileListBox.h"
#include "ui/qt/ViewerWindow.h"
#include "ui/qt/Volumes.h"

namespace quilmo {

namespace {

// The local file or folder named first among the items dragged.
std::optional<std::string> DroppedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    return QFile::encodeName(urls.front().toLocalFile()).toStdString();
}

}  // namespace

void ViewerWindow::OpenFile(const std::string& path) {
    namespace fs = std::filesystem;
    if (busy_ || path.empty()) {
        return;
    }
    fs::path given(path);
    if (given.is_relative()) {
        given = fs::path(services_.CurrentDirectory()) / given;
    }
    std::error_code error;
    const bool folderGiven = fs::is_directory(given, error);
    fs::path folder = folderGiven ? given : given.parent_path();
    // Shown by its plain path ("a/./b/../c" as "a/c") where that is the same
    // folder, and where a link on the way makes it another, by its real one.
    const fs::path plain = folder.lexically_normal();
    if (fs::equivalent(plain, folder, error)) {
        folder = plain;
    } else if (fs::path real = fs::canonical(folder, error); !error) {
        folder = real;
    }
    const std::string name = folderGiven ? std::string() : given.filename().string();

    if (fs::is_directory(folder, error)) {
        drive1_->SetVolumes(volumes_, VolumeOf(folder.string(), volumes_));
        dir1_->SetPath(folder);  // and the file list follows
        if (folderGiven) {
            return;
        }
        for (int row = 0; row < file1_->count(); ++row) {
            if (file1_->FileName(row).toStdString() == name) {
                file1_->setCurrentRow(row);
                break;
            }
        }
        Run([&] { core_->ChooseFile(file1_->Folder().string(), name); });
    } else {
        Run([&] { core_->ChooseFile((folder / name).string()); });
    }
    Run([this] { core_->Scan(); });
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!busy_ && DroppedPath(event->mimeData())) {
        event->acceptProposedAction();
    }
}

// The file is opened once the drop is over, so that the file manager that
// dropped it is not kept waiting through the load.
void ViewerWindow::dropEvent(QDropEvent* event) {
    const std::optional<std::string> path = DroppedPath(event->mimeData());
    if (busy_ || !path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    QMetaObject::invokeMethod(
        this, [this, opened = *path] { OpenFile(opened); }, Qt::QueuedConnection);
}

}  // namespace quilmo
