// The 3x3 sharpen of four-channel images, in 16-bit lanes four pixels at a
// time, and the box low-pass of one-channel images, from column sums kept in
// a row buffer.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "primitives/core/memory.h"
#include "primitives/filter/byte_lanes.h"
#include "primitives/filter/neighbourhood_filters.h"
#include "primitives/filter/sharpen_row.h"

namespace prim::filter_detail {

namespace {

// 16 x centre minus the eight neighbours, over 8 with ties to even, from the
// centre and the sum of all nine; saturated.
uint8_t SharpenByte(int32_t centre, int32_t nine) {
  const int32_t a = 17 * centre - nine;
  const int32_t b = (a + ((a >> 3) & 1) + 3) >> 3;
  return static_cast<uint8_t>(a <= 0 ? 0 : b > 255 ? 255 : b);
}

// Four pixels' bytes as two registers of 16-bit lanes (pixels 0-1, 2-3).
struct Lanes {
  __m128i low, high;
};

Lanes Widen(__m128i bytes) {
  const __m128i zero = _mm_setzero_si128();
  return {_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)};
}

// The window columns of four pixels: the centre row, the rows above and below
// added (`outer`), and all three (`sums`).
struct Columns {
  Lanes centre, outer, sums;
};

// With `save`, the centre row's four pixels are copied there at the same offset.
Columns ColumnsAt(const SharpenRows& rows, ptrdiff_t offset, uint8_t* save) {
  const auto load = [offset](const uint8_t* row) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + offset));
  };
  Columns c;
  const __m128i centre = load(rows.centre);
  if (save) _mm_storeu_si128(reinterpret_cast<__m128i*>(save + offset), centre);
  c.centre = Widen(centre);
  const Lanes above = Widen(load(rows.above)), below = Widen(load(rows.below));
  c.outer = {_mm_add_epi16(above.low, below.low), _mm_add_epi16(above.high, below.high)};
  c.sums = {_mm_add_epi16(c.outer.low, c.centre.low), _mm_add_epi16(c.outer.high, c.centre.high)};
  return c;
}

// The column sums of the one pixel at `offset`, in both halves of a register.
__m128i PixelColumnSums(const SharpenRows& rows, ptrdiff_t offset) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  for (const uint8_t* row : {rows.above, rows.centre, rows.below}) {
    int32_t pixel;
    std::memcpy(&pixel, row + offset, 4);
    sum = _mm_add_epi16(sum, _mm_unpacklo_epi8(_mm_cvtsi32_si128(pixel), zero));
  }
  return _mm_unpacklo_epi64(sum, sum);
}

// The sharpen of lanes whose centres are `centre` and whose eight neighbours
// sum to `neighbours`, in the range -255..510 before saturation. Ties to even
// commute with subtracting from an even number, so (16 c - n) / 8 rounded is
// 2 c - (n / 8 rounded): one operation fewer than forming 16 c - n first.
__m128i SharpenLanes(__m128i centre, __m128i neighbours) {
  const __m128i odd = _mm_and_si128(_mm_srli_epi16(neighbours, 3), _mm_set1_epi16(1));
  const __m128i eighth = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(neighbours, odd), _mm_set1_epi16(3)), 3);
  return _mm_sub_epi16(_mm_add_epi16(centre, centre), eighth);
}

// Pairs the upper pixel of a with the lower pixel of b.
__m128i Straddle(__m128i a, __m128i b) {
  return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 1));
}

// Sharpens four pixels into d, keeping channel 3. A pixel's eight neighbours
// are the column sums on either side and the outer rows of its own column; the
// upper half of `before` holds the column sums of the pixel left of the four,
// the lower half of `after` those of the pixel right of them.
void SharpenFour(__m128i before, const Columns& c, __m128i after, uint8_t* d) {
  const __m128i middle = Straddle(c.sums.low, c.sums.high);
  const __m128i low = _mm_add_epi16(_mm_add_epi16(Straddle(before, c.sums.low), c.outer.low), middle);
  const __m128i high = _mm_add_epi16(_mm_add_epi16(middle, c.outer.high), Straddle(c.sums.high, after));
  const __m128i out = _mm_packus_epi16(SharpenLanes(c.centre.low, low), SharpenLanes(c.centre.high, high));
  StoreColour16(d, reinterpret_cast<Bytes16>(out));
}

