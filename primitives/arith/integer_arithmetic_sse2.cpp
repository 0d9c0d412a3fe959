// Scaled additions and multiplication by constants over 255 of 8-bit images:
// SSE2 build, sixteen bytes at a time in 16-bit lanes.
#include <emmintrin.h>

#include <cstddef>

#include "primitives/arith/arith.h"
#include "primitives/arith/arith_checks.h"
#include "primitives/arith/div255.h"
#include "primitives/core/rows.h"

namespace prim::sse2 {

namespace {

// Unaligned loads and stores, so rows need no particular alignment.
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// (s + 2^(scale-1) - 1 + ((s >> scale) & 1)) >> scale in 16-bit lanes (s <= 510).
inline __m128i ShiftTiesToEven(__m128i s, __m128i bias, __m128i shift) {
  // Each lane gets the generic rounding term: the bit that becomes the result's lowest bit, plus a
  // bias. The lane sum is at most 510 + 255 + 1 = 766, so it cannot overflow 16 bits.
  const __m128i odd = _mm_and_si128(_mm_srl_epi16(s, shift), _mm_set1_epi16(1));
  return _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(s, bias), odd), shift);
}

}  // namespace

Status AddScale_8u_C1_InPlace(const uint8_t* src, int32_t srcStep, uint8_t* image,
                              int32_t imageStep, ImageSize size, int32_t scale) {
  // These are the same checks in the same order as the generic build, so both builds report the
  // same first failure.
  if (Status s = arith_checks::NullHeightWidth(src, image, size)) return s;
  // Scales that saturate or clear everything are rare: the generic build has them.
  if (scale < 0 || scale > 9)
    return generic::AddScale_8u_C1_InPlace(src, srcStep, image, imageStep, size, scale);
  const __m128i zero = _mm_setzero_si128();
  const __m128i shift = _mm_cvtsi32_si128(scale);
  // The shift and bias depend only on scale, so they are set once per call; bias is unused at
  // scale 0.
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(scale > 0 ? (1 << (scale - 1)) - 1 : 0));
  // Width rounded down to a multiple of 16: width 37 runs 32 bytes as vectors and leaves 5 for the
  // tail.
  const ptrdiff_t vectorBytes = size.width & ~ptrdiff_t{15};
  for (int32_t y = 0; y < size.height; ++y) {
    for (ptrdiff_t x = 0; x < vectorBytes; x += 16) {
      const __m128i a = Load(src + x), b = Load(image + x);
      if (scale == 0) {
        // The saturating byte add gives min(a + b, 255), matching ScaledSum at scale 0.
        Store(image + x, _mm_adds_epu8(a, b));
        continue;
      }
      // Unpacking against zero widens bytes 0..7 and 8..15 into 16-bit lanes, so sums up to 510
      // are exact.
      const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
      // After a shift of at least 1, every lane is at most (510 + 1) >> 1 = 255, so the pack to
      // bytes loses nothing.
      Store(image + x, _mm_packus_epi16(ShiftTiesToEven(lo, bias, shift),
                                        ShiftTiesToEven(hi, bias, shift)));
    }
    // The tail runs as a one-row image through the generic loop; its checks pass here, and scale
    // is 0..9, so it neither fills nor forwards.
    if (vectorBytes < size.width)
      generic::AddScale_8u_C1_InPlace(src + vectorBytes, srcStep, image + vectorBytes, imageStep,
                                      {static_cast<int32_t>(size.width - vectorBytes), 1}, scale);
    // Both pointers move by whole steps from the row start; the tail call moved nothing.
    src = AdvanceRows(src, srcStep);
    image = AdvanceRows(image, imageStep);
  }
  return StatusOk;
}

Status AddScale_8u_C4_InPlace(const uint8_t* src, int32_t srcStep, uint8_t* image,
                              int32_t imageStep, ImageSize size, int32_t scale) {
  if (Status s = arith_checks::FourChannelWidth(size)) return s;
  return AddScale_8u_C1_InPlace(src, srcStep, image, imageStep, {size.width * 4, size.height},
                                scale);
}

Status MulConstDiv255_8u_C4_InPlace(const uint8_t* values, uint8_t* image, int32_t step,
                                    ImageSize size) {
  if (Status s = arith_checks::NullStepSize(values, image, step, size)) return s;
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  // Eight 16-bit lanes cover two pixels, so the four channel constants repeat twice to match each
  // widened half.
  const __m128i c = _mm_setr_epi16(values[0], values[1], values[2], values[3], values[0],
                                   values[1], values[2], values[3]);
  // floor(v / 255) = (v + (v >> 8) + 1) >> 8 in 16-bit lanes; v <= 65025 fits.
  auto mulDiv = [&](__m128i x) {
    // The 16-bit low product is exact, since it is at most 65025. The logical shifts treat lanes
    // as unsigned, and v + (v >> 8) + 1 peaks at 65280, which still fits.
    const __m128i v = _mm_mullo_epi16(x, c);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), one), 8);
  };
  // Four pixels fill one 16-byte register; for example, width 7 runs 4 pixels as vectors and 3 in
  // the scalar tail.
  const ptrdiff_t vectorPixels = size.width & ~ptrdiff_t{3};
  for (int32_t y = 0; y < size.height; ++y, image = AdvanceRows(image, step)) {
    ptrdiff_t x = 0;
    for (; x < vectorPixels; x += 4) {
      const __m128i p = Load(image + 4 * x);
      Store(image + 4 * x, _mm_packus_epi16(mulDiv(_mm_unpacklo_epi8(p, zero)),
                                            mulDiv(_mm_unpackhi_epi8(p, zero))));
    }
    // The scalar tail uses the same Div255 formula, so its bytes match the vector lanes.
    for (; x < size.width; ++x)
      for (int k = 0; k < 4; ++k)
        image[4 * x + k] = static_cast<uint8_t>(Div255(uint32_t{image[4 * x + k]} * values[k]));
  }
  return StatusOk;
}

}  // namespace prim::sse2
