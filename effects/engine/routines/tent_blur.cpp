#include "effects/engine/routines/tent_blur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "effects/engine/memory_allocator.h"
#include "effects/engine/routines/border_convolve_dilate.h"
#include "effects/engine/routines/format_conversions.h"
#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/pixel_copies.h"
#include "primitives/filter/int_division.h"
#include "primitives/filter/linear_filters.h"

namespace tw {
namespace {

// Where a pass reads and writes: the output size, the first window centre in
// the source, the first output pixel in the destination and the number of
// taps before the centre.
struct Pass {
  prim::ImageSize size;
  int32_t srcX, srcY, dstX, dstY;
  int32_t before;
};

// The column pass's placement; false when nothing is left to compute or a
// window would reach outside src.
bool PlaceColumns(const ImageBuffer& src, const ImageBuffer& dst, int32_t K, int32_t gx, int32_t gy,
                  Pass* pass) {
  if (K < 1 || gx < 0 || gy < 0 || gy >= K) return false;
  const int64_t width = std::min<int64_t>(static_cast<int64_t>(src.width) - 2 * static_cast<int64_t>(gx), dst.width);
  const int64_t height = std::min<int64_t>(static_cast<int64_t>(src.height) - K, dst.height);
  const int32_t before = K - 1 - gy;
  if (width < 1 || height < 1 || gy < before || 2 * static_cast<int64_t>(gy) + height > src.height)
    return false;
  pass->size = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  pass->srcX = gx;
  pass->srcY = gy;
  pass->dstX = dst.width - width >= 2 * static_cast<int64_t>(gx) ? gx : 0;
  pass->dstY = dst.height - height >= K ? gy + static_cast<int32_t>((dst.height - height - K) / 2) : 0;
  pass->before = before;
  return true;
}

// The same for the row pass.
bool PlaceRows(const ImageBuffer& src, const ImageBuffer& dst, int32_t K, int32_t gx, int32_t gy,
               Pass* pass) {
  if (K < 1 || gx < 0 || gy < 0 || gx >= K) return false;
  const int64_t width = std::min<int64_t>(static_cast<int64_t>(src.width) - K + (K & 1), dst.width);
  const int64_t height = std::min<int64_t>(static_cast<int64_t>(src.height) - 2 * static_cast<int64_t>(gy), dst.height);
  const int32_t before = K - 1 - gx;
  if (width < 1 || height < 1 || gx < before || 2 * static_cast<int64_t>(gx) + width > src.width)
    return false;
  pass->size = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  pass->srcX = gx;
  pass->srcY = gy;
  pass->dstY = dst.height - height >= 2 * static_cast<int64_t>(gy) ? gy : 0;
  pass->dstX = dst.width - width >= K ? gx + static_cast<int32_t>((dst.width - width - K) / 2) : 0;
  pass->before = before;
  return true;
}

// The alpha-first formats' own loop: channel 0 comes from the centre tap,
// channels 1..3 are weighted sums over taps tapBytes apart. 8-bit sums are
// divided with truncation and clamped; float sums are formed in float.
template <class T, class W>
void FilterAlphaFirst(const ImageBuffer& src, ImageBuffer* dst, const Pass& pass, const W* kernel,
                      int32_t K, ptrdiff_t tapBytes, int32_t divisor) {
  for (int32_t y = 0; y < pass.size.height; ++y) {
    const T* centre = reinterpret_cast<const T*>(PixelAddress(&src, pass.srcX, pass.srcY + y, 0));
    T* out = reinterpret_cast<T*>(PixelAddress(dst, pass.dstX, pass.dstY + y, 0));
    for (int32_t x = 0; x < pass.size.width; ++x, centre += 4, out += 4) {
      const uint8_t* tap = reinterpret_cast<const uint8_t*>(centre) - pass.before * tapBytes;
      W sum[3] = {};
      for (int32_t k = 0; k < K; ++k, tap += tapBytes) {
        const T* p = reinterpret_cast<const T*>(tap);
        for (int c = 0; c < 3; ++c) sum[c] += kernel[k] * p[c + 1];
      }
      out[0] = centre[0];
      for (int c = 0; c < 3; ++c) {
        if constexpr (sizeof(T) == 1)
          out[c + 1] = static_cast<T>(std::clamp(sum[c] / divisor, 0, 255));
        else
          out[c + 1] = sum[c];
      }
    }
  }
}

float* Floats(uint8_t* bytes) { return reinterpret_cast<float*>(bytes); }

enum class Direction { Columns, Rows };

bool Place(Direction direction, const ImageBuffer& src, const ImageBuffer& dst, int32_t K, int32_t gx,
           int32_t gy, Pass* pass) {
  return direction == Direction::Columns ? PlaceColumns(src, dst, K, gx, gy, pass)
                                         : PlaceRows(src, dst, K, gx, gy, pass);
}

bool IntegerPass(Direction direction, ImageBuffer* dst, const ImageBuffer* src, const int32_t* kernel,
                 int32_t K, int32_t gx, int32_t gy, int32_t divisor) {
  Pass pass;
  if (!HasPixels(src) || !HasPixels(dst) || !kernel || divisor == 0) return false;
  if (dst->bytesPerPixel != src->bytesPerPixel || !Place(direction, *src, *dst, K, gx, gy, &pass))
    return false;
  const bool columns = direction == Direction::Columns;
  const int32_t bytes = src->bytesPerPixel;
  const uint8_t* from = PixelAddress(src, pass.srcX, pass.srcY, 0);
  uint8_t* to = PixelAddress(dst, pass.dstX, pass.dstY, 0);
  const int32_t anchor = columns ? gy : gx;
  if (src->format == kFormatArgb8 && bytes == 4) {
    FilterAlphaFirst<uint8_t>(*src, dst, pass, kernel, K, columns ? src->rowBytes : 4, divisor);
    return true;
  }
  const auto* filter = IsQuad8(src->format) && bytes == 4
                           ? (columns ? &prim::FilterColumnInt_8u_C4 : &prim::FilterRowInt_8u_C4)
                       : bytes == 1 ? (columns ? &prim::FilterColumnInt_8u_C1 : &prim::FilterRowInt_8u_C1)
                                    : nullptr;
  return filter && (*filter)(from, src->rowBytes, to, dst->rowBytes, pass.size, kernel, K, anchor,
                             divisor) == prim::StatusOk;
}

bool FloatPass(Direction direction, ImageBuffer* dst, const ImageBuffer* src, const float* kernel,
               int32_t K, int32_t gx, int32_t gy) {
  Pass pass;
  if (!HasPixels(src) || !HasPixels(dst) || !kernel) return false;
  if (dst->bytesPerPixel != 16 || src->bytesPerPixel != 16 || !Place(direction, *src, *dst, K, gx, gy, &pass))
    return false;
  const bool columns = direction == Direction::Columns;
  if (src->format == kFormatArgbFloat) {
    FilterAlphaFirst<float>(*src, dst, pass, kernel, K, columns ? src->rowBytes : 16, 1);
    return true;
  }
  if (src->format != kFormatBgraFloat) return false;
  const float* from = Floats(PixelAddress(src, pass.srcX, pass.srcY, 0));
  float* to = Floats(PixelAddress(dst, pass.dstX, pass.dstY, 0));
  const auto& filter = columns ? prim::FilterColumnFloat_32f_C4 : prim::FilterRowFloat_32f_AC4;
  return filter(from, src->rowBytes, to, dst->rowBytes, pass.size, kernel, K, columns ? gy : gx) ==
         prim::StatusOk;
}

// The 8-bit tents as running sums. Moving a tent of K taps (1, 2, .., m, ..,
// 2, 1, m = (K + 1) / 2) one sample on takes one off every weight up to the
// peak and adds one to every weight past it:
//   T(i + 1) = T(i) - B(i) + B(i + lead),
// B(j) being the sum of the m samples from j, lead = m for odd K and m + 1
// for even K (the doubled peak keeps its weight); B runs the same way. The
// sums are of bytes in 32-bit integers (at most 255 x 50 x 51), so they
// equal the tap-by-tap sums exactly.
struct Tent {
  explicit Tent(int32_t K) : K(K), m((K + 1) / 2), lead(K & 1 ? m : m + 1) {}
  // A box (and a weight times a byte) stays below 2^15 for 16-bit lanes.
  static_assert(255 * ((kMaxTentSize + 1) / 2) < 32768, "tent boxes outgrow 16 bits");
  int32_t Weight(int32_t t) const { return std::min(t, K - 1 - t) + 1; }
  int32_t K, m, lead;
};

// The four channels of a pixel as int32 lanes of one vector.
struct Quad {
  __m128i v;
};
Quad operator+(Quad a, Quad b) { return {_mm_add_epi32(a.v, b.v)}; }
Quad operator-(Quad a, Quad b) { return {_mm_sub_epi32(a.v, b.v)}; }

Quad Widen4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return {_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128()), _mm_setzero_si128())};
}

