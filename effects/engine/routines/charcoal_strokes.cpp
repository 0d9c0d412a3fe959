#include "effects/engine/routines/charcoal_strokes.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/median_sharpen.h"
#include "effects/engine/routines/pixel_copies.h"
#include "primitives/color/color_conversion.h"
#include "primitives/core/memory.h"
#include "primitives/core/portable_math.h"
#include "primitives/filter/linear_filters.h"

namespace tw {

namespace {

struct AlignedBlockFree {
  void operator()(void* block) const { prim::AlignedFree(block); }
};
using FloatKernel = std::unique_ptr<float[], AlignedBlockFree>;
using Doubles = std::unique_ptr<double[], AlignedBlockFree>;

// A kernel of width x height floats from the aligned float allocator; null
// when it cannot be allocated.
FloatKernel AllocateKernel(int32_t width, int32_t height) {
  const int64_t count = static_cast<int64_t>(width) * height;
  if (count > INT32_MAX) return nullptr;
  return FloatKernel(prim::AlignedMallocFloats(static_cast<int32_t>(count)));
}

// float(exp(float(-distance / s))).
float GaussianWeight(double distance, double s) {
  return static_cast<float>(pm::Exp(static_cast<float>(-distance / s)));
}

bool Ok(prim::Status status) { return status == prim::StatusOk; }

// The kernel's weights depend on dx^2 + f dy^2 through a rounded exponential,
// so they are the products of its centre row and centre column to within a
// few float roundings. The spread therefore first sums every pixel's window
// separably, a column sum and then a row sum in double, and takes that
// estimate's byte wherever every value within the estimate's error bound
// rounds to the same byte; elsewhere (rare: sums within the bound of a half)
// the pixel is filtered with the full kernel, in the filter's own order.
//
// Bound: with g the products of centre row and column, the exact window sum
// S = sum K v differs from the separable one S' = sum g v by at most
// rho S' + 255 alpha (rho the largest relative difference |K - g| / g,
// alpha the sum of the tiniest weights, where relative differences mean
// nothing); the estimate a differs from S' by at most (nx + ny) 2^-53 S', and
// the filter's sequential sum from S by at most nx ny 2^-53 S. The bound
// used is twice all that.
struct SeparableSpread {
  Doubles weights;  // centre row (width), then centre column (height)
  Doubles sums;     // a row of column sums over the padded width, then a row of estimates
  double relative = 0, absolute = 0;
  bool usable = false;
};

// The plan for spreading `size` pixels of `bytes` channels with `kernel`;
// not usable when the kernel is not close enough to separable or the work
// rows cannot be had.
SeparableSpread PlanSeparable(const float* kernel, prim::ImageSize kernelSize, prim::ImageSize size, int32_t bytes) {
  SeparableSpread plan;
  // Column sums over the padded width, then estimates and one lane more (read
  // in pairs).
  const int64_t lanes = (static_cast<int64_t>(size.width) * 2 + kernelSize.width - 1) * bytes + 1;
  if (lanes * 8 > INT32_MAX) return plan;
  plan.weights.reset(static_cast<double*>(
      prim::AlignedMalloc(static_cast<int32_t>(sizeof(double) * (kernelSize.width + kernelSize.height)))));
  plan.sums.reset(static_cast<double*>(prim::AlignedMalloc(static_cast<int32_t>(lanes * 8))));
  if (!plan.weights || !plan.sums) return plan;
  plan.sums[lanes - 1] = 0;
  double* row = plan.weights.get();
  double* column = row + kernelSize.width;
  const int32_t rx = kernelSize.width / 2, ry = kernelSize.height / 2;
  for (int32_t q = 0; q < kernelSize.width; ++q) row[q] = kernel[ry * kernelSize.width + q];
  for (int32_t r = 0; r < kernelSize.height; ++r) column[r] = kernel[r * kernelSize.width + rx];
  // The filter weighs window position (r, q) by the kernel's element
  // counted from its end.
  const int32_t last = kernelSize.width * kernelSize.height - 1;
  double rho = 0, alpha = 0;
  for (int32_t r = 0; r < kernelSize.height; ++r) {
    for (int32_t q = 0; q < kernelSize.width; ++q) {
      const double k = kernel[last - (r * kernelSize.width + q)], g = row[q] * column[r];
      if (g < 0x1p-60) {
        alpha += std::max(k, g);
      } else {
        rho = std::max(rho, std::abs(k - g) / g);
      }
    }
  }
  const double taps = static_cast<double>(kernelSize.width) * kernelSize.height;
  plan.usable = rho <= 1e-3 && taps <= 0x1p30;
  plan.relative = 2 * (rho + (taps + kernelSize.width + kernelSize.height + 4) * 0x1p-53);
  plan.absolute = 2 * 255 * alpha;
  return plan;
}

// Eight bytes as four pairs of doubles.
inline void Widen(const uint8_t* bytes, __m128d out[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)), zero);
  const __m128i low = _mm_unpacklo_epi16(words, zero), high = _mm_unpackhi_epi16(words, zero);
  out[0] = _mm_cvtepi32_pd(low);
  out[1] = _mm_cvtepi32_pd(_mm_shuffle_epi32(low, 0xEE));
  out[2] = _mm_cvtepi32_pd(high);
  out[3] = _mm_cvtepi32_pd(_mm_shuffle_epi32(high, 0xEE));
}

