#include "model/ModelReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "base/Cores.h"

namespace quilmo {

namespace {

// A model file that another program cuts short while the viewer has it mapped
// turns reads of the vanished pages into SIGBUS. The handler puts zero-filled
// pages in their place, so such reads give zeros, as reads past the end of a
// file do, and the load or recall goes on to its end. Faults anywhere else go
// on to the handler that was there before.
constexpr int kMaxMappings = 8;
std::atomic<std::uintptr_t> mappingBegin[kMaxMappings];
std::atomic<std::uintptr_t> mappingEnd[kMaxMappings];
struct sigaction previousBusAction;
std::uintptr_t pageSize = 4096;  // read before the handler is installed

bool InMapping(std::uintptr_t address) {
    for (int i = 0; i < kMaxMappings; ++i) {
        const std::uintptr_t begin = mappingBegin[i].load(std::memory_order_acquire);
        if (begin != 0 && address >= begin && address < mappingEnd[i].load()) {
            return true;
        }
    }
    return false;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (InMapping(address)) {
        void* start = static_cast<char*>(info->si_addr) - (address & (pageSize - 1));
        if (::mmap(start, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            return;  // the read is retried and finds zeros
        }
    }
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
        return;
    }
    // The default action: end the process with the signal.
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

void InstallBusHandlerOnce() {
    static const bool installed = [] {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
    }();
    (void)installed;
}

void RegisterMapping(const void* begin, std::size_t size) {
    for (int i = 0; i < kMaxMappings; ++i) {
        if (mappingBegin[i].load() == 0) {
            mappingEnd[i].store(reinterpret_cast<std::uintptr_t>(begin) + size);
            mappingBegin[i].store(reinterpret_cast<std::uintptr_t>(begin),
                                  std::memory_order_release);
            return;
        }
    }
}

void UnregisterMapping(const void* begin) {
    for (int i = 0; i < kMaxMappings; ++i) {
        if (mappingBegin[i].load() == reinterpret_cast<std::uintptr_t>(begin)) {
            mappingBegin[i].store(0, std::memory_order_release);
            return;
        }
    }
}

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// A path longer than the system's limit, opened a folder at a time: each
// folder is reached from the one before, links followed as the system does.
int OpenLongPath(const std::string& path) {
    int at = ::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t from = 0;
    while (at >= 0) {
        from = path.find_first_not_of('/', from);
        const std::size_t slash = from == std::string::npos ? from : path.find('/', from);
        const std::string name =
            from == std::string::npos ? std::string(".") : path.substr(from, slash - from);
        const bool last =
            slash == std::string::npos || path.find_first_not_of('/', slash) == std::string::npos;
        const int next = last ? ::openat(at, name.c_str(), kOpenFlags)
                              : ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        ::close(at);
        errno = error;
        if (last) {
            return next;
        }
        at = next;
        from = slash;
    }
    return -1;
}

}  // namespace

int OpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), kOpenFlags);
    if (fd < 0 && errno == ENAMETOOLONG && !path.empty()) {
        return OpenLongPath(path);
    }
    return fd;
}

std::optional<OpenError> ModelReader::OpenNamed(const std::string& path) {
    // O_NONBLOCK keeps a FIFO or a device from stalling the open; such files are
    // refused right after, by their type.
    const int fd = OpenForReading(path);
    if (fd < 0) {
        return OpenError{path, std::strerror(errno)};
    }
    return Take(fd, path, false);
}

std::optional<OpenError> ModelReader::Open(int fd, const std::string& path) {
    Close();
    return Take(fd, path, true);
}

std::optional<OpenError> ModelReader::Take(int fd, const std::string& path, bool buffered) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return OpenError{path, std::strerror(error)};
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return OpenError{path, std::strerror(EISDIR)};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return OpenError{path, "Not a regular file"};
    }
    const std::int64_t length = info.st_size;
    if (length > 0 && buffered && length <= BUFFERED_BYTES) {
        const auto size = static_cast<std::size_t>(length);
        std::uint8_t* const buffer = buffer_.Room(size);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t read = ::pread(fd, buffer + got, size - got, static_cast<off_t>(got));
            if (read < 0 && errno == EINTR) {
                continue;
            }
            if (read < 0 && got == 0) {
                const int error = errno;
                ::close(fd);
                return OpenError{path, std::strerror(error)};
            }
            if (read <= 0) {
                break;  // cut short since its size was taken: the rest reads as zeros
            }
            got += static_cast<std::size_t>(read);
        }
        std::memset(buffer + got, 0, size - got);
        data_ = buffer;
        // Holes read as zeros from the buffer, and a search over a buffer
        // this small costs less than asking where they lie.
    } else if (length > 0) {
        void* mapping =
            ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            return OpenError{path, std::strerror(error)};
        }
        ::madvise(mapping, static_cast<std::size_t>(length), MADV_SEQUENTIAL);
        InstallBusHandlerOnce();
        RegisterMapping(mapping, static_cast<std::size_t>(length));
        mapping_ = mapping;
        mappedSize_ = static_cast<std::size_t>(length);
        data_ = static_cast<const std::uint8_t*>(mapping);
        // A file whose blocks cover its length has no holes, and nothing
        // need be asked about them (on tmpfs, finding the end of a run of
        // data walks the file's every page). The mapping stays valid after
        // the descriptor is closed.
        holes_ = info.st_blocks * 512 < length;
    }
    if (holes_) {
        fd_ = fd;
    } else {
        ::close(fd);
    }
    length_ = length;
    open_ = true;
    return std::nullopt;
}

