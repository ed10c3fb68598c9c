// What a folder holds, entry by entry, for tests of the commands that write
// files: each entry's type, permission bits, owner, inode, link text and a
// hash of its bytes, so that a run can be checked to have changed only what
// it should and to have left no stray file; and a watch of the names made,
// moved and removed in folders while a run goes on.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quilmo::test {

// Rows of test tables print as their names.
template <typename Row>
concept Named = requires(const Row& row) {
    row.name;
};
template <Named Row>
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Entry {
    mode_t mode = 0;  // type and permission bits
    uid_t owner = 0;
    gid_t group = 0;
    ino_t inode = 0;
    dev_t device = 0;  // what a device node stands for
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds; regular files and links only
    std::uint64_t hash = 0;     // of a regular file's bytes
    std::string target;         // a link's text
    friend bool operator==(const Entry&, const Entry&) = default;
};

inline std::uint64_t HashOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        }
    }
    return hash;
}

inline std::string TypeName(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return "file";
        case S_IFDIR:
            return "folder";
        case S_IFLNK:
            return "link";
        case S_IFIFO:
            return "FIFO";
        case S_IFCHR:
            return "character device";
        default:
            return "other";
    }
}

inline std::ostream& operator<<(std::ostream& out, const Entry& e) {
    out << TypeName(e.mode) << ' ' << std::oct << (e.mode & 07777) << std::dec << ' ' << e.owner
        << ':' << e.group << " inode " << e.inode << " size " << e.size;
    if (S_ISLNK(e.mode)) {
        out << " -> \"" << e.target << '"';
    }
    if (S_ISCHR(e.mode)) {
        out << " device " << major(e.device) << ',' << minor(e.device);
    }
    return out;
}

// The entry at `path` itself; a link is not followed.
inline Entry EntryOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        throw std::runtime_error("cannot stat " + path.string());
    }
    Entry e;
    e.mode = info.st_mode;
    e.owner = info.st_uid;
    e.group = info.st_gid;
    e.inode = info.st_ino;
    e.size = S_ISDIR(info.st_mode) ? 0 : info.st_size;
    if (S_ISCHR(info.st_mode)) {
        e.device = info.st_rdev;
    }
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
        // A written FIFO or device changes its time, a folder does with each
        // name made in it; neither says anything about its contents.
        e.modified = info.st_mtim.tv_sec * 1000000000ll + info.st_mtim.tv_nsec;
    }
    if (S_ISREG(info.st_mode)) {
        e.hash = HashOfFile(path);
    }
    if (S_ISLNK(info.st_mode)) {
        e.target = std::filesystem::read_symlink(path).string();
    }
    return e;
}

// Every entry under `root`, by its path relative to `root`.
using FolderState = std::map<std::string, Entry>;

inline FolderState StateOf(const std::filesystem::path& root) {
    FolderState state;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        state[item.path().lexically_relative(root).string()] = EntryOf(item.path());
    }
    return state;
}

// `after` holds what `before` held, each entry as it was, except the names in
// `written`, which it holds too; nothing else. The entries written are for the
// caller to check.
inline void ExpectOnlyWritten(const FolderState& before, const FolderState& after,
                              const std::set<std::string>& written = {}) {
    for (const auto& [name, entry] : after) {
        if (!before.count(name) && !written.count(name)) {
            ADD_FAILURE() << "stray entry \"" << name << "\": " << entry;
        }
    }
    for (const auto& [name, entry] : before) {
        const auto now = after.find(name);
        if (now == after.end()) {
            ADD_FAILURE() << "\"" << name << "\" is gone; it was " << entry;
        } else if (!written.count(name) && !(now->second == entry)) {
            ADD_FAILURE() << "\"" << name << "\" changed from " << entry << " to " << now->second;
        }
    }
    for (const std::string& name : written) {
        EXPECT_TRUE(after.count(name)) << "\"" << name << "\" was not written";
    }
}

// The system's own devices, which no run may replace.
inline void ExpectSystemDevicesIntact() {
    for (const auto& [path, minorNumber] :
         {std::pair{"/dev/null", 3u}, std::pair{"/dev/full", 7u}}) {
        struct stat info {};
        ASSERT_EQ(::lstat(path, &info), 0) << path;
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << path << " is now a " << TypeName(info.st_mode);
        EXPECT_EQ(info.st_rdev, makedev(1, minorNumber)) << path;
    }
}

// One event of an inotify descriptor.
struct WatchEvent {
    int wd = -1;
    std::uint32_t mask = 0;
    std::uint32_t cookie = 0;
    std::string name;  // empty for an event of the watched file itself
};

// The events waiting on a non-blocking inotify descriptor, in order; a queue
// that lost events is an error, as the watch no longer tells all.
inline std::vector<WatchEvent> ReadWatchEvents(int fd) {
    std::vector<WatchEvent> events;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return events;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) {
                throw std::runtime_error("the watch lost events");
            }
            events.push_back({event->wd, event->mask, event->cookie,
                              event->len ? std::string(event->name) : std::string()});
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Names made, moved and removed in some folders, as the kernel reports them.
class FolderWatch {
  public:
    struct Event {
        std::filesystem::path folder;  // as given to Watch
        std::uint32_t mask = 0;
        std::uint32_t cookie = 0;  // pairs a move's two halves
        std::string name;
    };

    FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0) {
            throw std::runtime_error("cannot watch folders");
        }
    }
    ~FolderWatch() { ::close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    void Watch(const std::filesystem::path& folder) {
        const int wd = ::inotify_add_watch(
            fd_, folder.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR);
        if (wd < 0) {
            throw std::runtime_error("cannot watch " + folder.string());
        }
        folders_[wd] = folder;
    }

    // Waits up to `timeout` for an event to read.
    bool Wait(std::chrono::milliseconds timeout) const {
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, static_cast<int>(timeout.count())) > 0;
    }

    // The events since the last call, in order.
    std::vector<Event> Take() {
        std::vector<Event> events;
        for (const WatchEvent& event : ReadWatchEvents(fd_)) {
            if (folders_.count(event.wd)) {
                events.push_back({folders_[event.wd], event.mask, event.cookie, event.name});
            }
        }
        return events;
    }

  private:
    int fd_;
    std::map<int, std::filesystem::path> folders_;
};

// The name a temporary output file starts with.
inline bool IsTemporaryName(const std::string& name) {
    return name.rfind(".quilmo-", 0) == 0;
}

}  // namespace quilmo::test