// One row of `width` pixels. Each pixel's columns are formed once: a register
// of four pixels gets its outer neighbours from the registers before and
// after it. Every register is read before the one left of it is written, so
// the vector steps may write over the centre row they read; with kSaves they
// also copy it into `save`, where the pixel-by-pixel tail then reads it.
template <bool kSaves>
void Sharpen(SharpenRows rows, uint8_t* d, int32_t width, bool replicateLeft, bool replicateRight,
             uint8_t* save) {
  if (!kSaves) save = nullptr;
  // Byte offsets of the pixels beside the first and the last.
  const ptrdiff_t left = replicateLeft ? 0 : -4;
  const ptrdiff_t right = 4 * static_cast<ptrdiff_t>(width) - (replicateRight ? 4 : 0);
  int32_t x = 0;
  if (width >= 4) {
    __m128i before = PixelColumnSums(rows, left);  // upper half: the pixel left of x
    Columns current = ColumnsAt(rows, 0, save);
    // Two registers a step while a third follows them, so that the registers
    // of one step are handed to the next without copies.
    for (; x + 12 <= width; x += 8) {
      const Columns second = ColumnsAt(rows, 4 * (x + 4), save);
      SharpenFour(before, current, second.sums.low, d + 4 * x);
      const Columns third = ColumnsAt(rows, 4 * (x + 8), save);
      SharpenFour(current.sums.high, second, third.sums.low, d + 4 * (x + 4));
      before = second.sums.high;
      current = third;
    }
    for (; x + 4 <= width; x += 4) {
      if (x + 8 <= width) {
        const Columns following = ColumnsAt(rows, 4 * (x + 4), save);
        SharpenFour(before, current, following.sums.low, d + 4 * x);
        before = current.sums.high;
        current = following;
      } else {
        SharpenFour(before, current, PixelColumnSums(rows, x + 4 < width ? 4 * (x + 4) : right), d + 4 * x);
      }
    }
  }
  if (kSaves) {
    // The rest of the centre row, the pixel right of it too where it is read,
    // is saved before any of it is written, and read there from now on.
    const ptrdiff_t at = 4 * static_cast<ptrdiff_t>(x);
    std::memcpy(save + at, rows.centre + at, static_cast<size_t>(right + 4 - at));
    if (rows.above == rows.centre) rows.above = save;
    if (rows.below == rows.centre) rows.below = save;
    rows.centre = save;
  }
  for (; x < width; ++x) {
    const ptrdiff_t at = 4 * static_cast<ptrdiff_t>(x);
    const ptrdiff_t l = x > 0 ? at - 4 : left, r = x + 1 < width ? at + 4 : right;
    for (int c = 0; c < 3; ++c) {
      const auto three = [&](const uint8_t* row) { return row[l + c] + row[at + c] + row[r + c]; };
      d[at + c] = SharpenByte(rows.centre[at + c], three(rows.above) + three(rows.centre) + three(rows.below));
    }
  }
}

}  // namespace

void SharpenRow(const SharpenRows& rows, uint8_t* d, int32_t width, bool replicateLeft, bool replicateRight,
                uint8_t* save) {
  if (save)
    Sharpen<true>(rows, d, width, replicateLeft, replicateRight, save);
  else
    Sharpen<false>(rows, d, width, replicateLeft, replicateRight, nullptr);
}

}  // namespace prim::filter_detail

namespace prim::generic {

Status FilterSharpen_8u_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                            ImageSize roi) {
  if (!src || !dst) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1) return StatusSizeError;
  if (srcStep < 1 || dstStep < 1) return StatusStepError;
  for (int32_t y = 0; y < roi.height; ++y) {
    const uint8_t* centre = src + static_cast<ptrdiff_t>(y) * srcStep;
    filter_detail::SharpenRow({centre - srcStep, centre, centre + srcStep},
                              dst + static_cast<ptrdiff_t>(y) * dstStep, roi.width, false, false);
  }
  return StatusOk;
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
