#include "BatchScan.h"

#include "FileIdentity.h"
#include "Progress.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <utility>

#include "base/Cores.h"
#include "base/WorkerThreads.h"
#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "cli/Json.h"
#include "model/ColorNames.h"
#include "model/ModelFormat.h"
#include "model/ModelReader.h"
#include "model/PointRecords.h"
#include "ui/Ports.h"
#include "ui/ViewerCore.h"

namespace quilmo::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t NONE = SIZE_MAX;

std::size_t linesAhead = 64;  // for each loading thread

// Files loaded at once: one for every core, as a load of a small file is
// mostly the walk's own work; each load's search threads then come from its
// share of the cores (SearchThreads of it), so that fewer files than cores
// still use them all.
int BatchLoads(int cores) {
    return std::max(cores, 1);
}

std::string Joined(const std::string& folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

// The error line of a folder or entry: its full path, as a file's error names
// it.
BatchEntry Failed(const char* what, const std::string& path, int error) {
    std::error_code failed;
    const fs::path full = fs::absolute(path, failed);
    return {path, std::string(what) + " \"" + (failed ? path : full.string()) +
                      "\": " + std::strerror(error)};
}

// The tree below one folder given, read a folder at a time from a list of
// folders still to read, so that only one descriptor is open at any time. A
// folder that cannot be opened or read, and an entry whose type cannot be
// learnt, is an error line; the walk goes on past it.
class FolderWalk {
  public:
    explicit FolderWalk(std::vector<BatchEntry>& found) : found_(found) {}

    void Walk(const std::string& root) {
        pending_.push_back({root, NONE, {}});
        while (!pending_.empty()) {
            const Pending folder = std::move(pending_.back());
            pending_.pop_back();
            Read(folder);
        }
    }

  private:
    // A folder found and not yet read: its path, the folder read that holds
    // it (NONE for the folder given) and its name there.
    struct Pending {
        std::string path;
        std::size_t parent;
        std::string name;
    };
    // A folder read, and what it was when it was read.
    struct Seen {
        std::string path;
        dev_t device;
        ino_t inode;
        std::size_t parent;
        std::string name;
    };
    enum class Where { Gone, Back, Unknown };

    static int OpenFolder(const std::string& path, bool given) {
        // Below the folder given, a link is never followed, even one that
        // took a folder's place since it was listed.
        return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (given ? 0 : O_NOFOLLOW));
    }

    // Whether the entry `name` of the folder read as `seen_[at]` still
    // stands: Gone when that folder, still where it was read, no longer holds
    // a folder by that name, or when a folder on its way has itself gone from
    // where it was; Back when a folder by that name is there again; Unknown
    // when it cannot be told, which the caller reports. `identity`: the folder
    // the name stood for when it was read, if it was.
    Where Look(std::size_t at, std::string name, const Seen* identity = nullptr) {
        for (;;) {
            const Seen& folder = seen_[at];
            const int fd = OpenFolder(folder.path, folder.parent == NONE);
            if (fd >= 0) {
                struct stat own {};
                struct stat entry {};
                const bool same = ::fstat(fd, &own) == 0 && own.st_dev == folder.device &&
                                  own.st_ino == folder.inode;
                Where where = Where::Unknown;
                if (same && ::fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
                    const bool asRead = identity != nullptr && entry.st_dev == identity->device &&
                                        entry.st_ino == identity->inode;
                    where = !S_ISDIR(entry.st_mode) ? Where::Gone
                            : identity == nullptr   ? Where::Back
                            : asRead                ? Where::Unknown
                                                    : Where::Gone;
                } else if (same && errno == ENOENT) {
                    where = Where::Gone;
                }
                ::close(fd);
                if (same) {
                    return where;
                }
                // Another folder stands at that path now: the one read has
                // gone from it, which its own folder tells.
            } else if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
                return Where::Unknown;
            }
            if (folder.parent == NONE) {
                return Where::Unknown;  // the folder given itself has moved
            }
            identity = &folder;
            name = folder.name;
            at = folder.parent;
        }
    }

    // Opens a folder found; -1 when it has gone, or after its error line. A
    // folder by the same name that is back in its place is read.
    int Open(const Pending& folder) {
        for (int attempt = 0;; ++attempt) {
            const int fd = OpenFolder(folder.path, folder.parent == NONE);
            if (fd >= 0) {
                return fd;
            }
            const int error = errno;
            if (folder.parent != NONE && attempt < 3 &&
                (error == ENOENT || error == ENOTDIR || error == ELOOP)) {
                const Where where = Look(folder.parent, folder.name);
                if (where == Where::Gone) {
                    return -1;
                }
                if (where == Where::Back) {
                    continue;
                }
            }
            found_.push_back(Failed("cannot open folder", folder.path, error));
            return -1;
        }
    }

    void Read(const Pending& folder) {
        const int fd = Open(folder);
        if (fd < 0) {
            return;
        }
        struct stat own {};
        DIR* const stream = ::fstat(fd, &own) == 0 ? ::fdopendir(fd) : nullptr;
        if (stream == nullptr) {
            found_.push_back(Failed("cannot open folder", folder.path, errno));
            ::close(fd);
            return;
        }
        const std::size_t at = seen_.size();
        seen_.push_back({folder.path, own.st_dev, own.st_ino, folder.parent, folder.name});
        for (;;) {
            errno = 0;
            const dirent* const entry = ::readdir(stream);
            if (entry == nullptr) {
                if (errno != 0) {
                    found_.push_back(Failed("cannot read folder", folder.path, errno));
                }
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            Classify(fd, at, name, entry->d_type);
        }
        ::closedir(stream);
    }

    // Takes the entry `name` of the folder read as `seen_[at]` (open on
    // `fd`) as a model file, a folder to read, or neither.
    void Classify(int fd, std::size_t at, std::string_view name, unsigned char type) {
        if (type == DT_REG && !MatchesModelPattern(name)) {
            return;  // most entries of most folders: neither a model file nor a folder
        }
        std::string path = Joined(seen_[at].path, name);
        const std::string entryName(name);
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(fd, entryName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) {  // an entry that went did not stay through the walk
                    found_.push_back(Failed("cannot tell the type of", path, errno));
                }
                return;
            }
            type = S_ISDIR(status.st_mode)   ? DT_DIR
                   : S_ISREG(status.st_mode) ? DT_REG
                   : S_ISLNK(status.st_mode) ? DT_LNK
                                             : DT_FIFO;  // any other: not a model file
        }
        if (type == DT_DIR) {
            pending_.push_back({std::move(path), at, entryName});
        } else if (MatchesModelPattern(name) && type == DT_REG) {
            found_.push_back({std::move(path), {}});
        } else if (MatchesModelPattern(name) && type == DT_LNK) {
            // A link to a model file is one; a link that leads nowhere is
            // none, and one whose end cannot be learnt is loaded to say why.
            struct stat target {};
            if (::fstatat(fd, entryName.c_str(), &target, 0) == 0
                    ? S_ISREG(target.st_mode)
                    : errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
                found_.push_back({path, {}});
            }
        }
    }

    std::vector<BatchEntry>& found_;
    std::vector<Pending> pending_;
    std::vector<Seen> seen_;
};

