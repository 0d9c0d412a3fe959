// Convolution with float and integer kernels.
//
// Every destination sample has its own accumulator, fed with the products of
// its source samples in address order (source rows top to bottom, each left to
// right) against the kernel walked from its last element backwards. Float
// kernels accumulate in double precision in exactly that order, integer kernels
// in 32-bit integers. The work runs tap by tap over a chunk of neighbouring
// samples of a row, so the additions of one sample keep their order while the
// compiler spreads neighbouring samples over vector lanes.
#include "primitives/filter/linear_filters.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "primitives/core/memory.h"
#include "primitives/filter/int_division.h"

namespace prim {
namespace {

using filter_detail::IntDivision;
using filter_detail::RoundToByte;

// Shape of one convolution. Steps are in elements; the source origin is the
// top-left sample of the first destination sample's window.
struct Geometry {
  ptrdiff_t srcStep, dstStep;
  ImageSize roi;
  int pixelElems;    // interleaved elements per pixel
  bool colourOnly;   // four channels of which channel 3 is left alone
  int kernelWidth, kernelHeight;
};

template <class Src>
const Src* WindowOrigin(const Src* src, const Geometry& g, ImagePoint anchor) {
  return src + (static_cast<ptrdiff_t>(anchor.y) - (g.kernelHeight - 1)) * g.srcStep +
         (static_cast<ptrdiff_t>(anchor.x) - (g.kernelWidth - 1)) * g.pixelElems;
}

// Every destination sample of a chunk of up to kChunk neighbours along a row
// gets its sum in an Acc, fed tap by tap; `finish(acc, n, y, first)` then
// turns the n sums of row y from lane `first` into destination elements.
constexpr int kChunk = 256;
template <class Acc, class Src, class Kernel, class FinishChunk>
void SumChunks(const Src* origin, const Geometry& g, const Kernel* kernel, FinishChunk finish) {
  const int64_t lanes = static_cast<int64_t>(g.roi.width) * g.pixelElems;
  const int taps = g.kernelWidth * g.kernelHeight;
  Acc acc[kChunk];
  for (int32_t y = 0; y < g.roi.height; ++y) {
    for (int64_t first = 0; first < lanes; first += kChunk) {
      const int n = static_cast<int>(lanes - first < kChunk ? lanes - first : kChunk);
      for (int i = 0; i < n; ++i) acc[i] = 0;
      for (int r = 0; r < g.kernelHeight; ++r) {
        const Src* row = origin + (static_cast<ptrdiff_t>(y) + r) * g.srcStep + first;
        for (int q = 0; q < g.kernelWidth; ++q) {
          const Acc k = static_cast<Acc>(kernel[taps - 1 - (r * g.kernelWidth + q)]);
          const Src* s = row + static_cast<ptrdiff_t>(q) * g.pixelElems;
          for (int i = 0; i < n; ++i) acc[i] = acc[i] + static_cast<Acc>(s[i]) * k;
        }
      }
      finish(acc, n, y, first);
    }
  }
}

// Acc is double (float kernels) or uint32_t (integer kernels, whose 32-bit sums
// wrap as the caller's overflow would); `finish` turns an accumulator into a
// destination element.
template <class Acc, class Src, class Dst, class Kernel, class Finish>
void Convolve(const Src* origin, Dst* dst, const Geometry& g, const Kernel* kernel, Finish finish) {
  SumChunks<Acc>(origin, g, kernel, [&](const Acc* acc, int n, int32_t y, int64_t first) {
    Dst* out = dst + y * g.dstStep;
    if (g.colourOnly) {
      for (int i = 0; i < n; ++i)
        if (((first + i) & 3) != 3) out[first + i] = finish(acc[i]);
    } else {
      for (int i = 0; i < n; ++i) out[first + i] = finish(acc[i]);
    }
  });
}

// The double sum of one destination sample, in the order Convolve<double> keeps.
double ExactSum(const uint8_t* window, const Geometry& g, const float* kernel) {
  const int taps = g.kernelWidth * g.kernelHeight;
  double acc = 0;
  for (int r = 0; r < g.kernelHeight; ++r)
    for (int q = 0; q < g.kernelWidth; ++q)
      acc = acc + static_cast<double>(window[r * g.srcStep + static_cast<ptrdiff_t>(q) * g.pixelElems]) *
                      static_cast<double>(kernel[taps - 1 - (r * g.kernelWidth + q)]);
  return acc;
}

// How far a single-precision sum of a float kernel over 8-bit samples may lie
// from the double sum: both lie within gamma(n) * sum |k x| of the true value
// (dot products of n terms, gamma(n) = n u / (1 - n u)), plus what the
// rounding test itself may lose. 0 where the screen would not pay: a long or
// non-finite kernel, or one whose sums could leave the float range.
float ScreenBound(const float* kernel, int64_t taps) {
  if (taps > 4096) return 0;
  double weight = 0;
  for (int64_t i = 0; i < taps; ++i) weight += std::fabs(static_cast<double>(kernel[i]));
  const double n = static_cast<double>(taps);
  if (!(weight < 1e30)) return 0;
  const double single = n * 0x1p-24 / (1 - n * 0x1p-24), twin = n * 0x1p-53 / (1 - n * 0x1p-53);
  // Products that underflow lose at most 2^-150 each; the test's own float
  // subtractions at most half a unit in the last place of 256.
  const double bound = 1.01 * (single + twin) * 255 * weight + n * 0x1p-149 + 0x1p-15;
  return bound < 0.05 ? static_cast<float>(bound * 1.01) : 0.0f;
}

// Float kernels on 8-bit samples, screened: every sample is summed in single
// precision four lanes at a time, and where that sum lies more than `bound`
// from each rounding boundary (the halves, 0.5 and 254.5 at the ends) the
// double sum lies on the same side of them, so its byte is the float sum's
// nearest integer. The rare samples closer to a boundary are summed again in
// double in the usual order; the bytes are those of Convolve<double>.
void ConvolveScreened(const uint8_t* origin, uint8_t* dst, const Geometry& g, const float* kernel, float bound) {
  SumChunks<float>(origin, g, kernel, [&](const float* acc, int n, int32_t y, int64_t first) {
    uint8_t* out = dst + y * g.dstStep;
    const uint8_t* top = origin + static_cast<ptrdiff_t>(y) * g.srcStep;
    const __m128 lowest = _mm_set1_ps(0.0f), highest = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f),
                 margin = _mm_set1_ps(bound);
    const __m128i zero = _mm_setzero_si128(), top255 = _mm_set1_epi32(255);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
      __m128i m[4];
      int unsure = 0;
      for (int j = 0; j < 4; ++j) {
        const __m128 v = _mm_loadu_ps(acc + i + 4 * j);
        m[j] = _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_max_ps(v, lowest), highest), half));
        const __m128 rounded = _mm_cvtepi32_ps(m[j]);
        const __m128 above = _mm_or_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(m[j], zero)),
                                       _mm_cmpgt_ps(_mm_sub_ps(v, _mm_sub_ps(rounded, half)), margin));
        const __m128 below = _mm_or_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(m[j], top255)),
                                       _mm_cmpgt_ps(_mm_sub_ps(_mm_add_ps(rounded, half), v), margin));
        unsure |= (_mm_movemask_ps(_mm_and_ps(above, below)) ^ 15) << (4 * j);
      }
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(m[0], m[1]), _mm_packs_epi32(m[2], m[3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + first + i), bytes);
      for (; unsure; unsure &= unsure - 1) {
        const int lane = i + __builtin_ctz(static_cast<unsigned>(unsure));
        out[first + lane] = RoundToByte(ExactSum(top + first + lane, g, kernel));
      }
    }
    for (; i < n; ++i) {
      const float v = acc[i];
      const int32_t m = static_cast<int32_t>(std::min(std::max(v, 0.0f), 255.0f) + 0.5f);
      const float rounded = static_cast<float>(m);
      const bool above = m == 0 || v - (rounded - 0.5f) > bound;
      const bool below = m == 255 || (rounded + 0.5f) - v > bound;
      out[first + i] = above && below ? static_cast<uint8_t>(m)
                                      : RoundToByte(ExactSum(top + first + i, g, kernel));
    }
  });
}

