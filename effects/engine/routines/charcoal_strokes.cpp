#include "effects/engine/routines/charcoal_strokes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "effects/engine/routines/image_area.h"
#include "effects/engine/routines/median_sharpen.h"
#include "effects/engine/routines/pixel_copies.h"
#include "primitives/arith/arith.h"
#include "primitives/color/color_conversion.h"
#include "primitives/copy/copy.h"
#include "primitives/core/memory.h"
#include "primitives/core/portable_math.h"
#include "primitives/filter/linear_filters.h"

namespace tw {

namespace {

struct AlignedFloatsFree {
  void operator()(float* block) const { prim::AlignedFree(block); }
};
using FloatKernel = std::unique_ptr<float[], AlignedFloatsFree>;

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

bool EdgeImage(const ImageBuffer* src, ImageBuffer* dst) {
  if (!HasPixelsOf(src, 1) || !HasPixelsOf(dst, 1)) return false;
  static constexpr float kEdgeKernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  FloatKernel kernel = AllocateKernel(3, 3);
  if (!kernel) return false;
  std::copy(std::begin(kEdgeKernel), std::end(kEdgeKernel), kernel.get());
  ImageBuffer padded;
  MakePaddedCopy(src, &padded, 1, 1);
  if (!HasPixels(&padded)) return false;
  return Ok(prim::FilterFloat_8u_C1(PixelAddress(&padded, 1, 1, 0), padded.rowBytes, dst->data,
                                    dst->rowBytes, CommonSize(*src, *dst), kernel.get(), {3, 3},
                                    {1, 1}));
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

  const uint8_t* from = PixelAddress(&padded, rx, ry, 0);
  const prim::ImagePoint anchor = {rx, ry};
  prim::Status status;
  if (bytes == 4) {
    status = prim::FilterFloat_8u_C4(from, padded.rowBytes, dst->data, dst->rowBytes, size,
                                     kernel.get(), kernelSize, anchor);
  } else if (bytes == 3) {
    status = prim::FilterFloat_8u_C3(from, padded.rowBytes, dst->data, dst->rowBytes, size,
                                     kernel.get(), kernelSize, anchor);
  } else {
    status = prim::FilterFloat_8u_C1(from, padded.rowBytes, dst->data, dst->rowBytes, size,
                                     kernel.get(), kernelSize, anchor);
  }
  return Ok(status);
}

bool InvertGreyInPlace(ImageBuffer* image) {
  if (!HasPixelsOf(image, 1)) return false;
  return Ok(prim::Invert_8u_C1_InPlace(image->data, image->rowBytes, WholeSize(*image)));
}

bool ExpandGreyToColour(ImageBuffer* dst, const ImageBuffer* grey) {
  if (!HasPixelsOf(grey, 1) || !HasPixels(dst)) return false;
  const prim::ImageSize size = CommonSize(*dst, *grey);
  const int32_t bytes = dst->bytesPerPixel;
  if (bytes != 3 && bytes != 4) return false;
  for (int32_t channel = 0; channel < 3; ++channel) {
    uint8_t* to = dst->data + channel;
    const prim::Status status =
        bytes == 4 ? prim::CopyToChannel_8u_C1C4(grey->data, grey->rowBytes, to, dst->rowBytes, size)
                   : prim::CopyToChannel_8u_C1C3(grey->data, grey->rowBytes, to, dst->rowBytes, size);
    if (!Ok(status)) return false;
  }
  return bytes == 3 || Ok(prim::SetChannel_8u_C4(255, dst->data + 3, dst->rowBytes, size));
}

float PowerF(float x, float y) { return static_cast<float>(pm::Pow(x, y)); }

}  // namespace tw
