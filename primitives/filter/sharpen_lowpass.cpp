// The 3x3 sharpen of four-channel images, built on running neighbourhood
// sums, and the box low-pass of one-channel images, from column sums kept
// in a row buffer.
#include <emmintrin.h>

#include <cstddef>

#include "primitives/filter/box_sums.h"
#include "primitives/filter/neighbourhood_filters.h"

namespace prim::generic {

Status FilterSharpen_8u_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                            ImageSize roi) {
  if (!src || !dst) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1) return StatusSizeError;
  if (srcStep < 1 || dstStep < 1) return StatusStepError;

  return filter_detail::ForEachBoxSum(
      src, srcStep, roi.width, roi.height, 4, 1, [&](int32_t y, const int32_t* sums) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcStep;
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStep;
        for (int64_t x = 0; x < roi.width; ++x)
          for (int c = 0; c < 3; ++c) {
            const int64_t i = x * 4 + c;
            // 16 x centre minus the eight neighbours, over 8 with ties to even.
            const int32_t a = 17 * s[i] - sums[i];
            const int32_t b = (a + ((a >> 3) & 1) + 3) >> 3;
            d[i] = static_cast<uint8_t>(a <= 0 ? 0 : b > 255 ? 255 : b);
          }
      });
}

Status FilterLowpass_8u_C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                           ImageSize roi, int32_t maskCode) {
  if (!src || !dst) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1) return StatusSizeError;
  if (srcStep < 1 || dstStep < 1) return StatusStepError;
  if (maskCode != kLowpassMask3x3 && maskCode != kLowpassMask5x5) return StatusMaskSizeError;

  // Division by 9 and 25 with rounding, as a multiply and shift that is exact
  // for every sum the window can hold: ((S + 5) 455) >> 12 and
  // ((S + 13) 10485) >> 18. Sums fit 16 bits, so vectors take them as the
  // high half of a 16-bit product, (S + 5) (455 << 4) >> 16 and
  // ((S + 13) 10485 >> 16) >> 2, which drop the same bits.
  const bool small = maskCode == kLowpassMask3x3;
  const int radius = small ? 1 : 2, n = 2 * radius + 1;
  const uint32_t bias = small ? 5 : 13, factor = small ? 455 : 10485;
  const int shift = small ? 12 : 18;
  const __m128i vectorBias = _mm_set1_epi16(static_cast<int16_t>(bias));
  const __m128i vectorFactor = _mm_set1_epi16(static_cast<int16_t>(small ? 455 << 4 : 10485));
  const __m128i vectorShift = _mm_cvtsi32_si128(small ? 0 : 2);

  // The row buffer: the window's column sums across the row and its margins.
  const int64_t lanes = static_cast<int64_t>(roi.width) + 2 * radius;
  if (lanes * 2 > kMaxAllocationBytes) return StatusNoMemory;
  uint16_t* columns = AlignedMallocWords(static_cast<int32_t>(lanes));
  if (!columns) return StatusNoMemory;
  const __m128i zero = _mm_setzero_si128();
  for (int32_t y = 0; y < roi.height; ++y) {
    const uint8_t* top = src + (static_cast<ptrdiff_t>(y) - radius) * srcStep - radius;
    int64_t i = 0;
    for (; i + 16 <= lanes; i += 16) {
      __m128i low = zero, high = zero;
      for (int r = 0; r < n; ++r) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + r * static_cast<ptrdiff_t>(srcStep) + i));
        low = _mm_add_epi16(low, _mm_unpacklo_epi8(v, zero));
        high = _mm_add_epi16(high, _mm_unpackhi_epi8(v, zero));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + i), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + i + 8), high);
    }
    for (; i < lanes; ++i) {
      uint16_t sum = 0;
      for (int r = 0; r < n; ++r) sum = static_cast<uint16_t>(sum + top[r * static_cast<ptrdiff_t>(srcStep) + i]);
      columns[i] = sum;
    }
    uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStep;
    int64_t x = 0;
    for (; x + 8 <= roi.width; x += 8) {
      __m128i sum = vectorBias;
      for (int k = 0; k < n; ++k)
        sum = _mm_add_epi16(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + x + k)));
      const __m128i mean = _mm_srl_epi16(_mm_mulhi_epu16(sum, vectorFactor), vectorShift);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(mean, zero));
    }
    for (; x < roi.width; ++x) {
      uint32_t sum = 0;
      for (int k = 0; k < n; ++k) sum += columns[x + k];
      d[x] = static_cast<uint8_t>(((sum + bias) * factor) >> shift);
    }
  }
  AlignedFree(columns);
  return StatusOk;
}

}  // namespace prim::generic