// Float kernels on 8-bit sources whose cells take few distinct values (the
// radial and separable kernels the effects build) are summed value by value.
// The tap-by-tap double sum is exact whenever it can be: every product of a
// float cell and a byte is exact in double, every cell is a whole multiple
// of 2^L (L the lowest cell's last mantissa bit), so every partial sum is
// too, and while 255 x (sum of |cells|) stays below 2^(53 + L) each one is
// representable and no addition rounds. The total is then the same in any
// order, so adding the bytes under equal cells first (integers) and
// multiplying once per distinct value gives the same double, bit for bit.
class ValueGroups {
 public:
  static constexpr int kMaxTaps = 1024, kMaxGroups = 64;
  // Bytes under one value add up in 16 bits: at most 257 cells each.
  static constexpr int kMaxCells = 257;

  // False where the grouping would not be exact or would not pay.
  bool Build(const float* kernel, const Geometry& g) {
    const int taps = g.kernelWidth * g.kernelHeight;
    if (taps > kMaxTaps) return false;
    double magnitude = 0;
    int lowest = INT32_MAX;
    count_ = 0;
    int cells[kMaxGroups] = {};
    int of[kMaxTaps];
    for (int j = 0; j < taps; ++j) {
      const float k = kernel[j];
      of[j] = -1;
      if (!std::isfinite(k)) return false;
      if (k == 0) continue;
      int exponent;
      std::frexp(k, &exponent);
      lowest = std::min(lowest, exponent - 24);
      magnitude += std::fabs(static_cast<double>(k));
      int group = 0;
      while (group < count_ && value_[group] != static_cast<double>(k)) ++group;
      if (group == count_) {
        if (count_ == kMaxGroups || 4 * (count_ + 1) > taps) return false;
        value_[count_++] = k;
      }
      if (++cells[group] > kMaxCells) return false;
      of[j] = group;
    }
    // Half of 2^53 leaves room for the rounding of `magnitude` itself.
    if (count_ == 0 || std::ldexp(255.0 * magnitude, -lowest) > 4503599627370496.0) return false;
    // The cell applied to the window's tap (r, q) is kernel[taps - 1 - (r w + q)].
    start_[0] = 0;
    for (int group = 0; group < count_; ++group) start_[group + 1] = start_[group] + cells[group];
    int filled[kMaxGroups] = {};
    for (int j = 0; j < taps; ++j) {
      if (of[j] < 0) continue;
      const int tap = taps - 1 - j, r = tap / g.kernelWidth, q = tap % g.kernelWidth;
      const int at = start_[of[j]] + filled[of[j]]++;
      offset_[at] = r * g.srcStep + static_cast<ptrdiff_t>(q) * g.pixelElems;
      tap_[at] = static_cast<int16_t>(tap);
    }
    PlanDigits(kernel, g, lowest);
    return true;
  }

