#include "RecordSearch.h"

#include <algorithm>
#include <optional>

#include "ByteSearch.h"
#include "base/Cores.h"

namespace quilmo {

namespace {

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

// Where the tags and the markers stand from some offset on, found in one pass
// over the bytes for both, a chunk at a time as the search of a stretch asks
// for them: the tags in order, the markers as a bit set. Only those near the
// search's point are held; an ask behind them (a window that starts before
// its tag) searches the bytes themselves. Holes are passed over at once.
class PatternMap {
  public:
    PatternMap(const ModelReader& reader, SearchScratch& scratch, std::int64_t from,
               std::int64_t to)
        : reader_(reader),
          cursor_(scratch.Cursor),
          length_(reader.Length()),
          tags_(scratch.Tags),
          markers_(scratch.MarkerWords) {
        Rebase(from);
        // Room for the stretch and the last window past it, which most
        // searches map whole.
        markers_.reserve(static_cast<std::size_t>(
            std::clamp<std::int64_t>(to - from + SCAN_WINDOW, 0, kKeep + kGap) / kWordOffsets + 2));
    }

    // The tag after the one taken last, from `from` on (past the one taken
    // last), in [from, to), or `to`.
    std::int64_t TakeTag(std::int64_t from, std::int64_t to) { return NextTag(from, to, true); }

    // The first tag in [from, to), or `to`; `from` lies past the tag taken last.
    std::int64_t PeekTag(std::int64_t from, std::int64_t to) { return NextTag(from, to, false); }

    // The first marker in [from, to), or `to`.
    std::int64_t NextMarker(std::int64_t from, std::int64_t to) {
        return Next(from, to, FindMarkerInData,
                    [this](std::int64_t at, std::int64_t end) { return MarkerFrom(at, end); });
    }

  private:
    static constexpr std::int64_t kChunk = 16 * 1024;  // mapped at a time
    static constexpr std::int64_t kGap = 64 * 1024;    // mapped across rather than begun anew
    static constexpr std::int64_t kKeep = 256 * 1024;  // kept behind the tag taken last
    static constexpr std::int64_t kWordOffsets = 64;

    // The first of a pattern in [from, to), or `to`: `find` searches the
    // bytes behind what is held, `mapped(at, end)` what is held, giving the
    // first in [at, end) or `end`.
    template <typename Find, typename Mapped>
    std::int64_t Next(std::int64_t from, std::int64_t to, Find find, Mapped mapped) {
        const std::int64_t limit = std::min(to, length_);  // nothing starts at or past the end
        if (from < base_) {
            const std::int64_t behind = std::min(limit, base_);
            const std::int64_t found = find(reader_, cursor_, from, behind);
            if (found < behind) {
                return found;
            }
            from = behind;
        }
        while (from < limit) {
            if (from >= frontier_) {
                from = Reach(from, limit);
                if (from >= limit) {
                    break;
                }
            }
            const std::int64_t end = std::min(frontier_, limit);
            const std::int64_t found = mapped(from, end);
            if (found < end) {
                return found;
            }
            from = end;
        }
        return to;
    }

    std::int64_t NextTag(std::int64_t from, std::int64_t to, bool take) {
        if (take && from - base_ >= kKeep && from <= frontier_) {
            Forget(from);  // the tags are taken in order: none before is asked again
        }
        return Next(from, to, FindTagInData, [&](std::int64_t at, std::int64_t end) {
            const std::size_t found = FirstTagFrom(at);
            if (found >= tags_.size() || tags_[found] >= end) {
                return end;
            }
            if (take) {
                taken_ = found + 1;
            }
            return tags_[found];
        });
    }

    // The first marker held in [from, end), or `end`.
    std::int64_t MarkerFrom(std::int64_t from, std::int64_t end) const {
        const std::int64_t last = (end - 1 - base_) / kWordOffsets;
        std::int64_t w = (from - base_) / kWordOffsets;
        std::uint64_t bits = markers_[static_cast<std::size_t>(w)] &
                             (~std::uint64_t{0} << ((from - base_) % kWordOffsets));
        for (;;) {
            if (bits != 0) {
                return std::min(base_ + w * kWordOffsets + __builtin_ctzll(bits), end);
            }
            if (++w > last) {
                return end;
            }
            bits = markers_[static_cast<std::size_t>(w)];
        }
    }

    // The index of the first tag at or after `from`. Asks come near the tag
    // taken last: the few tags after it are looked at one by one.
    std::size_t FirstTagFrom(std::int64_t from) const {
        const auto at = [this](std::size_t k) {
            return tags_.begin() + static_cast<std::ptrdiff_t>(k);
        };
        std::size_t k = std::min(taken_, tags_.size());
        if (k > 0 && tags_[k - 1] >= from) {
            return static_cast<std::size_t>(std::lower_bound(tags_.begin(), at(k), from) -
                                            tags_.begin());
        }
        for (const std::size_t near = std::min(k + 8, tags_.size()); k < near; ++k) {
            if (tags_[k] >= from) {
                return k;
            }
        }
        return static_cast<std::size_t>(std::lower_bound(at(k), tags_.end(), from) - tags_.begin());
    }

