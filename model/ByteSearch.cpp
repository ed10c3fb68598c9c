#include "ByteSearch.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "model/ModelFormat.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILMO_X86 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define QUILMO_WASM_SIMD 1
#endif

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

// Of the offsets p + k whose bit k is set in `starts` (a tag's first two
// bytes stand there), those where its other two follow, as at + k.
inline void AddTags(const std::uint8_t* p, std::uint64_t starts, std::int64_t at,
                    std::vector<std::int64_t>& tags) {
    for (; starts != 0; starts &= starts - 1) {
        const int k = __builtin_ctzll(starts);
        if (p[k + 2] == TAG_REST[1] && p[k + 3] == TAG_REST[2]) {
            tags.push_back(at + k);
        }
    }
}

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
// their other two bytes tested.
__attribute__((target("avx2"))) void MapGroupsAvx2(const std::uint8_t* p, std::int64_t groups,
                                                   std::uint64_t* markers, std::int64_t at,
                                                   std::vector<std::int64_t>& tags) {
    const __m256i kTag6 = _mm256_set1_epi8(POINTS6_TAG_FIRST);
    const __m256i kTag12 = _mm256_set1_epi8(POINTS12_TAG_FIRST);
    const __m256i kMarker42 = _mm256_set1_epi8(MARKER_42);
    const __m256i kMarker62 = _mm256_set1_epi8(MARKER_62);
    const __m256i kZero = _mm256_setzero_si256();
    for (std::int64_t g = 0; g < groups; ++g, p += 64, at += 64) {
        std::uint64_t markerBits = 0;
        std::uint64_t tagStarts = 0;
        for (int half = 0; half < 64; half += 32) {
            const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + half));
            const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + half + 1));
            const __m256i zeroAfter = _mm256_cmpeq_epi8(b1, kZero);
            const __m256i marker =
                _mm256_or_si256(_mm256_cmpeq_epi8(b0, kMarker42), _mm256_cmpeq_epi8(b0, kMarker62));
            const __m256i tag =
                _mm256_or_si256(_mm256_cmpeq_epi8(b0, kTag6), _mm256_cmpeq_epi8(b0, kTag12));
            markerBits |= std::uint64_t{static_cast<std::uint32_t>(
                              _mm256_movemask_epi8(_mm256_and_si256(marker, zeroAfter)))}
                          << half;
            tagStarts |= std::uint64_t{static_cast<std::uint32_t>(
                             _mm256_movemask_epi8(_mm256_and_si256(tag, zeroAfter)))}
                         << half;
        }
        markers[g] |= markerBits;
        AddTags(p, tagStarts, at, tags);
    }
}

void MapGroupsSse2(const std::uint8_t* p, std::int64_t groups, std::uint64_t* markers,
                   std::int64_t at, std::vector<std::int64_t>& tags) {
    const __m128i kTag6 = _mm_set1_epi8(POINTS6_TAG_FIRST);
    const __m128i kTag12 = _mm_set1_epi8(POINTS12_TAG_FIRST);
    const __m128i kMarker42 = _mm_set1_epi8(MARKER_42);
    const __m128i kMarker62 = _mm_set1_epi8(MARKER_62);
    const __m128i kZero = _mm_setzero_si128();
    for (std::int64_t g = 0; g < groups; ++g, p += 64, at += 64) {
        std::uint64_t markerBits = 0;
        std::uint64_t tagStarts = 0;
        for (int quarter = 0; quarter < 64; quarter += 16) {
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + quarter));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + quarter + 1));
            const __m128i zeroAfter = _mm_cmpeq_epi8(b1, kZero);
            const __m128i marker =
                _mm_or_si128(_mm_cmpeq_epi8(b0, kMarker42), _mm_cmpeq_epi8(b0, kMarker62));
            const __m128i tag = _mm_or_si128(_mm_cmpeq_epi8(b0, kTag6), _mm_cmpeq_epi8(b0, kTag12));
            markerBits |= std::uint64_t{static_cast<std::uint32_t>(
                              _mm_movemask_epi8(_mm_and_si128(marker, zeroAfter)))}
                          << quarter;
            tagStarts |= std::uint64_t{static_cast<std::uint32_t>(
                             _mm_movemask_epi8(_mm_and_si128(tag, zeroAfter)))}
                         << quarter;
        }
        markers[g] |= markerBits;
        AddTags(p, tagStarts, at, tags);
    }
}