  // Whether Convolve can take the integer form (ConvolveDigits).
  bool Digits() const { return digitBits_ > 0; }

  // Sixteen lanes at a time, their sums kept in registers across a value's
  // cells and across the values; the lanes past the last sixteen one by one.
  void Convolve(const uint8_t* origin, uint8_t* dst, const Geometry& g) const {
    const int64_t lanes = static_cast<int64_t>(g.roi.width) * g.pixelElems;
    const __m128i zero = _mm_setzero_si128();
    for (int32_t y = 0; y < g.roi.height; ++y) {
      uint8_t* out = dst + y * g.dstStep;
      const uint8_t* window = origin + y * g.srcStep;
      int64_t i = 0;
      for (; i + 16 <= lanes; i += 16) {
        __m128d acc[8];
        for (__m128d& a : acc) a = _mm_setzero_pd();
        for (int group = 0; group < count_; ++group) {
          __m128i low = zero, high = zero;
          for (int c = start_[group]; c < start_[group + 1]; ++c) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + offset_[c] + i));
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(v, zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(v, zero));
          }
          const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                    _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
          const __m128d value = _mm_set1_pd(value_[group]);
          for (int k = 0; k < 4; ++k) {
            acc[2 * k] = _mm_add_pd(acc[2 * k], _mm_mul_pd(value, _mm_cvtepi32_pd(words[k])));
            acc[2 * k + 1] = _mm_add_pd(acc[2 * k + 1],
                                        _mm_mul_pd(value, _mm_cvtepi32_pd(_mm_shuffle_epi32(words[k], 0xEE))));
          }
        }
        double sums[16];
        for (int k = 0; k < 8; ++k) _mm_storeu_pd(sums + 2 * k, acc[k]);
        for (int k = 0; k < 16; ++k) out[i + k] = RoundToByte(sums[k]);
      }
      for (; i < lanes; ++i) {
        double acc = 0;
        for (int group = 0; group < count_; ++group) {
          int32_t bytes = 0;
          for (int c = start_[group]; c < start_[group + 1]; ++c) bytes += window[offset_[c] + i];
          acc += value_[group] * bytes;
        }
        out[i] = RoundToByte(acc);
      }
    }
  }

  // The same sums in integers. Every cell is m x 2^L with m whole; m is
  // split into two digits of D bits, hi 2^D + lo, so the exact sum is
  // (H 2^D + Lo) 2^L with H and Lo the dot products of the digits with the
  // values' byte sums: 16-bit byte sums, multiplied and added in pairs into
  // 32-bit lanes (D is chosen so neither product sum can overflow). That
  // total is the exact sum Convolve forms, and it is rounded to a byte in
  // integers exactly as RoundToByte rounds it (DigitLanes). Rows of a
  // kernel that mirrors top to bottom are added in pairs first. `work`
  // (WorkWords() words, 16-byte aligned) holds the row sums of one output
  // row and then each value's byte sums over a stretch of kStretch lanes,
  // so the sums of one value are made in one tight pass over its entries.
  void ConvolveDigits(const uint8_t* origin, uint8_t* dst, const Geometry& g, uint16_t* work) const {
    const int64_t lanes = static_cast<int64_t>(g.roi.width) * g.pixelElems;
    const int64_t span = lanes + static_cast<int64_t>(g.kernelWidth - 1) * g.pixelElems;
    const ptrdiff_t stride = static_cast<ptrdiff_t>(RowStride(g));
    uint16_t* const rows = work;
    uint16_t* const sums = work + SumsAt(g);
    // Lanes past the last are read (their results dropped) in whole vectors,
    // and an odd number of values leaves the last one's partner without
    // entries: both are read as the zeros set here.
    std::memset(work, 0, static_cast<size_t>(WorkWords(g)) * 2);
    const __m128i zero = _mm_setzero_si128();
    for (int32_t y = 0; y < g.roi.height; ++y) {
      const uint8_t* window = origin + y * g.srcStep;
      // Row sums: row k of `rows` adds window rows k and its mirror (one row
      // where they are the same).
      for (int k = 0; k < rowCount_; ++k) {
        const int mirror = mirrored_ ? g.kernelHeight - 1 - k : k;
        const uint8_t* a = window + k * g.srcStep;
        const uint8_t* b = window + mirror * g.srcStep;
        uint16_t* to = rows + k * stride;
        int64_t i = 0;
        if (mirror == k) {
          for (; i + 16 <= span; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(v, zero));
          }
          for (; i < span; ++i) to[i] = a[i];
        } else {
          for (; i + 16 <= span; i += 16) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(v, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8),
                             _mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(v, zero)));
          }
          for (; i < span; ++i) to[i] = static_cast<uint16_t>(a[i] + b[i]);
        }
      }
      uint8_t* out = dst + y * g.dstStep;
      for (int64_t first = 0; first < lanes; first += kStretch) {
        const int64_t n = std::min<int64_t>(kStretch, lanes - first), vectors = (n + 15) & ~int64_t{15};
        for (int group = 0; group < count_; ++group) {
          uint16_t* to = sums + group * kStretch;
          for (int c = entryStart_[group]; c < entryStart_[group + 1]; c += 4) {
            const int more = std::min(4, entryStart_[group + 1] - c);
            const bool add = c > entryStart_[group];
            SumEntries(rows + first, entry_ + c, more, add, to, vectors);
          }
        }
        int64_t i = 0;
        for (; i + 8 <= n; i += 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(out + first + i), DigitLanes(sums + i));
        if (i < n) {
          uint8_t last[16];
          _mm_storel_epi64(reinterpret_cast<__m128i*>(last), DigitLanes(sums + i));
          std::memcpy(out + first + i, last, static_cast<size_t>(n - i));
        }
      }
    }
  }

  // Words of the work area ConvolveDigits needs.
  int64_t WorkWords(const Geometry& g) const { return SumsAt(g) + 2 * int64_t{pairCount_} * kStretch; }

 private:
  static constexpr int kStretch = 256;  // lanes of the value sums made at once, a multiple of 16

  // The value sums start on a 16-byte boundary after the row sums.
  int64_t SumsAt(const Geometry& g) const { return (rowCount_ * RowStride(g) + 7) & ~int64_t{7}; }

  // to[i] = (add ? to[i] : 0) + the row sums at the `count` (1 to 4)
  // entries, for `vectors` (a multiple of 16) lanes from `base`.
  static void SumEntries(const uint16_t* base, const ptrdiff_t* entry, int count, bool add, uint16_t* to,
                         int64_t vectors) {
    switch (count + (add ? 4 : 0)) {
      case 1: return SumEntriesOf<1, false>(base, entry, to, vectors);
      case 2: return SumEntriesOf<2, false>(base, entry, to, vectors);
      case 3: return SumEntriesOf<3, false>(base, entry, to, vectors);
      case 4: return SumEntriesOf<4, false>(base, entry, to, vectors);
      case 5: return SumEntriesOf<1, true>(base, entry, to, vectors);
      case 6: return SumEntriesOf<2, true>(base, entry, to, vectors);
      case 7: return SumEntriesOf<3, true>(base, entry, to, vectors);
      default: return SumEntriesOf<4, true>(base, entry, to, vectors);
    }
  }

  template <int K, bool Add>
  static void SumEntriesOf(const uint16_t* base, const ptrdiff_t* entry, uint16_t* to, int64_t vectors) {
    const uint16_t* at[K];
    for (int k = 0; k < K; ++k) at[k] = base + entry[k];
    for (int64_t i = 0; i < vectors; i += 16) {
      __m128i low, high;
      if (Add) {
        low = _mm_load_si128(reinterpret_cast<const __m128i*>(to + i));
        high = _mm_load_si128(reinterpret_cast<const __m128i*>(to + i + 8));
      }
      for (int k = 0; k < K; ++k) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at[k] + i));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at[k] + i + 8));
        low = Add || k > 0 ? _mm_add_epi16(low, u) : u;
        high = Add || k > 0 ? _mm_add_epi16(high, v) : v;
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(to + i), low);
      _mm_store_si128(reinterpret_cast<__m128i*>(to + i + 8), high);
    }
  }

  // The bytes of 8 neighbouring lanes from their value sums at `at` (value
  // g's at at + g kStretch), in the low half.
  __m128i DigitLanes(const uint16_t* at) const {
    __m128i high[2], low[2];
    high[0] = high[1] = low[0] = low[1] = _mm_setzero_si128();
    for (int pair = 0; pair < pairCount_; ++pair, at += 2 * kStretch) {
      const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(at + kStretch));
      const __m128i both[2] = {_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b)};
      for (int k = 0; k < 2; ++k) {
        high[k] = _mm_add_epi32(high[k], _mm_madd_epi16(both[k], highPair_[pair]));
        low[k] = _mm_add_epi32(low[k], _mm_madd_epi16(both[k], lowPair_[pair]));
      }
    }
    // The exact sum is (H 2^D + Lo) 2^L = (u + r 2^-D) 2^(D + L), with
    // u = H + floor(Lo / 2^D) and r = Lo mod 2^D: rounded at 2^t
    // (t = -(D + L)), it goes up where u's low t bits pass the half, or
    // equal it with r above 0 or an odd quotient (ties to even). Packing
    // saturates to 0..255 as RoundToByte does.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1);
    const __m128i digitMask = _mm_set1_epi32((1 << digitBits_) - 1);
    const __m128i lowBits = _mm_set1_epi32((1 << shift_) - 1), half = _mm_set1_epi32(1 << (shift_ - 1));
    const __m128i digitCount = _mm_cvtsi32_si128(digitBits_), shiftCount = _mm_cvtsi32_si128(shift_);
    __m128i bytes[2];
    for (int k = 0; k < 2; ++k) {
      const __m128i u = _mm_add_epi32(high[k], _mm_sra_epi32(low[k], digitCount));
      const __m128i r = _mm_and_si128(low[k], digitMask);
      const __m128i q = _mm_sra_epi32(u, shiftCount), rest = _mm_and_si128(u, lowBits);
      const __m128i tieUp = _mm_or_si128(_mm_cmpgt_epi32(r, zero), _mm_cmpeq_epi32(_mm_and_si128(q, one), one));
      const __m128i up = _mm_or_si128(_mm_cmpgt_epi32(rest, half), _mm_and_si128(_mm_cmpeq_epi32(rest, half), tieUp));
      bytes[k] = _mm_sub_epi32(q, up);
    }
    return _mm_packus_epi16(_mm_packs_epi32(bytes[0], bytes[1]), zero);
  }
  // Words from one row sum to the next; Float8u makes the rows only where
  // WorkWords fits in 32 bits.
  static int64_t RowStride(const Geometry& g) {
    return (static_cast<int64_t>(g.roi.width) + g.kernelWidth - 1) * g.pixelElems + 16;
  }

  // Chooses the digits and lays out the row sums, or leaves digitBits_ 0
  // where the integer form cannot hold the sums.
  void PlanDigits(const float* kernel, const Geometry& g, int lowest) {
    digitBits_ = 0;
    const int taps = g.kernelWidth * g.kernelHeight;
    // Rows mirrored top to bottom, cell for cell, are summed in pairs.
    bool mirrored = g.kernelHeight % 2 == 1;
    for (int j = 0; j < taps && mirrored; ++j) {
      const int r = j / g.kernelWidth, q = j % g.kernelWidth;
      mirrored = kernel[j] == kernel[(g.kernelHeight - 1 - r) * g.kernelWidth + q];
    }
    mirrored_ = mirrored;
    const int middle = g.kernelHeight / 2;
    rowCount_ = mirrored ? middle + 1 : g.kernelHeight;
    // Each value's entries, a mirrored pair standing once; 16-bit sums of
    // entries of at most 510 (or 255) must stay below 2^15.
    const int perEntry = mirrored ? 510 : 255;
    int entries = 0;
    for (int group = 0; group < count_; ++group) {
      entryStart_[group] = entries;
      for (int c = start_[group]; c < start_[group + 1]; ++c) {
        const int r = tap_[c] / g.kernelWidth, q = tap_[c] % g.kernelWidth;
        if (mirrored && r > middle) continue;
        entry_[entries++] = static_cast<ptrdiff_t>(r * RowStride(g) + int64_t{q} * g.pixelElems);
      }
      if ((entries - entryStart_[group]) * perEntry > 32767) return;
    }
    pairCount_ = (count_ + 1) / 2;
    for (int group = count_; group <= 2 * pairCount_; ++group) entryStart_[group] = entries;
    // D bits per digit: (2^D - 1) x 255 x taps, the most a digit's products
    // can add up to, stays below 2^31.
    int bits = 14;
    while (bits > 0 && (std::ldexp(1.0, bits) - 1) * 255.0 * taps >= 2147483648.0) --bits;
    if (bits == 0) return;
    int16_t digitHigh[kMaxGroups + 1], digitLow[kMaxGroups + 1];
    for (int group = 0; group < 2 * pairCount_; ++group) {
      if (group >= count_) {
        digitHigh[group] = digitLow[group] = 0;
        continue;
      }
      const double m = std::ldexp(value_[group], -lowest);  // whole, exactly
      const double size = std::fabs(m);
      if (size >= std::ldexp(1.0, 2 * bits)) return;
      const int64_t whole = static_cast<int64_t>(size);
      const int32_t sign = m < 0 ? -1 : 1;
      digitHigh[group] = static_cast<int16_t>(sign * static_cast<int32_t>(whole >> bits));
      digitLow[group] = static_cast<int16_t>(sign * static_cast<int32_t>(whole & ((int64_t{1} << bits) - 1)));
    }
    for (int pair = 0; pair < pairCount_; ++pair) {
      const auto both = [](int16_t first, int16_t second) {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(first)) |
                                    (static_cast<uint32_t>(static_cast<uint16_t>(second)) << 16));
      };
      highPair_[pair] = _mm_set1_epi32(both(digitHigh[2 * pair], digitHigh[2 * pair + 1]));
      lowPair_[pair] = _mm_set1_epi32(both(digitLow[2 * pair], digitLow[2 * pair + 1]));
    }
    // The rounding needs u within 32 bits (|u| <= 2^D x 255 x taps) and a
    // rounding place t from 1 to 30, which only kernels of very large or
    // very small cells lack (with 14-bit digits: every cell 2^9 or more, or
    // every cell below 2^-16); they take Convolve.
    const int shift = -lowest - bits;
    if (shift < 1 || shift > 30 || std::ldexp(255.0 * taps, bits) >= 2147483648.0) return;
    shift_ = shift;
    digitBits_ = bits;
  }

  int count_ = 0;
  double value_[kMaxGroups];
  int start_[kMaxGroups + 1];
  ptrdiff_t offset_[kMaxTaps];
  int16_t tap_[kMaxTaps];  // the window tap r w + q of each cell
  // The integer form.
  int digitBits_ = 0, rowCount_ = 0, pairCount_ = 0;
  int shift_ = 0;  // the rounding place t
  bool mirrored_ = false;
  int entryStart_[kMaxGroups + 2];
  ptrdiff_t entry_[kMaxTaps];
  __m128i highPair_[kMaxGroups / 2 + 1], lowPair_[kMaxGroups / 2 + 1];
};