    // Maps from the frontier on, so that `from` (at or past it) lies before
    // the new frontier, or returns where the data after `from` begins when
    // that is at or past `limit`.
    std::int64_t Reach(std::int64_t from, std::int64_t limit) {
        const DataRange data = cursor_.From(from);
        from = std::max(from, data.Begin);  // no pattern starts in a hole
        if (from >= limit) {
            return from;
        }
        if (from - frontier_ > kGap || from - base_ > kKeep) {
            Rebase(from);  // nothing mapped is at or after `from`
        }
        Extend(std::min(std::max(from + 1, frontier_ + kChunk), length_));
        return from;
    }

    // Maps [frontier_, to): the runs of data in one pass for both patterns,
    // the holes as nothing.
    void Extend(std::int64_t to) {
        const auto words = static_cast<std::size_t>((to - base_ + kWordOffsets - 1) / kWordOffsets);
        if (markers_.size() < words) {
            markers_.resize(words, 0);
        }
        while (frontier_ < to) {
            const DataRange data = cursor_.From(frontier_);
            const std::int64_t begin = std::min(std::max(frontier_, data.Begin), to);
            const std::int64_t end = std::min(data.End, to);
            if (begin < end) {
                const ModelReader::ByteSpan span = reader_.Span(begin, end);
                MapPatterns(span.Data, span.Length, begin - span.Begin, end - span.Begin,
                            base_ - span.Begin, markers_.data(), span.Begin, tags_);
            }
            frontier_ = std::max(begin, end);
        }
    }

    void Rebase(std::int64_t at) {
        base_ = at;
        frontier_ = at;
        taken_ = 0;
        tags_.clear();
        markers_.clear();
    }

    // Lets go of what stands before `before`.
    void Forget(std::int64_t before) {
        const std::int64_t drop = (before - base_) / kWordOffsets;
        markers_.erase(markers_.begin(), markers_.begin() + drop);
        base_ += drop * kWordOffsets;
        const auto gone = std::lower_bound(tags_.begin(), tags_.end(), base_);
        taken_ -= std::min(taken_, static_cast<std::size_t>(gone - tags_.begin()));
        tags_.erase(tags_.begin(), gone);
    }

    const ModelReader& reader_;
    DataCursor& cursor_;
    std::int64_t length_;
    std::vector<std::int64_t>& tags_;      // the tags in [base_, frontier_), in order
    std::vector<std::uint64_t>& markers_;  // bit k of word w: a marker at base_ + 64 w + k
    std::size_t taken_ = 0;                // the tags before this index have been taken
    std::int64_t base_ = 0;
    std::int64_t frontier_ = 0;  // mapped from base_ up to here
};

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
                   std::int64_t to, StretchFinds& finds, SearchResume resume, bool indices) {
    finds.Clear();
    const std::int64_t length = reader.Length();
    DataCursor& cursor = scratch.Cursor;
    const std::int64_t start = resume.List >= 0 ? resume.List : from;
    PatternMap patterns(reader, scratch, start, to);
    if (resume.List >= 0) {
        finds.StartAt = resume.At;
    }
    PointTables& noPoints = scratch.NoPoints;
    // Only the slots the records of this stretch write are taken from here.
    VertexList& candidates = scratch.Candidates;
    for (std::int64_t o = patterns.TakeTag(start, to); o < to; o = patterns.TakeTag(o + 1, to)) {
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
        const std::int64_t end = WindowEnd(reader, cursor, o, first, last,
                                           [&] { return patterns.PeekTag(first, last + 1); });
        const std::int64_t begin = o == resume.List ? std::max(first, resume.At) : first;
        for (std::int64_t p = patterns.NextMarker(begin, end); p < end;
             p = patterns.NextMarker(p + 1, end)) {
            const VertexListRead read = ReadVertexList(reader, p, true, candidates);
            finds.Touched = std::max<int>(finds.Touched, read.IndicesRead);
            if (!read.Passed) {
                continue;
            }
            finds.Records.push_back(StretchFinds::Record{
                p, read.VertexCount, static_cast<std::uint32_t>(finds.Indices.size())});
            if (indices) {
                finds.Indices.insert(finds.Indices.end(), candidates.All().begin() + 1,
                                     candidates.All().begin() + 1 + read.VertexCount);
            }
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

StretchSearch::StretchSearch(const ModelReader& reader, FastWalkShape shape, bool indices)
    : scratch_(reader), reader_(reader), indices_(indices), stretchBytes_(shape.StretchBytes) {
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
    SearchStretch(reader_, scratch, from, std::min(from + stretchBytes_, reader_.Length()), finds,
                  {}, indices_);
}

const StretchFinds* StretchSearch::Next() {
    if (last_ != nullptr && last_->Resume.List >= 0) {
        const SearchResume resume = last_->Resume;
        SearchStretch(reader_, scratch_, 0,
                      std::min((lastStretch_ + 1) * stretchBytes_, reader_.Length()), rest_, resume,
                      indices_);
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
