/*
 * Binds the window's services to Qt and the file system, and holds back the core's messages: the
 * three report methods only add text to a list, which ShowPending later empties into message
 * boxes.
 */
#include "ui/qt/WindowPorts.h"

#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include "ui/qt/Volumes.h"

namespace quilmo {

WindowServices WindowServices::Desktop() {
    WindowServices services;
    services.Beep = [] { QApplication::beep(); };
    services.ShowError = [](QWidget* parent, const QString& message) {
        QMessageBox::warning(parent, QStringLiteral("QUILMO"), message);
    };
    services.Quit = [] { QCoreApplication::exit(0); };
    services.Volumes = [] { return MountedVolumes(); };
    services.CurrentDirectory = [] {
        // A current directory that has been removed or cannot be read gives "/" instead of an
        // exception.
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        return error ? std::string("/") : here.string();
    };
    return services;
}

void MessageBoxPort::ShowPending() {
    std::vector<QString> messages;
    // Emptied before the first box opens: a modal box runs an event loop of its own, in which
    // messages may be added or this method entered again.
    messages.swap(pending_);
    for (const QString& message : messages) {
        show_(parent_, message);
    }
}

void MessageBoxPort::CannotOpen(const OpenError& error) {
    pending_.push_back(QFile::decodeName(QByteArray::fromStdString(error.Message())));
}

void MessageBoxPort::OutOfMemory(const MemoryError& error) {
    pending_.push_back(QFile::decodeName(QByteArray::fromStdString(error.Message())));
}

void MessageBoxPort::LimitReached(const LimitNotice& notice) {
    pending_.push_back(QFile::decodeName(QByteArray::fromStdString(notice.Message())));
}

}  // namespace quilmo