// Checks of the two-dimensional filters; bytes per pixel of the image.
Status CheckFloatKernel2D(const void* src, int32_t srcStep, const void* dst, int32_t dstStep,
                          ImageSize roi, const float* kernel, ImageSize kernelSize, int64_t pixelBytes) {
  if (!src || !dst || !kernel) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1 || kernelSize.width < 1 || kernelSize.height < 1)
    return StatusSizeError;
  if (srcStep < (static_cast<int64_t>(roi.width) + kernelSize.width - 1) * pixelBytes) return StatusStepError;
  if (dstStep < roi.width * pixelBytes) return StatusStepError;
  return StatusOk;
}

// Checks of the one-dimensional filters; `divisor` is null for float kernels.
// A row filter's source row holds size - 1 more pixels than the region.
Status CheckKernel1D(const void* src, int32_t srcStep, const void* dst, int32_t dstStep, ImageSize roi,
                     const void* kernel, int32_t kernelSize, const int32_t* divisor, bool row,
                     int64_t pixelBytes) {
  if (!src || !dst || !kernel) return StatusNullPointer;
  if (roi.width < 1 || roi.height < 1 || kernelSize < 1) return StatusSizeError;
  if (divisor && *divisor == 0) return StatusDivisorZero;
  const int64_t sourcePixels = static_cast<int64_t>(roi.width) + (row ? kernelSize - 1 : 0);
  if (srcStep < sourcePixels * pixelBytes) return StatusStepError;
  if (dstStep < roi.width * pixelBytes) return StatusStepError;
  return StatusOk;
}

