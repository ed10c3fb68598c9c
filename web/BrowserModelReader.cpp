// The model reader of the page's worker: the File that the user chose or
// dropped is read at the offsets the load and the recalls ask for, a window
// at a time, through the worker's synchronous file reads (FileLibrary.js).
// The desktop maps the file instead (model/ModelReader.cpp); the reads give
// the same bytes, and memory stays a few windows whatever the file's size.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <vector>

#include "model/ModelReader.h"

extern "C" {
// The page's number for the File of that name and its length, or -1 when
// there is none (or it has gone), -2 when it cannot be read.
int quilmo_file_open(const char* name, double* length);
// Reads `size` bytes from `offset` into `into`; the bytes read, or -1 when the
// file can no longer be read.
int quilmo_file_read(int handle, double offset, int size, std::uint8_t* into);
void quilmo_file_close(int handle);
}

namespace quilmo {

namespace {

// A search reads a stretch of the file in one window; the windows overlap so
// that any span a search asks for lies in one. Each read of the File is a
// round trip to the browser, so a window is large; two are kept, the one the
// walk is in and the one the search has reached.
constexpr std::int64_t kWindowStride = std::int64_t{8} << 20;
constexpr std::int64_t kWindowOverlap = std::int64_t{512} << 10;
constexpr std::size_t kWindowsKept = 2;
// Single reads elsewhere (the points a polygon names, a recall) fetch a page.
constexpr std::int64_t kPageStride = std::int64_t{64} << 10;
constexpr std::int64_t kPageOverlap = 8;
constexpr std::size_t kPagesKept = 64;

struct Window {
    std::int64_t begin = 0;
    std::vector<std::uint8_t> bytes;
    std::int64_t End() const { return begin + static_cast<std::int64_t>(bytes.size()); }
    bool Holds(std::int64_t from, std::int64_t to) const { return from >= begin && to <= End(); }
};

}  // namespace

class FileWindows {
  public:
    FileWindows(int handle, std::int64_t length) : handle_(handle), length_(length) {}

    // Bytes [from, to) in one window, the most recently used kept first.
    const Window& Holding(std::int64_t from, std::int64_t to, std::int64_t stride,
                          std::int64_t overlap, std::list<Window>& kept, std::size_t most) {
        for (auto window = kept.begin(); window != kept.end(); ++window) {
            if (window->Holds(from, to)) {
                kept.splice(kept.begin(), kept, window);
                return kept.front();
            }
        }
        Window window;
        window.begin = from / stride * stride;
        const std::int64_t end = std::min(length_, std::max(window.begin + stride + overlap, to));
        window.bytes.resize(static_cast<std::size_t>(end - window.begin));
        Fill(window);
        kept.push_front(std::move(window));
        if (kept.size() > most) {
            kept.pop_back();
        }
        return kept.front();
    }

    const std::uint8_t* Single(std::int64_t offset, int size) {
        for (const Window& window : windows_) {
            if (window.Holds(offset, offset + size)) {
                return window.bytes.data() + (offset - window.begin);
            }
        }
        const Window& page =
            Holding(offset, offset + size, kPageStride, kPageOverlap, pages_, kPagesKept);
        return page.bytes.data() + (offset - page.begin);
    }

    ModelReader::ByteSpan Span(std::int64_t from, std::int64_t to) {
        from = std::clamp<std::int64_t>(from, 0, length_);
        to = std::clamp<std::int64_t>(to + 8, from, length_);
        const Window& window =
            Holding(from, to, kWindowStride, kWindowOverlap, windows_, kWindowsKept);
        return {window.bytes.data(), window.begin, static_cast<std::int64_t>(window.bytes.size())};
    }

    void Release(std::int64_t to) {
        windows_.remove_if([&](const Window& window) { return window.End() <= to; });
    }

    int Handle() const { return handle_; }

  private:
    // A file cut short or gone since it was chosen reads as zeros there, as a
    // mapped file does on the desktop.
    void Fill(Window& window) const {
        std::size_t done = 0;
        while (done < window.bytes.size()) {
            const int size = static_cast<int>(
                std::min<std::size_t>(window.bytes.size() - done, std::size_t{1} << 30));
            const int read = quilmo_file_read(
                handle_, static_cast<double>(window.begin) + static_cast<double>(done), size,
                window.bytes.data() + done);
            if (read <= 0) {
                std::fill(window.bytes.begin() + static_cast<std::ptrdiff_t>(done),
                          window.bytes.end(), std::uint8_t{0});
                return;
            }
            done += static_cast<std::size_t>(read);
        }
    }

    int handle_;
    std::int64_t length_;
    std::list<Window> windows_;  // spans of the searches
    std::list<Window> pages_;    // single reads
};

std::optional<OpenError> ModelReader::OpenNamed(const std::string& path) {
    double length = 0;
    const int handle = quilmo_file_open(path.c_str(), &length);
    if (handle < 0) {
        return OpenError{path, std::strerror(handle == -1 ? ENOENT : EACCES)};
    }
    handle_ = handle;
    length_ = static_cast<std::int64_t>(length);
    windows_ = new FileWindows(handle, length_);
    open_ = true;
    return std::nullopt;
}

void ModelReader::Close() {
    if (handle_ >= 0) {
        quilmo_file_close(handle_);
    }
    handle_ = -1;
    delete windows_;
    windows_ = nullptr;
    length_ = 0;
    open_ = false;
}

const std::uint8_t* ModelReader::At(std::int64_t offset, int size) const {
    return windows_->Single(offset, size);
}

ModelReader::ByteSpan ModelReader::Span(std::int64_t from, std::int64_t to) const {
    if (windows_ == nullptr) {
        return {};
    }
    return windows_->Span(from, to);
}

DataRange ModelReader::DataFrom(std::int64_t from) const {
    from = std::max<std::int64_t>(from, 0);
    return from >= length_ ? DataRange{length_, length_} : DataRange{from, length_};
}

void ModelReader::Release(std::int64_t, std::int64_t to) const {
    if (windows_ != nullptr) {
        windows_->Release(to);
    }
}

}  // namespace quilmo
