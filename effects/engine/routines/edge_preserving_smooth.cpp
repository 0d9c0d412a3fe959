#include "effects/engine/routines/edge_preserving_smooth.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/engine/memory_allocator.h"
#include "effects/engine/routines/format_conversions.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/table_math.h"
#include "primitives/core/memory.h"

namespace tw {
namespace {

// 1 + h + h^2/2 + h^3/6 + h^4/24 + h^5/120, the series that stands for e^h:
// h^2 and h^3 rounded to float, h^4 and h^5 formed from them in double.
double Series(float h) {
  const float h2 = static_cast<float>(static_cast<double>(h) * h);
  const float h3 = static_cast<float>(static_cast<double>(h2) * h);
  const double h4 = static_cast<double>(h2) * h2;
  const double h5 = static_cast<double>(h3) * h2;
  return 1.0 + h + h2 / 2.0 + h3 / 6.0 + h4 / 24.0 + h5 / 120.0;
}

// trunc(float(1 / e) * scale + 0.5); settings that are not numbers give 0,
// so no weight can wrap the integer sums.
uint32_t WeightOf(double e, double scale) {
  const float inverse = static_cast<float>(1.0 / e);
  return static_cast<uint32_t>(std::max(0, prim::TruncToInt(inverse * scale + 0.5)));
}

// Every tap's weight u = spatial x range >> 8 and its share of the value
// sum, packed into one integer per spatial weight and value difference
// d = tap - centre: u << 17 plus d u. A pixel's taps then cost one table read
// and one addition each: their sum holds the weight sum W (below 256, as the
// spatial weights add up to at most 257 and range weights are at most 255)
// and D = the sum of d u (|D| <= 255 W < 2^16), from which the value sum is
// D + centre x W.
constexpr int32_t kPackShift = 17;

int32_t PackedTap(uint32_t spatial, uint32_t range, int32_t d) {
  const int32_t u = static_cast<int32_t>((spatial * range) >> 8);
  return u * (1 << kPackShift) + d * u;
}

// floor(2^32 / w) + 1 for weight sums w = 2..256: (v x that) >> 32 is v / w
// for every value sum v <= 255 (w - 1) (the error v (w x that - 2^32) / 2^32
// stays below 1 / w). A weight sum of 1 comes with a value sum of 0.
struct Reciprocals {
  uint32_t of[257] = {};
  constexpr Reciprocals() {
    for (uint32_t w = 2; w <= 256; ++w) of[w] = static_cast<uint32_t>((uint64_t{1} << 32) / w + 1);
  }
};
constexpr Reciprocals kReciprocals;

// (v x that) >> 32 grows with v, so checking both ends of every run of value
// sums that share a quotient checks them all.
constexpr bool ReciprocalsDivideExactly() {
  for (uint64_t w = 2; w <= 256; ++w)
    for (uint64_t q = 0; q * w <= 255 * (w - 1); ++q) {
      const uint64_t last = std::min(q * w + w - 1, 255 * (w - 1));
      if (((q * w * kReciprocals.of[w]) >> 32) != q || ((last * kReciprocals.of[w]) >> 32) != q) return false;
    }
  return true;
}
static_assert(ReciprocalsDivideExactly(), "a reciprocal gives a wrong quotient");

// The tone-curved weighted mean of one channel from its weight sum W and
// the sum D of d u.
inline uint8_t MeanOf(const uint8_t* tone, int32_t W, int32_t D, int32_t centre) {
  const uint32_t values = static_cast<uint32_t>(D + centre * W);
  return tone[(static_cast<uint64_t>(values) * kReciprocals.of[W + 1]) >> 32];
}

// The same from its packed sum.
inline uint8_t Mean(const uint8_t* tone, int32_t sum, int32_t centre) {
  const int32_t W = (sum + (1 << (kPackShift - 1))) >> kPackShift;
  return MeanOf(tone, W, sum - W * (1 << kPackShift), centre);
}

// A tap's weight u from its packed entry (u << 17 plus d u, |d u| < 2^16).
inline int32_t WeightOfPacked(int32_t packed) { return (packed + (1 << (kPackShift - 1))) >> kPackShift; }

// The means of one four-byte pixel's channels 0..2 from their packed sums
// (channel 3's sum 0) and its centre pixel, in 32-bit lanes: the value sum V
// = D + centre x W as in MeanOf, then V / (W + 1) in float. V < 2^24 and W + 1
// are exact in float, and where the quotient is not a whole number n it lies
// at least 1 / 256 from n and n + 1, far beyond float's rounding below 256:
// truncation gives the same quotient as the reciprocals (0 for W = 0, whose V
// is 0).
inline __m128i MeansOfPixel(__m128i sums, uint32_t centrePixel) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i W = _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(1 << (kPackShift - 1))), kPackShift);
  const __m128i D = _mm_sub_epi32(sums, _mm_slli_epi32(W, kPackShift));
  const __m128i centre =
      _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(centrePixel)), zero), zero);
  // centre x W < 2^16 in each 32-bit lane's low half, the high halves 0 x 0.
  const __m128i V = _mm_add_epi32(D, _mm_mullo_epi16(centre, W));
  const __m128 quotient = _mm_div_ps(_mm_cvtepi32_ps(V), _mm_cvtepi32_ps(_mm_add_epi32(W, _mm_set1_epi32(1))));
  return _mm_cvttps_epi32(quotient);
}