// The JSON value of a number field: the number it shows, in JSON's own
// notation (" .5" is 0.5), or null where the field is empty. After a load
// the number fields hold nothing else; a text that is no number stays text.
std::string FieldNumber(const std::string& text) {
    if (text.empty()) {
        return "null";
    }
    std::string_view digits = text;
    if (digits.front() == ' ') {
        digits.remove_prefix(1);  // the leading blank of a number that is not negative
    }
    const char* const end = digits.data() + digits.size();
    std::int64_t whole = 0;
    if (const auto read = std::from_chars(digits.data(), end, whole);
        read.ec == std::errc() && read.ptr == end) {
        return std::to_string(whole);
    }
    float fraction = 0;
    if (const auto read = std::from_chars(digits.data(), end, fraction);
        read.ec == std::errc() && read.ptr == end) {
        return JsonNumber(fraction);
    }
    return JsonString(text);
}

// The JSON value of a text field: its text, or null where it is empty.
std::string FieldText(const std::string& text, bool terminal) {
    return text.empty() ? "null" : JsonString(text, terminal);
}

// The version of the form: on every line, the first key after those the
// lines held before they had one.
std::string VersionKey() {
    return ",\"version\":" + std::to_string(SCAN_JSON_VERSION);
}

// The bytes of a path that is not UTF-8, which "path" cannot give back (its
// bytes there read as U+FFFD), so that a program can open the file again.
std::string PathBytesKey(const std::string& path) {
    return IsValidUtf8(path) ? "" : ",\"path_base64\":\"" + Base64(path) + '"';
}

