// Generic builds of the RGB to gray conversions: fixed-point weights in units
// of 1/4096, no saturation (the low byte of the weighted sum is stored).
#include "primitives/color/color_conversion.h"
#include "primitives/color/color_rows.h"
#include "primitives/core/memory.h"

namespace prim {

namespace {

struct GrayWeights {
  uint32_t w0, w1, w2;
};

constexpr GrayWeights kFixedWeights = {1225, 2404, 467};

// The sum wraps modulo 2^32 like the 32-bit integer it is, and is shifted as
// an unsigned value.
template <int PixelBytes>
void GrayRows(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size,
              GrayWeights w) {
  color_detail::ForEachRow(src, srcStep, dst, dstStep, size.height,
                           [&](const uint8_t* s, uint8_t* d) {
                             for (int32_t x = 0; x < size.width; ++x, s += PixelBytes) {
                               const uint32_t g = s[0] * w.w0 + s[1] * w.w1 + s[2] * w.w2;
                               d[x] = static_cast<uint8_t>(g >> 12);
                             }
                           });
}

uint32_t ScaledWeight(float weight) {
  return static_cast<uint32_t>(TruncToInt(static_cast<double>(weight) * 4096.0 + 0.5));
}

}  // namespace

namespace generic {

Status RgbToGray_8u_C3C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                         ImageSize size) {
  if (const Status status = color_detail::CheckImages(src, dst, size)) return status;
  GrayRows<3>(src, srcStep, dst, dstStep, size, kFixedWeights);
  return StatusOk;
}

Status RgbToGray_8u_AC4C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                          ImageSize size) {
  if (const Status status = color_detail::CheckImages(src, dst, size)) return status;
  GrayRows<4>(src, srcStep, dst, dstStep, size, kFixedWeights);
  return StatusOk;
}

Status ColorToGray_8u_AC4C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                            ImageSize size, const float* weights) {
  if (const Status status = color_detail::CheckImages(src, dst, size)) return status;
  const GrayWeights w = weights ? GrayWeights{ScaledWeight(weights[0]), ScaledWeight(weights[1]),
                                              ScaledWeight(weights[2])}
                                : kFixedWeights;
  GrayRows<4>(src, srcStep, dst, dstStep, size, w);
  return StatusOk;
}

}  // namespace generic
}  // namespace prim
