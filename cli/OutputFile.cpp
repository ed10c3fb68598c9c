#include "OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "FileIdentity.h"
#include "InterruptCleanup.h"

namespace quilmo::cli {

namespace {

constexpr std::size_t kFileBuffer = std::size_t{1} << 20;
constexpr int kMostLinks = 40;  // as the system follows at most

bool EndsWithMdl(const std::string& name) {
    std::size_t end = name.find_last_not_of('/');
    if (end == std::string::npos || end < 3) {
        return false;
    }
    const std::string last = name.substr(end - 3, 4);
    return last[0] == '.' && (last[1] | 0x20) == 'm' && (last[2] | 0x20) == 'd' &&
           (last[3] | 0x20) == 'l';
}

// "a/b/c" into "a/b" and "c"; "c" into "." and "c"; "/c" into "/" and "c". A
// path ending in "/" names a folder: its name is empty.
std::pair<std::string, std::string> Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    const std::size_t folderEnd = path.find_last_not_of('/', slash);
    return {folderEnd == std::string::npos ? "/" : path.substr(0, folderEnd + 1),
            path.substr(slash + 1)};
}

bool NamesFolder(const std::string& name) {
    return name.empty() || name == "." || name == "..";
}

int OpenFolder(int at, const std::string& folder) {
    return ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A socket is written by connecting to it, through /proc's link to the very
// socket checked, which also keeps a long path within the address's size.
int ConnectSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::string TemporaryName() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[8];
    if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
        const auto now = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid());
        std::memcpy(noise, &now, sizeof noise);
    }
    std::string name = ".quilmo-";
    for (const unsigned char c : noise) {
        name += kLetters[c % (sizeof kLetters - 1)];
    }
    return name;
}