// Where one packed table serves every tap and only differences of at most
// kNarrowest have weight (a narrow range), the largest such difference K
// and the weights u of the differences 0..K; -1 otherwise.
constexpr int32_t kNarrowest = 3;
int32_t NarrowRange(const int32_t* table, int32_t weights[kNarrowest + 1]) {
  int32_t K = 0;
  for (int32_t d = -255; d <= 255; ++d)
    if (WeightOfPacked(table[d]) != 0) K = std::max(K, d < 0 ? -d : d);
  if (K > kNarrowest) return -1;
  for (int32_t j = 0; j <= kNarrowest; ++j) {
    weights[j] = WeightOfPacked(table[j]);
    if (WeightOfPacked(table[-j]) != weights[j]) return -1;
  }
  return K;
}

// The means (before the tone curve) of sixteen neighbouring pixels of a line
// under a narrow range: their taps start at `tap`, their centres at
// `centre`. Each tap's difference from its centre is taken in signed bytes
// (both shifted by 128), saturating, so only true differences of up to 127
// match 0, +-1 .. +-K; the taps of each are counted in bytes (at most 255
// taps), then weighed in 16-bit lanes: W < 256 and |D| <= K W, so the lanes'
// wrapping products and sums end exact, and so does the value sum V = D +
// centre x W < 2^16. V / (W + 1) is then truncated in float as in
// MeansOfPixel, which the reciprocals' quotient equals.
template <int K>
void NarrowMeans(const uint8_t* tap, const uint8_t* centre, int32_t size, const int32_t weights[kNarrowest + 1],
                 uint8_t means[16]) {
  const __m128i zero = _mm_setzero_si128(), sign = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre));
  const __m128i shifted = _mm_xor_si128(c, sign);
  __m128i equal = zero, above[K + 1], below[K + 1];
  for (int j = 0; j <= K; ++j) above[j] = below[j] = zero;
  for (int32_t k = 0; k < size; ++k) {
    const __m128i t = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tap + k)), sign);
    const __m128i difference = _mm_subs_epi8(t, shifted);
    // Counted down (adding the all-ones matches), which lets the additions
    // work in place; negated below.
    equal = _mm_add_epi8(_mm_cmpeq_epi8(zero, difference), equal);
    for (int j = 1; j <= K; ++j) {
      above[j] = _mm_add_epi8(_mm_cmpeq_epi8(_mm_set1_epi8(static_cast<char>(j)), difference), above[j]);
      below[j] = _mm_add_epi8(_mm_cmpeq_epi8(_mm_set1_epi8(static_cast<char>(-j)), difference), below[j]);
    }
  }
  equal = _mm_sub_epi8(zero, equal);
  for (int j = 1; j <= K; ++j) {
    above[j] = _mm_sub_epi8(zero, above[j]);
    below[j] = _mm_sub_epi8(zero, below[j]);
  }
  __m128i words[2];
  for (int half = 0; half < 2; ++half) {
    const auto widen = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
    __m128i w = _mm_mullo_epi16(widen(equal), _mm_set1_epi16(static_cast<int16_t>(weights[0]))), d = zero;
    for (int j = 1; j <= K; ++j) {
      const __m128i a = widen(above[j]), b = widen(below[j]);
      w = _mm_add_epi16(w, _mm_mullo_epi16(_mm_add_epi16(a, b), _mm_set1_epi16(static_cast<int16_t>(weights[j]))));
      d = _mm_add_epi16(d, _mm_mullo_epi16(_mm_sub_epi16(a, b), _mm_set1_epi16(static_cast<int16_t>(j * weights[j]))));
    }
    const __m128i v = _mm_add_epi16(d, _mm_mullo_epi16(widen(c), w));
    const __m128i divisor = _mm_add_epi16(w, _mm_set1_epi16(1));
    __m128i quotients[2];
    for (int q = 0; q < 2; ++q) {
      const __m128i vq = q ? _mm_unpackhi_epi16(v, zero) : _mm_unpacklo_epi16(v, zero);
      const __m128i dq = q ? _mm_unpackhi_epi16(divisor, zero) : _mm_unpacklo_epi16(divisor, zero);
      quotients[q] = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(vq), _mm_cvtepi32_ps(dq)));
    }
    words[half] = _mm_packs_epi32(quotients[0], quotients[1]);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(means), _mm_packus_epi16(words[0], words[1]));
}