// sums[i] = the sum over r of weights[r] x top[r step + i] for i < lanes,
// eight lanes at a time in registers.
void SumColumns(const uint8_t* top, int32_t step, int32_t count, const double* weights, int32_t lanes,
                double* sums) {
  int32_t i = 0;
  for (; i + 8 <= lanes; i += 8) {
    __m128d acc[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
    for (int32_t r = 0; r < count; ++r) {
      const __m128d g = _mm_set1_pd(weights[r]);
      __m128d v[4];
      Widen(top + static_cast<ptrdiff_t>(r) * step + i, v);
      for (int j = 0; j < 4; ++j) acc[j] = _mm_add_pd(acc[j], _mm_mul_pd(g, v[j]));
    }
    for (int j = 0; j < 4; ++j) _mm_storeu_pd(sums + i + 2 * j, acc[j]);
  }
  for (; i < lanes; ++i) {
    double acc = 0;
    for (int32_t r = 0; r < count; ++r) acc += weights[r] * top[static_cast<ptrdiff_t>(r) * step + i];
    sums[i] = acc;
  }
}

// out[i] = the sum over q of weights[q] x in[i + q step] for i < lanes.
void SumRows(const double* in, int32_t count, int32_t step, const double* weights, int32_t lanes, double* out) {
  int32_t i = 0;
  for (; i + 8 <= lanes; i += 8) {
    __m128d acc[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
    for (int32_t q = 0; q < count; ++q) {
      const __m128d g = _mm_set1_pd(weights[q]);
      const double* from = in + i + q * step;
      for (int j = 0; j < 4; ++j) acc[j] = _mm_add_pd(acc[j], _mm_mul_pd(g, _mm_loadu_pd(from + 2 * j)));
    }
    for (int j = 0; j < 4; ++j) _mm_storeu_pd(out + i + 2 * j, acc[j]);
  }
  for (; i < lanes; ++i) {
    double acc = 0;
    for (int32_t q = 0; q < count; ++q) acc += weights[q] * in[i + q * step];
    out[i] = acc;
  }
}

// For two estimates with error bounds `error`: bit j of `certain` is set when
// every value within the bound of estimate j rounds (nearest, ties to even,
// saturated) to one byte, which is then bytes[j]. The margins keep clear of
// where the filter's own rounding of a value just below a half goes up.
inline void CommonBytes(__m128d estimate, __m128d error, int32_t bytes[4], int* certain) {
  const __m128d low = _mm_sub_pd(estimate, error), high = _mm_add_pd(estimate, error);
  const __m128i nearest = _mm_cvttpd_epi32(_mm_add_pd(estimate, _mm_set1_pd(0.5)));  // estimates are not negative
  const __m128d k = _mm_cvtepi32_pd(nearest);
  const __m128d margin = _mm_set1_pd(0.5 - 1e-9);
  const __m128d saturated = _mm_cmpge_pd(low, _mm_set1_pd(255));
  const __m128d within = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(low, _mm_sub_pd(k, margin)),
                                               _mm_cmplt_pd(high, _mm_add_pd(k, margin))),
                                    _mm_cmplt_pd(high, _mm_set1_pd(255.5)));
  const __m128i full = _mm_castpd_si128(saturated);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes),
                   _mm_or_si128(_mm_and_si128(full, _mm_set1_epi32(255)),
                                _mm_andnot_si128(full, _mm_shuffle_epi32(nearest, 0x50))));
  *certain = _mm_movemask_pd(_mm_or_pd(saturated, within));
}