Status Float8u(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
               const float* kernel, ImageSize kernelSize, ImagePoint anchor, int channels) {
  const Status status = CheckFloatKernel2D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, channels);
  if (status != StatusOk) return status;
  const Geometry g{srcStep, dstStep, roi, channels, false, kernelSize.width, kernelSize.height};
  ValueGroups groups;
  const float bound = ScreenBound(kernel, int64_t{kernelSize.width} * kernelSize.height);
  if (groups.Build(kernel, g)) {
    const int64_t words = groups.Digits() ? groups.WorkWords(g) : 0;
    auto* work = static_cast<uint16_t*>(words > 0 && words <= INT32_MAX / 2 ? TakeWorkMemory(2 * words) : nullptr);
    if (work)
      groups.ConvolveDigits(WindowOrigin(src, g, anchor), dst, g, work);
    else
      groups.Convolve(WindowOrigin(src, g, anchor), dst, g);
    GiveWorkMemory(work);
  } else if (bound > 0)
    ConvolveScreened(WindowOrigin(src, g, anchor), dst, g, kernel, bound);
  else
    Convolve<double>(WindowOrigin(src, g, anchor), dst, g, kernel, RoundToByte);
  return StatusOk;
}

Status Int8u(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
             const int32_t* kernel, int32_t kernelSize, int32_t anchor, int32_t divisor, bool row,
             int channels) {
  const Status status =
      CheckKernel1D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, &divisor, row, channels);
  if (status != StatusOk) return status;
  const Geometry g{srcStep, dstStep, roi, channels, channels == 4, row ? kernelSize : 1, row ? 1 : kernelSize};
  const IntDivision divide(divisor);
  Convolve<uint32_t>(WindowOrigin(src, g, row ? ImagePoint{anchor, 0} : ImagePoint{0, anchor}), dst, g, kernel,
                     [&](uint32_t sum) { return divide(static_cast<int32_t>(sum)); });
  return StatusOk;
}