// The weight tables packed per tap: tap k reads taps[k][d] for d = -255..255.
// Taps of equal spatial weight (all of them for a spread of 1) share one
// packed table of 511 entries in `storage`.
bool PackTaps(const SmoothingTables& tables, int32_t size, MemoryAllocator* allocator, ImageBuffer* storage,
              const int32_t** taps) {
  uint32_t distinct[kMaxSmoothingTaps];
  int32_t count = 0;
  for (int32_t k = 0; k < size; ++k)
    if (std::find(distinct, distinct + count, tables.spatial[k]) == distinct + count)
      distinct[count++] = tables.spatial[k];
  if (!storage->Allocate(511, count, 4, allocator, kFormatBgra8, false)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t* packed = RowOf<int32_t>(*storage, i) + 255;
    for (int32_t d = -255; d <= 255; ++d) packed[d] = PackedTap(distinct[i], tables.range[255 + d], d);
  }
  for (int32_t k = 0; k < size; ++k)
    taps[k] = RowOf<int32_t>(*storage, static_cast<int32_t>(std::find(distinct, distinct + count,
                                                                       tables.spatial[k]) - distinct)) + 255;
  return true;
}

// One pass: every line of src (a row of `length` pixels; `lines` of them) is
// filtered along itself, output x being the weighted mean of the taps
// x - B .. x + B (edge pixels standing for taps past the ends) through the
// tone curve, and written transposed: line i's pixel x goes to row x, column
// i of dst. Two passes thus filter rows and then columns, each reading its
// lines as runs. Lines go in blocks whose outputs fill whole cache lines of
// a dst row; `padded` holds a block of lines with their ends replicated.
template <int Pixel, int Channels, bool Shared>
void SmoothLines(const int32_t* const* taps, int32_t size, const uint8_t* tone, const ImageBuffer& src,
                 ImageBuffer* dst, int32_t lines, int32_t length, ImageBuffer* padded) {
  const int32_t B = size / 2;
  // The packed sums of the taps from `tap` on into out[0..Channels - 1]
  // (what it uses copied in).
  const auto sumsOf = [taps, size, B](const uint8_t* tap, int32_t* out) {
    const uint8_t* centre = tap + B * Pixel;
    int32_t sums[Channels] = {};
    if (Shared) {
      const int32_t* table[Channels];
      for (int c = 0; c < Channels; ++c) table[c] = taps[0] - centre[c];
      // Taps in pairs, two sums per channel. The loop is bound by its
      // reads: a four-byte pixel's first two channels come from one read of
      // the pixel (x86 byte order), split in a register, the third from a
      // read of its own, which balances reads and register work.
      int32_t odd[Channels] = {};
      for (const uint8_t* const pairsEnd = tap + (size & ~1) * Pixel; tap != pairsEnd; tap += 2 * Pixel) {
        if constexpr (Pixel == 4 && Channels == 3) {
          uint32_t even32, odd32;
          std::memcpy(&even32, tap, 4);
          std::memcpy(&odd32, tap + Pixel, 4);
          const uint64_t evenPixel = even32, oddPixel = odd32;
          sums[0] += table[0][evenPixel & 255];
          odd[0] += table[0][oddPixel & 255];
          sums[1] += table[1][(evenPixel >> 8) & 255];
          odd[1] += table[1][(oddPixel >> 8) & 255];
          sums[2] += table[2][tap[2]];
          odd[2] += table[2][tap[Pixel + 2]];
        } else {
          for (int c = 0; c < Channels; ++c) {
            sums[c] += table[c][tap[c]];
            odd[c] += table[c][tap[Pixel + c]];
          }
        }
      }
      for (int c = 0; c < Channels; ++c) sums[c] += odd[c] + (size & 1 ? table[c][tap[c]] : 0);
    } else {
      for (int32_t k = 0; k < size; ++k, tap += Pixel)
        for (int c = 0; c < Channels; ++c) sums[c] += taps[k][tap[c] - centre[c]];
    }
    std::copy_n(sums, Channels, out);
  };
  // The output of the taps from `tap` on, through the tone curve (copied in:
  // its byte stores could otherwise alias it).
  const auto filter = [sumsOf, tone, B](const uint8_t* tap, uint8_t* out) {
    int32_t sums[Channels];
    sumsOf(tap, sums);
    for (int c = 0; c < Channels; ++c) out[c] = Mean(tone, sums[c], tap[B * Pixel + c]);
  };
  // Under the identity tone curve, four-byte pixels take their means four
  // lines at a time.
  const bool plainTone = Pixel == 4 && Channels == 3 && [tone] {
    for (int32_t v = 0; v < 256; ++v)
      if (tone[v] != v) return false;
    return true;
  }();
  // One-byte pixels under a narrow range go sixteen along a line at a time.
  int32_t weights[kNarrowest + 1] = {};
  int32_t narrow = -1;
  if constexpr (Pixel == 1) narrow = Shared && size <= 255 ? NarrowRange(taps[0], weights) : -1;
  for (int32_t first = 0; first < lines; first += padded->height) {
    const int32_t n = std::min(padded->height, lines - first);
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* line = RowOf(src, first + i);
      uint8_t* to = RowOf(*padded, i);
      for (int32_t x = 0; x < B; ++x) std::copy_n(line, Pixel, to + x * Pixel);
      std::copy_n(line, length * Pixel, to + B * Pixel);
      for (int32_t x = 0; x < B; ++x) std::copy_n(line + (length - 1) * Pixel, Pixel, to + (B + length + x) * Pixel);
    }
    if constexpr (Pixel == 1) {
      if (narrow >= 0) {
        const auto meansOf = narrow == 0   ? NarrowMeans<0>
                             : narrow == 1 ? NarrowMeans<1>
                             : narrow == 2 ? NarrowMeans<2>
                                           : NarrowMeans<3>;
        for (int32_t i = 0; i < n; ++i) {
          const uint8_t* row = RowOf(*padded, i);
          int32_t x = 0;
          for (; x + 16 <= length; x += 16) {
            uint8_t means[16];
            meansOf(row + x, row + x + B, size, weights, means);
            for (int32_t k = 0; k < 16; ++k) RowOf(*dst, x + k)[first + i] = tone[means[k]];
          }
          for (; x < length; ++x) filter(row + x, RowOf(*dst, x) + first + i);
        }
        continue;
      }
    }
    for (int32_t x = 0; x < length; ++x) {
      uint8_t* out = RowOf(*dst, x) + first * Pixel;
      int32_t i = 0;
      if constexpr (Pixel == 4 && Channels == 3) {
        for (; plainTone && i + 4 <= n; i += 4, out += 16) {
          __m128i means[4];
          for (int32_t j = 0; j < 4; ++j) {
            const uint8_t* tap = RowOf(*padded, i + j) + x * Pixel;
            int32_t lineSums[3];
            sumsOf(tap, lineSums);
            uint32_t centre;
            std::memcpy(&centre, tap + B * Pixel, 4);
            means[j] = MeansOfPixel(_mm_setr_epi32(lineSums[0], lineSums[1], lineSums[2], 0), centre);
          }
          // Channel 3 of the means is 0; the destination's is kept.
          const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(means[0], means[1]),
                                                 _mm_packs_epi32(means[2], means[3]));
          const __m128i keep = _mm_set1_epi32(static_cast<int32_t>(0xff000000u));
          __m128i* to = reinterpret_cast<__m128i*>(out);
          _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(to), keep), bytes));
        }
      }
      for (; i < n; ++i, out += Pixel) filter(RowOf(*padded, i) + x * Pixel, out);
    }
  }
}