// The error line of a file or folder, on one line.
std::string ErrorLine(const std::string& path, const std::string& error, bool terminal) {
    return "{\"path\":" + JsonString(path, terminal) + ",\"error\":" + JsonString(error, terminal) +
           VersionKey() + PathBytesKey(path) + "}\n";
}

// What "Color =" and "Color Addr. =" show after a recall of a polygon, for
// each polygon as the load accepts it: its point list is read again from
// the file the window names, by the recall's own rules, as "< Show" would
// read it then. The walk's color state cannot stand in for it: the walk
// takes the colors of a whole stretch of the file at once and blanks the
// transparency marker at every offset.
class RecallColors {
  public:
    explicit RecallColors(const ViewerCore& core) : core_(core) { names_.Fill(); }

    // Both texts are empty when the file cannot be opened again: no recall
    // of it could show a color then.
    const ColorTexts& Of(std::int64_t pointList) {
        if (pointList == shownFor_) {
            return shown_;  // the polygons of one point list share its color
        }
        if (!tried_) {
            tried_ = true;
            reader_.Open(core_.Text(Field::Label1));
        }
        shownFor_ = pointList;
        if (!reader_.IsOpen()) {
            shown_ = {};
            return shown_;
        }
        const PointListInfo info = ReadPointList(reader_, pointList, 1.0f, tables_, color_, 0);
        shown_ = ShowColor(color_, names_, info.ColorAddress);
        // The walk goes through the file in order: the pages read here well
        // behind it are let go, so that a listing of a large file keeps no
        // more of it resident than the load does.
        if (pointList > released_ + 2 * kKeptBehind) {
            reader_.Release(released_, pointList - kKeptBehind);
            released_ = pointList - kKeptBehind;
        }
        return shown_;
    }

  private:
    static constexpr std::int64_t kKeptBehind = std::int64_t{1} << 20;

    const ViewerCore& core_;
    ColorNameTable names_;
    ModelReader reader_;
    bool tried_ = false;
    PointTables tables_{0};  // no point is read into them
    ColorState color_;
    std::int64_t shownFor_ = -1;
    ColorTexts shown_;
    std::int64_t released_ = 0;
};

// Writes the polygons of a load into its object as the load finds them, each
// with the color of its point list.
class JsonLister : public PolygonListener {
  public:
    JsonLister(std::ostream& out, const ViewerCore& core, bool terminal)
        : out_(out), colors_(core), terminal_(terminal) {}
    void PolygonAccepted(const AcceptedPolygon& polygon) override {
        out_ << (first_ ? "" : ",") << "{\"number\":" << polygon.Number
             << ",\"point_list\":" << polygon.PointListOffset
             << ",\"polygon\":" << polygon.PolygonOffset << ",\"vertices\":" << polygon.VertexCount
             << ",\"indices\":[";
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            out_ << (k == 1 ? "" : ",") << (*polygon.Vertices)[static_cast<std::size_t>(k)];
        }
        const ColorTexts& color = colors_.Of(polygon.PointListOffset);
        out_ << "],\"color\":" << FieldText(color.Label11, terminal_)
             << ",\"color_offset\":" << FieldNumber(color.Label13) << '}';
        first_ = false;
    }

  private:
    std::ostream& out_;
    RecallColors colors_;
    const bool terminal_;
    bool first_ = true;
};