std::int64_t TagBlockSse2(const std::uint8_t* data, std::int64_t o, std::int64_t end) {
    const __m128i kTag6 = _mm_set1_epi8(POINTS6_TAG_FIRST);
    const __m128i kTag12 = _mm_set1_epi8(POINTS12_TAG_FIRST);
    const __m128i kZero = _mm_setzero_si128();
    const __m128i kOne = _mm_set1_epi8(1);
    for (; o + 16 <= end; o += 16) {
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + o + 2));
        std::uint32_t mask =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b2, kOne)));
        if (mask == 0) {
            continue;
        }
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + o));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + o + 1));
        const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + o + 3));
        const __m128i first = _mm_or_si128(_mm_cmpeq_epi8(b0, kTag6), _mm_cmpeq_epi8(b0, kTag12));
        const __m128i zeros = _mm_and_si128(_mm_cmpeq_epi8(b1, kZero), _mm_cmpeq_epi8(b3, kZero));
        mask &= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(first, zeros)));
        if (mask != 0) {
            return o + FirstBit(mask);
        }
    }
    return TagBlockScalar(data, o, end);
}

std::int64_t MarkerBlockSse2(const std::uint8_t* data, std::int64_t o, std::int64_t end) {
    const __m128i kMarker42 = _mm_set1_epi8(MARKER_42);
    const __m128i kMarker62 = _mm_set1_epi8(MARKER_62);
    const __m128i kZero = _mm_setzero_si128();
    for (; o + 16 <= end; o += 16) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + o));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + o + 1));
        const __m128i low =
            _mm_or_si128(_mm_cmpeq_epi8(b0, kMarker42), _mm_cmpeq_epi8(b0, kMarker62));
        const std::uint32_t mask = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(low, _mm_cmpeq_epi8(b1, kZero))));
        if (mask != 0) {
            return o + FirstBit(mask);
        }
    }
    return MarkerBlockScalar(data, o, end);
}

using BlockSearch = std::int64_t (*)(const std::uint8_t*, std::int64_t, std::int64_t);
using GroupMap = void (*)(const std::uint8_t*, std::int64_t, std::uint64_t*, std::int64_t,
                          std::vector<std::int64_t>&);

