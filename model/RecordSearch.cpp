#include "RecordSearch.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "ByteSearch.h"
#include "base/Cores.h"

namespace quilmo {

namespace {

// The point-list tags from an offset on, in order, found a block at a time
// ahead of the search. The tags found ahead also tell where a search window
// meets the next tag. Only the tags of one block and one search window are
// held at a time. Holes are passed over at once.
class TagQueue {
  public:
    TagQueue(const ModelReader& reader, SearchScratch& scratch, std::int64_t from)
        : reader_(reader),
          cursor_(scratch.Cursor),
          length_(reader.Length()),
          frontier_(from),
          ahead_(scratch.Tags) {
        ahead_.clear();
    }

    // The next tag after the one taken last, or -1 when there is none before `to`.
    std::int64_t Take(std::int64_t to) {
        const std::int64_t limit = std::min(length_, to);
        while (ahead_.empty() && frontier_ < limit) {
            Extend(limit);
        }
        if (ahead_.empty() || ahead_.front() >= to) {
            return -1;
        }
        const std::int64_t o = ahead_.front();
        ahead_.pop_front();
        return o;
    }

    // The first tag at or after `from` (which lies after the tag taken last),
    // or limit + 1 when there is none up to `limit`.
    std::int64_t FirstFrom(std::int64_t from, std::int64_t limit) {
        for (;;) {
            const auto found = std::lower_bound(ahead_.begin(), ahead_.end(), from);
            if (found != ahead_.end()) {
                return *found <= limit ? *found : limit + 1;
            }
            if (frontier_ >= length_ || frontier_ > limit) {
                return limit + 1;
            }
            Extend(limit + 1);
        }
    }

  private:
    static constexpr std::int64_t kBlock = 64 * 1024;

    // Searches the next block of data, or, from a hole, moves on to the data
    // after it, without searching past `needed` then.
    void Extend(std::int64_t needed) {
        const DataRange data = cursor_.From(frontier_);
        frontier_ = data.Begin;  // no tag starts in the hole before it
        if (frontier_ >= needed) {
            return;
        }
        const std::int64_t to = std::min(frontier_ + kBlock, data.End);
        const ModelReader::ByteSpan span = reader_.Span(frontier_, to);
        const std::int64_t end = to - span.Begin;
        for (std::int64_t o = FindPointTag(span.Data, span.Length, frontier_ - span.Begin, end);
             o < end; o = FindPointTag(span.Data, span.Length, o + 1, end)) {
            ahead_.push_back(span.Begin + o);
        }
        frontier_ = to;
    }