// Lane differences steps[i] = row[i + m P] - row[i] for n lanes, m the
// tent's box length: what each box gains as it moves one pixel on.
template <int P>
void BoxSteps(const uint8_t* row, int32_t n, const Tent tent, int32_t* steps) {
  const uint8_t* ahead = row + static_cast<ptrdiff_t>(tent.m) * P;
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ahead + i));
    const __m128i low = _mm_sub_epi16(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(a, zero));
    const __m128i high = _mm_sub_epi16(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(a, zero));
    // Widened with their sign.
    const __m128i words[4] = {_mm_srai_epi32(_mm_unpacklo_epi16(low, low), 16),
                              _mm_srai_epi32(_mm_unpackhi_epi16(low, low), 16),
                              _mm_srai_epi32(_mm_unpacklo_epi16(high, high), 16),
                              _mm_srai_epi32(_mm_unpackhi_epi16(high, high), 16)};
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(steps + i + 4 * k), words[k]);
  }
  for (; i < n; ++i) steps[i] = ahead[i] - row[i];
}

// Tent sums along one row of P-byte pixels: sums[x * P + c] for the window
// of pixels x .. x + K - 1 from `row`, for `width` windows. `steps` holds
// (width + lead) P words of work.
template <int P>
void RowTentSums(const uint8_t* row, int32_t width, const Tent tent, int32_t* sums, int32_t* steps) {
  using Lanes = std::conditional_t<P == 4, Quad, int32_t>;
  const auto at = [&](int64_t x) -> Lanes {
    if constexpr (P == 4) return Widen4(row + 4 * x);
    else return row[x];
  };
  // A weight times a pixel stays below 2^16 (at most 255 x 50): the low
  // 16-bit products of the lanes are exact.
  const auto scaled = [](Lanes v, int32_t w) -> Lanes {
    if constexpr (P == 4) return {_mm_mullo_epi16(v.v, _mm_set1_epi32(w))};
    else return v * w;
  };
  const auto step = [&](int64_t x) -> Lanes {
    if constexpr (P == 4) return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(steps + 4 * x))};
    else return steps[x];
  };
  Lanes total{}, trail{}, lead{};
  for (int32_t t = 0; t < tent.K; ++t) total = total + scaled(at(t), tent.Weight(t));
  for (int32_t t = 0; t < tent.m; ++t) trail = trail + at(t);
  // The leading box reaches one pixel past the first window, and the boxes
  // move on only while two more windows follow.
  if (width > 1)
    for (int32_t t = tent.lead; t < tent.lead + tent.m; ++t) lead = lead + at(t);
  if (width > 2) BoxSteps<P>(row, (width - 2 + tent.lead) * P, tent, steps);
  for (int32_t x = 0;; ++x) {
    if constexpr (P == 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * x), total.v);
    else sums[x] = total;
    if (x + 1 == width) break;
    total = total + (lead - trail);
    if (x + 2 == width) continue;
    trail = trail + step(x);
    lead = lead + step(x + tent.lead);
  }
}

