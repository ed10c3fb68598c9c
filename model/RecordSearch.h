// RecordSearch.h: the search half of the fast walk. It finds, stretch by
// stretch of the file, every point-list tag and every polygon record that
// passes the check in that tag's search window, and hands the stretches to the
// walk in file order. The search needs nothing but the file's bytes, so it can
// run on threads of its own ahead of the walk; the walk keeps everything that
// depends on the state (points, numbering, drawing, fields) on its own thread.
#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "base/WorkerThreads.h"
#include "model/ModelReader.h"
#include "model/PointRecords.h"
#include "model/SearchWindow.h"
#include "model/WalkShape.h"

namespace quilmo {

// Where the search of a stretch goes on: in the window of the point list at
// `List`, from offset `At`. List -1: the stretch is searched to its end.
struct SearchResume {
    std::int64_t List = -1;
    std::int64_t At = 0;
};

// The runs of data of a file from some offset on, learned from the reader a
// run at a time and kept, so that a search going forwards asks the system
// about each run once (and only once over a whole file without holes). The
// searches look for tags and markers in data only: each starts with a byte
// that is not zero, so none starts in a hole.
class DataCursor {
  public:
    explicit DataCursor(const ModelReader& reader) : reader_(reader) {}

    // As ModelReader::DataFrom.
    DataRange From(std::int64_t from) {
        if (from >= range_.Begin && from < range_.End) {
            return {from, range_.End};
        }
        if (from >= asked_ && (from < range_.Begin || range_.Begin >= reader_.Length())) {
            return range_;  // in the hole before the run, or past the last run
        }
        asked_ = from;
        range_ = reader_.DataFrom(from);
        return range_;
    }

  private:
    const ModelReader& reader_;
    std::int64_t asked_ = INT64_MAX;  // holes only from here up to range_.Begin
    DataRange range_;
};

// What a thread's searches keep from one stretch to the next: where the data
// lies, and the buffers of a search, so that a file of a hundred thousand
// stretches (mostly holes, say) costs no allocation a stretch.
struct SearchScratch {
    explicit SearchScratch(const ModelReader& reader) : Cursor(reader) {}
    DataCursor Cursor;
    // Where the tags and the markers stand near the search's point: the
    // tags' offsets, the markers a bit an offset.
    std::vector<std::int64_t> Tags;
    std::vector<std::uint64_t> MarkerWords;
    PointTables NoPoints{0};  // the search reads the counts and the color, no points
    VertexList Candidates;    // the records examined write their indices here
};

// FindPointTag and FindPolygonMarker over the reader's file, holes passed over.
std::int64_t FindTagInData(const ModelReader& reader, DataCursor& cursor, std::int64_t from,
                           std::int64_t to);
std::int64_t FindMarkerInData(const ModelReader& reader, DataCursor& cursor, std::int64_t from,
                              std::int64_t to);

// The records one search holds at most. A file can put millions of records
// in one stretch (runs of valid records under many overlapping windows), so
// the search of such a stretch stops after a record and goes on from there in
// another, and the memory of a load stays the same whatever the file.
inline constexpr std::size_t MAX_STRETCH_RECORDS = 16384;

// What the search of one stretch (or of a part of it) found, in file order.
struct StretchFinds {
    struct PointList {
        std::int64_t Offset = 0;  // its tag
        std::int16_t PointCount = 0;
        std::uint8_t Stride = 0;    // 6 or 12
        std::uint32_t Records = 0;  // its records that passed, the next ones in `Records`
    };
    struct Record {
        std::int64_t Offset = 0;  // its marker word
        std::int16_t VertexCount = 0;
        std::uint32_t FirstIndex = 0;  // its vertex indices, in `Indices`
    };
    std::vector<PointList> Lists;
    // What reading the last of Lists gave: the color state it left and its
    // color address. Only the last point list's color shows after a load.
    ColorState LastColor;
    std::int64_t LastColorAddress = -1;
    std::vector<Record> Records;
    std::vector<std::int16_t> Indices;
    // Every record examined writes the vertex slots 1 up to where its check
    // stopped. Slots 1..Touched hold, in LastWritten, what the last such write
    // left: the vertex list as this stretch leaves it.
    int Touched = 0;
    std::array<std::int16_t, MAX_POLY_VERTICES + 1> LastWritten{};
    // Where the first point list's search began, when it went on from an
    // earlier search (-1: at its window's start).
    std::int64_t StartAt = -1;
    // Where the search goes on, when it stopped at MAX_STRETCH_RECORDS.
    SearchResume Resume;

