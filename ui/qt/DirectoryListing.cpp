#include "ui/qt/DirectoryListing.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <optional>

#include <QByteArray>
#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>

namespace quilmo {

namespace {

// The collation that names are shown in: the user's locale, without regard to
// letter case. The C locale of a session with no language set collates by
// code point; the common root collation orders letters as every other locale
// does.
QCollator DisplayCollator() {
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English);
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool PrintableAscii(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Without regard to case the collation gives each printable ASCII character
// one weight, and compares names of such characters weight by weight. So
// those names sort by strings of their characters' ranks, found once from
// the collator itself, at a small part of the cost of a sort key per name.
std::vector<std::string> AsciiKeys(const std::vector<std::string>& names,
                                   const QCollator& collator) {
    std::vector<char> characters;
    for (char c = 0x20; c < 0x7f; ++c) {
        characters.push_back(c);
    }
    const auto compare = [&collator](char a, char b) {
        return collator.compare(QString(QChar(a)), QString(QChar(b)));
    };
    std::stable_sort(characters.begin(), characters.end(),
                     [&compare](char a, char b) { return compare(a, b) < 0; });
    std::array<char, 128> rank{};
    char next = 1;
    for (std::size_t k = 0; k < characters.size(); ++k) {
        if (k > 0 && compare(characters[k - 1], characters[k]) != 0) {
            ++next;
        }
        rank[static_cast<unsigned char>(characters[k])] = next;
    }
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        std::string key(name.size(), '\0');
        std::transform(name.begin(), name.end(), key.begin(),
                       [&rank](char c) { return rank[static_cast<unsigned char>(c)]; });
        keys.push_back(std::move(key));
    }
    return keys;
}

}  // namespace

// Each name's sort key is made once; names that collate equal keep the order
// of their bytes, so the order is the same on every run.
void SortForDisplay(std::vector<std::string>& names) {
    const QCollator collator = DisplayCollator();
    std::vector<std::size_t> order(names.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    if (std::all_of(names.begin(), names.end(), PrintableAscii)) {
        const std::vector<std::string> keys = AsciiKeys(names, collator);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int compared = keys[a].compare(keys[b]);
            return compared != 0 ? compared < 0 : names[a] < names[b];
        });
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(names.size());
        for (const std::string& name : names) {
            keys.push_back(collator.sortKey(QFile::decodeName(QByteArray::fromStdString(name))));
        }
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int compared = keys[a].compare(keys[b]);
            return compared != 0 ? compared < 0 : names[a] < names[b];
        });
    }
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (std::size_t k : order) {
        sorted.push_back(std::move(names[k]));
    }
    names = std::move(sorted);
}

namespace {

// What one reading of a folder found, sorted.
struct Folder {
    std::vector<std::string> subdirectories;
    std::vector<std::string> modelFiles;
};

// Read with readdir: the entry's own type where the file system gives it, so
// that a folder of many files costs no look-up per name; a link, or an entry
// of unknown type, is looked up where it leads.
std::optional<Folder> Read(const std::filesystem::path& directory) {
    DIR* const stream = ::opendir(directory.c_str());
    if (stream == nullptr) {
        return std::nullopt;
    }
    Folder folder;
    const int descriptor = ::dirfd(stream);
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const char* const name = entry->d_name;
        if (name[0] == '.') {
            continue;
        }
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat status {};
            type = ::fstatat(descriptor, name, &status, 0) != 0 ? DT_UNKNOWN
                   : S_ISDIR(status.st_mode)                    ? DT_DIR
                   : S_ISREG(status.st_mode)                    ? DT_REG
                                                                : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            folder.subdirectories.emplace_back(name);
        } else if (type == DT_REG && MatchesModelPattern(name)) {
            folder.modelFiles.emplace_back(name);
        }
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(stream);
    if (failed) {
        return std::nullopt;
    }
    SortForDisplay(folder.subdirectories);
    SortForDisplay(folder.modelFiles);
    return folder;
}

// The directory list and the file list show the same folder one after the
// other, so the folder read last is kept, for as long as the folder's own
// change time says that no entry has come or gone since. File times move in
// steps of a few milliseconds, so a folder changed in the last second may
// change again without its time moving: it is read every time.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    bool operator==(const Stamp& other) const {
        return device == other.device && inode == other.inode &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

std::optional<Stamp> StampOf(const std::filesystem::path& directory) {
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return Stamp{status.st_dev, status.st_ino, status.st_mtim};
}

const Folder& Listing(const std::filesystem::path& directory) {
    static std::filesystem::path keptPath;
    static std::optional<Stamp> keptStamp;
    static Folder kept;
    static const Folder none;
    const std::optional<Stamp> stamp = StampOf(directory);
    if (stamp && keptStamp && *stamp == *keptStamp && directory == keptPath) {
        return kept;
    }
    std::optional<Folder> read = Read(directory);
    // A folder changed while it was read, or lately, is read again next time.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = stamp && now.tv_sec - stamp->changed.tv_sec > 1;
    if (!read || !settled || StampOf(directory) != stamp) {
        keptStamp.reset();
        if (!read) {
            return none;
        }
        kept = std::move(*read);
        return kept;
    }
    kept = std::move(*read);
    keptPath = directory;
    keptStamp = stamp;
    return kept;
}

}  // namespace

