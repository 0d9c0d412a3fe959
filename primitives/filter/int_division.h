// How the integer filters turn a weighted sum into a byte: the sum over a
// divisor, rounded to nearest with ties to even and saturated. Shared by the
// one-dimensional integer filters and the tent blur's running sums.
#pragma once
#include <emmintrin.h>

#include <cstdint>

#include "primitives/core/memory.h"

namespace prim::filter_detail {

// Nearest integer with ties to even, for 8-bit results from a double value:
// 255 at or above 255, 0 at or below 0.5 (and for NaN).
inline uint8_t RoundToByte(double v) {
  if (v >= 255.0) return 255;
  if (!(v > 0.5)) return 0;
  int32_t n = TruncToInt(v + 0.5);
  if (n - v == 0.5 && (n & 1)) --n;
  return static_cast<uint8_t>(n);
}

// How an integer filter turns a sum into a byte, decided once per call.
class IntDivision {
 public:
  explicit IntDivision(int32_t divisor) : divisor_(divisor) {
    if (divisor >= 2 && (divisor & (divisor - 1)) == 0)
      while ((int32_t{1} << shift_) != divisor) ++shift_;
    reciprocal_ = 1.0 / divisor;
  }

  uint8_t operator()(int32_t s) const {
    if (divisor_ == 1) return static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
    if (shift_ > 0) {
      if (s <= 0) return 0;
      const int32_t q = s >> shift_, r = s & (divisor_ - 1);
      const int32_t n = q + ((r + divisor_ / 2 - 1 + (q & 1)) >> shift_);
      return static_cast<uint8_t>(n > 255 ? 255 : n);
    }
    return RoundToByte(s * reciprocal_);
  }

 private:
  int32_t divisor_;
  int shift_ = 0;  // k for a divisor 2^k, else 0
  double reciprocal_;
};

// The same rounding for the sums of a filter whose weights are positive
// and add up to the divisor: 0 <= s <= 255 x divisor, divisor 1..4096. Four
// sums to a vector in integer and float arithmetic: n = floor((2s + d) /
// 2d) is exact for every such sum (the float quotient errs by less than
// 1 / 2d and a remainder check mends an exact quotient found one short),
// and equals the nearest integer except where s / d ends in exactly one
// half; those ties take the scalar form's own answer.
class WeightedMeanDivision {
 public:
  explicit WeightedMeanDivision(int32_t divisor)
      : scalar_(divisor), twice_(2 * divisor), scale_(static_cast<float>(1.0 / (2.0 * divisor))) {}

  void operator()(const int32_t* sums, uint8_t* out, int32_t n) const {
    const __m128i twice = _mm_set1_epi32(twice_), half = _mm_set1_epi32(twice_ / 2);
    const __m128 scale = _mm_set1_ps(scale_);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
      __m128i q[4];
      int ties = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 4 * k));
        const __m128i x = _mm_add_epi32(_mm_add_epi32(s, s), half);
        __m128i n4 = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(x), scale));
        // n4 and 2d both fit 16 bits: madd forms the exact product.
        __m128i r = _mm_sub_epi32(x, _mm_madd_epi16(n4, twice));
        const __m128i over = _mm_cmpgt_epi32(r, _mm_sub_epi32(twice, _mm_set1_epi32(1)));
        n4 = _mm_sub_epi32(n4, over);
        r = _mm_sub_epi32(r, _mm_and_si128(over, twice));
        ties |= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(r, _mm_setzero_si128())));
        q[k] = n4;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3])));
      if (ties)
        for (int k = 0; k < 16; ++k) out[i + k] = scalar_(sums[i + k]);
    }
    for (; i < n; ++i) out[i] = scalar_(sums[i]);
  }

 private:
  IntDivision scalar_;
  int32_t twice_;
  float scale_;
};

}  // namespace prim::filter_detail