// The filter from S into D, both of Pixel bytes per pixel, Channels of them
// filtered: set-up, tables, horizontal pass into a work image, vertical pass.
template <int Pixel, int Channels>
bool Smooth(SmoothingTables* tables, const ImageBuffer& S, ImageBuffer* D, MemoryAllocator* allocator,
            float a, float b, float c, float d, uint8_t fieldFlag) {
  const prim::ImageSize common = CommonSize(S, *D);
  const int32_t w = common.width, h = common.height;
  const float scale = static_cast<float>(static_cast<float>(h / 240.0) * (fieldFlag ? 2.0 : 1.0));
  // 1 + 2 trunc(15 c scale) within 3..619, odd; past 619 (or not a number)
  // the truncation is not needed.
  const double half = 15.0 * c * scale;
  int64_t size = half >= (kMaxSmoothingTaps - 1) / 2 ? kMaxSmoothingTaps : 1 + 2 * static_cast<int64_t>(prim::TruncToInt(half));
  size = std::clamp<int64_t>(size, 3, kMaxSmoothingTaps) | 1;
  const float s = static_cast<float>(static_cast<double>(a) * a);
  float r3 = static_cast<float>(static_cast<double>(b) * b * b);
  if (r3 < 0.0001) r3 = 0.0001f;
  const float x = static_cast<float>((1.0 / r3) / std::sqrt(2.0));

  ImageBuffer work, packed, padded;
  const int32_t* taps[kMaxSmoothingTaps];
  const int32_t B = static_cast<int32_t>(size) / 2;
  // The work image holds the row pass transposed.
  if (!work.Allocate(h, w, S.bytesPerPixel, allocator, S.format, S.bottomUp)) return false;
  BuildSpatialWeights(tables, static_cast<int32_t>(size), s);
  BuildRangeWeights(tables, x);
  BuildToneCurve(tables, d);
  if (!PackTaps(*tables, static_cast<int32_t>(size), allocator, &packed, taps) ||
      !padded.Allocate(std::max(w, h) + 2 * B, 64 / Pixel, Pixel, allocator, S.format, false))
    return false;
  const auto pass = std::all_of(taps, taps + size, [&](const int32_t* t) { return t == taps[0]; })
                        ? SmoothLines<Pixel, Channels, true>
                        : SmoothLines<Pixel, Channels, false>;
  pass(taps, static_cast<int32_t>(size), tables->tone, S, &work, h, w, &padded);
  pass(taps, static_cast<int32_t>(size), tables->tone, work, D, w, h, &padded);
  return true;
}

}  // namespace