// Loads one file and writes its object, on one line, or writes the error line
// of a folder or entry the walk could not read; gives whether it loaded.
// `shown`: the path its fields show, when known before it is opened;
// `searchThreads`: the threads of the load's own search.
bool ScanOne(const BatchEntry& entry, const std::optional<std::string>& shown, bool list,
             int searchThreads, std::ostream& out, bool terminal) {
    const std::string& file = entry.path;
    if (entry.error) {
        out << ErrorLine(file, *entry.error, terminal);
        return false;
    }
    BlankCanvas canvas;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
    core.InitWindow();
    FastWalkShape shape;
    shape.SearchThreads = searchThreads;
    core.SetWalk(&PolygonScanner::Walk, shape);
    core.SetWatched(false);  // only the fields at the end are written
    core.SetRecallsFollow(false);
    // The line is put together as a text and written at once; only a list
    // streams out as the load finds it (a file that cannot be opened has none).
    std::string line = "{\"path\":" + JsonString(file, terminal);
    std::optional<JsonLister> lister;
    if (list) {
        out << line << ",\"list\":[";
        line.clear();
        core.SetPolygonListener(&lister.emplace(out, core, terminal));
    }
    // What the load warns of is dropped, as the limit has a key of its own:
    // a stream without a buffer, one a thread, does nothing with it.
    thread_local std::ostream dropped(nullptr);
    const std::optional<std::string> error =
        LoadAsWindowDoes(core, errors, file, dropped, std::nullopt, shown);
    if (list) {
        line += ']';
    }
    if (error) {
        line.append(",\"error\":")
            .append(JsonString(*error, terminal))
            .append(VersionKey())
            .append(PathBytesKey(file))
            .append("}\n");
        out << line;
        return false;
    }
    line.append(",\"polygons\":").append(std::to_string(core.Count())).append(",\"fields\":{");
    bool first = true;
    for (const Field field : ALL_FIELDS) {
        line.append(first ? "" : ",")
            .append(JsonString(FieldName(field)))
            .append(":")
            .append(JsonString(core.Text(field), terminal));
        first = false;
    }
    line += '}';
    if (errors.limit) {
        line.append(",\"limit_reached\":true");
    }
    // The fields again as values a program can take as they are, each
    // beside the one it stands for.
    const auto number = [&](Field field) { return FieldNumber(core.Text(field)); };
    line.append(VersionKey())
        .append(",\"number\":" + number(Field::Label2))
        .append(",\"polygon_offset\":" + number(Field::Label3))
        .append(",\"point_list_offset\":" + number(Field::Label7))
        .append(",\"color\":" + FieldText(core.Text(Field::Label11), terminal))
        .append(",\"color_offset\":" + number(Field::Label13))
        .append(",\"magnification\":" + number(Field::Label4))
        .append(",\"center\":[" + number(Field::Label14) + "," + number(Field::Label15) + "]")
        .append(PathBytesKey(file))
        .append("}\n");
    out << line;
    return true;
}

// A stream's buffer that appends to a text, whose room stays for the next
// line.
class StringSink : public std::streambuf {
  public:
    explicit StringSink(std::string& text) : text_(text) {}

  protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            text_ += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        text_.append(data, static_cast<std::size_t>(count));
        return count;
    }

  private:
    std::string& text_;
};

