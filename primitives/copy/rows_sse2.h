// Row moves and pixel runs with SSE2, for the processor builds of the copies.
// SSE2 is the baseline of every build, so these inline helpers compile the same
// wherever they are included.
#pragma once
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace prim::sse2_rows {

// Moves `bytes` bytes forward, 64 per step, then 16, then single bytes.
inline void CopyRow(const uint8_t* from, uint8_t* to, size_t bytes) {
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
  }
  for (; i + 16 <= bytes; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  for (; i < bytes; ++i) to[i] = from[i];
}

// Writes `count` copies of the Bpp-byte pixel (1, 3 or 4 bytes) from `to` on.
template <int Bpp>
inline void RepeatPixel(const uint8_t* pixel, uint8_t* to, int32_t count) {
  static_assert(Bpp == 1 || Bpp == 3 || Bpp == 4, "pixel sizes of the edge-padding copies");
  const size_t bytes = static_cast<size_t>(count) * Bpp;
  if (bytes < 48) {  // the usual narrow border: not worth building a pattern
    for (size_t i = 0; i < bytes; ++i) to[i] = pixel[i % Bpp];
    return;
  }
  // 48 bytes hold a whole number of pixels of every size: 48, 16 or 12 of them.
  alignas(16) uint8_t pattern[48];
  for (int i = 0; i < 48; ++i) pattern[i] = pixel[i % Bpp];
  const __m128i p0 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
  const __m128i p1 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16));
  const __m128i p2 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 32));
  size_t i = 0;
  for (; i + 48 <= bytes; i += 48) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), p0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 16), p1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 32), p2);
  }
  for (; i < bytes; ++i) to[i] = pattern[i % 48];
}

}  // namespace prim::sse2_rows