namespace {

constexpr std::align_val_t kBufferAlignment{4096};

std::uint8_t* NewBuffer(std::size_t size) {
    return static_cast<std::uint8_t*>(::operator new[](size, kBufferAlignment));
}

void FreeBuffer(std::uint8_t* data) {
    ::operator delete[](data, kBufferAlignment);
}

struct Buffer {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The buffers of threads that have ended, for threads that start later: the
// threads of a batch end all at once, and letting go of their buffers then
// takes each a turn at the lock on the process's memory map and a flush of
// every core's address cache, some 5 ms over fifteen threads. It keeps one
// a core at most. Never destroyed, so that a thread ending as the process
// exits still finds it; what it holds goes with the process.
class BufferPool {
  public:
    static BufferPool& Shared() {
        static auto* const pool = new BufferPool;
        return *pool;
    }

    // Keeps the buffer, or lets it go when the pool is full.
    void Keep(Buffer buffer) {
        if (buffer.data == nullptr) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            if (kept_.size() < most_) {
                kept_.push_back(buffer);
                return;
            }
        }
        FreeBuffer(buffer.data);
    }

    // A kept buffer of at least `size` bytes, or none.
    Buffer Take(std::size_t size) {
        const std::lock_guard lock(mutex_);
        for (Buffer& buffer : kept_) {
            if (buffer.size >= size) {
                const Buffer taken = buffer;
                buffer = kept_.back();
                kept_.pop_back();
                return taken;
            }
        }
        return {};
    }

  private:
    // Room for all it keeps, so that keeping one, in a destructor, never
    // allocates.
    BufferPool() { kept_.reserve(most_); }
    const std::size_t most_ = static_cast<std::size_t>(UsableCores());
    std::mutex mutex_;
    std::vector<Buffer> kept_;
};

// The buffer of the last reader to end on this thread, for the next; it goes
// to the pool as the thread ends, as does that of a reader ending after it.
thread_local bool spareGone = false;
struct Spare {
    Spare() = default;
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;
    ~Spare() {
        BufferPool::Shared().Keep(buffer);
        spareGone = true;
    }
    Buffer buffer;
};
thread_local Spare spare;

}  // namespace

ModelReader::ReadBuffer::~ReadBuffer() {
    if (spareGone) {
        BufferPool::Shared().Keep({data_, size_});
        return;
    }
    if (size_ > spare.buffer.size) {
        std::swap(spare.buffer.data, data_);
        std::swap(spare.buffer.size, size_);
    }
    FreeBuffer(data_);
}

std::uint8_t* ModelReader::ReadBuffer::Room(std::size_t needed) {
    if (size_ >= needed) {
        return data_;
    }
    FreeBuffer(std::exchange(data_, nullptr));
    size_ = 0;
    Buffer found;
    if (!spareGone && spare.buffer.size >= needed) {
        found = std::exchange(spare.buffer, {});
    } else {
        if (!spareGone) {
            FreeBuffer(std::exchange(spare.buffer, {}).data);  // too small to take
        }
        found = BufferPool::Shared().Take(needed);
    }
    if (found.data == nullptr) {
        found = {NewBuffer(needed), needed};
    }
    data_ = found.data;
    size_ = found.size;
    return data_;
}

void ModelReader::Close() {
    if (mapping_ != nullptr) {
        UnregisterMapping(mapping_);
        ::munmap(mapping_, mappedSize_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    holes_ = false;
    mapping_ = nullptr;
    mappedSize_ = 0;
    data_ = nullptr;
    length_ = 0;
    open_ = false;
}

DataRange ModelReader::DataFrom(std::int64_t from) const {
    from = std::max<std::int64_t>(from, 0);
    if (from >= length_) {
        return {length_, length_};
    }
    if (!holes_) {
        return {from, length_};
    }
    const off_t begin = ::lseek(fd_, from, SEEK_DATA);
    if (begin < 0) {
        // ENXIO: nothing but holes up to the end, also when the file has been
        // cut short since it was opened (its reads give zeros then). Anything
        // else: the file system cannot tell, so all of it counts as data.
        return errno == ENXIO ? DataRange{length_, length_} : DataRange{from, length_};
    }
    if (begin >= length_) {
        return {length_, length_};
    }
    const off_t end = ::lseek(fd_, begin, SEEK_HOLE);
    return {begin, end < 0 ? length_ : std::min<std::int64_t>(end, length_)};
}

void ModelReader::Release(std::int64_t from, std::int64_t to) const {
    const auto page = static_cast<std::int64_t>(pageSize);
    from = (std::max<std::int64_t>(from, 0) + page - 1) / page * page;
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(mappedSize_)) / page * page;
    if (mapping_ == nullptr || from >= to) {
        return;
    }
    // Over the file's pages of a private mapping that was never written, and
    // over the zero pages that stand in for a part cut off the file, the pages
    // come back with the same bytes when read again.
    ::madvise(static_cast<std::uint8_t*>(mapping_) + from, static_cast<std::size_t>(to - from),
              MADV_DONTNEED);
}

}  // namespace quilmo
