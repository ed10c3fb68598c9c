// Lanes16.h: 16-byte vectors for the model's searches and checks, for SSE2
// and WebAssembly alike: the compiler's own vectors, and each machine's
// instruction for a comparison's mask. QUILMO_LANES16 is 0 where neither
// exists, and callers take their plain loops.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILMO_X86 1
#define QUILMO_LANES16 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define QUILMO_WASM_SIMD 1
#define QUILMO_LANES16 1
#else
#define QUILMO_LANES16 0
#endif

#if QUILMO_LANES16

namespace quilmo::lanes {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Lanes16 = std::int8_t __attribute__((vector_size(16)));  // a comparison's lanes: 0 or -1
using Int16x8 = std::int16_t __attribute__((vector_size(16)));

inline Bytes16 Load16(const std::uint8_t* p) {
    Bytes16 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

// Bit k set where byte k of the lanes has its top bit: a 16-bit lane of a
// comparison gives two bits.
template <typename Vector>
std::uint32_t MaskOf(Vector lanes) {
    static_assert(sizeof(Vector) == 16);
#if QUILMO_X86
    return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)));
#else
    return wasm_i8x16_bitmask(reinterpret_cast<v128_t>(lanes));
#endif
}

}  // namespace quilmo::lanes

#endif
