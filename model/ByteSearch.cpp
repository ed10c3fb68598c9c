#include "ByteSearch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Lanes16.h"
#include "model/ModelFormat.h"

namespace quilmo {

namespace {

std::uint8_t ByteAt(const std::uint8_t* data, std::int64_t length, std::int64_t offset) {
    return offset < length ? data[offset] : 0;
}

bool TagAt(const std::uint8_t* data, std::int64_t length, std::int64_t o) {
    const std::uint8_t first = ByteAt(data, length, o);
    return IsTagFirstByte(first) && ByteAt(data, length, o + 1) == TAG_REST[0] &&
           ByteAt(data, length, o + 2) == TAG_REST[1] && ByteAt(data, length, o + 3) == TAG_REST[2];
}

bool MarkerAt(const std::uint8_t* data, std::int64_t length, std::int64_t p) {
    const std::uint8_t low = ByteAt(data, length, p);
    return IsMarkerLowByte(low) && ByteAt(data, length, p + 1) == 0;
}

// Offsets whose whole pattern lies inside the data are searched in blocks; the
// few at the very end, where the pattern reaches past it, one by one.
template <int PatternBytes, typename Block, typename Single>
std::int64_t Search(const std::uint8_t* data, std::int64_t length, std::int64_t from,
                    std::int64_t to, Block block, Single single) {
    // No pattern starts at or past the end: its first byte would be zero.
    const std::int64_t end = std::min(to, length);
    std::int64_t o = from;
    const std::int64_t blockEnd = std::min(end, length - (PatternBytes - 1));
    if (o < blockEnd) {
        o = block(data, o, blockEnd);
        if (o < blockEnd) {
            return o;
        }
    }
    for (o = std::max(o, from); o < end; ++o) {
        if (single(data, length, o)) {
            return o;
        }
    }
    return to;
}

// Scalar block searches, for machines without the vector paths. Return the
// first match in [o, end), or end; every pattern byte lies inside the data.
std::int64_t TagBlockScalar(const std::uint8_t* data, std::int64_t o, std::int64_t end) {
    for (; o < end; ++o) {
        if (IsTagFirstByte(data[o]) && data[o + 1] == TAG_REST[0] && data[o + 2] == TAG_REST[1] &&
            data[o + 3] == TAG_REST[2]) {
            return o;
        }
    }
    return end;
}

std::int64_t MarkerBlockScalar(const std::uint8_t* data, std::int64_t o, std::int64_t end) {
    for (; o < end; ++o) {
        if (IsMarkerLowByte(data[o]) && data[o + 1] == 0) {
            return o;
        }
    }
    return end;
}

// The tags of a run of groups, held in a buffer of the caller's frame until
// the run ends: a call in a group's loop (the list's growth) would clobber the
// vector registers that hold the loop's constants, and the compiler would
// build them anew for every group.
class TagRun {
  public:
    static constexpr std::int64_t kGroups = 32;

    // Of the offsets p + k whose bit k is set in `starts` (a tag's first two
    // bytes stand there), those where its other two follow, as at + k.
    void Add(const std::uint8_t* p, std::uint64_t starts, std::int64_t at) {
        for (; starts != 0; starts &= starts - 1) {
            const int k = __builtin_ctzll(starts);
            if (p[k + 2] == TAG_REST[1] && p[k + 3] == TAG_REST[2]) {
                *next_++ = at + k;
            }
        }
    }

    // Moves the run's tags to the end of `tags`.
    void Flush(std::vector<std::int64_t>& tags) {
        tags.insert(tags.end(), found_, next_);
        next_ = found_;
    }