Status Float32f1D(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize roi,
                  const float* kernel, int32_t kernelSize, int32_t anchor, bool row) {
  const Status status =
      CheckKernel1D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, nullptr, row, 16);
  if (status != StatusOk) return status;
  const Geometry g{srcStep / 4, dstStep / 4, roi, 4, true, row ? kernelSize : 1, row ? 1 : kernelSize};
  Convolve<double>(WindowOrigin(src, g, row ? ImagePoint{anchor, 0} : ImagePoint{0, anchor}), dst, g, kernel,
                   [](double v) { return static_cast<float>(v); });
  return StatusOk;
}

}  // namespace

namespace generic {

Status FilterFloat_8u_C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                         const float* kernel, ImageSize kernelSize, ImagePoint anchor) {
  return Float8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, 1);
}

Status FilterFloat_8u_C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                         const float* kernel, ImageSize kernelSize, ImagePoint anchor) {
  return Float8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, 3);
}

Status FilterFloat_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                         const float* kernel, ImageSize kernelSize, ImagePoint anchor) {
  return Float8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, 4);
}

Status FilterFloat_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize roi,
                          const float* kernel, ImageSize kernelSize, ImagePoint anchor) {
  const Status status = CheckFloatKernel2D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, 16);
  if (status != StatusOk) return status;
  const Geometry g{srcStep / 4, dstStep / 4, roi, 4, false, kernelSize.width, kernelSize.height};
  Convolve<double>(WindowOrigin(src, g, anchor), dst, g, kernel, [](double v) { return static_cast<float>(v); });
  return StatusOk;
}

Status FilterRowInt_8u_C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                          const int32_t* kernel, int32_t kernelSize, int32_t anchor, int32_t divisor) {
  return Int8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, divisor, true, 1);
}

Status FilterRowInt_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                          const int32_t* kernel, int32_t kernelSize, int32_t anchor, int32_t divisor) {
  return Int8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, divisor, true, 4);
}

Status FilterColumnInt_8u_C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                             const int32_t* kernel, int32_t kernelSize, int32_t anchor, int32_t divisor) {
  return Int8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, divisor, false, 1);
}

Status FilterColumnInt_8u_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize roi,
                             const int32_t* kernel, int32_t kernelSize, int32_t anchor, int32_t divisor) {
  return Int8u(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, divisor, false, 4);
}

Status FilterRowFloat_32f_AC4(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize roi,
                              const float* kernel, int32_t kernelSize, int32_t anchor) {
  return Float32f1D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, true);
}

Status FilterColumnFloat_32f_C4(const float* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize roi,
                                const float* kernel, int32_t kernelSize, int32_t anchor) {
  return Float32f1D(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor, false);
}

}  // namespace generic
}  // namespace prim