// The lines of a batch, loaded by several threads and written in order: the
// threads take the files in turn, none more than `ahead` files past the line
// written next, and leave each line in a ring of that many. Whichever thread
// leaves the line due next writes it and every line ready after it, so that no
// thread waits to be woken for the writing; a thread waits only when it has
// run out of room ahead.
class OrderedLines {
  public:
    // `done` is called with the number of lines written after each write.
    OrderedLines(std::size_t files, std::size_t ahead, std::ostream& out,
                 std::function<void(std::size_t)> done)
        : files_(files), ahead_(ahead), ring_(ahead), out_(out), done_(std::move(done)) {}

    // The next file to load, once it is no more than `ahead` past the line
    // written next; the number of files when there is none, or after Stop.
    std::size_t Take() {
        const std::size_t k = next_.fetch_add(1);
        if (k >= files_ || stop_.load()) {
            return files_;
        }
        if (k < written_.load() + ahead_) {
            return k;
        }
        std::unique_lock lock(mutex_);
        ++loadersWaiting_;
        roomMade_.wait(lock, [&] { return stop_.load() || k < written_.load() + ahead_; });
        --loadersWaiting_;
        return stop_.load() ? files_ : k;
    }

    // Leaves the line of file k, and writes the lines due if no other thread
    // is writing them; `text` gets the room of the line written `ahead` files
    // before, for the next.
    void Publish(std::size_t k, std::string& text, bool loaded) {
        Line& line = ring_[k % ahead_];
        line.text.swap(text);
        line.loaded = loaded;
        line.readyFor.store(k + 1);
        // A line left while another thread writes is either written by it or
        // seen by it once it has let go.
        while (Ready(written_.load()) && !writing_.exchange(true)) {
            WriteDue();
            writing_.store(false);
        }
    }

    // Ends the batch early: the threads take no more files.
    void Stop() {
        stop_.store(true);
        { const std::lock_guard lock(mutex_); }
        roomMade_.notify_all();
    }

    // Once every thread has returned: whether every line was written and every
    // file loaded.
    bool Succeeded() const { return written_.load() == files_ && allLoaded_; }

  private:
    struct Line {
        std::string text;
        bool loaded = false;
        std::atomic<std::size_t> readyFor{0};  // the file whose line it holds, plus one
    };

    bool Ready(std::size_t k) const { return ring_[k % ahead_].readyFor.load() == k + 1; }

    // Writes the lines ready in order from the line due; a failed write
    // stops the batch.
    void WriteDue() {
        const std::size_t first = written_.load();
        std::size_t k = first;
        for (; k < files_ && k < first + ahead_ && Ready(k); ++k) {
            const Line& line = ring_[k % ahead_];
            out_ << line.text;
            allLoaded_ = line.loaded && allLoaded_;
        }
        written_.store(k);
        if (!out_) {
            Stop();
            return;
        }
        if (loadersWaiting_.load() > 0) {
            { const std::lock_guard lock(mutex_); }
            roomMade_.notify_all();
        }
        done_(k);
    }

    const std::size_t files_;
    const std::size_t ahead_;
    std::vector<Line> ring_;
    std::ostream& out_;
    std::function<void(std::size_t)> done_;
    bool allLoaded_ = true;                // of the lines written; by the writing thread
    std::atomic<std::size_t> next_{0};     // the file to take next
    std::atomic<std::size_t> written_{0};  // lines written
    std::atomic<bool> writing_{false};     // a thread is writing lines
    std::atomic<bool> stop_{false};
    std::atomic<int> loadersWaiting_{0};
    std::mutex mutex_;  // held only to wait for room and to wake those that wait
    std::condition_variable roomMade_;
};

