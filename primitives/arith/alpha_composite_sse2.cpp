// Porter-Duff compositing of two 8-bit four-channel images: SSE2 build.
//
// Every operator is result = D(A' x FA) + D(B' x FB) with per-pixel factors
// (over: 255 and 255 - aA; in: aB and 0; out: 255 - aB and 0; atop: aB and
// 255 - aA; xor: 255 - aB and 255 - aA; plus: 255 and 255), applied to the
// alpha lane as to the colours, where A' is A with its colours premultiplied
// for the straight types. D(x * 255) is x, so a factor of 255 is left out. Atop
// keeps B's alpha instead. Sums are packed with saturation at 255, which is the
// clamp of the premultiplied and plus types and changes nothing for the others,
// whose sums never pass 255. Two pixels are worked in 16-bit lanes.
#include <emmintrin.h>

#include <cstddef>

#include "primitives/arith/arith.h"
#include "primitives/arith/arith_checks.h"
#include "primitives/core/rows.h"

namespace prim::sse2 {

namespace {

enum Operator { kOver, kIn, kOut, kAtop, kXor, kPlus };

// floor(x * f / 255) in 16-bit lanes; x * f <= 65025 fits.
inline __m128i MulDiv255(__m128i x, __m128i f) {
  const __m128i v = _mm_mullo_epi16(x, f);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), _mm_set1_epi16(1)),
                        8);
}

// Each pixel's alpha (lane 3 of its four) in all four of its lanes.
inline __m128i BroadcastAlpha(__m128i p) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFF), 0xFF);
}

template <Operator Op, bool Premultiplied>
inline __m128i CompositeTwo(__m128i a, __m128i b) {
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  const __m128i alphaA = BroadcastAlpha(a), alphaB = BroadcastAlpha(b);
  if (!Premultiplied) {  // colours times their alpha; the alpha lane times 255 stays
    a = MulDiv255(a, _mm_or_si128(_mm_andnot_si128(alphaLanes, alphaA), _mm_and_si128(alphaLanes, k255)));
    b = MulDiv255(b, _mm_or_si128(_mm_andnot_si128(alphaLanes, alphaB), _mm_and_si128(alphaLanes, k255)));
  }
  const __m128i nA = _mm_sub_epi16(k255, alphaA), nB = _mm_sub_epi16(k255, alphaB);
  switch (Op) {
    case kOver: return _mm_add_epi16(a, MulDiv255(b, nA));
    case kIn: return MulDiv255(a, alphaB);
    case kOut: return MulDiv255(a, nB);
    case kAtop: {
      const __m128i r = _mm_add_epi16(MulDiv255(a, alphaB), MulDiv255(b, nA));
      return _mm_or_si128(_mm_andnot_si128(alphaLanes, r), _mm_and_si128(alphaLanes, alphaB));
    }
    case kXor: return _mm_add_epi16(MulDiv255(a, nB), MulDiv255(b, nA));
    case kPlus: return _mm_add_epi16(a, b);
  }
  return a;
}

template <Operator Op, bool Premultiplied>
void CompositeRows(const uint8_t* a, int32_t stepA, const uint8_t* b, int32_t stepB, uint8_t* dst,
                   int32_t dstStep, ImageSize size, int32_t type) {
  const __m128i zero = _mm_setzero_si128();
  const ptrdiff_t vectorPixels = size.width & ~ptrdiff_t{3};
  for (int32_t y = 0; y < size.height; ++y) {
    for (ptrdiff_t x = 0; x < vectorPixels; x += 4) {
      const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * x));
      const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * x));
      const __m128i lo = CompositeTwo<Op, Premultiplied>(_mm_unpacklo_epi8(pa, zero),
                                                         _mm_unpacklo_epi8(pb, zero));
      const __m128i hi = CompositeTwo<Op, Premultiplied>(_mm_unpackhi_epi8(pa, zero),
                                                         _mm_unpackhi_epi8(pb, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x), _mm_packus_epi16(lo, hi));
    }
    if (vectorPixels < size.width)
      generic::AlphaComposite_8u_AC4(a + 4 * vectorPixels, stepA, b + 4 * vectorPixels, stepB,
                                     dst + 4 * vectorPixels, dstStep,
                                     {static_cast<int32_t>(size.width - vectorPixels), 1}, type);
    a = AdvanceRows(a, stepA);
    b = AdvanceRows(b, stepB);
    dst = AdvanceRows(dst, dstStep);
  }
}

}  // namespace

Status AlphaComposite_8u_AC4(const uint8_t* a, int32_t stepA, const uint8_t* b, int32_t stepB,
                             uint8_t* dst, int32_t dstStep, ImageSize size, int32_t type) {
  if (Status s = arith_checks::Composite(a, b, dst, size, type)) return s;
  using Rows = void (*)(const uint8_t*, int32_t, const uint8_t*, int32_t, uint8_t*, int32_t,
                        ImageSize, int32_t);
  static constexpr Rows kByType[12] = {
      CompositeRows<kOver, false>, CompositeRows<kIn, false>,  CompositeRows<kOut, false>,
      CompositeRows<kAtop, false>, CompositeRows<kXor, false>, CompositeRows<kPlus, false>,
      CompositeRows<kOver, true>,  CompositeRows<kIn, true>,   CompositeRows<kOut, true>,
      CompositeRows<kAtop, true>,  CompositeRows<kXor, true>,  CompositeRows<kPlus, true>,
  };
  kByType[type](a, stepA, b, stepB, dst, dstStep, size, type);
  return StatusOk;
}

}  // namespace prim::sse2