  private:
    // A tag's bytes 00 01 00 cannot start another, so tags stand at least
    // four offsets apart: at most 16 start in a group of 64.
    std::int64_t found_[kGroups * 16];
    std::int64_t* next_ = found_;
};

// One group of 64 offsets: where markers start, and where a tag's first two
// bytes stand.
struct GroupBits {
    std::uint64_t Markers = 0;
    std::uint64_t TagStarts = 0;
};

using BlockSearch = std::int64_t (*)(const std::uint8_t*, std::int64_t, std::int64_t);
// Maps `groups` groups of 64 offsets from p on (the offset of p being `at`),
// every pattern byte inside the data: word g of markers gets group g's bits.
using GroupMap = void (*)(const std::uint8_t* p, std::int64_t groups, std::uint64_t* markers,
                          std::int64_t at, std::vector<std::int64_t>& tags);
struct Kernels {
    BlockSearch TagBlock;
    BlockSearch MarkerBlock;
    GroupMap Groups;
};

// A GroupMap around a machine's test of one group. (The AVX2 map has a loop
// of its own: a test compiled for AVX2 is not inlined into code that is not.)
template <GroupBits (*kGroup)(const std::uint8_t*)>
void MapGroupsOf(const std::uint8_t* p, std::int64_t groups, std::uint64_t* markers,
                 std::int64_t at, std::vector<std::int64_t>& tags) {
    TagRun run;
    for (std::int64_t g = 0; g < groups;) {
        for (const std::int64_t end = std::min(groups, g + TagRun::kGroups); g < end;
             ++g, p += 64, at += 64) {
            const GroupBits bits = kGroup(p);
            markers[g] |= bits.Markers;
            run.Add(p, bits.TagStarts, at);
        }
        run.Flush(tags);
    }
}

#if QUILMO_LANES16

// The searches in 16-byte vectors, for SSE2 and WebAssembly alike.
using lanes::Bytes16;
using lanes::Lanes16;
using lanes::Load16;

std::uint64_t MaskOf(Lanes16 lanes) {
    return lanes::MaskOf(lanes);
}

GroupBits Group16(const std::uint8_t* p) {
    GroupBits bits;
    const Bytes16 either = Load16(p) | Load16(p + 16) | Load16(p + 32) | Load16(p + 48);
    if (MaskOf(either != 0) == 0) {
        return bits;  // nothing starts on a zero byte: runs of zeros pass at once
    }
    for (int part = 0; part < 64; part += 16) {
        const Bytes16 b0 = Load16(p + part);
        const Lanes16 zeroAfter = Load16(p + part + 1) == 0;
        const Lanes16 marker = (b0 == MARKER_42) | (b0 == MARKER_62);
        const Lanes16 tag = (b0 == POINTS6_TAG_FIRST) | (b0 == POINTS12_TAG_FIRST);
        bits.Markers |= MaskOf(marker & zeroAfter) << part;
        bits.TagStarts |= MaskOf(tag & zeroAfter) << part;
    }
    return bits;
}

std::int64_t TagBlock16(const std::uint8_t* data, std::int64_t o, std::int64_t end) {
    for (; o + 16 <= end; o += 16) {
        // The byte 01 of a tag is the rarest of its four: tested first.
        const Lanes16 ones = Load16(data + o + 2) == TAG_REST[1];
        if (MaskOf(ones) == 0) {
            continue;
        }
        const Bytes16 b0 = Load16(data + o);
        const Lanes16 first = (b0 == POINTS6_TAG_FIRST) | (b0 == POINTS12_TAG_FIRST);
        const Lanes16 zeros = (Load16(data + o + 1) == 0) & (Load16(data + o + 3) == 0);
        const std::uint64_t mask = MaskOf(ones & first & zeros);
        if (mask != 0) {
            return o + __builtin_ctzll(mask);
        }
    }
    return TagBlockScalar(data, o, end);
}

std::int64_t MarkerBlock16(const std::uint8_t* data, std::int64_t o, std::int64_t end) {
    for (; o + 16 <= end; o += 16) {
        const Bytes16 b0 = Load16(data + o);
        const Lanes16 low = (b0 == MARKER_42) | (b0 == MARKER_62);
        const std::uint64_t mask = MaskOf(low & (Load16(data + o + 1) == 0));
        if (mask != 0) {
            return o + __builtin_ctzll(mask);
        }
    }
    return MarkerBlockScalar(data, o, end);
}

#endif

#if QUILMO_X86

// The lowest set bit of a match mask, as an offset from o.
std::int64_t FirstBit(std::uint32_t mask) {
    return __builtin_ctz(mask);
}

__attribute__((target("avx2"))) std::int64_t TagBlockAvx2(const std::uint8_t* data, std::int64_t o,
                                                          std::int64_t end) {
    const __m256i kTag6 = _mm256_set1_epi8(POINTS6_TAG_FIRST);
    const __m256i kTag12 = _mm256_set1_epi8(POINTS12_TAG_FIRST);
    const __m256i kZero = _mm256_setzero_si256();
    const __m256i kOne = _mm256_set1_epi8(1);
    // Each block tests 32 offsets and reads 35 bytes.
    for (; o + 32 <= end; o += 32) {
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + o));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + o + 1));
        const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + o + 2));
        const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + o + 3));
        const __m256i first =
            _mm256_or_si256(_mm256_cmpeq_epi8(b0, kTag6), _mm256_cmpeq_epi8(b0, kTag12));
        const __m256i rest = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(b1, kZero), _mm256_cmpeq_epi8(b3, kZero)),
            _mm256_cmpeq_epi8(b2, kOne));
        const std::uint32_t mask =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(first, rest)));
        if (mask != 0) {
            return o + FirstBit(mask);
        }
    }
    return TagBlockScalar(data, o, end);
}