// The indices of the entries in the order of their paths. The paths of a
// walk share the folder given as their start: each entry is sorted by the
// eight bytes after it, held beside the entry, and only those whose eight
// bytes are the same are told apart by their paths, which keeps the sort
// from reading the paths themselves most of the time.
std::vector<std::size_t> SortedByPath(const std::vector<BatchEntry>& entries) {
    std::size_t shared = entries.empty() ? 0 : entries.front().path.size();
    for (const BatchEntry& entry : entries) {
        const std::string& first = entries.front().path;
        shared = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(shared),
                          entry.path.begin(), entry.path.end())
                .first -
            first.begin());
    }
    struct Keyed {
        std::uint64_t key;  // the bytes after the shared start, the first the highest
        const BatchEntry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (const BatchEntry& entry : entries) {
        std::uint64_t key = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            const std::size_t at = shared + k;
            // A path holds no zero byte, so a shorter one sorts first.
            key =
                key << 8 | (at < entry.path.size() ? static_cast<std::uint8_t>(entry.path[at]) : 0);
        }
        keyed.push_back({key, &entry});
    }
    const std::size_t rest = shared + 8;
    std::sort(keyed.begin(), keyed.end(), [rest](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
        // The same eight bytes: both paths are the same, or both reach `rest`.
        const std::string& x = a.entry->path;
        const std::string& y = b.entry->path;
        return x.size() >= rest && x.compare(rest, std::string::npos, y, rest) < 0;
    });
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const Keyed& k : keyed) {
        order.push_back(static_cast<std::size_t>(k.entry - entries.data()));
    }
    return order;
}

// The folder part's full path that an entry's line shows, as ShownPaths
// gives it; null where only the file itself can tell, or for an error line.
using NoteFolder = std::function<const std::string*(const BatchEntry&)>;

// The entries of a batch, where each stands in memory and in the order of
// the lines: the entries of a folder stay where they were found, and only
// their indices are sorted, so that none is read again in the order of the
// lines, each a miss of the cache, before its load.
struct Listing {
    std::vector<BatchEntry> entries;
    std::vector<std::size_t> order;  // the index of each line's entry
    // What `note` gave each entry, asked as it was found.
    std::vector<const std::string*> folders;

    std::size_t size() const { return order.size(); }
    const BatchEntry& operator[](std::size_t line) const { return entries[order[line]]; }
    const std::string* Folder(std::size_t line) const { return folders[order[line]]; }
};

// The lines that `targets` stand for, in order: a file as given; for a
// folder, every regular file below it whose name matches "*.mdl" without
// regard to case, links to folders not followed, and every folder below it
// that could not be opened or read and every entry whose type could not be
// learnt, all in the sorted order of their paths. A target that is neither
// (or does not exist) stays as given, so that its object says why it cannot
// be opened. The folders are read one at a time, so a deep tree needs no
// more descriptors than a flat one; a folder or entry that vanishes while it
// is read is left out only once its own folder, still where it was, no
// longer holds it.
Listing ListBatch(const std::vector<std::string>& targets, const NoteFolder& note) {
    Listing listing;
    for (const std::string& target : targets) {
        struct stat status {};
        if (::stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            std::vector<BatchEntry> found;
            FolderWalk(found).Walk(target);
            const std::size_t first = listing.entries.size();
            for (const std::size_t k : SortedByPath(found)) {
                listing.order.push_back(first + k);
            }
            if (first == 0) {
                listing.entries = std::move(found);
            } else {
                std::move(found.begin(), found.end(), std::back_inserter(listing.entries));
            }
            for (std::size_t k = first; k < listing.entries.size(); ++k) {
                listing.folders.push_back(note(listing.entries[k]));
            }
        } else {
            listing.order.push_back(listing.entries.size());
            listing.entries.push_back({target, {}});
            listing.folders.push_back(note(listing.entries.back()));
        }
    }
    return listing;
}

}  // namespace

std::size_t SetBatchLinesAhead(std::size_t lines) {
    return std::exchange(linesAhead, lines);
}