prim::Status FilterPixels(int32_t bytes, const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                          prim::ImageSize roi, const float* kernel, prim::ImageSize kernelSize,
                          prim::ImagePoint anchor) {
  if (bytes == 4) return prim::FilterFloat_8u_C4(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor);
  if (bytes == 3) return prim::FilterFloat_8u_C3(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor);
  return prim::FilterFloat_8u_C1(src, srcStep, dst, dstStep, roi, kernel, kernelSize, anchor);
}

// The separable spread of `padded` (the picture at (rx, ry) inside edges of
// that width) into dst, `bytes` channels per pixel.
bool SpreadSeparably(const SeparableSpread& plan, const ImageBuffer& padded, ImageBuffer* dst, prim::ImageSize size,
                     int32_t bytes, const float* kernel, prim::ImageSize kernelSize) {
  const int32_t rx = kernelSize.width / 2, ry = kernelSize.height / 2;
  const int32_t lanes = (size.width + 2 * rx) * bytes, outLanes = size.width * bytes;
  double* columns = plan.sums.get();
  double* sums = columns + lanes;
  const double* row = plan.weights.get();
  const double* column = row + kernelSize.width;
  const uint8_t* from = PixelAddress(&padded, rx, ry, 0);
  const __m128d relative = _mm_set1_pd(plan.relative), absolute = _mm_set1_pd(plan.absolute);
  for (int32_t y = 0; y < size.height; ++y) {
    SumColumns(RowOf(padded, y), padded.rowBytes, kernelSize.height, column, lanes, columns);
    SumRows(columns, kernelSize.width, bytes, row, outLanes, sums);
    uint8_t* out = RowOf(*dst, y);
    int32_t exactPixel = -1;  // the last pixel filtered with the full kernel
    for (int32_t i = 0; i < outLanes; i += 2) {
      const __m128d estimate = _mm_loadu_pd(sums + i);
      int32_t byte[4];
      int certain;
      CommonBytes(estimate, _mm_add_pd(_mm_mul_pd(estimate, relative), absolute), byte, &certain);
      for (int32_t j = 0; j < 2 && i + j < outLanes; ++j) {
        const int32_t x = (i + j) / bytes;
        if (certain >> j & 1) {
          out[i + j] = static_cast<uint8_t>(byte[2 * j]);
        } else if (x != exactPixel) {
          exactPixel = x;
          if (!Ok(FilterPixels(bytes, from + static_cast<ptrdiff_t>(y) * padded.rowBytes + x * bytes,
                               padded.rowBytes, out + x * bytes, dst->rowBytes, {1, 1}, kernel, kernelSize,
                               {rx, ry})))
            return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

bool GreyFixed(const ImageBuffer* src, ImageBuffer* grey) {
  if (!HasPixelsOf(grey, 1) || !HasPixels(src)) return false;
  const prim::ImageSize size = CommonSize(*src, *grey);
  if (src->bytesPerPixel == 3)
    return Ok(prim::RgbToGray_8u_C3C1(src->data, src->rowBytes, grey->data, grey->rowBytes, size));
  if (src->bytesPerPixel == 4)
    return Ok(prim::RgbToGray_8u_AC4C1(src->data, src->rowBytes, grey->data, grey->rowBytes, size));
  return false;
}

// The kernel's weights are integers, so every sum the float filter forms is an
// exact integer and its rounding is saturation alone: integer arithmetic
// gives the same bytes. Edges replicate src's own, as its padded copy did.
bool EdgeImage(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixelsOf(src, 1) || !HasPixelsOf(dst, 1)) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  const int32_t lastX = src->width - 1, lastY = src->height - 1;
  for (int32_t y = 0; y < size.height; ++y) {
    const uint8_t* up = RowOf(*src, std::max(y - 1, 0));
    const uint8_t* mid = RowOf(*src, y);
    const uint8_t* down = RowOf(*src, std::min(y + 1, lastY));
    uint8_t* out = RowOf(*dst, y);
    const auto edge = [&](int32_t left, int32_t x, int32_t right) {
      const int32_t v = 8 * mid[x] - (up[left] + up[x] + up[right] + mid[left] + mid[right] + down[left] +
                                      down[x] + down[right]);
      return static_cast<uint8_t>(std::clamp(v, 0, 255));
    };
    const int32_t inner = std::min(size.width, lastX);  // columns with both neighbours inside
    out[0] = edge(0, 0, std::min(1, lastX));
    int32_t x = 1;
    // Sixteen columns at a time in 16-bit lanes (|v| <= 2040); packing to
    // bytes saturates to 0..255.
    for (; x + 16 <= inner; x += 16) {
      __m128i sums[2], centres[2];
      for (int half = 0; half < 2; ++half) sums[half] = _mm_setzero_si128();
      const uint8_t* rows[3] = {up, mid, down};  // the same row twice at the edges
      for (int32_t r = 0; r < 3; ++r) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + x + dx));
          const __m128i words[2] = {_mm_unpacklo_epi8(v, _mm_setzero_si128()),
                                    _mm_unpackhi_epi8(v, _mm_setzero_si128())};
          for (int half = 0; half < 2; ++half) {
            if (r == 1 && dx == 0) {
              centres[half] = words[half];
            } else {
              sums[half] = _mm_add_epi16(sums[half], words[half]);
            }
          }
        }
      }
      __m128i v[2];
      for (int half = 0; half < 2; ++half) v[half] = _mm_sub_epi16(_mm_slli_epi16(centres[half], 3), sums[half]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v[0], v[1]));
    }
    for (; x < inner; ++x) out[x] = edge(x - 1, x, x + 1);
    for (int32_t x = std::max(inner, 1); x < size.width; ++x) out[x] = edge(x - 1, x, std::min(x + 1, lastX));
  }
  return true;
}