bool HasAvx2() {
    // This runs during static initialisation, possibly before the runtime has
    // read the processor's features on its own.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
BlockSearch PickTagBlock() {
    return HasAvx2() ? TagBlockAvx2 : TagBlockSse2;
}
BlockSearch PickMarkerBlock() {
    return HasAvx2() ? MarkerBlockAvx2 : MarkerBlockSse2;
}
GroupMap PickGroupMap() {
    return HasAvx2() ? MapGroupsAvx2 : MapGroupsSse2;
}

#elif QUILMO_WASM_SIMD

// The page's build: WebAssembly's 128-bit vectors, the same tests as SSE2.
std::int64_t FirstBit(std::uint32_t mask) {
    return __builtin_ctz(mask);
}

v128_t LoadAt(const std::uint8_t* data, std::int64_t o) {
    return wasm_v128_load(data + o);
}

std::int64_t TagBlockWasm(const std::uint8_t* data, std::int64_t o, std::int64_t end) {
    const v128_t kTag6 = wasm_i8x16_splat(static_cast<std::int8_t>(POINTS6_TAG_FIRST));
    const v128_t kTag12 = wasm_i8x16_splat(static_cast<std::int8_t>(POINTS12_TAG_FIRST));
    const v128_t kZero = wasm_i8x16_splat(0);
    const v128_t kOne = wasm_i8x16_splat(1);
    for (; o + 16 <= end; o += 16) {
        // The byte 01 of a tag is the rarest of its four: test it first.
        const v128_t ones = wasm_i8x16_eq(LoadAt(data, o + 2), kOne);
        if (!wasm_v128_any_true(ones)) {
            continue;
        }
        const v128_t b0 = LoadAt(data, o);
        const v128_t first = wasm_v128_or(wasm_i8x16_eq(b0, kTag6), wasm_i8x16_eq(b0, kTag12));
        const v128_t zeros = wasm_v128_and(wasm_i8x16_eq(LoadAt(data, o + 1), kZero),
                                           wasm_i8x16_eq(LoadAt(data, o + 3), kZero));
        const std::uint32_t mask =
            wasm_i8x16_bitmask(wasm_v128_and(ones, wasm_v128_and(first, zeros)));
        if (mask != 0) {
            return o + FirstBit(mask);
        }
    }
    return TagBlockScalar(data, o, end);
}

std::int64_t MarkerBlockWasm(const std::uint8_t* data, std::int64_t o, std::int64_t end) {
    const v128_t kMarker42 = wasm_i8x16_splat(static_cast<std::int8_t>(MARKER_42));
    const v128_t kMarker62 = wasm_i8x16_splat(static_cast<std::int8_t>(MARKER_62));
    const v128_t kZero = wasm_i8x16_splat(0);
    for (; o + 16 <= end; o += 16) {
        const v128_t b0 = LoadAt(data, o);
        const v128_t low = wasm_v128_or(wasm_i8x16_eq(b0, kMarker42), wasm_i8x16_eq(b0, kMarker62));
        const std::uint32_t mask =
            wasm_i8x16_bitmask(wasm_v128_and(low, wasm_i8x16_eq(LoadAt(data, o + 1), kZero)));
        if (mask != 0) {
            return o + FirstBit(mask);
        }
    }
    return MarkerBlockScalar(data, o, end);
}

void MapGroupsWasm(const std::uint8_t* p, std::int64_t groups, std::uint64_t* markers,
                   std::int64_t at, std::vector<std::int64_t>& tags) {
    const v128_t kTag6 = wasm_i8x16_splat(static_cast<std::int8_t>(POINTS6_TAG_FIRST));
    const v128_t kTag12 = wasm_i8x16_splat(static_cast<std::int8_t>(POINTS12_TAG_FIRST));
    const v128_t kMarker42 = wasm_i8x16_splat(static_cast<std::int8_t>(MARKER_42));
    const v128_t kMarker62 = wasm_i8x16_splat(static_cast<std::int8_t>(MARKER_62));
    const v128_t kZero = wasm_i8x16_splat(0);
    for (std::int64_t g = 0; g < groups; ++g, p += 64, at += 64) {
        std::uint64_t markerBits = 0;
        std::uint64_t tagStarts = 0;
        for (int quarter = 0; quarter < 64; quarter += 16) {
            const v128_t b0 = LoadAt(p, quarter);
            const v128_t zeroAfter = wasm_i8x16_eq(LoadAt(p, quarter + 1), kZero);
            const v128_t marker =
                wasm_v128_or(wasm_i8x16_eq(b0, kMarker42), wasm_i8x16_eq(b0, kMarker62));
            const v128_t tag = wasm_v128_or(wasm_i8x16_eq(b0, kTag6), wasm_i8x16_eq(b0, kTag12));
            markerBits |= std::uint64_t{wasm_i8x16_bitmask(wasm_v128_and(marker, zeroAfter))}
                          << quarter;
            tagStarts |= std::uint64_t{wasm_i8x16_bitmask(wasm_v128_and(tag, zeroAfter))}
                         << quarter;
        }
        markers[g] |= markerBits;
        AddTags(p, tagStarts, at, tags);
    }
}

using BlockSearch = std::int64_t (*)(const std::uint8_t*, std::int64_t, std::int64_t);
using GroupMap = void (*)(const std::uint8_t*, std::int64_t, std::uint64_t*, std::int64_t,
                          std::vector<std::int64_t>&);
BlockSearch PickTagBlock() {
    return TagBlockWasm;
}
BlockSearch PickMarkerBlock() {
    return MarkerBlockWasm;
}
GroupMap PickGroupMap() {
    return MapGroupsWasm;
}

#else

void MapGroupsScalar(const std::uint8_t* p, std::int64_t groups, std::uint64_t* markers,
                     std::int64_t at, std::vector<std::int64_t>& tags) {
    for (std::int64_t g = 0; g < groups; ++g, p += 64, at += 64) {
        std::uint64_t markerBits = 0;
        std::uint64_t tagStarts = 0;
        for (int k = 0; k < 64; ++k) {
            const auto bit = std::uint64_t{p[k + 1] == 0} << k;
            markerBits |= IsMarkerLowByte(p[k]) ? bit : 0;
            tagStarts |= IsTagFirstByte(p[k]) ? bit : 0;
        }
        markers[g] |= markerBits;
        AddTags(p, tagStarts, at, tags);
    }
}

using BlockSearch = std::int64_t (*)(const std::uint8_t*, std::int64_t, std::int64_t);
using GroupMap = void (*)(const std::uint8_t*, std::int64_t, std::uint64_t*, std::int64_t,
                          std::vector<std::int64_t>&);
BlockSearch PickTagBlock() {
    return TagBlockScalar;
}
BlockSearch PickMarkerBlock() {
    return MarkerBlockScalar;
}
GroupMap PickGroupMap() {
    return MapGroupsScalar;
}

#endif

const BlockSearch kTagBlock = PickTagBlock();
const BlockSearch kMarkerBlock = PickMarkerBlock();
const GroupMap kGroupMap = PickGroupMap();

}  // namespace

std::int64_t FindPointTag(const std::uint8_t* data, std::int64_t length, std::int64_t from,
                          std::int64_t to) {
    return Search<4>(data, length, from, to, kTagBlock, TagAt);
}

std::int64_t FindPolygonMarker(const std::uint8_t* data, std::int64_t length, std::int64_t from,
                               std::int64_t to) {
    return Search<2>(data, length, from, to, kMarkerBlock, MarkerAt);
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
        kGroupMap(data + o, groups, markers + ((o - base) >> 6), origin + o, tags);
        o += 64 * groups;
    }
    single(to);
}

}  // namespace quilmo