// Without a list, the files are loaded by as many threads at once as the
// process has cores, this one among them, each into a core of its own, and
// their lines are written in order as they are ready, by the thread that
// finished the line due; no thread runs more than a bounded number of files
// ahead of the line written next. With a list, each line streams out while
// its file loads, one file after the other.
int RunJsonScan(const std::vector<std::string>& targets, bool list, std::ostream& out,
                std::ostream& err, bool progress, bool terminal) {
    // The full paths of the folders, a folder at a time, before any file is
    // loaded; each file's is joined to its name by the thread that loads it.
    ShownPaths paths;
    std::vector<std::shared_ptr<const std::string>> held;  // each folder's, kept for the threads
    const Listing files = ListBatch(targets, [&](const BatchEntry& file) -> const std::string* {
        if (file.error) {
            return nullptr;
        }
        std::shared_ptr<const std::string> folder = paths.FolderOf(file.path);
        if (folder == nullptr) {
            return nullptr;
        }
        if (held.empty() || held.back() != folder) {
            held.push_back(std::move(folder));
        }
        return held.back().get();
    });
    // The inputs' names, where standard output could be one of them.
    std::vector<std::string> inputs;
    if (StandardOutputHoldsFiles()) {
        for (std::size_t k = 0; k < files.size(); ++k) {
            if (!files[k].error) {
                inputs.push_back(files[k].path);
            }
        }
    }
    if (const auto refusal = StandardOutputRefusal(inputs)) {
        err << "quilmo-cli: refusing to write standard output: "
            << TerminalText(*refusal, ProgressTerminal()) << '\n';
        return EXIT_FAILED;
    }
    bool allLoaded = true;
    ProgressLine line(err, progress);
    const auto done = [&](std::size_t count) {
        if (line.Due()) {
            line.Show("quilmo-cli: " + std::to_string(count) + " of " +
                      std::to_string(files.size()) + " files");
        }
    };
    const auto shown = [&](std::size_t k) {
        return ShownPaths::Joined(files.Folder(k), files[k].path);
    };
    // Each load at once takes a share of the cores for its own search.
    const int cores = UsableCores();
    const auto workers = static_cast<std::size_t>(
        std::min<std::size_t>(static_cast<std::size_t>(BatchLoads(cores)), files.size()));
    const int searchThreads =
        SearchThreads(std::max(cores / static_cast<int>(std::max<std::size_t>(workers, 1)), 1));
    if (list || workers <= 1 || files.size() < 2) {
        const int alone = SearchThreads(cores);
        for (std::size_t k = 0; k < files.size(); ++k) {
            allLoaded = ScanOne(files[k], shown(k), list, alone, out, terminal) && allLoaded;
            if (!out) {
                return EXIT_FAILED;
            }
            done(k + 1);
        }
        return allLoaded ? EXIT_OK : EXIT_FAILED;
    }

    // Each thread, this one too, loads files and writes the lines due.
    OrderedLines lines(files.size(), std::max<std::size_t>(linesAhead, 1) * workers, out, done);
    const auto work = [&] {
        std::string text;
        StringSink sink(text);
        std::ostream stream(&sink);
        for (std::size_t k = lines.Take(); k < files.size(); k = lines.Take()) {
            text.clear();
            stream.clear();
            bool loaded = false;
            try {
                loaded = ScanOne(files[k], shown(k), false, searchThreads, stream, terminal);
            } catch (const std::bad_alloc&) {
                // Beyond the load, which reports its own: the line itself.
                text = ErrorLine(files[k].path, MemoryError{files[k].path, "loading"}.Message(),
                                 terminal);
            }
            lines.Publish(k, text, loaded);
        }
    };
    // As many as the system gives, each started one kept on a core of its
    // own; this one stays where the system puts it, as it goes on after the
    // batch.
    WorkerThreads loaders;
    loaders.Start(
        static_cast<int>(workers) - 1,
        [&work](int k) {
            KeepOnCore(k + 1);
            work();
        },
        [&lines] { lines.Stop(); });
    work();
    loaders.Join();
    return lines.Succeeded() && out ? EXIT_OK : EXIT_FAILED;
}

}  // namespace quilmo::cli
