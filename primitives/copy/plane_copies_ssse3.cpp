// Moves between three- and four-channel layouts: SSSE3 build, one byte shuffle
// per four pixels. This file is compiled for SSSE3, so it shares no inline code
// with the other builds.
#include <tmmintrin.h>

#include <cstddef>

#include "primitives/copy/copy.h"
#include "primitives/copy/copy_checks.h"

namespace prim::ssse3 {

namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

}  // namespace

Status Copy_8u_C3AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                     ImageSize size) {
  if (Status s = copy_checks::PlaneCopy(src, dst, size)) return s;
  // Four three-byte pixels spread over four-byte pixels; byte 3 of each comes
  // from the destination, which keeps it.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i keep = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const ptrdiff_t width = size.width;
  for (int32_t y = 0; y < size.height; ++y, src += srcStep, dst += dstStep) {
    ptrdiff_t x = 0;
    // A step reads 16 source bytes from byte 3x, so it needs x + 6 <= width.
    for (; x + 6 <= width; x += 4) {
      uint8_t* q = dst + 4 * x;
      Store(q, _mm_or_si128(_mm_shuffle_epi8(Load(src + 3 * x), spread), _mm_and_si128(Load(q), keep)));
    }
    for (; x < width; ++x) {
      dst[4 * x] = src[3 * x];
      dst[4 * x + 1] = src[3 * x + 1];
      dst[4 * x + 2] = src[3 * x + 2];
    }
  }
  return StatusOk;
}

Status Copy_8u_AC4C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                     ImageSize size) {
  if (Status s = copy_checks::PlaneCopy(src, dst, size)) return s;
  // Four four-byte pixels packed into twelve bytes; the store's last four bytes
  // are rewritten by the next step, so a step needs x + 6 <= width.
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const ptrdiff_t width = size.width;
  for (int32_t y = 0; y < size.height; ++y, src += srcStep, dst += dstStep) {
    ptrdiff_t x = 0;
    for (; x + 6 <= width; x += 4) Store(dst + 3 * x, _mm_shuffle_epi8(Load(src + 4 * x), pack));
    for (; x < width; ++x) {
      dst[3 * x] = src[4 * x];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
    }
  }
  return StatusOk;
}

}  // namespace prim::ssse3