void BuildSpatialWeights(SmoothingTables* tables, int32_t n, float s) {
  if (n < 1 || n > kMaxSmoothingTaps) return;
  float v = static_cast<float>(static_cast<double>(s) * s);
  if (v < 0.000001) v = 0.000001f;
  const float k = static_cast<float>(0.5 / v);
  const float span = static_cast<float>(1.1 - s);
  const float step = static_cast<float>(static_cast<double>(span) / (n - 1));
  float g = static_cast<float>(-static_cast<double>(span) / 2);
  uint32_t sum = 0;
  for (int32_t i = 0; i < n / 2; ++i) {
    const float h = static_cast<float>(static_cast<double>(g) * g * k);
    const uint32_t weight = WeightOf(Series(h), 255.0 * 255.0);
    tables->spatial[i] = tables->spatial[n - 1 - i] = weight;
    sum += weight;
    g = static_cast<float>(static_cast<double>(g) + step);
  }
  tables->spatial[n / 2] = 65025;
  const uint32_t divisor = (2 * sum + 65025) >> 8;
  for (int32_t j = 0; j < n; ++j) tables->spatial[j] /= divisor;
}

void BuildRangeWeights(SmoothingTables* tables, float x) {
  for (int32_t i = 0; i < 256; ++i) {
    const float u = static_cast<float>(i * static_cast<double>(x) * 0.003921569);
    const float h = static_cast<float>(static_cast<double>(u) * u);
    tables->range[255 + i] = tables->range[255 - i] = WeightOf(Series(h), 255.0);
  }
}