// One step of the column sums over n lanes: the tent moves down a row (the
// boxes as they stood), then each box drops row a (c) and takes row b (d).
// A box holds at most 50 bytes (255 x 50 < 2^15): 16-bit lanes serve.
void AdvanceColumns(int32_t* sums, int16_t* trail, int16_t* lead, const uint8_t* a, const uint8_t* b,
                    const uint8_t* c, const uint8_t* d, int32_t n) {
  int32_t i = 0;
  const __m128i zero = _mm_setzero_si128();
  const auto load = [](const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const auto store = [](void* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  for (; i + 16 <= n; i += 16) {
    const __m128i va = load(a + i), vb = load(b + i), vc = load(c + i), vd = load(d + i);
    const __m128i t[2] = {load(trail + i), load(trail + i + 8)};
    const __m128i l[2] = {load(lead + i), load(lead + i + 8)};
    for (int k = 0; k < 2; ++k) {
      // The tent's step, widened with its sign.
      const __m128i delta = _mm_sub_epi16(l[k], t[k]);
      const __m128i words[2] = {_mm_srai_epi32(_mm_unpacklo_epi16(delta, delta), 16),
                                _mm_srai_epi32(_mm_unpackhi_epi16(delta, delta), 16)};
      for (int h = 0; h < 2; ++h) {
        int32_t* at = sums + i + 8 * k + 4 * h;
        store(at, _mm_add_epi32(load(at), words[h]));
      }
    }
    store(trail + i, _mm_add_epi16(t[0], _mm_sub_epi16(_mm_unpacklo_epi8(vb, zero), _mm_unpacklo_epi8(va, zero))));
    store(trail + i + 8,
          _mm_add_epi16(t[1], _mm_sub_epi16(_mm_unpackhi_epi8(vb, zero), _mm_unpackhi_epi8(va, zero))));
    store(lead + i, _mm_add_epi16(l[0], _mm_sub_epi16(_mm_unpacklo_epi8(vd, zero), _mm_unpacklo_epi8(vc, zero))));
    store(lead + i + 8,
          _mm_add_epi16(l[1], _mm_sub_epi16(_mm_unpackhi_epi8(vd, zero), _mm_unpackhi_epi8(vc, zero))));
  }
  for (; i < n; ++i) {
    sums[i] += lead[i] - trail[i];
    trail[i] = static_cast<int16_t>(trail[i] + b[i] - a[i]);
    lead[i] = static_cast<int16_t>(lead[i] + d[i] - c[i]);
  }
}

// floor(s / d) for s >= 0, d >= 1: the double quotient is correctly rounded
// and stays nearer to s / d than 1 / d, so it never crosses an integer.
int32_t Quotient(int32_t s, int32_t d) { return static_cast<int32_t>(s / static_cast<double>(d)); }

// The 8-bit blur, streamed: the column sums run down the picture once, and
// each column-filtered row goes straight through the row pass, reading the
// picture and its margins as the padded work images would hold them. Rows
// and columns outside lo .. n - 1 - lo take the nearest one inside (lo = 2,
// or 0 under 5 pixels). Blue-first and one-byte pictures round, alpha-first
// ones truncate and carry channel 0 from the centre tap; channel 3 of a
// blue-first destination keeps its value. When dst is src, finished rows
// wait in a ring until no later window reads their source row.
//
// The blurred rows go to `store(y, row, source)` (source: src's row y, still
// unchanged) as for a destination of `format`; `target` is the image store
// writes into, which may be src.
template <int P, class Store>
bool BlurBytes(const ImageBuffer& src, const ImageBuffer& target, int32_t format, prim::ImageSize size,
               int32_t kx, int32_t ky, MemoryAllocator* allocator, Store store) {
  if (P == 4 && !IsQuad8(format)) return false;
  const bool alphaFirst = P == 4 && format == kFormatArgb8;
  const bool reverse = P == 4 && src.format == kFormatArgb8 && format == kFormatBgra8;
  const int32_t W = size.width, H = size.height, gx = kx / 2, gy = ky / 2;
  const int32_t loX = W < 5 ? 0 : 2, loY = H < 5 ? 0 : 2;
  // An odd tent's column pass leaves the last row to the margins.
  const int32_t columnRows = H - (ky & 1);
  if (columnRows < 1) return false;
  const int32_t beforeY = ky - 1 - gy, beforeX = kx - 1 - gx;
  const int32_t lanes = W * P, lineLanes = (W + 2 * gx) * P;
  // Views of one image at different places read what the blur has written:
  // the picture is blurred from a copy then.
  const bool inPlace = src.data == target.data && src.rowBytes == target.rowBytes;
  if (!inPlace && ImagesOverlap(src, target)) {
    ImageBuffer copy;
    return copy.Allocate(W, H, P, allocator, src.format, false) && CopyRect(&src, &copy, 0, 0, 0, 0, W, H) &&
           BlurBytes<P>(copy, target, format, size, kx, ky, allocator, store);
  }
  const int32_t delay = inPlace ? beforeY + loY + 2 : 0;

  ImageBuffer state, steps, line, ring;
  if (!state.Allocate(lanes, 3, 4, allocator, kFormatBgra8, false) ||
      !steps.Allocate(lineLanes, 1, 4, allocator, kFormatBgra8, false) ||
      !line.Allocate(lineLanes, 1, 1, allocator, kFormatGray8, false) ||
      !ring.Allocate(lanes, delay + 1, 1, allocator, kFormatGray8, false))
    return false;
  int32_t* sums = RowOf<int32_t>(state, 0);
  int16_t* trail = RowOf<int16_t>(state, 1);
  int16_t* lead = trail + lanes;  // the two boxes share a row
  int32_t* rowSums = RowOf<int32_t>(state, 2);
  uint8_t* padded = line.data;
  uint8_t* inner = padded + gx * P;

  const Tent column(ky), row(kx);
  int32_t weightsX[kMaxTentSize], weightsY[kMaxTentSize];
  const int32_t sumY = TentWeightsInt(weightsY, ky), sumX = TentWeightsInt(weightsX, kx);
  const prim::filter_detail::WeightedMeanDivision divideY(sumY), divideX(sumX);
  const auto source = [&](int32_t j) { return RowOf(src, std::clamp(j, loY, H - 1 - loY)); };

  // The column window of row c starts at picture row c - beforeY.
  for (int32_t i = 0; i < lanes; ++i) sums[i] = trail[i] = lead[i] = 0;
  for (int32_t t = 0; t < ky; ++t) {
    const uint8_t* s = source(t - beforeY);
    const int32_t w = column.Weight(t);
    for (int32_t i = 0; i < lanes; ++i) sums[i] += w * s[i];
    if (t < column.m)
      for (int32_t i = 0; i < lanes; ++i) trail[i] += s[i];
  }
  for (int32_t t = column.lead; t < column.lead + column.m; ++t) {
    const uint8_t* s = source(t - beforeY);
    for (int32_t i = 0; i < lanes; ++i) lead[i] += s[i];
  }
  int32_t current = 0;  // the column row the sums hold
  const auto advance = [&] {
    const int32_t i0 = current - beforeY;
    AdvanceColumns(sums, trail, lead, source(i0), source(i0 + column.m), source(i0 + column.lead),
                   source(i0 + column.lead + column.m), lanes);
    ++current;
  };

  // Column row c, finished and padded into the line, then the row pass.
  const auto filterRow = [&](int32_t c, uint8_t* out) {
    while (current < c) advance();
    if (alphaFirst) {
      const uint8_t* centre = source(c);
      for (int32_t i = 0; i < lanes; ++i)
        inner[i] = (i & 3) == 0 ? centre[i] : static_cast<uint8_t>(std::min(Quotient(sums[i], sumY), 255));
    } else {
      divideY(sums, inner, lanes);
      // Sums of each lane stand for its reversed channel alike.
      if (reverse)
        for (int32_t x = 0; x < W; ++x) {
          std::swap(inner[4 * x], inner[4 * x + 3]);
          std::swap(inner[4 * x + 1], inner[4 * x + 2]);
        }
    }
    for (int32_t j = -gx; j < loX; ++j) std::memcpy(inner + j * P, inner + loX * P, P);
    for (int32_t j = W - loX; j < W + gx; ++j) std::memcpy(inner + j * P, inner + (W - 1 - loX) * P, P);
    RowTentSums<P>(inner - beforeX * P, W, row, rowSums, RowOf<int32_t>(steps, 0));
    if (alphaFirst) {
      for (int32_t i = 0; i < lanes; ++i)
        out[i] = (i & 3) == 0 ? inner[i] : static_cast<uint8_t>(std::min(Quotient(rowSums[i], sumX), 255));
    } else {
      divideX(rowSums, out, lanes);
    }
  };
  int32_t filtered = -1;
  uint8_t* previous = nullptr;
  for (int32_t y = 0; y < H; ++y) {
    const int32_t c = std::min(std::clamp(y, loY, H - 1 - loY), columnRows - 1);
    uint8_t* slot = RowOf(ring, delay ? y % (delay + 1) : 0);
    if (delay && y > delay) store(y - delay - 1, slot, RowOf(src, y - delay - 1));
    if (c != filtered) {
      filterRow(c, slot);
      filtered = c;
    } else if (slot != previous) {
      std::memcpy(slot, previous, lanes);
    }
    previous = slot;
    if (!delay) store(y, slot, RowOf(src, y));
  }
  for (int32_t y = std::max(0, H - delay - 1); delay && y < H; ++y)
    store(y, RowOf(ring, y % (delay + 1)), RowOf(src, y));
  return true;
}

// trunc(size) within 0..kMaxTentSize; NaN gives 0.
int32_t TentSize(float size) {
  if (!(size >= 1.0f)) return 0;
  return size >= kMaxTentSize ? kMaxTentSize : static_cast<int32_t>(size);
}

}  // namespace

int32_t TentWeightsInt(int32_t* weights, int32_t K) {
  int32_t sum = 0;
  for (int32_t i = 0; i < K; ++i) {
    weights[i] = std::min(i, K - 1 - i) + 1;
    sum += weights[i];
  }
  return sum;
}

float TentWeightsFloat(int32_t K, float* weights) {
  const int32_t n = (K + 1) / 2;
  const float total = static_cast<float>(n * ((n + 1) * 0.5) * 2 - ((K & 1) ? n : 0));
  const float scale = static_cast<float>(1.0 / total);
  for (int32_t i = 0; i < n; ++i) weights[i] = weights[K - 1 - i] = scale * static_cast<float>(i + 1);
  return total;
}

bool FilterColumns(ImageBuffer* dst, int32_t K, const ImageBuffer* src, const int32_t* kernel,
                   int32_t gx, int32_t gy, int32_t divisor) {
  return IntegerPass(Direction::Columns, dst, src, kernel, K, gx, gy, divisor);
}

bool FilterColumns(ImageBuffer* dst, int32_t K, const ImageBuffer* src, const float* kernel,
                   int32_t gx, int32_t gy) {
  return FloatPass(Direction::Columns, dst, src, kernel, K, gx, gy);
}

bool FilterRows(ImageBuffer* dst, const ImageBuffer* src, const int32_t* kernel, int32_t K,
                int32_t gx, int32_t gy, int32_t divisor) {
  return IntegerPass(Direction::Rows, dst, src, kernel, K, gx, gy, divisor);
}

bool FilterRows(ImageBuffer* dst, const ImageBuffer* src, const float* kernel, int32_t K,
                int32_t gx, int32_t gy) {
  return FloatPass(Direction::Rows, dst, src, kernel, K, gx, gy);
}

namespace {

// Pictures the byte blur takes: four bytes in a byte format, or one byte.
bool IsBytePicture(const ImageBuffer& image) {
  return (IsQuad8(image.format) && image.bytesPerPixel == 4) || image.bytesPerPixel == 1;
}

// BlurBytes for the picture's pixel size.
template <class Store>
bool BlurBytesOf(const ImageBuffer& src, const ImageBuffer& target, int32_t format, prim::ImageSize size,
                 int32_t kx, int32_t ky, MemoryAllocator* allocator, Store store) {
  return src.bytesPerPixel == 4 ? BlurBytes<4>(src, target, format, size, kx, ky, allocator, store)
                                : BlurBytes<1>(src, target, format, size, kx, ky, allocator, store);
}

}  // namespace

bool TentBlur(const ImageBuffer* src, ImageBuffer* dst, float sizeX, float sizeY,
              MemoryAllocator* allocator) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  // Checked before anything is copied: a copy between pixel sizes would
  // misread both images.
  if (src->bytesPerPixel != dst->bytesPerPixel) return false;
  const int32_t kx = TentSize(sizeX), ky = TentSize(sizeY);
  if (kx < 1 || ky < 1) {
    if (src->data == dst->data && src->rowBytes == dst->rowBytes) return true;  // already in place
    return CopyImage(src, dst);
  }
  const bool floats = IsQuadFloat(src->format) && src->bytesPerPixel == 16;
  const bool bytes = IsBytePicture(*src);
  if (!floats && !bytes) return false;

  const prim::ImageSize size = CommonSize(*src, *dst);
  if (bytes) {
    if (size.width > INT32_MAX / 4 - 2 * kMaxTentSize) return false;
    const int32_t lanes = size.width * src->bytesPerPixel;
    // Blue-first destinations keep channel 3.
    const bool keepChannel3 = src->bytesPerPixel == 4 && dst->format != kFormatArgb8;
    // What it uses copied in: its byte stores could otherwise alias them.
    const auto store = [dst, keepChannel3, lanes, width = size.width](int32_t y, const uint8_t* out,
                                                                     const uint8_t*) {
      uint8_t* d = RowOf(*dst, y);
      if (keepChannel3) {
        for (int32_t x = 0; x < width; ++x, d += 4, out += 4) {
          d[0] = out[0];
          d[1] = out[1];
          d[2] = out[2];
        }
      } else {
        std::memcpy(d, out, lanes);
      }
    };
    return BlurBytesOf(*src, *dst, dst->format, size, kx, ky, allocator, store);
  }

  // Floats: the column pass from an edge-padded copy into a second padded
  // image, then the row pass.
  const int32_t gx = kx / 2, gy = ky / 2;
  if (size.width > INT32_MAX - 2 * gx || size.height > INT32_MAX - 2 * gy) return false;
  ImageBuffer q, r;
  if (!q.Allocate(size.width + 2 * gx, size.height + 2 * gy, src->bytesPerPixel, allocator, dst->format, false) ||
      !r.Allocate(size.width + 2 * gx, size.height + 2 * gy, src->bytesPerPixel, allocator, dst->format, false))
    return false;
  CopyRect(src, &q, 0, 0, gx, gy, size.width, size.height);
  if (src->format == kFormatArgbFloat && dst->format == kFormatBgraFloat) ReverseChannels(&q, &q);

  // The margins repeat the pixels two inside the picture's edge; a picture
  // under 5 pixels has nothing two inside on both sides, and repeats its
  // own edge pixels in that direction.
  const int32_t insetX = size.width < 5 ? gx : gx + 2, insetY = size.height < 5 ? gy : gy + 2;
  ReplicateBorder(&q, &q, insetX, insetY);
  // An odd tent's column pass leaves the picture's last row to the margin
  // refill; where that refill starts at the edge itself, the row comes from
  // the one above it.
  const auto refill = [&] {
    if ((ky & 1) && insetY == gy)
      CopyRect(&r, &r, gx, gy + size.height - 2, gx, gy + size.height - 1, size.width, 1);
    ReplicateBorder(&r, &r, insetX, insetY);
    return true;
  };
  float horizontal[kMaxTentSize], vertical[kMaxTentSize];
  TentWeightsFloat(kx, horizontal);
  TentWeightsFloat(ky, vertical);
  return FilterColumns(&r, ky, &q, vertical, gx, gy) && refill() && FilterRows(dst, &r, horizontal, kx, gx, gy);
}

bool TentBlurMixed(const ImageBuffer* src, ImageBuffer* dst, float sizeX, float sizeY,
                   MemoryAllocator* allocator, TentRowMix mix) {
  if (!HasPixels(src) || !HasPixels(dst) || !mix.mix || src->bytesPerPixel != dst->bytesPerPixel) return false;
  if (!IsBytePicture(*src)) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  if (size.width > INT32_MAX / 4 - 2 * kMaxTentSize) return false;
  const auto store = [dst, mix, width = size.width](int32_t y, const uint8_t* out, const uint8_t* source) {
    mix.mix(out, source, RowOf(*dst, y), width, mix.context);
  };
  const int32_t kx = TentSize(sizeX), ky = TentSize(sizeY);
  if (kx < 1 || ky < 1) {
    // The blur of no taps is the picture itself.
    for (int32_t y = 0; y < size.height; ++y) store(y, RowOf(*src, y), RowOf(*src, y));
    return true;
  }
  return BlurBytesOf(*src, *dst, src->format, size, kx, ky, allocator, store);
}

}  // namespace tw