prim::ImageSize StrokeKernelSize(float width, bool fieldFlag, int32_t limit) {
  const double s = 2.0 * width * width;
  int32_t i = 1;
  // Weights fall below 0.01 within about 3 widths; huge widths stop at the limit.
  while (i < limit && GaussianWeight(static_cast<double>(i) * i, s) > 0.01f) ++i;
  const int32_t rx = i + 1;
  const int32_t ry = fieldFlag ? std::max(rx / 2, 1) : rx;
  return {2 * rx + 1, 2 * ry + 1};
}

bool StrokeBlur(const ImageBuffer* src, ImageBuffer* dst, float width, bool fieldFlag) {
  if (!HasPixels(src) || !HasPixels(dst)) return false;
  if (!(width > 0) || !std::isfinite(width)) return false;
  const prim::ImageSize size = CommonSize(*src, *dst);
  const prim::ImageSize kernelSize = StrokeKernelSize(width, fieldFlag, std::max(size.width, size.height));
  const int32_t rx = kernelSize.width / 2, ry = kernelSize.height / 2;
  if (src->bytesPerPixel != dst->bytesPerPixel) return false;
  const int32_t bytes = src->bytesPerPixel;
  if (bytes != 1 && bytes != 3 && bytes != 4) return true;  // nothing this spread can filter

  // The padding replicates the common rectangle's own edges.
  ImageBuffer area, padded;
  area.SubRect(*src, 0, 0, size.width, size.height);
  MakePaddedCopy(&area, &padded, rx, ry);
  if (!HasPixels(&padded)) return false;

  FloatKernel kernel = AllocateKernel(kernelSize.width, kernelSize.height);
  if (!kernel) return false;
  const double s = 2.0 * width * width;
  const double f = fieldFlag ? 4.0 : 1.0;
  float* weight = kernel.get();
  for (int32_t dy = -ry; dy <= ry; ++dy) {
    for (int32_t dx = -rx; dx <= rx; ++dx) {
      *weight++ = GaussianWeight(static_cast<double>(dx) * dx + f * (static_cast<double>(dy) * dy), s);
    }
  }

  const SeparableSpread plan = PlanSeparable(kernel.get(), kernelSize, size, bytes);
  if (plan.usable) return SpreadSeparably(plan, padded, dst, size, bytes, kernel.get(), kernelSize);
  return Ok(FilterPixels(bytes, PixelAddress(&padded, rx, ry, 0), padded.rowBytes, dst->data, dst->rowBytes,
                         size, kernel.get(), kernelSize, {rx, ry}));
}

float PowerF(float x, float y) { return static_cast<float>(pm::Pow(x, y)); }

}  // namespace tw
