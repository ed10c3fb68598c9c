#include "cli/HeadlessPorts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "FileIdentity.h"
#include "cli/Commands.h"
#include "model/ModelReader.h"
#include "ui/ViewerCore.h"

namespace quilmo::cli {

namespace {

// The file or folder that `path` names, by its name, links followed; where
// the name is too long for the system, by opening it.
std::optional<FileId> NamedFile(const std::string& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0) {
        return FileId{named.st_dev, named.st_ino};
    }
    return errno == ENAMETOOLONG ? IdentifyFile(path) : std::nullopt;
}

}  // namespace

std::string ShownPath(const std::string& file, int opened) {
    // An empty name stays empty: no file is chosen, rather than the folder. The
    // full path replaces a FILE that opens only where it opens the same file:
    // a folder on the way to the working folder that cannot be searched, say,
    // leaves FILE as given, so that a name the shell can open always opens.
    std::error_code failed;
    const std::filesystem::path full =
        file.empty() ? std::filesystem::path() : std::filesystem::absolute(file, failed);
    if (failed || full.empty() || full.string() == file) {
        return file;
    }
    struct stat given {};
    if (opened < 0 || ::fstat(opened, &given) != 0) {
        return full.string();  // a file that does not open is named in full
    }
    return NamedFile(full.string()) == FileId{given.st_dev, given.st_ino} ? full.string() : file;
}

std::shared_ptr<const std::string> ShownPaths::FolderOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::string_view folder =
        std::string_view(file).substr(0, slash == std::string::npos ? 0 : slash + 1);
    if (!known_ || folder != folder_) {
        folder_ = folder;
        known_ = true;
        full_.reset();
        // The full path of FILE is the working folder's joined to FILE, and
        // so the full path of its folder part joined to its name; where that
        // names the folder FILE's folder part names, it names FILE's file.
        std::error_code failed;
        const std::filesystem::path full = folder_.empty()
                                               ? std::filesystem::current_path(failed) / ""
                                               : std::filesystem::absolute(folder_, failed);
        struct stat own {};
        if (!failed && ::stat(folder_.empty() ? "." : folder_.c_str(), &own) == 0 &&
            S_ISDIR(own.st_mode) && NamedFile(full.string()) == FileId{own.st_dev, own.st_ino}) {
            full_ = std::make_shared<const std::string>(full.string());
        }
    }
    return full_;
}

std::optional<std::string> ShownPaths::Joined(const std::string* folder, const std::string& file) {
    if (folder == nullptr) {
        return std::nullopt;
    }
    const std::size_t slash = file.rfind('/');
    const std::string_view name =
        std::string_view(file).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty()) {
        return std::nullopt;  // FILE names a folder, which ShownPath tells
    }
    std::string shown;
    shown.reserve(folder->size() + name.size());
    return shown.append(*folder).append(name);
}

std::optional<std::string> LoadAsWindowDoes(ViewerCore& core, KeptErrors& errors,
                                            const std::string& file, std::ostream& err,
                                            std::optional<std::int64_t> limit,
                                            const std::optional<std::string>& shown) {
    const int fd = file.empty() ? -1 : OpenForReading(file);
    core.SetPolygonLimit(limit.value_or(PolygonLimit()));
    core.ChooseFile(shown ? *shown : ShownPath(file, fd));
    errors.last.reset();
    errors.limit.reset();
    if (fd >= 0) {
        core.Scan(fd);
    } else {
        core.Scan();  // the reader's own open names the reason
    }
    if (errors.limit) {
        err << "quilmo-cli: warning: " << *errors.limit << '\n';
    }
    return errors.last;
}

}  // namespace quilmo::cli