void BuildToneCurve(SmoothingTables* tables, float t) {
  const int64_t bias = prim::TruncToInt(-5.0 * t);
  for (int32_t p = 0; p < 256; ++p) {
    const float q = static_cast<float>(p * 0.003921569);
    const float sine = TableSine(static_cast<float>((q - 0.5) * 3.1415927));
    const float curve = static_cast<float>(sine * 0.5 + 0.5);
    const int64_t v =
        prim::TruncToInt((static_cast<double>(t) * curve + q * (1.0 - t)) * 255.0 + 0.5) - bias;
    tables->tone[p] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
  }
}

bool EdgePreservingSmooth(SmoothingTables* tables, const ImageBuffer* src, ImageBuffer* dst,
                          MemoryAllocator* allocator, float a, float b, float c, float d,
                          uint8_t fieldFlag) {
  if (!tables || !allocator || !HasPixels(src) || !HasPixels(dst)) return false;
  if (src->format == kFormatGray8 && dst->format == kFormatGray8) {
    return HasPixelsOf(src, 1) && HasPixelsOf(dst, 1) &&
           Smooth<1, 1>(tables, *src, dst, allocator, a, b, c, d, fieldFlag);
  }
  // Other formats are filtered through 8-bit blue-first work copies. A
  // conversion that cannot be made leaves nothing to filter (rather than
  // filtering unfilled work memory).
  ImageBuffer srcWork, dstWork;
  const ImageBuffer* from = src;
  ImageBuffer* to = dst;
  if (src->format != kFormatBgra8) {
    if (!srcWork.Allocate(src->width, src->height, 4, allocator, kFormatBgra8, src->bottomUp) ||
        !ConvertImage(src, &srcWork))
      return false;
    from = &srcWork;
  }
  if (dst->format != kFormatBgra8) {
    if (!dstWork.Allocate(dst->width, dst->height, 4, allocator, kFormatBgra8, src->bottomUp) ||
        !ConvertImage(dst, &dstWork))
      return false;
    to = &dstWork;
  }
  if (!HasPixelsOf(from, 4) || !HasPixelsOf(to, 4) ||
      !Smooth<4, 3>(tables, *from, to, allocator, a, b, c, d, fieldFlag))
    return false;
  return to == dst || ConvertImage(&dstWork, dst);
}

}  // namespace tw
