// Single-channel moves of four-byte pixels: SSE2 build.
//
// The pointers address the selected channel of the first pixel, whose offset in
// the pixel is unknown here; only the bytes from that pointer up to the same
// channel of the last pixel are sure to lie in the row. So a vector step that
// touches bytes [4x, 4x + n) from the pointer runs only while 4x + n stays within
// 4 * (width - 1) + 1, and the last pixels are done one at a time. Inserting
// stores whole vectors back with the other channels' bytes unchanged.
#include <emmintrin.h>

#include <cstddef>

#include "primitives/copy/copy.h"
#include "primitives/copy/copy_checks.h"
#include "primitives/core/rows.h"

namespace prim::sse2 {

namespace {

// Bytes 0, 4, 8 and 12 of a vector: the selected channel of four pixels.
inline __m128i ChannelMask() { return _mm_set1_epi32(0xFF); }

inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Keeps `mask` bytes of `in`, the others of `keep`.
inline __m128i Blend(__m128i in, __m128i keep, __m128i mask) {
  return _mm_or_si128(_mm_and_si128(in, mask), _mm_andnot_si128(mask, keep));
}

// Vector steps of `pixelsPerStep` pixels run while x is below this: the step at x
// touches [4x, 4x + 4 * pixelsPerStep), which must end by 4 * (width - 1) + 1.
inline ptrdiff_t VectorLimit(int32_t width, int32_t pixelsPerStep) {
  return static_cast<ptrdiff_t>(width) - pixelsPerStep;
}

}  // namespace

Status CopyChannel_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                         ImageSize size) {
  if (Status s = copy_checks::PlaneCopy(src, dst, size)) return s;
  const __m128i mask = ChannelMask();
  const ptrdiff_t limit = VectorLimit(size.width, 4);
  for (int32_t y = 0; y < size.height; ++y) {
    ptrdiff_t x = 0;
    for (; x < limit; x += 4) Store(dst + 4 * x, Blend(Load(src + 4 * x), Load(dst + 4 * x), mask));
    for (; x < size.width; ++x) dst[4 * x] = src[4 * x];
    src = AdvanceRows(src, srcStep);
    dst = AdvanceRows(dst, dstStep);
  }
  return StatusOk;
}

Status CopyChannel_8u_C4C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                           ImageSize size) {
  if (Status s = copy_checks::PlaneCopy(src, dst, size)) return s;
  size = AsOneRowWhenContiguous(size, srcStep, 4, dstStep, 1);
  const __m128i mask = ChannelMask();
  const ptrdiff_t limit = VectorLimit(size.width, 16);
  for (int32_t y = 0; y < size.height; ++y) {
    ptrdiff_t x = 0;
    for (; x < limit; x += 16) {
      const uint8_t* p = src + 4 * x;
      const __m128i lo = _mm_packs_epi32(_mm_and_si128(Load(p), mask),
                                         _mm_and_si128(Load(p + 16), mask));
      const __m128i hi = _mm_packs_epi32(_mm_and_si128(Load(p + 32), mask),
                                         _mm_and_si128(Load(p + 48), mask));
      Store(dst + x, _mm_packus_epi16(lo, hi));
    }
    for (; x < size.width; ++x) dst[x] = src[4 * x];
    src = AdvanceRows(src, srcStep);
    dst = AdvanceRows(dst, dstStep);
  }
  return StatusOk;
}

Status CopyToChannel_8u_C1C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                             ImageSize size) {
  if (Status s = copy_checks::PlaneCopy(src, dst, size)) return s;
  size = AsOneRowWhenContiguous(size, srcStep, 1, dstStep, 4);
  const __m128i mask = ChannelMask();
  const __m128i zero = _mm_setzero_si128();
  const ptrdiff_t limit = VectorLimit(size.width, 16);
  for (int32_t y = 0; y < size.height; ++y) {
    ptrdiff_t x = 0;
    for (; x < limit; x += 16) {
      const __m128i bytes = Load(src + x);
      const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
      const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
      uint8_t* q = dst + 4 * x;
      Store(q, Blend(_mm_unpacklo_epi16(lo, zero), Load(q), mask));
      Store(q + 16, Blend(_mm_unpackhi_epi16(lo, zero), Load(q + 16), mask));
      Store(q + 32, Blend(_mm_unpacklo_epi16(hi, zero), Load(q + 32), mask));
      Store(q + 48, Blend(_mm_unpackhi_epi16(hi, zero), Load(q + 48), mask));
    }
    for (; x < size.width; ++x) dst[4 * x] = src[x];
    src = AdvanceRows(src, srcStep);
    dst = AdvanceRows(dst, dstStep);
  }
  return StatusOk;
}

}  // namespace prim::sse2