std::vector<std::string> ListSubdirectories(const std::filesystem::path& directory) {
    return Listing(directory).subdirectories;
}

std::vector<std::string> ListModelFiles(const std::filesystem::path& directory) {
    return Listing(directory).modelFiles;
}

namespace {

// How long after the first change of a directory it is told.
constexpr int CHANGE_DELAY_MS = 200;

// The changes of a directory's entries and of the directory itself. Events
// of the entries' own (attributes, contents, opening) would make the kernel
// mark every entry of the directory when the watch is added.
constexpr std::uint32_t ENTRY_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

// The program's one inotify instance, which lives as long as the
// application: opening and closing one costs the kernel a wait of a
// millisecond or more. Two watches of one directory share its watch
// descriptor.
class DirectoryWatchHub : public QObject {
  public:
    // The hub, made on first use; none without an application or inotify.
    static DirectoryWatchHub* Get() {
        if (Instance() == nullptr && QCoreApplication::instance() != nullptr) {
            const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (descriptor >= 0) {
                Instance() = new DirectoryWatchHub(descriptor);
            }
        }
        return Instance();
    }
    static DirectoryWatchHub* Existing() { return Instance(); }

    // The watch descriptor that now tells `watch` of `directory`; -1 for none.
    int Add(DirectoryWatch* watch, const std::filesystem::path& directory) {
        const int handle = ::inotify_add_watch(descriptor_, directory.c_str(), ENTRY_EVENTS);
        if (handle >= 0) {
            waiting_[handle].push_back(watch);
        }
        return handle;
    }
    void Remove(DirectoryWatch* watch) {
        const auto found = waiting_.find(watch->handle_);
        if (found == waiting_.end()) {
            return;
        }
        std::erase(found->second, watch);
        if (found->second.empty()) {
            ::inotify_rm_watch(descriptor_, found->first);
            waiting_.erase(found);
        }
    }

  private:
    explicit DirectoryWatchHub(int descriptor)
        : QObject(QCoreApplication::instance()),
          descriptor_(descriptor),
          notifier_(new QSocketNotifier(descriptor, QSocketNotifier::Read, this)) {
        connect(notifier_, &QSocketNotifier::activated, this, &DirectoryWatchHub::Read);
    }
    ~DirectoryWatchHub() override {
        for (auto& [handle, watches] : waiting_) {
            for (DirectoryWatch* watch : watches) {
                watch->handle_ = -1;
            }
        }
        notifier_->setEnabled(false);
        ::close(descriptor_);
    }
    static QPointer<DirectoryWatchHub>& Instance() {
        static QPointer<DirectoryWatchHub> instance;
        return instance;
    }

    void Read() {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
            if (length <= 0) {
                return;
            }
            for (const char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                if ((event->mask & IN_Q_OVERFLOW) != 0) {  // some changes were not kept
                    for (auto& [handle, watches] : waiting_) {
                        for (DirectoryWatch* watch : watches) {
                            watch->Noticed();
                        }
                    }
                    continue;
                }
                const auto found = waiting_.find(event->wd);
                if (found == waiting_.end()) {
                    continue;
                }
                const std::vector<DirectoryWatch*> watches = found->second;
                if ((event->mask & IN_IGNORED) != 0) {  // the directory has gone
                    for (DirectoryWatch* watch : watches) {
                        watch->handle_ = -1;
                    }
                    waiting_.erase(found);
                }
                for (DirectoryWatch* watch : watches) {
                    watch->Noticed();
                }
            }
        }
    }

    int descriptor_;
    QSocketNotifier* notifier_;
    std::map<int, std::vector<DirectoryWatch*>> waiting_;  // by watch descriptor
};

DirectoryWatch::DirectoryWatch(QObject* parent) : QObject(parent) {
    delay_.setSingleShot(true);
    delay_.setInterval(CHANGE_DELAY_MS);
    connect(&delay_, &QTimer::timeout, this, &DirectoryWatch::Changed);
}

DirectoryWatch::~DirectoryWatch() {
    Stop();
}

void DirectoryWatch::Watch(const std::filesystem::path& directory) {
    Stop();
    if (DirectoryWatchHub* hub = DirectoryWatchHub::Get()) {
        handle_ = hub->Add(this, directory);
    }
}

void DirectoryWatch::Stop() {
    delay_.stop();
    if (handle_ >= 0) {
        if (DirectoryWatchHub* hub = DirectoryWatchHub::Existing()) {
            hub->Remove(this);
        }
        handle_ = -1;
    }
}

// Later changes while the delay runs are told with the first.
void DirectoryWatch::Noticed() {
    if (!delay_.isActive()) {
        delay_.start();
    }
}

}  // namespace quilmo
