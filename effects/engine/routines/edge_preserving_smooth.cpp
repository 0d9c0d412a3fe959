#include "effects/engine/routines/edge_preserving_smooth.h"

#include <algorithm>
#include <cmath>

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

// One tap of one channel: its weight u = spatial x range >> 8 joins the
// weight sum and the value sum.
inline void AddTap(uint32_t spatial, const uint32_t* range, uint8_t tap, uint8_t centre, uint32_t* weights,
                   uint32_t* values) {
  const uint32_t u = (spatial * range[static_cast<int32_t>(tap) - centre]) >> 8;
  *weights += u;
  *values += tap * u;
}

// The pass along rows: every output is the weighted mean of the taps
// x - B .. x + B of its row (edge pixels standing for taps past the edges),
// through the tone curve. The weight sums start at 1, so they are never 0
// and the mean stays below 255.
template <int Pixel, int Channels>
void SmoothRows(const SmoothingTables& tables, const ImageBuffer& src, ImageBuffer* dst, int32_t w,
                int32_t h, int32_t size) {
  const int32_t B = size / 2;
  const uint32_t* range = tables.range + 255;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = RowOf(src, y);
    uint8_t* out = RowOf(*dst, y);
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* centre = row + x * Pixel;
      uint32_t weights[Channels], values[Channels];
      std::fill_n(weights, Channels, 1u);
      std::fill_n(values, Channels, 0u);
      for (int32_t k = 0; k < size; ++k) {
        const uint8_t* tap = row + std::clamp(x - B + k, 0, w - 1) * Pixel;
        for (int c = 0; c < Channels; ++c)
          AddTap(tables.spatial[k], range, tap[c], centre[c], &weights[c], &values[c]);
      }
      for (int c = 0; c < Channels; ++c) out[x * Pixel + c] = tables.tone[values[c] / weights[c]];
    }
  }
}

// The same along columns, worked through in blocks of columns so that every
// tap row is read as one run.
template <int Pixel, int Channels>
void SmoothColumns(const SmoothingTables& tables, const ImageBuffer& src, ImageBuffer* dst, int32_t w,
                   int32_t h, int32_t size) {
  constexpr int32_t kBlock = 32;
  const int32_t B = size / 2;
  const uint32_t* range = tables.range + 255;
  for (int32_t x0 = 0; x0 < w; x0 += kBlock) {
    const int32_t n = std::min(kBlock, w - x0);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* centre = RowOf(src, y) + x0 * Pixel;
      uint32_t weights[kBlock][Channels], values[kBlock][Channels];
      for (int32_t i = 0; i < n; ++i) {
        std::fill_n(weights[i], Channels, 1u);
        std::fill_n(values[i], Channels, 0u);
      }
      for (int32_t k = 0; k < size; ++k) {
        const uint8_t* tap = RowOf(src, std::clamp(y - B + k, 0, h - 1)) + x0 * Pixel;
        for (int32_t i = 0; i < n; ++i)
          for (int c = 0; c < Channels; ++c)
            AddTap(tables.spatial[k], range, tap[i * Pixel + c], centre[i * Pixel + c], &weights[i][c],
                   &values[i][c]);
      }
      uint8_t* out = RowOf(*dst, y) + x0 * Pixel;
      for (int32_t i = 0; i < n; ++i)
        for (int c = 0; c < Channels; ++c) out[i * Pixel + c] = tables.tone[values[i][c] / weights[i][c]];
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

  ImageBuffer work;
  if (!work.Allocate(w, h, S.bytesPerPixel, allocator, S.format, S.bottomUp)) return false;
  BuildSpatialWeights(tables, static_cast<int32_t>(size), s);
  BuildRangeWeights(tables, x);
  BuildToneCurve(tables, d);
  SmoothRows<Pixel, Channels>(*tables, S, &work, w, h, static_cast<int32_t>(size));
  SmoothColumns<Pixel, Channels>(*tables, work, D, w, h, static_cast<int32_t>(size));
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