    const ModelReader& reader_;
    DataCursor& cursor_;
    std::int64_t length_;
    std::int64_t frontier_;  // every tag from the start up to here is in ahead_ or taken
    std::deque<std::int64_t>& ahead_;
};

// The same search over the runs of data in [from, to): a pattern that starts
// in data may still reach into the hole after it, which reads as zeros.
template <typename Find>
std::int64_t FindInData(const ModelReader& reader, DataCursor& cursor, std::int64_t from,
                        std::int64_t to, Find find) {
    const std::int64_t length = reader.Length();
    const std::int64_t limit = std::min(to, length);  // nothing starts at or past the end
    while (from < limit) {
        const DataRange data = cursor.From(from);
        if (data.Begin >= limit) {
            break;
        }
        const std::int64_t end = std::min(data.End, limit);
        const ModelReader::ByteSpan span = reader.Span(data.Begin, end);
        const std::int64_t found =
            span.Begin + find(span.Data, span.Length, data.Begin - span.Begin, end - span.Begin);
        if (found < end) {
            return found;
        }
        from = end;
    }
    return to;
}

// Where the search for records of the point list at `o` ends, its window being
// `first` to `last`: at the first tag at or after its start, ahead of this
// point list (`nextTag` gives it, or last + 1 when there is none), or, with a
// negative point count, at or before its own tag.
template <typename NextTag>
std::int64_t WindowEnd(const ModelReader& reader, DataCursor& cursor, std::int64_t o,
                       std::int64_t first, std::int64_t last, NextTag nextTag) {
    const std::int64_t tag = first <= o ? FindTagInData(reader, cursor, first, o + 1) : nextTag();
    return std::min(tag, last + 1);
}

}  // namespace

std::int64_t FindTagInData(const ModelReader& reader, DataCursor& cursor, std::int64_t from,
                           std::int64_t to) {
    return FindInData(reader, cursor, from, to, FindPointTag);
}

std::int64_t FindMarkerInData(const ModelReader& reader, DataCursor& cursor, std::int64_t from,
                              std::int64_t to) {
    return FindInData(reader, cursor, from, to, FindPolygonMarker);
}

void ExamineUpTo(const ModelReader& reader, const StretchFinds& finds, std::int64_t listOffset,
                 std::int64_t stop, VertexList& vertices) {
    const std::int64_t length = reader.Length();
    DataCursor cursor(reader);
    for (const StretchFinds::PointList& list : finds.Lists) {
        const std::int64_t o = list.Offset;
        const std::int64_t first = SearchStart(o, list.Stride, list.PointCount);
        const std::int64_t last = SearchEnd(o, length);
        if (first <= last) {
            const std::int64_t end = WindowEnd(reader, cursor, o, first, last, [&] {
                return FindTagInData(reader, cursor, first, last + 1);
            });
            const std::int64_t begin =
                &list == &finds.Lists.front() && finds.StartAt >= 0 ? finds.StartAt : first;
            for (std::int64_t p = FindMarkerInData(reader, cursor, begin, end); p < end;
                 p = FindMarkerInData(reader, cursor, p + 1, end)) {
                ReadVertexList(reader, p, true, vertices);
                if (o == listOffset && p == stop) {
                    return;
                }
            }
        }
        if (o == listOffset) {
            return;
        }
    }
}

int FastWalkShape::DefaultSearchThreads() {
    return quilmo::SearchThreads();
}

void StretchFinds::Clear() {
    Lists.clear();
    Records.clear();
    Indices.clear();
    Touched = 0;
    LastColor = ColorState{};
    LastColorAddress = -1;
    StartAt = -1;
    Resume = {};
}

void SearchStretch(const ModelReader& reader, SearchScratch& scratch, std::int64_t from,
                   std::int64_t to, StretchFinds& finds, SearchResume resume) {
    finds.Clear();
    const std::int64_t length = reader.Length();
    DataCursor& cursor = scratch.Cursor;
    TagQueue tags(reader, scratch, resume.List >= 0 ? resume.List : from);
    if (resume.List >= 0) {
        finds.StartAt = resume.At;
    }
    PointTables& noPoints = scratch.NoPoints;
    // Only the slots the records of this stretch write are taken from here.
    VertexList& candidates = scratch.Candidates;
    for (std::int64_t o = tags.Take(to); o >= 0; o = tags.Take(to)) {
        const PointListInfo info = ReadPointList(reader, o, 1.0f, noPoints, finds.LastColor, 0);
        finds.LastColorAddress = info.ColorAddress;
        StretchFinds::PointList& list = finds.Lists.emplace_back();
        list.Offset = o;
        list.PointCount = info.PointCount;
        list.Stride = static_cast<std::uint8_t>(info.Stride);

        const std::int64_t first = SearchStart(o, info.Stride, info.PointCount);
        const std::int64_t last = SearchEnd(o, length);
        if (first > last) {
            continue;
        }
        const std::int64_t end =
            WindowEnd(reader, cursor, o, first, last, [&] { return tags.FirstFrom(first, last); });
        const std::int64_t begin = o == resume.List ? std::max(first, resume.At) : first;
        for (std::int64_t p = FindMarkerInData(reader, cursor, begin, end); p < end;
             p = FindMarkerInData(reader, cursor, p + 1, end)) {
            const VertexListRead read = ReadVertexList(reader, p, true, candidates);
            finds.Touched = std::max<int>(finds.Touched, read.IndicesRead);
            if (!read.Passed) {
                continue;
            }
            finds.Records.push_back(StretchFinds::Record{
                p, read.VertexCount, static_cast<std::uint32_t>(finds.Indices.size())});
            finds.Indices.insert(finds.Indices.end(), candidates.All().begin() + 1,
                                 candidates.All().begin() + 1 + read.VertexCount);
            ++list.Records;
            if (finds.Records.size() >= MAX_STRETCH_RECORDS) {
                finds.Resume = SearchResume{o, p + 1};
                break;
            }
        }
        if (finds.Resume.List >= 0) {
            break;
        }
    }
    for (int k = 1; k <= finds.Touched; ++k) {
        finds.LastWritten[static_cast<std::size_t>(k)] = candidates[static_cast<std::size_t>(k)];
    }
}

StretchSearch::StretchSearch(const ModelReader& reader, FastWalkShape shape)
    : scratch_(reader), reader_(reader), stretchBytes_(shape.StretchBytes) {
    if (stretchBytes_ <= 0) {
        stretchBytes_ = std::clamp<std::int64_t>(reader.Length() / 16, std::int64_t{64} << 10,
                                                 std::int64_t{1} << 20);
        // Handing a stretch from a searching thread to the walk costs some
        // microseconds, also for a stretch of nothing but a hole: past 16 GiB
        // the stretches grow, so that even a file of 100 GiB is handed over in
        // a tenth of a second.
        constexpr std::int64_t kMostStretches = 16384;
        stretchBytes_ =
            std::max(stretchBytes_, (reader.Length() + kMostStretches - 1) / kMostStretches);
    }
    stretches_ = (reader.Length() + stretchBytes_ - 1) / stretchBytes_;
    const std::int64_t threads =
        stretches_ > 1 ? std::min<std::int64_t>(std::max(shape.SearchThreads, 0), stretches_) : 0;
    // Room for the stretch being walked and two more per thread.
    slots_.resize(static_cast<std::size_t>(threads == 0 ? 1 : 2 * threads + 1));
    // Those that start search; with none, the walk's own thread does.
    searchers_ = workers_.Start(
        static_cast<int>(threads), [this](int) { Work(); }, [this] { Stop(); });
}

// workers_ stops and ends the searching threads.
StretchSearch::~StretchSearch() = default;

void StretchSearch::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    free_.notify_all();
    ready_.notify_all();
}