__attribute__((target("avx2"))) std::int64_t MarkerBlockAvx2(const std::uint8_t* data,
                                                             std::int64_t o, std::int64_t end) {
    const __m256i kMarker42 = _mm256_set1_epi8(MARKER_42);
    const __m256i kMarker62 = _mm256_set1_epi8(MARKER_62);
    const __m256i kZero = _mm256_setzero_si256();
    for (; o + 32 <= end; o += 32) {
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + o));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + o + 1));
        const __m256i low =
            _mm256_or_si256(_mm256_cmpeq_epi8(b0, kMarker42), _mm256_cmpeq_epi8(b0, kMarker62));
        const std::uint32_t mask = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(low, _mm256_cmpeq_epi8(b1, kZero))));
        if (mask != 0) {
            return o + FirstBit(mask);
        }
    }
    return MarkerBlockScalar(data, o, end);
}

// A marker's high byte and a tag's second byte are the same test, made once
// for both. Tags are rare: only the offsets whose first two bytes fit one have
// their other two bytes tested (AddTags).
__attribute__((target("avx2"))) inline GroupBits GroupAvx2(const std::uint8_t* p) {
    const __m256i kTag6 = _mm256_set1_epi8(POINTS6_TAG_FIRST);
    const __m256i kTag12 = _mm256_set1_epi8(POINTS12_TAG_FIRST);
    const __m256i kMarker42 = _mm256_set1_epi8(MARKER_42);
    const __m256i kMarker62 = _mm256_set1_epi8(MARKER_62);
    const __m256i kZero = _mm256_setzero_si256();
    GroupBits bits;
    const __m256i firsts[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
    const __m256i either = _mm256_or_si256(firsts[0], firsts[1]);
    if (_mm256_testz_si256(either, either) != 0) {
        return bits;  // nothing starts on a zero byte: runs of zeros pass at once
    }
    for (int half = 0; half < 64; half += 32) {
        const __m256i b0 = firsts[half / 32];
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + half + 1));
        const __m256i zeroAfter = _mm256_cmpeq_epi8(b1, kZero);
        const __m256i marker =
            _mm256_or_si256(_mm256_cmpeq_epi8(b0, kMarker42), _mm256_cmpeq_epi8(b0, kMarker62));
        const __m256i tag =
            _mm256_or_si256(_mm256_cmpeq_epi8(b0, kTag6), _mm256_cmpeq_epi8(b0, kTag12));
        bits.Markers |= std::uint64_t{static_cast<std::uint32_t>(
                            _mm256_movemask_epi8(_mm256_and_si256(marker, zeroAfter)))}
                        << half;
        bits.TagStarts |= std::uint64_t{static_cast<std::uint32_t>(
                              _mm256_movemask_epi8(_mm256_and_si256(tag, zeroAfter)))}
                          << half;
    }
    return bits;
}

