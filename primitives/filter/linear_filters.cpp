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
#include <cmath>
#include <cstddef>

#include "primitives/core/memory.h"

namespace prim {
namespace {

// Nearest integer with ties to even, for 8-bit results from a double value:
// 255 at or above 255, 0 at or below 0.5 (and for NaN).
uint8_t RoundToByte(double v) {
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
  const float bound = ScreenBound(kernel, int64_t{kernelSize.width} * kernelSize.height);
  if (bound > 0)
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
