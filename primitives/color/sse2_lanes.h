// SSE2 helpers of the colour family's processor builds. Pixels are taken four
// at a time as 32-bit lanes of channel values; the arithmetic runs on pairs of
// doubles with the same operations in the same order as the generic build, so
// the results are the same bits.
#pragma once
#include <emmintrin.h>

#include <cstdint>

namespace prim::color_detail::sse2 {

// mask ? a : b, lane by lane.
inline __m128d Select(__m128d mask, __m128d a, __m128d b) {
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// Lanes 0, 1 and lanes 2, 3 of four int32 values as doubles.
inline __m128d LowPair(__m128i v) { return _mm_cvtepi32_pd(v); }
inline __m128d HighPair(__m128i v) {
  return _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
}

// Two pairs of doubles that hold integers (or values whose truncation is
// wanted, all within int32) as four int32 lanes.
inline __m128i Truncate(__m128d low, __m128d high) {
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}

// Channels 0..2 of four 8-bit four-channel pixels.
struct Pixels8 {
  static void Load(const uint8_t* p, __m128i c[3]) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_set1_epi32(0xFF);
    c[0] = _mm_and_si128(pixels, low);
    c[1] = _mm_and_si128(_mm_srli_epi32(pixels, 8), low);
    c[2] = _mm_and_si128(_mm_srli_epi32(pixels, 16), low);
  }
  // Values must lie in 0..255; channel 3 keeps what the destination held.
  static void Store(uint8_t* p, const __m128i c[3]) {
    __m128i* at = reinterpret_cast<__m128i*>(p);
    const __m128i alpha = _mm_and_si128(_mm_loadu_si128(at), _mm_set1_epi32(0xFF000000));
    const __m128i rgb =
        _mm_or_si128(_mm_or_si128(c[0], _mm_slli_epi32(c[1], 8)), _mm_slli_epi32(c[2], 16));
    _mm_storeu_si128(at, _mm_or_si128(rgb, alpha));
  }
};

// Channels 0..2 of four 16-bit four-channel pixels.
struct Pixels16 {
  // 32-bit words holding channels 0|1 and 2|3 of each of the four pixels.
  static void Words(const uint16_t* p, __m128i& c01, __m128i& c23) {
    const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
    c01 = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    c23 = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static void Load(const uint16_t* p, __m128i c[3]) {
    __m128i c01, c23;
    Words(p, c01, c23);
    const __m128i low = _mm_set1_epi32(0xFFFF);
    c[0] = _mm_and_si128(c01, low);
    c[1] = _mm_srli_epi32(c01, 16);
    c[2] = _mm_and_si128(c23, low);
  }
  // Values must lie in 0..65535; channel 3 keeps what the destination held.
  static void Store(uint16_t* p, const __m128i c[3]) {
    __m128i old01, old23;
    Words(p, old01, old23);
    const __m128i c01 = _mm_or_si128(c[0], _mm_slli_epi32(c[1], 16));
    const __m128i c23 = _mm_or_si128(c[2], _mm_and_si128(old23, _mm_set1_epi32(0xFFFF0000)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi32(c01, c23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm_unpackhi_epi32(c01, c23));
  }
};

}  // namespace prim::color_detail::sse2