__attribute__((target("avx2"))) void MapGroupsAvx2(const std::uint8_t* p, std::int64_t groups,
                                                   std::uint64_t* markers, std::int64_t at,
                                                   std::vector<std::int64_t>& tags) {
    TagRun run;
    for (std::int64_t g = 0; g < groups;) {
        for (const std::int64_t end = std::min(groups, g + TagRun::kGroups); g < end;
             ++g, p += 64, at += 64) {
            const GroupBits bits = GroupAvx2(p);
            markers[g] |= bits.Markers;
            run.Add(p, bits.TagStarts, at);
        }
        run.Flush(tags);
    }
}

bool HasAvx2() {
    // This runs during static initialisation, possibly before the runtime has
    // read the processor's features on its own.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

Kernels PickKernels() {
    if (HasAvx2()) {
        return {TagBlockAvx2, MarkerBlockAvx2, MapGroupsAvx2};
    }
    return {TagBlock16, MarkerBlock16, MapGroupsOf<Group16>};
}

#elif QUILMO_WASM_SIMD

Kernels PickKernels() {
    return {TagBlock16, MarkerBlock16, MapGroupsOf<Group16>};
}

#else

GroupBits GroupScalar(const std::uint8_t* p) {
    GroupBits bits;
    for (int k = 0; k < 64; ++k) {
        const auto bit = std::uint64_t{p[k + 1] == 0} << k;
        bits.Markers |= IsMarkerLowByte(p[k]) ? bit : 0;
        bits.TagStarts |= IsTagFirstByte(p[k]) ? bit : 0;
    }
    return bits;
}

Kernels PickKernels() {
    return {TagBlockScalar, MarkerBlockScalar, MapGroupsOf<GroupScalar>};
}

#endif

const Kernels kKernels = PickKernels();

}  // namespace

std::int64_t FindPointTag(const std::uint8_t* data, std::int64_t length, std::int64_t from,
                          std::int64_t to) {
    return Search<4>(data, length, from, to, kKernels.TagBlock, TagAt);
}

std::int64_t FindPolygonMarker(const std::uint8_t* data, std::int64_t length, std::int64_t from,
                               std::int64_t to) {
    return Search<2>(data, length, from, to, kKernels.MarkerBlock, MarkerAt);
}

void MapPatterns(const std::uint8_t* data, std::int64_t length, std::int64_t from, std::int64_t to,
                 std::int64_t base, std::uint64_t* markers, std::int64_t origin,
                 std::vector<std::int64_t>& tags) {
    // No pattern starts at or past the end: its first byte would be zero.
    to = std::min(to, length);
    std::int64_t o = from;
    const auto single = [&](std::int64_t end) {
        for (; o < end; ++o) {
            if (TagAt(data, length, o)) {
                tags.push_back(origin + o);
            }
            if (MarkerAt(data, length, o)) {
                markers[static_cast<std::size_t>((o - base) >> 6)] |= std::uint64_t{1}
                                                                      << ((o - base) & 63);
            }
        }
    };
    // One by one up to a whole group, then whole groups whose 67 bytes lie in
    // the data, then the rest one by one.
    single(std::min(to, base + (from - base + 63) / 64 * 64));
    const std::int64_t wholeTo = std::min(to, length - 3);
    if (o < wholeTo) {
        const std::int64_t groups = (wholeTo - o) / 64;
        kKernels.Groups(data + o, groups, markers + ((o - base) >> 6), origin + o, tags);
        o += 64 * groups;
    }
    single(to);
}

}  // namespace quilmo
