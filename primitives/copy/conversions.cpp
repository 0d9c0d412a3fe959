// Conversions between 8-bit, 16-bit and float pixels: generic build.
#include <cstddef>

#include "primitives/copy/copy.h"
#include "primitives/copy/copy_checks.h"
#include "primitives/core/memory.h"
#include "primitives/core/rows.h"

namespace prim::generic {

namespace {

// Applies `convert` to the first Channels of the four elements of every pixel.
// Contiguous images run as one row.
template <int Channels, class From, class To, class Convert>
Status ConvertPixels(const From* src, int32_t srcStep, To* dst, int32_t dstStep, ImageSize size,
                     Convert convert) {
  if (Status s = copy_checks::Conversion(src, srcStep, dst, dstStep, size)) return s;
  size = AsOneRowWhenContiguous(size, srcStep, 4 * sizeof(From), dstStep, 4 * sizeof(To));
  for (int32_t y = 0; y < size.height; ++y) {
    for (ptrdiff_t x = 0; x < size.width; ++x)
      for (int c = 0; c < Channels; ++c) dst[4 * x + c] = convert(src[4 * x + c]);
    src = AdvanceRows(src, srcStep);
    dst = AdvanceRows(dst, dstStep);
  }
  return StatusOk;
}

// Float to 16-bit by the rounding mode: 0 truncates, 1 rounds half to even,
// anything else rounds half away from zero.
uint16_t FloatTo16u(float v, int32_t mode) {
  if (v >= 65535.0f) return 65535;
  if (v <= 0.0f) return 0;
  if (v != v) return 0;  // NaN
  const double x = v;
  if (mode == 0) return static_cast<uint16_t>(TruncToInt(x));
  const double half = x + 0.5;
  int32_t r = TruncToInt(half);
  if (mode == 1 && (r & 1) != 0 && r == half) r -= 1;
  return static_cast<uint16_t>(r);
}

}  // namespace

Status Convert_16u8u_C4(const uint16_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        ImageSize size) {
  return ConvertPixels<4>(src, srcStep, dst, dstStep, size, [](uint16_t v) {
    return static_cast<uint8_t>(v > 255 ? 255 : v);
  });
}

Status Convert_8u16s_C4(const uint8_t* src, int32_t srcStep, int16_t* dst, int32_t dstStep,
                        ImageSize size) {
  return ConvertPixels<4>(src, srcStep, dst, dstStep, size,
                          [](uint8_t v) { return static_cast<int16_t>(v); });
}

Status Convert_16u32f_AC4(const uint16_t* src, int32_t srcStep, float* dst, int32_t dstStep,
                          ImageSize size) {
  return ConvertPixels<3>(src, srcStep, dst, dstStep, size,
                          [](uint16_t v) { return static_cast<float>(v); });
}

Status Convert_32f16u_AC4(const float* src, int32_t srcStep, uint16_t* dst, int32_t dstStep,
                          ImageSize size, int32_t roundMode) {
  return ConvertPixels<3>(src, srcStep, dst, dstStep, size,
                          [roundMode](float v) { return FloatTo16u(v, roundMode); });
}

}  // namespace prim::generic
