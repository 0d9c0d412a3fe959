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

#include <cstddef>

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

// Acc is double (float kernels) or uint32_t (integer kernels, whose 32-bit sums
// wrap as the caller's overflow would); `finish` turns an accumulator into a
// destination element.
template <class Acc, class Src, class Dst, class Kernel, class Finish>
void Convolve(const Src* origin, Dst* dst, const Geometry& g, const Kernel* kernel, Finish finish) {
  constexpr int kChunk = 256;
  const int64_t lanes = static_cast<int64_t>(g.roi.width) * g.pixelElems;
  const int taps = g.kernelWidth * g.kernelHeight;
  Acc acc[kChunk];
  for (int32_t y = 0; y < g.roi.height; ++y) {
    Dst* out = dst + y * g.dstStep;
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
      if (g.colourOnly) {
        for (int i = 0; i < n; ++i)
          if (((first + i) & 3) != 3) out[first + i] = finish(acc[i]);
      } else {
        for (int i = 0; i < n; ++i) out[first + i] = finish(acc[i]);
      }
    }
  }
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