    void Clear();
};

// Searches the tags that stand in [from, to): each one's point list is read
// for its counts and color (no points), and its search window up to the next
// tag or SCAN_WINDOW bytes, which may run past `to`, is searched for records.
// With `resume`, the search goes on from there instead of from `from`.
// Without `indices`, the records' vertex indices are not kept in `finds`.
// `scratch` is the calling thread's.
void SearchStretch(const ModelReader& reader, SearchScratch& scratch, std::int64_t from,
                   std::int64_t to, StretchFinds& finds, SearchResume resume = {},
                   bool indices = true);

// The vertex slots as the step-by-step walk leaves them when it stops right
// after checking the record at `stop` in the window of the point list at
// `listOffset`, both of `finds`: every record the stretch's windows examine
// up to there is checked again, in order, into `vertices`, which holds what
// the stretches before left (and any writes of records this stretch accepted).
void ExamineUpTo(const ModelReader& reader, const StretchFinds& finds, std::int64_t listOffset,
                 std::int64_t stop, VertexList& vertices);

// The stretches of a whole file, searched ahead of the walk by the shape's
// threads, a bounded number of stretches ahead, and taken in file order.
// Behind the stretches still in use, the file's pages are let go again, so a
// load keeps only a window of the file resident whatever the file's size.
class StretchSearch {
  public:
    // Without `indices`, for a walk that draws nothing, the stretches hold no
    // vertex indices of their records.
    StretchSearch(const ModelReader& reader, FastWalkShape shape, bool indices = true);
    ~StretchSearch();
    StretchSearch(const StretchSearch&) = delete;
    StretchSearch& operator=(const StretchSearch&) = delete;

    // The next stretch, or null after the last. Valid until the next call.
    // What a searching thread threw (out of memory) is thrown here.
    const StretchFinds* Next();
    // Where the stretch that Next gave last begins: the walk is through every
    // byte before it.
    std::int64_t WalkedTo() const {
        return std::max<std::int64_t>(lastStretch_, 0) * stretchBytes_;
    }

  private:
    struct Slot {
        StretchFinds finds;
        std::int64_t stretch = -1;   // the stretch the finds are of; -1 while none
        std::exception_ptr failure;  // what its search threw instead
    };

    void Search(std::int64_t stretch, StretchFinds& finds, SearchScratch& scratch) const;
    const StretchFinds* NextStretch();
    void ReleaseBehind();
    void Work();
    void Stop();

    // The rest of a stretch whose search stopped, searched on the walk's
    // thread, a part at a time.
    StretchFinds rest_;
    const StretchFinds* last_ = nullptr;  // what Next gave last
    std::int64_t lastStretch_ = -1;
    SearchScratch scratch_;      // the walk's thread's
    std::int64_t released_ = 0;  // the pages before here are let go

    const ModelReader& reader_;
    bool indices_;
    std::int64_t stretchBytes_;
    std::int64_t stretches_;
    std::int64_t taken_ = 0;  // stretches handed to the walk, the last one still in use
    std::vector<Slot> slots_;

    std::mutex mutex_;
    std::condition_variable ready_;  // a stretch was searched
    std::condition_variable free_;   // the walk let go of a slot, or the search stops
    std::int64_t claimed_ = 0;       // stretches a searching thread has taken on
    bool stop_ = false;
    int searchers_ = 0;  // the searching threads that started
    // Last, so that its threads have ended before what they use goes.
    WorkerThreads workers_;
};

}  // namespace quilmo
