// Filling an image, or one channel of it, with constants: SSE2 build, sixteen
// bytes per store.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "primitives/arith/arith.h"
#include "primitives/arith/arith_checks.h"
#include "primitives/core/rows.h"

namespace prim::sse2 {

namespace {

inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Repeats a 16-byte pattern over each row of `rowBytes` bytes; the last bytes
// of a row take the pattern's leading bytes, so `pattern` must repeat every
// element's size.
void FillRows(__m128i pattern, uint8_t* dst, int32_t step, int32_t height, size_t rowBytes) {
  alignas(16) uint8_t bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), pattern);
  for (int32_t y = 0; y < height; ++y, dst = AdvanceRows(dst, step)) {
    size_t i = 0;
    for (; i + 64 <= rowBytes; i += 64) {
      Store(dst + i, pattern);
      Store(dst + i + 16, pattern);
      Store(dst + i + 32, pattern);
      Store(dst + i + 48, pattern);
    }
    for (; i + 16 <= rowBytes; i += 16) Store(dst + i, pattern);
    std::memcpy(dst + i, bytes, rowBytes - i);
  }
}

}  // namespace

Status Set_8u_C1(uint8_t value, uint8_t* dst, int32_t step, ImageSize size) {
  if (Status s = arith_checks::NullThenSize(dst, dst, size)) return s;
  FillRows(_mm_set1_epi8(static_cast<char>(value)), dst, step, size.height,
           static_cast<size_t>(size.width));
  return StatusOk;
}

Status Set_8u_C4(const uint8_t* values, uint8_t* dst, int32_t step, ImageSize size) {
  if (Status s = arith_checks::NullThenSize(values, dst, size)) return s;
  int32_t pixel;
  std::memcpy(&pixel, values, 4);
  FillRows(_mm_set1_epi32(pixel), dst, step, size.height, static_cast<size_t>(size.width) * 4);
  return StatusOk;
}

Status Set_32s_C1(int32_t value, int32_t* dst, int32_t step, ImageSize size) {
  if (Status s = arith_checks::NullThenSize(dst, dst, size)) return s;
  FillRows(_mm_set1_epi32(value), reinterpret_cast<uint8_t*>(dst), step, size.height,
           static_cast<size_t>(size.width) * 4);
  return StatusOk;
}

Status Set_32s_C4(const int32_t* values, int32_t* dst, int32_t step, ImageSize size) {
  if (Status s = arith_checks::NullThenSize(values, dst, size)) return s;
  FillRows(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)),
           reinterpret_cast<uint8_t*>(dst), step, size.height, static_cast<size_t>(size.width) * 16);
  return StatusOk;
}

// The pointer addresses the channel in the first pixel, whose offset in the
// pixel is unknown here; only bytes from it up to the same channel of the last
// pixel are sure to lie in the row. A vector step at pixel x stores bytes
// [4x, 4x + 16), the other channels' bytes unchanged, so it runs while
// x < width - 4 and the last pixels are written one at a time.
Status SetChannel_8u_C4(uint8_t value, uint8_t* dst, int32_t step, ImageSize size) {
  if (Status s = arith_checks::NullThenSize(dst, dst, size)) return s;
  const __m128i mask = _mm_set1_epi32(0xFF);
  const __m128i fill = _mm_set1_epi32(value);
  const ptrdiff_t limit = static_cast<ptrdiff_t>(size.width) - 4;
  for (int32_t y = 0; y < size.height; ++y, dst = AdvanceRows(dst, step)) {
    ptrdiff_t x = 0;
    for (; x < limit; x += 4) {
      __m128i* p = reinterpret_cast<__m128i*>(dst + 4 * x);
      _mm_storeu_si128(p, _mm_or_si128(fill, _mm_andnot_si128(mask, _mm_loadu_si128(p))));
    }
    for (; x < size.width; ++x) dst[4 * x] = value;
  }
  return StatusOk;
}

}  // namespace prim::sse2