void StretchSearch::Search(std::int64_t stretch, StretchFinds& finds,
                           SearchScratch& scratch) const {
    const std::int64_t from = stretch * stretchBytes_;
    SearchStretch(reader_, scratch, from, std::min(from + stretchBytes_, reader_.Length()), finds);
}

const StretchFinds* StretchSearch::Next() {
    if (last_ != nullptr && last_->Resume.List >= 0) {
        const SearchResume resume = last_->Resume;
        SearchStretch(reader_, scratch_, 0,
                      std::min((lastStretch_ + 1) * stretchBytes_, reader_.Length()), rest_,
                      resume);
        last_ = &rest_;
        return last_;
    }
    last_ = NextStretch();
    lastStretch_ = taken_ - 1;
    return last_;
}

const StretchFinds* StretchSearch::NextStretch() {
    const std::int64_t stretch = taken_;
    if (stretch >= stretches_) {
        return nullptr;
    }
    Slot& slot = slots_[static_cast<std::size_t>(stretch) % slots_.size()];
    if (searchers_ == 0) {
        ++taken_;
        ReleaseBehind();
        Search(stretch, slot.finds, scratch_);
        return &slot.finds;
    }
    std::unique_lock lock(mutex_);
    ++taken_;  // lets go of the stretch walked last
    // That frees one slot, for one searching thread; waking a thread costs
    // the walk's thread dearly, so the others sleep on.
    free_.notify_one();
    lock.unlock();
    ReleaseBehind();
    lock.lock();
    ready_.wait(lock, [&] { return slot.stretch == stretch || stop_; });
    if (slot.stretch != stretch) {
        // A searching thread let out what it threw, and the others stopped.
        lock.unlock();
        workers_.Join();
    }
    if (slot.failure) {
        std::rethrow_exception(slot.failure);
    }
    return &slot.finds;
}

void StretchSearch::ReleaseBehind() {
    // From now on the search reads no byte before the start of the stretch
    // about to be walked, less the farthest a point list's window and color
    // word lie before its tag (a count of -32768 points of 12 bytes). The
    // walk reads only the points of point lists in that stretch, and those
    // of earlier lists that a polygon names, which are brought back if let go.
    constexpr std::int64_t kReachBack = std::int64_t{12} * 32768;
    // Let go of in pieces of a few stretches, to keep the calls few, each a
    // whole number of 4 MiB so that no page is left across a piece's edge.
    constexpr std::int64_t kUnit = std::int64_t{4} << 20;
    const std::int64_t piece = (2 * stretchBytes_ + kUnit - 1) / kUnit * kUnit;
    const std::int64_t behind = ((taken_ - 1) * stretchBytes_ - kReachBack) / piece * piece;
    if (behind > released_) {
        reader_.Release(released_, behind);
        released_ = behind;
    }
}

void StretchSearch::Work() {
    // Made at the first stretch, inside the catch, so that memory running out
    // for it is handed to the walk like any other failure of the search.
    std::optional<SearchScratch> scratch;
    const auto slots = static_cast<std::int64_t>(slots_.size());
    for (;;) {
        std::unique_lock lock(mutex_);
        // A slot is free once the walk has let go of the stretch it held.
        free_.wait(
            lock, [&] { return stop_ || claimed_ >= stretches_ || claimed_ < taken_ - 1 + slots; });
        if (stop_ || claimed_ >= stretches_) {
            return;
        }
        const std::int64_t stretch = claimed_++;
        lock.unlock();

        Slot& slot = slots_[static_cast<std::size_t>(stretch % slots)];
        std::exception_ptr failure;
        try {
            if (!scratch) {
                scratch.emplace(reader_);
            }
            Search(stretch, slot.finds, *scratch);
        } catch (...) {
            failure = std::current_exception();  // thrown on to the walk by Next
        }

        lock.lock();
        slot.failure = failure;
        slot.stretch = stretch;
        ready_.notify_all();
    }
}

}  // namespace quilmo