// The signals that remove the temporary file, held while it is given a name
// and registered, so that it never has one unregistered.
class HeldInterrupts {
  public:
    HeldInterrupts() {
        const sigset_t held = CleanupSignals();
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~HeldInterrupts() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;

  private:
    sigset_t previous_;
};

// The same object, and still of the same type.
bool SameObject(const struct ::stat& a, const struct ::stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
           (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

std::string ThroughProc(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// An open descriptor closed when it goes.
class HeldFd {
  public:
    explicit HeldFd(int fd = -1) : fd_(fd) {}
    ~HeldFd() { Reset(); }
    HeldFd(const HeldFd&) = delete;
    HeldFd& operator=(const HeldFd&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    void Release() { fd_ = -1; }

  private:
    int fd_;
};

}  // namespace

OutputFile::OutputFile(std::string path, const std::string& input, std::ostream& standardOutput,
                       EmptyOut empty)
    : path_(std::move(path)) {
    if (path_ == "-") {
        kind_ = Kind::StandardOutput;
        stream_ = &standardOutput;
        CheckStandardOutput(input);
        return;
    }
    Open(input, empty);
}

OutputFile::~OutputFile() {
    file_.reset();
    if (kind_ == Kind::InPlace && fd_ >= 0) {
        // Not committed: the file was empty, and so it is again.
        if (::ftruncate(fd_, 0) != 0) {
            // The command has said what failed already; nothing more to tell.
        }
        ForgetEmptied();
    }
    if (!temporary_.empty()) {
        ::unlinkat(dirFd_, temporary_.c_str(), 0);
        ForgetTemporary();
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (dirFd_ >= 0) {
        ::close(dirFd_);
    }
}

std::string OutputFile::Target() const {
    return kind_ == Kind::StandardOutput ? "standard output" : "\"" + path_ + "\"";
}

bool OutputFile::Fail(const std::string& reason) {
    error_ = "cannot write " + Target() + ": " + reason;
    return false;
}

bool OutputFile::Refuse(const std::string& reason) {
    error_ = "refusing to write " + Target() + ": " + reason;
    return false;
}

// The caller opened standard output, so its name is gone; what it leads to is
// known by its identity and by the name the system keeps for it.
void OutputFile::CheckStandardOutput(const std::string& input) {
    if (const auto refusal = StandardOutputRefusal({input})) {
        Refuse(*refusal);
    }
}

void OutputFile::Open(const std::string& input, EmptyOut empty) {
    if (EndsWithMdl(path_)) {
        Refuse("model files (*.mdl) are never written");
        return;
    }
    auto [folder, name] = Split(path_);
    if (NamesFolder(name)) {
        Fail(std::strerror(EISDIR));
        return;
    }
    dirFd_ = OpenFolder(AT_FDCWD, folder);
    if (dirFd_ < 0) {
        Fail(std::strerror(errno));
        return;
    }

    // What OUT leads to, links followed.
    struct stat followed {};
    const bool exists = ::fstatat(dirFd_, name.c_str(), &followed, 0) == 0;
    if (!exists && errno != ENOENT) {
        Fail(std::strerror(errno));
        return;
    }
    if (exists && S_ISDIR(followed.st_mode)) {
        Fail(std::strerror(EISDIR));
        return;
    }
    if (exists && S_ISREG(followed.st_mode) &&
        IdentifyFile(input) == FileId{followed.st_dev, followed.st_ino}) {
        Refuse("it is the model file \"" + input + "\"");
        return;
    }

    // The links stay links: the file replaced (or made, or written as it
    // stands) is the one at the end of the chain, in its own folder.
    HeldFd lastLinkDir;  // the folder of the last link passed, and its name
    std::string lastLinkName;
    struct stat own {};
    for (int links = 0;; ++links) {
        if (::fstatat(dirFd_, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                Fail(std::strerror(errno));
                return;
            }
            break;
        }
        if (!S_ISLNK(own.st_mode)) {
            break;
        }
        if (links == kMostLinks) {
            Fail(std::strerror(ELOOP));
            return;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(dirFd_, name.c_str(), target.data(), target.size());
        if (length < 0 && errno == EINVAL) {
            Refuse("it was replaced by another file while it was opened");  // no link now
            return;
        }
        if (length < 0) {
            Fail(std::strerror(errno));
            return;
        }
        target.resize(static_cast<std::size_t>(length));
        if (EndsWithMdl(target)) {
            Refuse("it is a link to \"" + target + "\", and model files (*.mdl) are never written");
            return;
        }
        auto [targetFolder, targetName] = Split(target);
        if (NamesFolder(targetName)) {
            Fail(std::strerror(EISDIR));
            return;
        }
        const int next = OpenFolder(dirFd_, targetFolder);
        if (next < 0) {
            Fail(std::strerror(errno));
            return;
        }
        lastLinkDir.Reset(dirFd_);
        lastLinkName = name;
        dirFd_ = next;
        name = targetName;
    }
    const bool found = ::fstatat(dirFd_, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(followed.st_mode)) {
        // A device, FIFO or socket: written as it stands, never replaced. A
        // link whose text names no file (as the links in /proc do) leads the
        // system itself to what it stands for.
        if (found) {
            OpenSpecial(followed, dirFd_, name, O_NOFOLLOW);
        } else if (lastLinkDir.Get() >= 0) {
            OpenSpecial(followed, lastLinkDir.Get(), lastLinkName, 0);
        } else {
            Fail(std::strerror(ENOENT));
        }
        return;
    }
    if (found != exists || (found && !SameObject(own, followed))) {
        // A link whose text names no file (as the links in /proc may), or a
        // file that changed while it was looked at.
        Fail("it leads to no file that can be replaced by its name");
        return;
    }
    name_ = name;
    if (empty == EmptyOut::WrittenInPlace && found && own.st_size == 0 && own.st_nlink == 1 &&
        OpenInPlace(own, name)) {
        return;
    }
    OpenTemporary(found ? &own : nullptr);
}

// Opened without following a link that took the name meanwhile, and kept
// only while it is the file checked, still empty, and has no other name
// (through which a model file could be reached). Otherwise, or where it may
// not be opened for writing, it is replaced as any other OUT.
bool OutputFile::OpenInPlace(const struct ::stat& checked, const std::string& name) {
    HeldFd opened(
        ::openat(dirFd_, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    struct stat taken {};
    if (opened.Get() < 0 || ::fstat(opened.Get(), &taken) != 0 || !SameObject(taken, checked) ||
        taken.st_size != 0 || taken.st_nlink != 1) {
        return false;
    }
    fd_ = opened.Get();
    opened.Release();
    kind_ = Kind::InPlace;
    RegisterEmptied(fd_);
    file_ = std::make_unique<FdStream>(fd_, kFileBuffer);
    stream_ = file_.get();
    return true;
}

// The object is first taken without being opened for writing, and without
// following the name should it now be a link (O_PATH, O_NOFOLLOW): a FIFO
// with no reader yet does not block that, and a device is not opened. Only
// once its identity is that of the file checked is it opened for writing,
// through the descriptor, which leads to that object and no other, whatever
// the name now stands for. A FIFO then waits for its reader as it always did.
void OutputFile::OpenSpecial(const struct ::stat& checked, int at, const std::string& name,
                             int noFollow) {
    const HeldFd object(::openat(at, name.c_str(), O_PATH | O_CLOEXEC | noFollow));
    struct stat taken {};
    if (object.Get() < 0 || ::fstat(object.Get(), &taken) != 0) {
        Fail(std::strerror(errno));
        return;
    }
    if (!SameObject(taken, checked)) {
        Refuse("it was replaced by another file while it was opened");
        return;
    }
    const std::string self = ThroughProc(object.Get());
    fd_ = ::open(self.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 && errno == ENXIO && S_ISSOCK(taken.st_mode)) {
        fd_ = ConnectSocket(self);
    }
    if (fd_ < 0) {
        Fail(std::strerror(errno));
        return;
    }
    kind_ = Kind::WrittenThrough;
    file_ = std::make_unique<FdStream>(fd_, kFileBuffer);
    stream_ = file_.get();
}

// The file is made without a name where the file system allows, so that
// nothing of it outlives the process, however the process ends; it is named
// only once complete, just before the rename. Elsewhere it has its temporary
// name from the start, removed on failure and by the signals that end the
// process.
void OutputFile::OpenTemporary(const struct ::stat* replaced) {
    fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        Fail(std::strerror(errno));
        return;
    }
    if (fd_ < 0) {
        const HeldInterrupts held;
        for (int attempt = 0; fd_ < 0; ++attempt) {
            temporary_ = TemporaryName();
            fd_ = ::openat(dirFd_, temporary_.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
                temporary_.clear();
                Fail(std::strerror(errno));
                return;
            }
        }
        RegisterTemporary(dirFd_, temporary_.c_str());
    }
    if (replaced != nullptr) {
        // Owner and group first: a change of owner clears the mode's set-id bits.
        if ((replaced->st_uid != ::geteuid() || replaced->st_gid != ::getegid()) &&
            ::fchown(fd_, replaced->st_uid, replaced->st_gid) != 0 &&
            ::fchown(fd_, static_cast<uid_t>(-1), replaced->st_gid) != 0) {
            // Neither may be set by this user: the new file keeps its own.
        }
        ::fchmod(fd_, replaced->st_mode & 0777);
    }
    file_ = std::make_unique<FdStream>(fd_, kFileBuffer);
    stream_ = file_.get();
}

// Gives the unnamed file its temporary name, through /proc, or through the
// descriptor itself where /proc is missing.
bool OutputFile::NameTemporary() {
    const HeldInterrupts held;
    const std::string self = ThroughProc(fd_);
    for (int attempt = 0;; ++attempt) {
        temporary_ = TemporaryName();
        int linked =
            ::linkat(AT_FDCWD, self.c_str(), dirFd_, temporary_.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) {
            linked = ::linkat(fd_, "", dirFd_, temporary_.c_str(), AT_EMPTY_PATH);
        }
        if (linked == 0) {
            RegisterTemporary(dirFd_, temporary_.c_str());
            return true;
        }
        if (errno != EEXIST || attempt == 100) {
            temporary_.clear();
            return false;
        }
    }
}

bool OutputFile::Commit() {
    if (!error_.empty()) {
        return false;
    }
    stream_->flush();
    if (!*stream_) {
        if (kind_ == Kind::StandardOutput) {
            error_ = "cannot write standard output: " + WriteFailure(*stream_);
            return false;
        }
        return Fail(WriteFailure(*stream_));
    }
    if (kind_ == Kind::StandardOutput) {
        return true;
    }
    if (kind_ == Kind::Replaced) {
        if (::fsync(fd_) != 0 && errno != EINVAL) {
            return Fail(std::strerror(errno));
        }
        if (temporary_.empty() && !NameTemporary()) {
            return Fail(std::strerror(errno));
        }
        // Renamed only while the name still holds the file written.
        struct stat written {
        }, named{};
        if (::fstat(fd_, &written) != 0 ||
            ::fstatat(dirFd_, temporary_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            written.st_dev != named.st_dev || written.st_ino != named.st_ino) {
            temporary_.clear();  // what stands there now is not ours to remove
            ForgetTemporary();
            return Fail("its temporary file was moved away while it was written");
        }
        if (::renameat(dirFd_, temporary_.c_str(), dirFd_, name_.c_str()) != 0) {
            return Fail(std::strerror(errno));
        }
        ForgetTemporary();
        temporary_.clear();
        ::fsync(dirFd_);  // the rename on disk too, where the file system can
    }
    file_.reset();
    if (kind_ == Kind::InPlace) {
        ForgetEmptied();  // complete: a signal from now on leaves it so
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        return Fail(std::strerror(errno));
    }
    return true;
}

}  // namespace quilmo::cli
